// Tweens and delayed calls, advanced after every frame's updates on game time (or unscaled time). Each one
// (but a free delayed call) belongs to an owner object and dies with it: no value is set and no callback
// runs once the owner is gone or queued for destruction. Engine::Reset drops them all.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>

namespace tumblix {

class RectTransform;
class CanvasGroup;
class Graphic;

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenState;
}

// A handle to a tween; a killed or finished tween leaves it inert. Setters chain.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<detail::TweenState> s) : state_(std::move(s)) {}

    TweenHandle& SetEase(Ease ease, float overshoot = kDefaultOvershoot);
    // Seconds before the tween starts; its start value is read when it starts.
    TweenHandle& SetDelay(float seconds);
    // -1 loops for ever.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: unscaled time, unaffected by the time scale.
    TweenHandle& SetUpdate(bool unscaledTime);
    TweenHandle& SetLink(Object& owner);
    // After each update, the first included.
    TweenHandle& OnUpdate(std::function<void()> fn);
    TweenHandle& OnComplete(std::function<void()> fn);

    // Ends the tween; with complete, it first jumps to its end and runs its completion.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    bool IsActive() const;
    // Seconds played since it started (delay excluded, loops included).
    float Elapsed() const;
    float Duration() const;

private:
    std::weak_ptr<detail::TweenState> state_;
};

class Tween {
public:
    static TweenHandle DelayedCall(Object& owner, float delay, std::function<void()> fn);
    // Tied to no object (a scene load it schedules must not cancel it): only a kill or Engine::Reset stops
    // it, unless SetLink gives it an owner.
    static TweenHandle DelayedCall(float delay, std::function<void()> fn);

    // A float through a getter and a setter.
    static TweenHandle To(Object& owner, std::function<float()> get, std::function<void(float)> set,
                          float end, float duration);

    static TweenHandle Move(Transform& t, const Vector3& worldEnd, float duration);
    static TweenHandle LocalMove(Transform& t, const Vector3& localEnd, float duration);
    static TweenHandle Scale(Transform& t, const Vector3& end, float duration);
    static TweenHandle Scale(Transform& t, float end, float duration);
    // Euler angles interpolated as numbers from the current ones (each 0..360): 0 to 3600 turns ten times.
    static TweenHandle Rotate(Transform& t, const Vector3& worldEulerEnd, float duration);
    static TweenHandle LocalRotate(Transform& t, const Vector3& localEulerEnd, float duration);
    static TweenHandle AnchorPos(RectTransform& rt, const Vector2& end, float duration);
    static TweenHandle Fade(CanvasGroup& group, float alpha, float duration);
    static TweenHandle Fade(Graphic& graphic, float alpha, float duration);
    static TweenHandle ColorTo(Graphic& graphic, const Color& end, float duration);

    // Every tween linked to the object or setting its values; the number killed.
    static int Kill(Object& owner, bool complete = false);
    static void KillAll();
    static int ActiveCount();
};

} // namespace tumblix
