/*
 * Computes easing curves as plain functions of progress, with no state kept between calls.
 * EaseValue clamps its input and picks one formula per curve; the bounce curves are all built from
 * a single helper by mirroring and halving. ToString is a table lookup that depends on the order
 * of the enum.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas of the same steepness, joined where each reaches 1. The later ones are shifted in
// time and raised, so the dips reach 0.75, 0.9375 and 0.984375. For t = 0.5 the second applies: t
// becomes about -0.045 and the result is 0.765625.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
} // namespace

float EaseValue(Ease ease, float t, float s) {
    // The formulas rely on this range; the circular ones, for example, would take the root of a
    // negative number beyond 1.
    t = std::clamp(t, 0.0f, 1.0f);
    using std::cos, std::pow, std::sin, std::sqrt;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1 - cos(t * kPi / 2);
    case Ease::OutSine:
        return sin(t * kPi / 2);
    case Ease::InOutSine:
        return -(cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
        // The InOut power curves run the In shape at half size up to 0.5, then its mirror image:
        // 0.25 gives 0.125 and 0.75 gives 0.875. The leading factor makes both halves meet at 0.5.
        return t < 0.5f ? 2 * t * t : 1 - pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1 - pow(1 - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart:
        return 1 - pow(1 - t, 4.0f);
    case Ease::InOutQuart:
        return t < 0.5f ? 8 * t * t * t * t : 1 - pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint:
        return t * t * t * t * t;
    case Ease::OutQuint:
        return 1 - pow(1 - t, 5.0f);
    case Ease::InOutQuint:
        return t < 0.5f ? 16 * t * t * t * t * t : 1 - pow(-2 * t + 2, 5.0f) / 2;
    case Ease::InExpo:
        // The power alone would give 2^-10, about 0.001, at t = 0, so the end is set exactly. The
        // other exponential curves and the elastic ones treat their ends specially for the same
        // reason.
        return t == 0 ? 0.0f : pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
        return t == 1 ? 1.0f : 1 - pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t == 0 || t == 1) return t;
        return t < 0.5f ? pow(2.0f, 20 * t - 10) / 2 : (2 - pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
        return 1 - sqrt(1 - t * t);
    case Ease::OutCirc:
        return sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - sqrt(1 - 4 * t * t)) / 2 : (sqrt(1 - pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InElastic: {
        if (t == 0 || t == 1) return t;
        return -pow(2.0f, 10 * t - 10) * sin((10 * t - 10.75f) * (2 * kPi / 3));
    }
    case Ease::OutElastic: {
        if (t == 0 || t == 1) return t;
        return pow(2.0f, -10 * t) * sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
    }
    case Ease::InOutElastic: {
        if (t == 0 || t == 1) return t;
        const float c = 2 * kPi / 4.5f;
        return t < 0.5f ? -(pow(2.0f, 20 * t - 10) * sin((20 * t - 11.125f) * c)) / 2
                        : pow(2.0f, -20 * t + 10) * sin((20 * t - 11.125f) * c) / 2 + 1;
    }
    case Ease::InBack:
        // Dips below 0 before rising: with s = 1.70158, t = 0.5 gives about -0.088. A larger s
        // dips further, and s = 0 leaves a plain cubic.
        return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: {
        const float u = t - 1;
        return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
        const float c = s * 1.525f;
        return t < 0.5f ? (4 * t * t * ((c + 1) * 2 * t - c)) / 2
                        : (pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InBounce:
        // OutBounce run backwards in both time and value.
        return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only for a value outside the enum, which then eases linearly.
    return t;
}

const char* ToString(Ease e) {
    // Must list the names in the enum's order, since the enum value is the index. A value past the
    // end gives "Unknown".
    static const char* const names[] = {
        "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InElastic",  "OutElastic", "InOutElastic", "InBack",    "OutBack",    "InOutBack",
        "InBounce",  "OutBounce",  "InOutBounce"};
    const auto i = static_cast<std::size_t>(e);
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "Unknown";
}

} // namespace tumblix
