/*
 * Runs coroutines as slots in one shared list, each with an owner component, a coroutine frame
 * and, in its promise, the wait it stopped at. Start runs a routine up to its first wait; after
 * that Tick resumes those whose frame, time, operation, predicate or child wait is over, and
 * TickRealtime those on real time. Awaiting a routine starts it in a slot of its own under the
 * same owner, and the parent waits for that slot to finish. Finish only marks a slot, and Compact
 * erases marked ones once no pass or start is under way.
 */
#include "engine/core/Routine.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace tumblix {
namespace {

struct Slot {
    std::uint32_t id;
    Ref<Component> owner;
    Routine::Handle handle;
    Routines::Kind kind;
    bool running = false;
    // Asks a routine that is executing to end at its next suspension, because its frame cannot be
    // destroyed while its code is on the stack.
    bool stop = false;
    bool finished = false;
};

struct State {
    // Held by pointer so that a Slot reference survives the vector growing when a resumed routine
    // starts another.
    std::vector<std::unique_ptr<Slot>> slots;
    std::uint32_t nextId = 0;
    bool ticking = false;
};

State& S() {
    static State s;
    return s;
}

// Finished slots count as gone even before they are erased, so null means the routine has ended or
// never existed.
Slot* FindSlot(std::uint32_t id) {
    for (auto& s : S().slots)
        if (s->id == id && !s->finished) return s.get();
    return nullptr;
}

void Finish(Slot& slot) {
    // Marked before the frame is destroyed: destructors in the frame may call back into Stop or
    // IsRunning, which then find no live slot and cannot destroy it twice.
    slot.finished = true;
    if (slot.handle) {
        slot.handle.destroy();
        slot.handle = {};
    }
}

void ResumeSlot(Slot& slot) {
    slot.running = true;
    // Drops the wait that is over; the next co_await stores its own.
    slot.handle.promise().wait = {};
    slot.handle.resume();
    slot.running = false;
    if (slot.stop || slot.handle.done()) Finish(slot);
}

bool Ready(const detail::Wait& w) {
    using detail::WaitKind;
    switch (w.kind) {
    case WaitKind::None:
        return true;
    case WaitKind::NextFrame:
        // Strictly greater: a wait begun in frame 10 is over in frame 11, not in a second pass of
        // frame 10.
        return Time::frameCount() > w.frame;
    case WaitKind::GameSeconds:
        return Time::time() >= w.until;
    case WaitKind::UnscaledSeconds:
        return Time::unscaledTime() >= w.until;
    case WaitKind::RealSeconds:
        return false; // only the main-thread point resumes these
    case WaitKind::Async:
        return !w.op || w.op->isDone();
    case WaitKind::Until:
        return !w.predicate || w.predicate();
    case WaitKind::Child:
        // Over however the child ended: by returning, by an exception, by being stopped or with
        // its owner.
        return FindSlot(w.child) == nullptr;
    }
    return true;
}

void Compact() {
    // Erasing during a pass would shift the indices it walks and free slots that callers further
    // up the stack still use.
    if (S().ticking) return;
    std::erase_if(S().slots, [](const std::unique_ptr<Slot>& s) { return s->finished; });
}

// Resumes every waiting routine whose wait is over; routines started meanwhile wait for the next pass.
void Pass(bool realtime) {
    auto& st = S();
    // A pass begun inside another pass or start must leave the flag set for the outer one.
    const bool outer = !st.ticking;
    st.ticking = true;
    const std::size_t n = st.slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& slot = *st.slots[i];
        // Skips a routine whose own code led to this pass, as resuming a coroutine that is not
        // suspended is undefined.
        if (slot.finished || slot.running) continue;
        if (!slot.owner) {
            Finish(slot);
            continue;
        }
        const detail::Wait& w = slot.handle.promise().wait;
        const bool ready = realtime
                               ? (w.kind == detail::WaitKind::RealSeconds && Engine::clock().Now() >= w.until)
                               : (w.kind != detail::WaitKind::RealSeconds && Ready(w));
        if (ready) ResumeSlot(slot);
    }
    if (outer) {
        st.ticking = false;
        Compact();
    }
}

} // namespace

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the current exception to learn its type. Once this returns, the coroutine goes
        // to its end, so only this routine is lost and a parent awaiting it carries on.
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException("unknown exception in a routine");
    }
}

bool detail::WaitAwaiter::await_suspend(Routine::Handle h) {
    if (immediate) {
        // Returning false resumes the routine at once. With a stop pending it suspends instead, so
        // that ResumeSlot can finish it.
        auto* s = FindSlot(h.promise().id);
        return s && s->stop;
    }
    h.promise().wait = std::move(wait);
    return true;
}

