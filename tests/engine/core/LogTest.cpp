/*
 * Checks that with nested captures a message reaches just the innermost live one, and that a
 * logged exception is stored by its text.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace tumblix;

TEST(Log, CaptureNestsAndRestores) {
    LogCapture outer;
    {
        LogCapture inner;
        Debug::Log("inner line");
        Debug::LogError("inner error");
        EXPECT_EQ(inner.Count(LogLevel::Error), 1);
    }
    Debug::LogException(std::runtime_error("boom"));
    ASSERT_EQ(outer.Lines().size(), 1u);
    EXPECT_EQ(outer.Lines()[0].level, LogLevel::Exception);
    EXPECT_EQ(outer.Lines()[0].text, "boom");
}
