// The standard easing curves: t in 0..1 to eased progress (0 at 0, 1 at 1; back and elastic overshoot).
#pragma once

namespace tumblix {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// What a tween eases with unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kDefaultOvershoot = 1.70158f;

// t is clamped to 0..1. overshoot applies to the back curves only.
float EaseValue(Ease ease, float t, float overshoot = kDefaultOvershoot);
const char* ToString(Ease ease);

} // namespace tumblix
