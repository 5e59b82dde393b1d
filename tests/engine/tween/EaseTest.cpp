/*
 * Holds the easing curves to known numbers through EaseValue, which takes a curve, a progress and
 * an optional overshoot. The first test walks a table of samples at a quarter, half and three
 * quarters of the way, then checks the exact ends and the clamping outside 0..1. The second
 * changes the overshoot and compares the back curve with the cubic one and with its own default.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

namespace tumblix {
namespace {

struct Point {
    Ease ease;
    float at25, at50, at75;
};

// Hand-checked points: quad and cubic by arithmetic, back from the overshoot 1.70158, bounce and elastic
// from their segment formulas.
const Point kPoints[] = {
    {Ease::Linear, 0.25f, 0.5f, 0.75f},
    {Ease::InSine, 0.076120f, 0.292893f, 0.617317f},
    {Ease::OutSine, 0.382683f, 0.707107f, 0.923880f},
    {Ease::InOutSine, 0.146447f, 0.500000f, 0.853553f},
    {Ease::InQuad, 0.062500f, 0.250000f, 0.562500f},
    {Ease::OutQuad, 0.437500f, 0.750000f, 0.937500f},
    {Ease::InOutQuad, 0.125000f, 0.500000f, 0.875000f},
    {Ease::InCubic, 0.015625f, 0.125000f, 0.421875f},
    {Ease::OutCubic, 0.578125f, 0.875000f, 0.984375f},
    {Ease::InOutCubic, 0.062500f, 0.500000f, 0.937500f},
    {Ease::InQuart, 0.003906f, 0.062500f, 0.316406f},
    {Ease::OutQuart, 0.683594f, 0.937500f, 0.996094f},
    {Ease::InOutQuart, 0.031250f, 0.500000f, 0.968750f},
    {Ease::InQuint, 0.000977f, 0.031250f, 0.237305f},
    {Ease::OutQuint, 0.762695f, 0.968750f, 0.999023f},
    {Ease::InOutQuint, 0.015625f, 0.500000f, 0.984375f},
    {Ease::InExpo, 0.005524f, 0.031250f, 0.176777f},
    {Ease::OutExpo, 0.823223f, 0.968750f, 0.994476f},
    {Ease::InOutExpo, 0.015625f, 0.500000f, 0.984375f},
    {Ease::InCirc, 0.031754f, 0.133975f, 0.338562f},
    {Ease::OutCirc, 0.661438f, 0.866025f, 0.968246f},
    {Ease::InOutCirc, 0.066987f, 0.500000f, 0.933013f},
    {Ease::InElastic, -0.005524f, -0.015625f, 0.088388f},
    {Ease::OutElastic, 0.911612f, 1.015625f, 1.005524f},
    {Ease::InOutElastic, 0.011969f, 0.500000f, 0.988031f},
    {Ease::InBack, -0.064137f, -0.087698f, 0.182590f},
    {Ease::OutBack, 0.817410f, 1.087697f, 1.064137f},
    {Ease::InOutBack, -0.099682f, 0.500000f, 1.099682f},
    {Ease::InBounce, 0.027344f, 0.234375f, 0.527344f},
    {Ease::OutBounce, 0.472656f, 0.765625f, 0.972656f},
    {Ease::InOutBounce, 0.117188f, 0.500000f, 0.882812f},
};

TEST(EaseTest, KnownPointsAndEndsOfEveryCurve) {
    for (const auto& p : kPoints) {
        SCOPED_TRACE(ToString(p.ease));
        // The table is rounded to six decimals, up to 5e-7 off, so the tolerance leaves a little
        // room for float error on top.
        EXPECT_NEAR(EaseValue(p.ease, 0.25f), p.at25, 2e-6);
        EXPECT_NEAR(EaseValue(p.ease, 0.5f), p.at50, 2e-6);
        EXPECT_NEAR(EaseValue(p.ease, 0.75f), p.at75, 2e-6);
        EXPECT_EQ(EaseValue(p.ease, 0), 0); // exactly: a finished tween lands on its end
        EXPECT_EQ(EaseValue(p.ease, 1), 1);
        EXPECT_EQ(EaseValue(p.ease, -3), EaseValue(p.ease, 0)); // clamped
        EXPECT_EQ(EaseValue(p.ease, 4), EaseValue(p.ease, 1));
    }
    // Counting from zero, InOutBounce's value plus one is the number of curves up to it, so a
    // missing row fails here.
    EXPECT_EQ(std::size(kPoints), static_cast<std::size_t>(Ease::InOutBounce) + 1);
}

TEST(EaseTest, OvershootShapesTheBackCurves) {
    // With no overshoot the back formula collapses to the cubic: both give 1 - 0.5^3 = 0.875.
    EXPECT_EQ(EaseValue(Ease::OutBack, 0.5f, 0), EaseValue(Ease::OutCubic, 0.5f));
    // An overshoot of 3 gives 1 - 4 * 0.125 + 3 * 0.25 = 1.25, against about 1.088 by default.
    EXPECT_GT(EaseValue(Ease::OutBack, 0.5f, 3), EaseValue(Ease::OutBack, 0.5f));
}

} // namespace
} // namespace tumblix