bool Routine::await_suspend(Handle parent) {
    Slot* p = FindSlot(parent.promise().id);
    if (p && p->stop) return true; // stopped: it ends here, and the child's frame goes with this object
    Component* owner = p ? p->owner.get() : nullptr;
    if (!owner) return false;
    // The child's frame passes to its slot. p stays valid across this call because the parent is
    // being resumed with ticking set, which holds Compact off.
    RoutineHandle child = Routines::Start(*owner, std::move(*this), p->kind);
    // Finished at once: carry on without suspending, unless the child stopped this routine.
    if (!Routines::IsRunning(child)) return p->stop;
    parent.promise().wait = {detail::WaitKind::Child, 0, 0, nullptr, nullptr, child.id};
    return true;
}

namespace {
detail::WaitAwaiter Timed(detail::WaitKind kind, double now, double seconds) {
    detail::Wait w;
    w.kind = kind;
    // A wait of 2 seconds begun at 10 is over once the same clock reads 12 or more.
    w.until = now + seconds;
    // A real-time wait of 0 goes on at once; game-time waits always yield to the routine pass.
    return {std::move(w), kind == detail::WaitKind::RealSeconds && seconds <= 0};
}
} // namespace

detail::WaitAwaiter WaitForSeconds(double seconds) {
    return Timed(detail::WaitKind::GameSeconds, Time::time(), seconds);
}
detail::WaitAwaiter WaitForSecondsUnscaled(double seconds) {
    return Timed(detail::WaitKind::UnscaledSeconds, Time::unscaledTime(), seconds);
}
detail::WaitAwaiter WaitForSecondsRealtime(double seconds) {
    return Timed(detail::WaitKind::RealSeconds, Engine::clock().Now(), seconds);
}
detail::WaitAwaiter NextFrame() {
    detail::Wait w;
    w.kind = detail::WaitKind::NextFrame;
    w.frame = Time::frameCount();
    return {std::move(w)};
}
detail::WaitAwaiter WaitFor(AsyncOp op) {
    detail::Wait w;
    w.kind = detail::WaitKind::Async;
    w.op = std::move(op);
    return {std::move(w)};
}
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    detail::Wait w;
    w.kind = detail::WaitKind::Until;
    w.predicate = std::move(predicate);
    return {std::move(w)};
}

RoutineHandle Routines::Start(Component& owner, Routine routine, Kind kind) {
    // From here the frame is owned by this function, so an early return has to destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    // Only the Routine kind needs an active object; a Task starts on an inactive one too.
    if (kind == Kind::Routine && !owner.gameObject().activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" +
                        owner.gameObject().name() + "' is inactive!");
        h.destroy();
        return {};
    }
    auto& st = S();
    auto slot = std::make_unique<Slot>();
    slot->id = ++st.nextId;
    if (slot->id == 0) slot->id = ++st.nextId;
    slot->owner = Ref<Component>(owner);
    slot->handle = h;
    slot->kind = kind;
    // Has to be set before the first resume, since the awaiters find their slot through this id.
    h.promise().id = slot->id;
    Slot& ref = *slot;
    st.slots.push_back(std::move(slot));
    // Copied because Compact below may free the slot if the routine finished at once; the caller
    // then gets an empty handle.
    const std::uint32_t id = ref.id;
    // The first part runs at once, up to the first wait.
    const bool outer = !st.ticking;
    st.ticking = true;
    ResumeSlot(ref);
    if (outer) {
        st.ticking = false;
        Compact();
    }
    return FindSlot(id) ? RoutineHandle{id} : RoutineHandle{};
}

// Stopping a parent does not stop a child it awaits, which has its own slot. StopOwnedBy reaches
// both, as they share the owner.
void Routines::Stop(RoutineHandle handle) {
    if (Slot* s = FindSlot(handle.id)) {
        if (s->running)
            s->stop = true;
        else
            Finish(*s);
    }
}

void Routines::StopOwnedBy(const Component& owner, bool tasksToo) {
    for (auto& s : S().slots) {
        if (s->finished || s->owner.get() != &owner) continue;
        if (s->kind == Kind::Task && !tasksToo) continue;
        if (s->running)
            s->stop = true;
        else
            Finish(*s);
    }
}

bool Routines::IsRunning(RoutineHandle handle) {
    return FindSlot(handle.id) != nullptr;
}

int Routines::Count() {
    int n = 0;
    for (auto& s : S().slots)
        n += !s->finished;
    return n;
}

void Routines::TickRealtime() {
    Pass(true);
}
void Routines::Tick() {
    Pass(false);
}

void Routines::Reset() {
    for (auto& s : S().slots)
        if (!s->running) Finish(*s);
    S().slots.clear();
}

} // namespace tumblix
