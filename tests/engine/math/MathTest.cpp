// The engine's math conventions against hand-worked values.
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tumblix;

namespace {

// The sine and cosine of 45 degrees. A quaternion holds half the angle, so a 90 degree turn about
// y is (0, kR, 0, kR).
const float kR = std::sqrt(0.5f);

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    // A NaN makes the comparison false and so counts as a failure.
    if (Magnitude(a - b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
    // Measures the distance to b and to -b and takes the smaller. For (0, 0, 0, 1) against (0, 0,
    // 0, -1), same is 2 and flipped is 0, so they match.
    float same = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
    float flipped = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
    if (std::min(same, flipped) < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

} // namespace

// Take (90, 90, 0) applied to forward: the x turn brings forward to down, and the y turn leaves
// down alone, giving (0, -1, 0). With y first, forward would go to right and the x turn would
// leave it there.
TEST(Math, EulerRotatesInZThenXThenYOrder) {
    struct Case {
        Vector3 euler, input, expected;
    } cases[] = {
        {{0, 90, 0}, Vector3Forward, Vector3Right},
        {{90, 0, 0}, Vector3Forward, {0, -1, 0}},
        {{-90, 0, 0}, Vector3Forward, Vector3Up},
        {{0, 0, 90}, Vector3Right, Vector3Up},
        {{0, 180, 0}, Vector3Right, {-1, 0, 0}},
        // The following only hold for z first, then x, then y.
        {{90, 90, 0}, Vector3Forward, {0, -1, 0}},
        {{0, 90, 90}, Vector3Up, Vector3Forward},
        {{90, 0, 90}, Vector3Right, Vector3Forward},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(Rotate(Euler(c.euler), c.input), c.expected))
            << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    EXPECT_TRUE(SameRotation(Euler(0, 90, 0), Quat(0, kR, 0, kR)));
    // In a quaternion product the rightmost factor acts first, so z stands last.
    EXPECT_TRUE(SameRotation(Euler(30, 200, -10), AngleAxis(200, Vector3Up) * AngleAxis(30, Vector3Right) *
                                                      AngleAxis(-10, Vector3Forward)));
}

// Poses are built from Euler angles every step and their results feed the physics, so Euler must stay the
// very product of its three turns, down to the sign of a zero, whichever of its factors it leaves out.
TEST(Math, EulerIsBitForBitTheProductOfItsThreeTurns) {
    // Which NaN comes out of a product of NaNs depends on the order the compiler picked for the operands.
    auto bits = [](const Quaternion& q) {
        // Compares bit patterns because == would call +0 and -0 equal and a NaN unequal to itself.
        // Every NaN is mapped to one pattern, so it matters where a NaN appears but not which one.
        std::array<std::uint32_t, 4> b{};
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(i)] = std::isnan(q[i]) ? 0x7fc00000u : std::bit_cast<std::uint32_t>(q[i]);
        return b;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    // 22 values on three axes make 10,648 combinations. Signed zeros, tiny values and full turns
    // are where leaving out a factor could change a sign or a last bit.
    const std::vector<float> angles = {0.0f,  -0.0f, 1e-30f, -1e-30f, denormal, -denormal, 1e-20f, 0.5f,
                                       -8.0f, 35.0f, 90.0f,  -90.0f,  180.0f,   -180.0f,   270.0f, 360.0f,
                                       720.0f, 1e7f, -1e30f, inf,     -inf,     nan};
    int compared = 0, wrong = 0;
    auto check = [&](const Vector3& e) {
        // Written out with the same grouping every time: float products are not associative, so
        // another grouping could differ in the last bit.
        const Quaternion expected =
            AngleAxis(e.y, Vector3Up) * AngleAxis(e.x, Vector3Right) * AngleAxis(e.z, Vector3Forward);
        ++compared;
        // The && raises wrong only on a mismatch. All mismatches are counted, but just the first
        // ten are printed.
        if (bits(Euler(e)) != bits(expected) && ++wrong <= 10)
            ADD_FAILURE() << "Euler(" << e.x << ", " << e.y << ", " << e.z << ")";
    };
    for (float x : angles)
        for (float y : angles)
            for (float z : angles)
                check(Vector3(x, y, z));
    // The angles a pose blends: mostly one or two axes, the others +0 or a product that came out -0.
    std::uint32_t seed = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps modulo 2^32, and with the fixed seed each run draws the same
        // numbers. The shift keeps 24 bits, which a float holds exactly, so dividing by 2^24 gives
        // a value from 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    auto angle = [&] {
        // About 30 % are +0, 5 % are -0 and the rest lie between -200 and 200. The second draw
        // happens only in that last case.
        const float r = next();
        return r < 0.3f ? 0.0f : r < 0.35f ? -0.0f : (next() - 0.5f) * 400.0f;
    };
    // C++ leaves the order of the three calls open, so another compiler may put the same draws on
    // different axes.
    for (int i = 0; i < 200000; ++i)
        check(Vector3(angle(), angle(), angle()));
    EXPECT_EQ(wrong, 0) << "of " << compared;
}

// An orientation has more than one set of angles, so some inputs come back as others. An x of 120
// is past the pole and reads as 60 with y and z turned by 180. At x = -90 the y and z turns share
// an axis, so z reads as 0 and its 40 degrees move to y.
TEST(Math, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},        {{30, 200, -10}, {30, 200, 350}}, {{-30, -90, 45}, {330, 270, 45}},
        {{10, 370, 720}, {10, 10, 0}}, {{120, 0, 0}, {60, 180, 180}},    {{90, 30, 0}, {90, 30, 0}},
        {{-90, 0, 40}, {270, 40, 0}},
    };
    for (const Case& c : cases) {
        Vector3 e = EulerAngles(Euler(c.in));
        EXPECT_TRUE(Near(e, c.out, 0.05f)) << c.in.x << " " << c.in.y << " " << c.in.z;
        // Near alone would pass a slightly negative angle. The upper bound is strict because
        // floats just below 360 are about 3e-5 apart, so adding 360 to a tiny negative angle
        // rounds to 360 itself.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        // Checks the rotation as well as the numbers, which holds however the angles were split
        // between the axes.
        EXPECT_TRUE(SameRotation(Euler(e), Euler(c.in)));
    }
    // A rounding error below zero must not read back as 360.
    EXPECT_EQ(EulerAngles(AngleAxis(-1e-6f, Vector3Up)).y, 0.0f);
}

