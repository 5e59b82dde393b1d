// Routines: C++20 coroutines owned by a component, resumed by the engine after what they wait for.
//
//   Routine Blink() { while (true) { Toggle(); co_await WaitForSeconds(0.5f); } }
//   StartCoroutine(Blink());
#pragma once

#include "engine/core/AsyncOperation.h"
#include "engine/core/Component.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace tumblix {

namespace detail {
enum class WaitKind { None, NextFrame, GameSeconds, UnscaledSeconds, RealSeconds, Async, Until, Child };
struct Wait {
    WaitKind kind = WaitKind::None;
    double until = 0;
    std::int64_t frame = 0;
    AsyncOp op;
    std::function<bool()> predicate;
    std::uint32_t child = 0;
};
} // namespace detail

class Routine {
public:
    struct promise_type {
        detail::Wait wait;
        std::uint32_t id = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // co_await of a routine runs it on the same owner and resumes the caller when it ends.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

namespace detail {
struct WaitAwaiter {
    Wait wait;
    bool immediate = false;
    bool await_ready() const { return false; }
    // A wait that is over at once goes on, unless the routine was stopped: then it ends here.
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
} // namespace detail

// Game seconds (scaled time); stops while the game is paused.
detail::WaitAwaiter WaitForSeconds(double seconds);
// Unscaled seconds: runs on while the time scale is 0.
detail::WaitAwaiter WaitForSecondsUnscaled(double seconds);
// Real seconds on the clock; the continuation runs at the main-thread point of a frame. 0 goes on at once.
detail::WaitAwaiter WaitForSecondsRealtime(double seconds);
// The next frame, after its updates.
detail::WaitAwaiter NextFrame();
detail::WaitAwaiter WaitFor(AsyncOp op);
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);

class Routines {
public:
    enum class Kind { Routine, Task };
    static RoutineHandle Start(Component& owner, Routine routine, Kind kind);
    static void Stop(RoutineHandle handle);
    // Deactivation stops the owner's routines; destruction stops its tasks too.
    static void StopOwnedBy(const Component& owner, bool tasksToo);
    static bool IsRunning(RoutineHandle handle);
    static int Count();

    // Engine passes: real-time waits at the main-thread point, everything else after Update.
    static void TickRealtime();
    static void Tick();
    static void Reset();
};

} // namespace tumblix
