// Clocks and the engine's time values: game time (scaled), unscaled time, real time, the fixed step.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace tumblix {

// What everything that waits reads: tests step a manual clock, the game runs on the real one.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary origin, monotonic.
    virtual double Now() const = 0;
    // Lets the real loop keep its frame rate; a manual clock just advances.
    virtual void SleepFor(double seconds) = 0;
};

class RealClock final : public Clock {
public:
    double Now() const override;
    void SleepFor(double seconds) override;

private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

class ManualClock final : public Clock {
public:
    double Now() const override { return now_; }
    void SleepFor(double seconds) override { now_ += seconds; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

    // Game time: scaled, and inside a physics step the step's own time.
    static float time();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float fixedTime();
    static float fixedDeltaTime() { return kFixedDeltaTime; }
    static float timeScale();
    static void SetTimeScale(float scale);
    static bool inFixedTimeStep();
    static std::int64_t frameCount();
    // Real seconds since start, whatever the time scale (the clock's own reading).
    static double realtimeSinceStartup();
};

} // namespace tumblix