// Inputs need not have unit length or be perpendicular. Forward wins over up, which just settles
// the roll: forward along z with up to the right is a roll of -90. A zero forward gives the
// identity, and a zero or parallel up still gives a rotation onto forward.
TEST(Math, LookRotation) {
    struct Case {
        Vector3 forward, up;
        Quaternion expected;
    } cases[] = {
        {Vector3Right, Vector3Up, Euler(0, 90, 0)},
        {Vector3Forward, Vector3Up, kIdentity},
        {{0, 0, -1}, Vector3Up, Euler(0, 180, 0)},
        {{1, 0, 1}, Vector3Up, Euler(0, 45, 0)},
        {{0, -1, 1}, Vector3Up, Euler(45, 0, 0)},
        {Vector3Forward, Vector3Right, Euler(0, 0, -90)},
        {Vector3Zero, Vector3Up, kIdentity},
        // Forward parallel to up: the rotation taking +z to forward.
        {Vector3Up, Vector3Up, Euler(-90, 0, 0)},
        {{0, -2, 0}, Vector3Up, Euler(90, 0, 0)},
        {Vector3Right, Vector3Zero, Euler(0, 90, 0)},
    };
    for (const Case& c : cases) {
        Quaternion q = LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, c.expected)) << c.forward.x << " " << c.forward.y << " " << c.forward.z;
        // A zero forward has no direction to compare with; the identity would return +z while the
        // normalized input is zero.
        if (c.forward != Vector3Zero) {
            EXPECT_TRUE(Near(Rotate(q, Vector3Forward), Normalized(c.forward)));
        }
    }
}

TEST(Math, FromToAngleAxisInverse) {
    EXPECT_TRUE(SameRotation(FromToRotation(Vector3Forward, Vector3Right), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(FromToRotation(Vector3Up, {0, 5, 0}), kIdentity));
    EXPECT_TRUE(SameRotation(FromToRotation(Vector3Zero, Vector3Up), kIdentity));
    // Between opposite vectors any perpendicular axis will do, so the test checks where the vector
    // lands and not which quaternion was chosen.
    for (Vector3 from : {Vector3Forward, Vector3Right, Vector3Up, Vector3{1, 2, 3}})
        EXPECT_TRUE(Near(Rotate(FromToRotation(from, -from), Normalized(from)), -Normalized(from)));
    // An axis of length 3 must turn just as far as a unit one, and a zero axis must give no turn
    // in place of NaN.
    EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 3, 0}), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(AngleAxis(90, Vector3Zero), kIdentity));
    Quaternion q = Euler(10, 20, 30);
    EXPECT_TRUE(SameRotation(Inverse(q) * q, kIdentity));
    EXPECT_TRUE(Near(Rotate(Inverse(q), Rotate(q, {1, 2, 3})), {1, 2, 3}));
}

