// The local wall clock: the system reading is local calendar time, a manual clock follows the engine's
// clock and jumps, and time-span components truncate toward zero.
#include "engine/core/WallClock.h"

#include "tests/support/EngineTest.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace tumblix;

namespace {

using WallClockTest = tumblix::testing::EngineTest;

TEST_F(WallClockTest, SystemReadingIsLocalCalendarTime) {
    const std::int64_t ticks = WallClock::NowTicks();
    const auto utc =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::int64_t utcTicks = WallClock::kUnixEpochTicks + utc * TimeSpan::kTicksPerSecond;
    // Within the widest zone offsets of the planet, and a few seconds of slack.
    EXPECT_LT(std::abs(ticks - utcTicks), TimeSpan::FromHours(15).ticks);
}

TEST_F(WallClockTest, ManualClockFollowsTheEngineAndJumps) {
    const std::int64_t start = 638'000'000'000'000'000;
    WallClock::SetManual(start);
    EXPECT_EQ(WallClock::NowTicks(), start);
    Engine::StepSeconds(1.5, 0.25);
    EXPECT_EQ(WallClock::NowTicks(), start + 15'000'000);
    WallClock::Advance(-3600);
    EXPECT_EQ(WallClock::NowTicks(), start + 15'000'000 - TimeSpan::FromHours(1).ticks);
    Engine::Reset();
    EXPECT_FALSE(WallClock::IsManual()) << "a new run reads the system's clock";
}

TEST(TimeSpanTest, ComponentsTruncateTowardZero) {
    struct Row {
        TimeSpan span;
        int days, hours, minutes, seconds;
    };
    const auto hms = [](int h, int m, int s) { return TimeSpan::FromSeconds(h * 3600.0 + m * 60.0 + s); };
    const Row rows[] = {
        {hms(2, 5, 9), 0, 2, 5, 9},
        {hms(29, 59, 50), 1, 5, 59, 50},
        {TimeSpan{-hms(1, 59, 59).ticks}, 0, -1, -59, -59},
        {TimeSpan{-hms(0, 0, 0).ticks + 9'999'999}, 0, 0, 0, 0}, // under a second
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.span.Days(), r.days) << r.span.ticks;
        EXPECT_EQ(r.span.Hours(), r.hours) << r.span.ticks;
        EXPECT_EQ(r.span.Minutes(), r.minutes) << r.span.ticks;
        EXPECT_EQ(r.span.Seconds(), r.seconds) << r.span.ticks;
    }
}

} // namespace
