/*
 * Gives local calendar time either from the system clock plus the zone offset or, while the shared
 * optional holds a value, from a pinned reading carried forward by the engine clock.
 */
#include "engine/core/WallClock.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace tumblix {
namespace {

struct Manual {
    std::int64_t ticks; // the wall clock at `engineAt`
    double engineAt;    // the engine clock's reading then
};

std::optional<Manual>& manual() {
    static std::optional<Manual> m;
    return m;
}

void ForgetOnReset() {
    // The static makes the registration happen once, however often SetManual runs.
    static CallbackToken token = Engine::onReset().Add([] { manual().reset(); });
    (void)token;
}

} // namespace

std::int64_t WallClock::NowTicks() {
    if (const auto& m = manual())
        return m->ticks + TimeSpan::FromSeconds(Engine::clock().Now() - m->engineAt).ticks;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    // Nanoseconds over 100 are ticks; tm_gmtoff is seconds east of UTC, so a zone at +1 h adds
    // 3600 * 10,000,000 ticks.
    return kUnixEpochTicks + sinceEpoch.count() / 100 +
           static_cast<std::int64_t>(local.tm_gmtoff) * TimeSpan::kTicksPerSecond;
}

void WallClock::SetManual(std::int64_t ticks) {
    ForgetOnReset();
    manual() = Manual{ticks, Engine::clock().Now()};
}

void WallClock::Advance(double seconds) {
    if (!manual()) {
        Debug::LogError("WallClock: Advance needs a manual wall clock; the system's clock is not moved");
        return;
    }
    // Moves the base reading and leaves engineAt alone, so engine time already elapsed still
    // counts.
    manual()->ticks += TimeSpan::FromSeconds(seconds).ticks;
}

void WallClock::UseSystem() {
    manual().reset();
}

bool WallClock::IsManual() {
    return manual().has_value();
}

} // namespace tumblix
