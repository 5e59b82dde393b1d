// The device's local calendar time, as 100-ns ticks since the start of year 1 (local time, no zone), and the
// span between two such times. Tests pin it: a manual wall clock starts at a given time and then follows the
// engine's clock, so stepping frames moves both; Advance jumps it.
#pragma once

#include <cstdint>

namespace tumblix {

// A length of time in 100-ns ticks, with its calendar components truncated toward zero (a negative span has
// negative components): 29 h 59 min 50 s gives Days 1, Hours 5, Minutes 59, Seconds 50.
struct TimeSpan {
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;

    std::int64_t ticks = 0;

    static constexpr TimeSpan FromHours(std::int64_t hours) { return {hours * kTicksPerHour}; }
    static constexpr TimeSpan FromSeconds(double seconds) {
        return {static_cast<std::int64_t>(seconds * kTicksPerSecond)};
    }
    constexpr int Days() const { return static_cast<int>(ticks / kTicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(ticks / kTicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks / kTicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks / kTicksPerSecond % 60); }

    friend constexpr TimeSpan operator-(TimeSpan a, TimeSpan b) { return {a.ticks - b.ticks}; }
    friend constexpr bool operator==(TimeSpan, TimeSpan) = default;
};

class WallClock {
public:
    // Ticks of 1970-01-01 00:00.
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    // Local time now: the system's calendar clock shifted by the local zone, or the manual clock.
    static std::int64_t NowTicks();

    // From now on the wall clock reads `ticks`, then moves with the engine's clock (tests). Engine::Reset
    // returns it to the system's clock.
    static void SetManual(std::int64_t ticks);
    // Jumps a manual wall clock by seconds (negative goes back); an error line on the system's clock.
    static void Advance(double seconds);
    static void UseSystem();
    static bool IsManual();
};

} // namespace tumblix
