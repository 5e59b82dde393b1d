/*
 * Drives the frame from one shared state: the clock's elapsed time is capped and scaled into game
 * time, then registered systems run phase by phase between the component, routine and scene steps.
 * Stepping and the real loop both end in Frame, so tests and real runs share one order of work.
 * Systems sit in one sorted list, and changing it swaps in a new list. Reset tears a run down but
 * keeps the clock and the registered systems.
 */
#include "engine/core/Engine.h"

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace tumblix {
namespace {

struct System {
    std::uint64_t id;
    Phase phase;
    int order;
    std::function<void()> fn;
};

struct EngineState {
    // Used without a null check by ResetTime and Frame, so SetClock needs a real clock.
    std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    double lastNow = 0;
    bool started = false;
    // Time, as the frame sees it.
    double time = 0, unscaledTime = 0, fixedTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    // Game time not yet spent on physics steps; what is left after a frame carries over to the
    // next.
    double fixedAccumulator = 0;
    bool inFixed = false;
    std::int64_t frameCount = 0;
    double startReal = 0;
    bool inFrame = false;
    // Atomic, so a thread other than the loop's may set it.
    std::atomic<bool> quit{false};
    int targetFrameRate = -1;
    // Sorted by phase, then order. Replaced, never changed in place: a phase being run keeps walking the list
    // it started with, so a system added or removed by another one takes effect from the next run.
    std::shared_ptr<const std::vector<System>> systems = std::make_shared<const std::vector<System>>();
    std::uint64_t nextSystem = 0;
    CallbackList<> reset;
    bool resetting = false;
};

EngineState& E() {
    static EngineState e;
    return e;
}

void RunSystems(Phase phase) {
    // This copy of the pointer keeps the list alive while a system adds or removes others. One
    // removed during the pass still runs in it if its turn has not come.
    const std::shared_ptr<const std::vector<System>> systems = E().systems;
    auto it = std::lower_bound(systems->begin(), systems->end(), phase,
                               [](const System& s, Phase p) { return s.phase < p; });
    for (; it != systems->end() && it->phase == phase; ++it)
        Lifecycle::GuardCall(it->fn);
}

// Takes the clock's present reading as zero. It must run after a change of clock, because readings
// of two clocks cannot be compared.
void ResetTime() {
    auto& e = E();
    e.lastNow = e.clock->Now();
    e.startReal = e.lastNow;
    e.time = e.unscaledTime = e.fixedTime = 0;
    e.deltaTime = e.unscaledDeltaTime = 0;
    e.fixedAccumulator = 0;
    e.frameCount = 0;
    e.timeScale = 1;
    e.started = true;
}

} // namespace

// ---- Time ----

float Time::time() {
    return static_cast<float>(E().inFixed ? E().fixedTime : E().time);
}
float Time::deltaTime() {
    // A callback may set the scale to 0 while steps already due still run; those steps then see a
    // delta of 0.
    return E().inFixed ? (E().timeScale > 0 ? kFixedDeltaTime : 0.0f) : E().deltaTime;
}
float Time::unscaledTime() {
    return static_cast<float>(E().unscaledTime);
}
float Time::unscaledDeltaTime() {
    return E().unscaledDeltaTime;
}
float Time::fixedTime() {
    return static_cast<float>(E().fixedTime);
}
float Time::timeScale() {
    return E().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale becomes 0, so game time can stop but not run backwards.
    E().timeScale = std::max(0.0f, scale);
}
bool Time::inFixedTimeStep() {
    return E().inFixed;
}
std::int64_t Time::frameCount() {
    return E().frameCount;
}
double Time::realtimeSinceStartup() {
    // Read straight from the clock, so it moves on within a frame and is neither capped nor
    // scaled.
    return E().clock->Now() - E().startReal;
}

double RealClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}
void RealClock::SleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---- Engine ----

void Engine::SetClock(std::shared_ptr<Clock> clock) {
    E().clock = std::move(clock);
    ResetTime();
}

Clock& Engine::clock() {
    return *E().clock;
}

