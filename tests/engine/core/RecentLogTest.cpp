/*
 * Appends 10000 numbers with a limit of 8 and expects 8 to 16 consecutive ones to remain, ending
 * in the newest.
 */
#include "engine/core/RecentLog.h"

#include <gtest/gtest.h>

using namespace tumblix;

TEST(RecentLog, KeepsTheNewestEntriesAndStaysBounded) {
    std::vector<int> log;
    for (int i = 0; i < 10000; ++i)
        AppendRecent(log, i, 8);
    EXPECT_LE(log.size(), 16u);
    EXPECT_GE(log.size(), 8u);
    EXPECT_EQ(log.back(), 9999);
    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_EQ(log[i], log[i - 1] + 1) << "order kept";
}
