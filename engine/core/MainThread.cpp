/*
 * Carries work onto the main thread through a locked queue and runs delayed calls by way of it.
 * Poll moves due timers into the queue, and Drain runs them. The timer tables have no lock, so the
 * RealTimers calls belong on one thread, while Post may come from any.
 */
#include "engine/core/MainThread.h"

#include "engine/core/Engine.h"
#include "engine/core/Lifecycle.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tumblix {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};
Queue& Q() {
    static Queue q;
    return q;
}

// The owner is kept as handle index and generation instead of a pointer, so its death can be
// detected without touching freed memory.
struct Timer {
    std::uint64_t id;
    double due;
    std::uint32_t ownerIndex, ownerGeneration;
    bool owned;
    std::function<void()> fn;
};
struct Timers {
    std::vector<Timer> list;
    // Handed to the queue but not run yet: Cancel still reaches them.
    std::vector<std::uint64_t> posted;
    std::uint64_t next = 0;
};
Timers& T() {
    static Timers t;
    return t;
}

// A freed slot has a higher generation, so a reused index does not pass for the old owner.
bool OwnerAlive(std::uint32_t index, std::uint32_t generation) {
    return index < detail::HandleTable::count && detail::HandleTable::slots[index].generation == generation;
}

} // namespace

void MainThreadQueue::Post(std::function<void()> fn) {
    std::lock_guard lock(Q().mutex);
    Q().items.push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(Q().mutex);
        // Swapping empties the queue in one step and lets callbacks run unlocked, so they can call
        // Post themselves. Each is guarded, so one that throws does not stop the rest.
        batch.swap(Q().items);
    }
    for (auto& fn : batch)
        Lifecycle::GuardCall(fn);
}

std::size_t MainThreadQueue::Pending() {
    std::lock_guard lock(Q().mutex);
    return Q().items.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(Q().mutex);
    Q().items.clear();
}

std::uint64_t RealTimers::After(const Object* owner, double seconds, std::function<void()> fn) {
    if (seconds <= 0) {
        // Runs unguarded, so an exception from fn reaches the caller of After.
        if (!owner || OwnerAlive(owner->HandleIndex(), owner->HandleGeneration())) fn();
        return 0;
    }
    // Ids start at 1, which leaves the 0 returned above to mean that there is nothing to cancel.
    Timer t{++T().next, Engine::clock().Now() + seconds, 0, 0, owner != nullptr, std::move(fn)};
    if (owner) {
        t.ownerIndex = owner->HandleIndex();
        t.ownerGeneration = owner->HandleGeneration();
    }
    T().list.push_back(std::move(t));
    return T().list.back().id;
}

void RealTimers::Cancel(std::uint64_t id) {
    std::erase_if(T().list, [&](const Timer& t) { return t.id == id; });
    std::erase(T().posted, id);
}

void RealTimers::Poll() {
    const double now = Engine::clock().Now();
    auto& list = T().list;
    std::vector<Timer> due;
    for (auto it = list.begin(); it != list.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    // Timers run by due time, not by order of creation: with 5.0 and 3.0 both due at 6.0, the 3.0
    // one goes first. Equal times keep their creation order.
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    for (auto& t : due) {
        T().posted.push_back(t.id);
        MainThreadQueue::Post([t = std::move(t)] {
            // The id is missing if Cancel or Clear came after Poll, and then the call is dropped.
            // The owner is checked here, at the last moment, because it may have died since
            // posting.
            if (std::erase(T().posted, t.id) == 0) return;
            if (!t.owned || OwnerAlive(t.ownerIndex, t.ownerGeneration)) t.fn();
        });
    }
}

// Leaves out timers already handed to the queue.
std::size_t RealTimers::Pending() {
    return T().list.size();
}
void RealTimers::Clear() {
    T().list.clear();
    T().posted.clear();
}

} // namespace tumblix
