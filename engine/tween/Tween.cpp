/*
 * Animates values over time. The maker functions build a shared TweenState holding a start reader
 * and a setter, and add it to one list, which an AfterUpdate callback steps through every frame. A
 * step waits out the delay, reads the start value once, applies the eased progress, then runs the
 * user's callbacks. Handles hold weak references, so their calls do nothing once a tween has left
 * the list. Ending a tween mostly means setting its dead flag, and the next pass removes it.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Engine.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <vector>

namespace tumblix {

namespace detail {
// Everything about one tween, shared by the list, a running pass and, weakly, its handles.
struct TweenState {
    Ref<Object> target; // whose value it sets; never changes
    Ref<Object> owner;  // what it is linked to (the target unless relinked)
    // A free delayed call has neither until it is linked.
    bool hasTarget = true, hasOwner = true;
    float duration = 0;
    float delay = 0;
    // Both clocks are noted at creation, so SetUpdate can switch between them before the start
    // without losing time already waited.
    double createdScaled = 0, createdUnscaled = 0;
    bool unscaled = false;
    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    // -1 repeats forever.
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool started = false;
    bool dead = false;
    // Seconds played since the delay ended, counted across all loops.
    float elapsed = 0;
    // begin reads the start value; apply sets the value at eased progress p (0 start, 1 end).
    std::function<void()> begin;
    std::function<void(float)> apply;
    std::function<void()> onUpdate, onComplete;

    double Now() const { return unscaled ? Time::unscaledTime() : Time::time(); }
    double StartAt() const { return (unscaled ? createdUnscaled : createdScaled) + delay; }
    // An object already queued for destruction counts as gone, and so does a component on such a
    // game object, so a tween stops before the object actually disappears.
    static bool Alive(const Ref<Object>& ref) {
        Object* o = ref.get();
        if (!o) return false;
        if (auto* go = dynamic_cast<GameObject*>(o)) return !go->destroyQueued();
        if (auto* c = dynamic_cast<Component*>(o)) return !c->gameObject().destroyQueued();
        return true;
    }
    // The target and the owner must both be alive. A free delayed call has neither and passes.
    bool OwnerAlive() const { return (!hasTarget || Alive(target)) && (!hasOwner || Alive(owner)); }
};
} // namespace detail

using detail::TweenState;

namespace {

struct System {
    std::vector<std::shared_ptr<TweenState>> tweens;
    CallbackToken token;
    System() {
        token = Engine::AddSystem(Phase::AfterUpdate, 0, [this] { Update(); });
        // A reset drops all tweens without running their completions.
        Engine::onReset().Add([this] { tweens.clear(); });
    }
    void Update();
};

// Built on first use, which is also when the frame callback is registered.
System& S() {
    static System s;
    return s;
}

void Guarded(const std::function<void()>& fn) {
    if (fn) Lifecycle::GuardCall(fn);
}

// Progress (0..1, before easing) at `played` seconds, and whether the tween is over.
float Progress(const TweenState& t, double played, bool& finished) {
    finished = false;
    // A tween without length ends at its first step whatever its loop count, and never reaches the
    // division below.
    if (t.duration <= 0) {
        finished = true;
        return 1;
    }
    const double cycles = played / t.duration;
    if (t.loops >= 0 && cycles >= std::max(1, t.loops)) {
        finished = true;
        const int n = std::max(1, t.loops);
        // An even number of yoyo loops finishes back at the start value, hence 0.
        return t.loopType == LoopType::Yoyo && n % 2 == 0 ? 0.0f : 1.0f;
    }
    const double whole = std::floor(cycles);
    const float frac = static_cast<float>(cycles - whole);
    // Odd cycles run backwards under Yoyo. With duration 2 and 2.5 seconds played, cycles is 1.25,
    // so the second cycle is a quarter done and progress is 0.75.
    const bool backwards = t.loopType == LoopType::Yoyo && static_cast<long long>(whole) % 2 == 1;
    return backwards ? 1 - frac : frac;
}

void Finish(TweenState& t, bool runCompletion) {
    if (t.dead) return;
    // Set before the callback runs, so a completion that kills its own tween can't trigger itself
    // again.
    t.dead = true;
    if (runCompletion && t.OwnerAlive()) Guarded(t.onComplete);
}

void Advance(TweenState& t) {
    if (t.dead) return;
    if (!t.OwnerAlive()) {
        t.dead = true;
        return;
    }
    // Created at 10 with delay 0.5, a tween at time 10.75 has played 0.25. With duration 1 and
    // OutQuad that eases to 0.4375, so the first step already includes time past the delay.
    const double played = t.Now() - t.StartAt();
    if (played < 0) return; // still in its delay
    if (!t.started) {
        t.started = true;
        Guarded(t.begin);
        // Any callback may kill the tween or destroy its object, so this check is repeated after
        // each stage before the state is used further.
        if (t.dead || !t.OwnerAlive()) return;
    }
    bool finished = false;
    const float p = Progress(t, played, finished);
    t.elapsed = static_cast<float>(played);
    if (t.apply) Lifecycle::GuardCall([&] { t.apply(EaseValue(t.ease, p, t.overshoot)); });
    if (t.dead || !t.OwnerAlive()) return;
    Guarded(t.onUpdate);
    // Comes last, so the end value is in place and onUpdate has run before onComplete.
    if (finished) Finish(t, true);
}

void System::Update() {
    // Tweens made by a callback wait for the next frame; their clock started when they were made.
    auto snapshot = tweens;
    for (auto& t : snapshot)
        Advance(*t);
    // Dead tweens are removed only after the pass. A tween killed between passes also stays in the
    // list until here.
    std::erase_if(tweens, [](const std::shared_ptr<TweenState>& t) { return t->dead; });
}

TweenHandle Make(Object* owner, float duration, std::function<void()> begin,
                 std::function<void(float)> apply) {
    auto t = std::make_shared<TweenState>();
    // The owner starts as both target and link; SetLink later replaces just the link.
    if (owner)
        t->target = t->owner = Ref<Object>(*owner);
    else
        t->hasTarget = t->hasOwner = false;
    if (std::isnan(duration) || duration < 0) {
        Debug::LogError("Tween: bad duration, taken as 0");
        duration = 0;
    }
    t->duration = duration;
    t->createdScaled = Time::time();
    t->createdUnscaled = Time::unscaledTime();
    t->begin = std::move(begin);
    t->apply = std::move(apply);
    S().tweens.push_back(t);
    return TweenHandle(t);
}

template <class V, class Get, class Set>
TweenHandle Between(Object& owner, float duration, V end, Get get, Set set) {
    // Shared by the two functions below: the first fills it when the tween starts, not when it is
    // made, so changes during the delay are picked up.
    auto from = std::make_shared<V>();
    return Make(
        &owner, duration, [from, get] { *from = get(); },
        // At the end exactly, not start + (end - start), which can round off it.
        [from, end, set](float p) { set(p == 1 ? end : *from + (end - *from) * p); });
}

// Progress isn't clamped, so an overshooting ease can push channels beyond both colours.
Color Mix(const Color& a, const Color& b, float p) {
    return {a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p, a.a + (b.a - a.a) * p};
}

} // namespace

// ---- handle ----

TweenHandle& TweenHandle::SetEase(Ease ease, float overshoot) {
    if (auto s = state_.lock()) {
        s->ease = ease;
        s->overshoot = overshoot;
    }
    return *this;
}

// Ignored once started, because moving the start time would make the progress jump. Negative and
// NaN delays become 0.
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto s = state_.lock(); s && !s->started)
        s->delay = std::isnan(seconds) ? 0.0f : std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto s = state_.lock()) {
        // Zero counts as one loop, and any negative number means forever.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool unscaledTime) {
    // Locked after the start for the same reason as the delay: the two clocks can differ widely.
    if (auto s = state_.lock(); s && !s->started) s->unscaled = unscaledTime;
    return *this;
}

// Adds a second lifetime rather than moving the first: the tween still stops when its original
// target goes.
TweenHandle& TweenHandle::SetLink(Object& owner) {
    if (auto s = state_.lock()) {
        s->owner = Ref<Object>(owner);
        s->hasOwner = true;
    }
    return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (auto s = state_.lock()) s->onUpdate = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto s = state_.lock()) s->onComplete = std::move(fn);
    return *this;
}

// With complete set, jumps to the final value and runs onComplete, but not onUpdate. Otherwise, or
// when its object is gone, the value stays where it is and no callback runs.
void TweenHandle::Kill(bool complete) {
    auto s = state_.lock();
    if (!s || s->dead) return;
    if (complete && s->OwnerAlive()) {
        // A tween still in its delay hasn't read its start value, which a yoyo ending may need.
        if (!s->started) {
            s->started = true;
            Guarded(s->begin);
        }
        bool finished = false;
        // Endless tweens have no natural end and take 1. Others use the full play time: two yoyo
        // loops of 2 seconds give 4 seconds, and so progress 0.
        const float p =
            s->loops < 0 ? 1.0f : Progress(*s, static_cast<double>(s->duration) * s->loops, finished);
        if (s->apply && !s->dead && s->OwnerAlive())
            Lifecycle::GuardCall([&] { s->apply(EaseValue(s->ease, p, s->overshoot)); });
        Finish(*s, true);
        return;
    }
    s->dead = true;
}

// Also true while the tween waits out its delay.
bool TweenHandle::IsActive() const {
    auto s = state_.lock();
    return s && !s->dead && s->OwnerAlive();
}

float TweenHandle::Elapsed() const {
    auto s = state_.lock();
    return s ? s->elapsed : 0.0f;
}

float TweenHandle::Duration() const {
    auto s = state_.lock();
    return s ? s->duration : 0.0f;
}

// ---- makers ----

TweenHandle Tween::DelayedCall(Object& owner, float delay, std::function<void()> fn) {
    // A tween of zero duration whose delay is the whole wait. The function is stored as
    // onComplete, so setting OnComplete on the returned handle replaces it. Even with no delay it
    // waits for an update pass.
    auto h = Make(&owner, 0, nullptr, nullptr);
    h.SetDelay(delay).OnComplete(std::move(fn));
    return h;
}

TweenHandle Tween::DelayedCall(float delay, std::function<void()> fn) {
    // Tied to no object, so unless it is linked, only its handle, KillAll or an engine reset can
    // stop it early.
    auto h = Make(nullptr, 0, nullptr, nullptr);
    h.SetDelay(delay).OnComplete(std::move(fn));
    return h;
}

TweenHandle Tween::To(Object& owner, std::function<float()> get, std::function<void(float)> set, float end,
                      float duration) {
    return Between(owner, duration, end, std::move(get), std::move(set));
}

TweenHandle Tween::Move(Transform& t, const Vector3& end, float duration) {
    // The transform is captured by reference. This relies on the target check made before each
    // read and write, with the game object as target. The scale and rotation tweens work the same
    // way.
    return Between(
        t.gameObject(), duration, end, [&t] { return t.position(); }, [&t](Vector3 v) { t.SetPosition(v); });
}

TweenHandle Tween::LocalMove(Transform& t, const Vector3& end, float duration) {
    return Between(
        t.gameObject(), duration, end, [&t] { return t.localPosition(); },
        [&t](Vector3 v) { t.SetLocalPosition(v); });
}

TweenHandle Tween::Scale(Transform& t, const Vector3& end, float duration) {
    return Between(
        t.gameObject(), duration, end, [&t] { return t.localScale(); },
        [&t](Vector3 v) { t.SetLocalScale(v); });
}

TweenHandle Tween::Scale(Transform& t, float end, float duration) {
    return Scale(t, Vector3(end), duration);
}

TweenHandle Tween::Rotate(Transform& t, const Vector3& end, float duration) {
    // Blends the three angles separately rather than taking the shortest turn: a start read as 350
    // and an end of 10 pass through 180.
    return Between(
        t.gameObject(), duration, end, [&t] { return EulerAngles(t.rotation()); },
        [&t](Vector3 e) { t.SetRotation(Euler(e)); });
}

TweenHandle Tween::LocalRotate(Transform& t, const Vector3& end, float duration) {
    return Between(
        t.gameObject(), duration, end, [&t] { return EulerAngles(t.localRotation()); },
        [&t](Vector3 e) { t.SetLocalRotation(Euler(e)); });
}

TweenHandle Tween::AnchorPos(RectTransform& rt, const Vector2& end, float duration) {
    // Here the component itself is the target, held through a Ref, as in the fades and ColorTo.
    Ref<RectTransform> ref(rt);
    auto h = Between(
        rt, duration, end, [ref] { return ref->anchoredPosition(); },
        [ref](Vector2 v) { ref->SetAnchoredPosition(v); });
    return h;
}

TweenHandle Tween::Fade(CanvasGroup& g, float alpha, float duration) {
    Ref<CanvasGroup> ref(g);
    return Between(
        g, duration, alpha, [ref] { return ref->alpha(); }, [ref](float a) { ref->SetAlpha(a); });
}

TweenHandle Tween::Fade(Graphic& g, float alpha, float duration) {
    Ref<Graphic> ref(g);
    return Between(
        g, duration, alpha, [ref] { return ref->color().a; },
        [ref](float a) {
            // The colour is read afresh at each step and just its alpha replaced, so red, green
            // and blue can be changed by other code meanwhile.
            Color c = ref->color();
            c.a = a;
            ref->SetColor(c);
        });
}

TweenHandle Tween::ColorTo(Graphic& g, const Color& end, float duration) {
    Ref<Graphic> ref(g);
    auto from = std::make_shared<Color>();
    // Drives all four channels, alpha included, so it competes with a Fade running on the same
    // graphic.
    return Make(
        &g, duration, [from, ref] { *from = ref->color(); },
        [from, end, ref](float p) { ref->SetColor(p == 1 ? end : Mix(*from, end, p)); });
}

// Matches the exact object: position, scale and rotation tweens are found through the game object,
// while AnchorPos, Fade and ColorTo tweens are found through the component. A linked owner matches
// as well. Returns how many were killed.
int Tween::Kill(Object& owner, bool complete) {
    int n = 0;
    // Works on a copy, because completions may add tweens to the list or clear it.
    for (auto& t : std::vector<std::shared_ptr<TweenState>>(S().tweens))
        if (!t->dead && (t->owner.get() == &owner || t->target.get() == &owner)) {
            TweenHandle(t).Kill(complete);
            ++n;
        }
    return n;
}

void Tween::KillAll() {
    // Marked as well as cleared, because a pass under way holds its own copy of the list and skips
    // dead tweens. No completions run.
    for (auto& t : S().tweens)
        t->dead = true;
    S().tweens.clear();
}

// Includes tweens still in their delay, and leaves out those whose object is gone but which
// haven't been removed yet.
int Tween::ActiveCount() {
    int n = 0;
    for (auto& t : S().tweens)
        n += !t->dead && t->OwnerAlive();
    return n;
}

} // namespace tumblix
