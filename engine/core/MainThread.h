// The main-thread queue (the one place with a lock) and real-time timers whose continuations go through it.
#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <functional>

namespace tumblix {

class MainThreadQueue {
public:
    // Safe from any thread; runs on the main thread at the next frame's drain, in post order.
    static void Post(std::function<void()> fn);
    // Runs what was posted before the call; posts made meanwhile wait for the next drain.
    static void Drain();
    static std::size_t Pending();
    static void Clear();
};

class RealTimers {
public:
    // After `seconds` of real time, `fn` runs on the main thread, unless the owner is gone by then.
    // A wait of 0 runs fn inside the call.
    static std::uint64_t After(const Object* owner, double seconds, std::function<void()> fn);
    static void Cancel(std::uint64_t id);
    // Hands the due timers to the main-thread queue (the engine calls it every frame).
    static void Poll();
    static std::size_t Pending();
    static void Clear();
};

} // namespace tumblix