void Engine::Frame() {
    auto& e = E();
    if (!e.started) ResetTime();
    const double now = e.clock->Now();
    const double raw = std::max(0.0, now - e.lastNow);
    // Takes the full reading, so time above the cap below is dropped and not made up in later
    // frames.
    e.lastNow = now;
    e.frameCount += 1;
    e.inFrame = true;

    // Limits what one long stall adds, and with it the number of physics steps the frame must
    // catch up on. The scale applies after the cap: at scale 2, deltaTime can reach twice the
    // maximum.
    e.unscaledDeltaTime = static_cast<float>(std::min<double>(raw, Time::kMaximumDeltaTime));
    e.unscaledTime += e.unscaledDeltaTime;
    e.deltaTime = e.unscaledDeltaTime * e.timeScale;
    e.time += e.deltaTime;

    RunSystems(Phase::PollEvents);
    Input::NewFrame();
    // Input, then the main-thread point: due real-time timers, posted work, real-time routine waits.
    RunSystems(Phase::FrameStart);
    RealTimers::Poll();
    MainThreadQueue::Drain();
    Routines::TickRealtime();

    // The physics steps due, on the fixed grid of game time.
    e.fixedAccumulator += e.deltaTime;
    // The small tolerance lets a step run when rounding leaves the sum a hair short of it. The
    // accumulator may then end just below zero, which the next frame's time makes up.
    while (e.fixedAccumulator >= Time::kFixedDeltaTime - 1e-7) {
        e.fixedAccumulator -= Time::kFixedDeltaTime;
        e.fixedTime += Time::kFixedDeltaTime;
        // While this is set, Time::time and Time::deltaTime answer with the fixed clock and the
        // fixed step.
        e.inFixed = true;
        RunSystems(Phase::BeforeFixed);
        Lifecycle::RunFixedUpdate();
        RunSystems(Phase::FixedSimulate);
        e.inFixed = false;
    }

    Lifecycle::RunUpdate();
    Routines::Tick();
    RunSystems(Phase::AfterUpdate);
    Lifecycle::RunLateUpdate();
    RunSystems(Phase::AfterLateUpdate);
    Lifecycle::ProcessDestroys();
    // Cleared before the pending scene work, so inFrame is already false while that runs. The
    // second ProcessDestroys takes what the scene work queued, before the frame is drawn.
    e.inFrame = false;
    SceneManager::ProcessPending();
    Lifecycle::ProcessDestroys();
    RunSystems(Phase::Render);
}

void Engine::Step(double dt) {
    // On a clock that is not manual, dt has no effect and the frame measures real time.
    if (auto* manual = dynamic_cast<ManualClock*>(E().clock.get())) manual->Advance(dt);
    Frame();
}

void Engine::StepFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        Step(dt);
}

void Engine::StepSeconds(double seconds, double dt) {
    // Rounds up to whole frames: 0.25 s at 0.1 s gives 3. The 1e-9 keeps a quotient such as
    // 6.0000000001 at 6 frames, not 7.
    const int frames = static_cast<int>(std::ceil(seconds / dt - 1e-9));
    StepFrames(frames, dt);
}

void Engine::Run(long maxFrames, double maxSeconds) {
    auto& e = E();
    // Clears an earlier request, so Run can be called again after a Quit. The flag is read between
    // frames, so a frame under way finishes.
    e.quit = false;
    const double start = e.clock->Now();
    long frames = 0;
    while (!e.quit) {
        const double frameStart = e.clock->Now();
        Frame();
        ++frames;
        if (maxFrames > 0 && frames >= maxFrames) break;
        if (maxSeconds > 0 && e.clock->Now() - start >= maxSeconds) break;
        const int fps = e.targetFrameRate > 0 ? e.targetFrameRate : 60;
        const double spent = e.clock->Now() - frameStart;
        // Sleeps for what is left of the frame: at 60 fps with 4 ms spent, about 12.7 ms. An
        // overrun gives a negative value, for which RealClock does not sleep.
        e.clock->SleepFor(1.0 / fps - spent);
    }
}

void Engine::Quit() {
    E().quit = true;
}
bool Engine::quitRequested() {
    return E().quit;
}
int Engine::targetFrameRate() {
    return E().targetFrameRate;
}
void Engine::SetTargetFrameRate(int fps) {
    E().targetFrameRate = fps;
}
bool Engine::inFrame() {
    return E().inFrame;
}

bool Engine::resetting() {
    return E().resetting;
}

void Engine::Reset() {
    auto& e = E();
    e.resetting = true;
    // Runs while scenes and objects still exist, so the callbacks can still reach them.
    e.reset.Invoke();
    SceneManager::Reset();
    Lifecycle::ProcessDestroys();
    Routines::Reset();
    RealTimers::Clear();
    MainThreadQueue::Clear();
    Lifecycle::Reset();
    Input::Reset();
    Application::Reset();
    e.inFrame = false;
    e.quit = false;
    e.targetFrameRate = -1;
    ResetTime();
    e.resetting = false;
}

CallbackToken Engine::AddSystem(Phase phase, int order, std::function<void()> fn) {
    auto& e = E();
    const std::uint64_t id = ++e.nextSystem;
    System s{id, phase, order, std::move(fn)};
    auto systems = std::make_shared<std::vector<System>>(*e.systems);
    // Finds the place after entries of equal phase and order, so equals run in the order they were
    // added. With orders 0 and 10 present, a new 5 goes between them and a new 10 goes last.
    auto it = std::upper_bound(systems->begin(), systems->end(), s, [](const System& a, const System& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    });
    systems->insert(it, std::move(s));
    e.systems = std::move(systems);
    return {id};
}

void Engine::RemoveSystem(CallbackToken& token) {
    auto& e = E();
    auto systems = std::make_shared<std::vector<System>>(*e.systems);
    // An id not in the list removes nothing.
    std::erase_if(*systems, [&](const System& s) { return s.id == token.id; });
    e.systems = std::move(systems);
    token = {};
}

CallbackList<>& Engine::onReset() {
    return E().reset;
}

} // namespace tumblix