TEST(Math, QuaternionInterpolation) {
    Quaternion quarter = Euler(0, 90, 0);
    EXPECT_NEAR(Angle(kIdentity, quarter), 90.0f, 1e-3f);
    // The angle is that between rotations, so the sign of a quaternion doesn't count.
    EXPECT_NEAR(Angle(quarter, -quarter), 0.0f, 1e-3f);
    EXPECT_TRUE(SameRotation(Slerp(kIdentity, quarter, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Slerp(kIdentity, quarter, 2.0f), quarter));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(kIdentity, quarter, 2.0f), Euler(0, 180, 0)));
    // The dot product with -quarter is negative. Without a change of sign the blend would go the
    // long way, through 270 degrees, and halfway would not be 45.
    EXPECT_TRUE(SameRotation(Slerp(kIdentity, -quarter, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Lerp(kIdentity, quarter, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Lerp(kIdentity, -quarter, 0.5f), Euler(0, 45, 0)));
    // Checks the length only: a normalized Lerp matches Slerp at the middle by symmetry, but at
    // 0.3 its angle differs slightly from 27 degrees.
    EXPECT_NEAR(Dot(Lerp(kIdentity, quarter, 0.3f), Lerp(kIdentity, quarter, 0.3f)), 1.0f, 1e-5f);
    EXPECT_TRUE(SameRotation(RotateTowards(kIdentity, quarter, 30), Euler(0, 30, 0)));
    // The step of 100 exceeds the 90 to go, so the result must be the target itself, with no
    // rounding.
    EXPECT_EQ(RotateTowards(kIdentity, quarter, 100), quarter);
}

TEST(Math, ZeroQuaternionLeavesVectorUnchanged) {
    EXPECT_EQ(Rotate(Quat(0, 0, 0, 0), Vector3(1, 2, 3)), Vector3(1, 2, 3));
}

TEST(Math, VectorHelpers) {
    // Too short to give a dependable direction, so the result is zero and not a unit vector.
    EXPECT_EQ(Normalized({1e-6f, 0, 0}), Vector3Zero);
    EXPECT_TRUE(Near(Normalized({3, 4, 0}), {0.6f, 0.8f, 0}));
    EXPECT_FLOAT_EQ(Magnitude({3, 4, 0}), 5.0f);
    EXPECT_FLOAT_EQ(SqrMagnitude({3, 4, 0}), 25.0f);
    EXPECT_FLOAT_EQ(Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    EXPECT_TRUE(Near(ClampMagnitude({3, 4, 0}, 1), {0.6f, 0.8f, 0}));
    EXPECT_EQ(ClampMagnitude({0.3f, 0, 0}, 1), Vector3(0.3f, 0, 0));
    // The normal may have any length. Here the dot product is 10 and the squared length 25, so 10
    // / 25 * 5 = 2 is taken off y.
    EXPECT_TRUE(Near(ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));
    // With a zero normal the whole vector stays in the plane and, two lines on, nothing is
    // projected onto it, so the two parts still add up to the input.
    EXPECT_EQ(ProjectOnPlane({1, 2, 3}, Vector3Zero), Vector3(1, 2, 3));
    EXPECT_TRUE(Near(Project({1, 2, 3}, {0, 2, 0}), {0, 2, 0}));
    EXPECT_EQ(Project({1, 2, 3}, Vector3Zero), Vector3Zero);
    EXPECT_NEAR(Angle(Vector3Forward, Vector3Right), 90.0f, 1e-3f);
    EXPECT_NEAR(Angle(Vector3Forward, {0, 0, -2}), 180.0f, 1e-3f);
    EXPECT_EQ(Angle(Vector3Zero, Vector3Right), 0.0f);
    // Positive from forward to right about up, the same sense in which Euler(0, 90, 0) turns
    // forward to right.
    EXPECT_NEAR(SignedAngle(Vector3Forward, Vector3Right, Vector3Up), 90.0f, 1e-3f);
    EXPECT_NEAR(SignedAngle(Vector3Right, Vector3Forward, Vector3Up), -90.0f, 1e-3f);
    EXPECT_TRUE(Near(Cross(Vector3Right, Vector3Up), Vector3Forward));
    EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    EXPECT_TRUE(Approximately(Vector3(1, 0, 0), Vector3(1.000001f, 0, 0)));
    EXPECT_FALSE(Approximately(Vector3(1, 0, 0), Vector3(1.00002f, 0, 0)));
    EXPECT_EQ(Lerp({0, 0, 0}, {2, 0, 0}, 1.5f), Vector3(2, 0, 0));
    EXPECT_EQ(LerpUnclamped({0, 0, 0}, {2, 0, 0}, 1.5f), Vector3(3, 0, 0));
}

TEST(Math, MoveTowardsEndsExactlyOnTarget) {
    Vector3 target{1, 2, 2}; // length 3
    Vector3 p = Vector3Zero;
    // Nine steps of 0.3 cover 2.7 of the length 3. The tenth must return the target exactly, not a
    // point a rounding error away from it.
    for (int i = 0; i < 9; ++i) {
        p = MoveTowards(p, target, 0.3f);
        EXPECT_NEAR(Magnitude(p), 0.3f * (i + 1), 1e-4f);
    }
    p = MoveTowards(p, target, 0.3f);
    EXPECT_EQ(p, target);
    // A distance equal to the step counts as reached.
    EXPECT_EQ(MoveTowards(Vector3Zero, {0.5f, 0, 0}, 0.5f), Vector3(0.5f, 0, 0));
    // Already there with a zero step: the direction has length 0 and must not be divided by.
    EXPECT_EQ(MoveTowards(target, target, 0.0f), target);
}

TEST(Math, VectorSlerpInterpolatesAngleAndLength) {
    EXPECT_TRUE(
        Near(Slerp(Vector3Forward, Vector3Right * 3.0f, 0.5f), Vector3(std::sqrt(2.0f), 0, std::sqrt(2.0f))));
    // Between opposite vectors the plane of the turn is open, so the test asks just for unit
    // length and a right angle to the start.
    Vector3 half = Slerp(Vector3Forward, {0, 0, -1}, 0.5f);
    EXPECT_NEAR(Magnitude(half), 1.0f, 1e-4f);
    EXPECT_NEAR(Dot(half, Vector3Forward), 0.0f, 1e-4f);
    // Zero has no direction to turn from, so the blend is a straight line.
    EXPECT_TRUE(Near(Slerp(Vector3Zero, Vector3Right, 0.5f), {0.5f, 0, 0}));
    EXPECT_TRUE(Near(Slerp(Vector3Forward, Vector3Forward * 3.0f, 0.5f), {0, 0, 2}));
    EXPECT_TRUE(Near(Slerp(Vector3Forward, Vector3Right, 7.0f), Vector3Right));
}

// Repeat(-1, 360) is 359, where fmod would give -1. PingPong(3, 2) goes up to 2 and back to 1, and
// 5 is one full period of 4 later than 1. DeltaAngle takes the short way: 350 - 10 = 340 becomes
// -20, and exactly half a turn comes out as +180. LerpAngle adds half of that difference to 350
// and leaves the 360 unwrapped, while MoveTowardsAngle returns the target 10 when it lands.
TEST(Math, ScalarHelpers) {
    struct Case {
        const char* what;
        float got, expected;
    } cases[] = {
        {"Clamp", Mathf::Clamp(5.0f, 0.0f, 3.0f), 3},
        {"Clamp01", Mathf::Clamp01(-1), 0},
        {"Lerp", Mathf::Lerp(0, 10, 2), 10},
        {"LerpUnclamped", Mathf::LerpUnclamped(0, 10, 2), 20},
        {"InverseLerp", Mathf::InverseLerp(10, 20, 15), 0.5f},
        {"InverseLerp equal", Mathf::InverseLerp(5, 5, 7), 0},
        {"MoveTowards", Mathf::MoveTowards(0, 1, 0.3f), 0.3f},
        {"MoveTowards lands", Mathf::MoveTowards(0.9f, 1, 0.3f), 1},
        {"Repeat negative", Mathf::Repeat(-1, 360), 359},
        {"Repeat over", Mathf::Repeat(370, 360), 10},
        {"PingPong", Mathf::PingPong(3, 2), 1},
        {"PingPong twice", Mathf::PingPong(5, 2), 1},
        {"DeltaAngle", Mathf::DeltaAngle(10, 350), -20},
        {"DeltaAngle back", Mathf::DeltaAngle(350, 10), 20},
        {"DeltaAngle half", Mathf::DeltaAngle(0, 180), 180},
        {"LerpAngle", Mathf::LerpAngle(350, 10, 0.5f), 360},
        {"MoveTowardsAngle", Mathf::MoveTowardsAngle(350, 10, 5), 355},
        {"MoveTowardsAngle lands", Mathf::MoveTowardsAngle(350, 10, 30), 10},
        {"Sign zero", Mathf::Sign(0), 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.expected, 1e-4f) << c.what;
    // Integer arguments and an integer result, apart from the float case in the table.
    EXPECT_EQ(Mathf::Clamp(7, 0, 3), 3);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(Math, SmoothDampApproachesWithoutOvershoot) {
    // SmoothDamp keeps its state in velocity, which it takes by reference, so the same variable
    // must go into each call. The 200 steps of 0.02 make 4 s, over 13 times the smoothing time of
    // 0.3.
    float value = 0, velocity = 0, previous = 0;
    for (int i = 0; i < 200; ++i) {
        value = Mathf::SmoothDamp(value, 10, velocity, 0.3f, Mathf::Infinity, 0.02f);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 10.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-2f);
    // maxSpeed caps the approach.
    velocity = 0;
    // At a top speed of 1, a step of 0.02 s may cover at most 0.02 however far away the target is.
    EXPECT_LE(Mathf::SmoothDamp(0, 100, velocity, 0.1f, 1.0f, 0.02f), 0.02f + 1e-4f);
}
