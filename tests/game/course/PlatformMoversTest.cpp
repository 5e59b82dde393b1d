/*
 * Builds moving platforms in code, steps physics a known number of times and compares the poses
 * reached with poses worked out by hand. A platform is a kinematic box with a PlatformMover and
 * one driver component, whose fields are filled in after it is added but before the first step.
 * The expected numbers rest on a step of 0.02 s, so 50 steps are one second. The last test leaves
 * out what a driver needs and reads the log instead.
 */
#include "game/course/PlatformMovers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "tests/engine/motor/MotorFixture.h"

using namespace tumblix;
using namespace tumblix::game;
using tumblix::testing::MotorTest;

namespace {

class PlatformMoversTest : public MotorTest {
protected:
    // The PlatformMover goes on before the driver T, which without one logs a line and does
    // nothing. The driver comes back with its default fields, so the caller sets them before
    // stepping.
    template <class T> static T& Platform(const Vector3& at, const Vector3& size = Vector3(8, 1, 8)) {
        GameObject& g = Box("Platform", at, size);
        g.AddComponent<Rigidbody>().SetKinematic(true);
        g.AddComponent<PlatformMover>();
        return g.AddComponent<T>();
    }
    static GameObject& Anchor(const Vector3& at, const Quaternion& rotation = kIdentity) {
        GameObject& g = GameObject::Create("Anchor");
        g.transform().SetPositionAndRotation(at, rotation);
        return g;
    }
};

TEST_F(PlatformMoversTest, ARotatingPlatformCarriesAndTurnsAStandingCharacter) {
    Ground(-5);
    auto& rotate = Platform<PlatformRotate>(Vector3(0, -0.5f, 0));
    rotate.rotaion = Vector3(0, 1, 0);
    rotate.speed = 1;
    auto c = Spawn(Vector3(2, 0.05f, 0));
    StepPhysics(60); // past the ramp: one degree per step
    const float yaw0 = EulerAngles(rotate.transform().rotation()).y;
    // The character's place in the platform's own frame: take off the platform's position, then
    // undo its rotation. A carried character keeps this value while its world position sweeps
    // about 1.7 units, at radius 2 over 50 degrees.
    const Vector3 local0 =
        Rotate(Inverse(rotate.transform().rotation()), c.position() - rotate.transform().position());
    const Vector3 forward0 = Rotate(Inverse(rotate.transform().rotation()), c.motor->CharacterForward());
    StepPhysics(50);
    // DeltaAngle gives the shortest signed difference, so a yaw that wraps during the turn still
    // reads as 50.
    EXPECT_NEAR(Mathf::DeltaAngle(yaw0, EulerAngles(rotate.transform().rotation()).y), 50, 0.01f);
    ASSERT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
    const Vector3 local =
        Rotate(Inverse(rotate.transform().rotation()), c.position() - rotate.transform().position());
    EXPECT_LT(Distance(local, local0), 0.05f);
    const Vector3 forward = Rotate(Inverse(rotate.transform().rotation()), c.motor->CharacterForward());
    // A character carried round without being turned would be some 50 degrees off here.
    EXPECT_LT(Angle(forward, forward0), 1.0f);
}

// The four platforms sit 10 units apart in height, so one run of 50 steps serves them all without
// contact.
TEST_F(PlatformMoversTest, EachMoverGivesItsGoalPerStep) {
    // PlatformMove at speed 1 reaches the second anchor, pose included, on step 50 and turns back.
    auto& move = Platform<PlatformMove>(Vector3(0, 0, 0), Vector3(2, 0.5f, 2));
    move.position1 = &Anchor(Vector3(0, 0, 0));
    move.position2 = &Anchor(Vector3(10, 0, 0), Euler(0, 90, 0));
    // PlatformSliding adds its offset every step, unscaled.
    auto& slide = Platform<PlatformSliding>(Vector3(0, 10, 0), Vector3(2, 0.5f, 2));
    slide.offsetPosition = Vector3(0, 0, 0.1f);
    // MoverTestDemo turns by its angles per second.
    auto& demo = Platform<MoverTestDemo>(Vector3(0, 20, 0), Vector3(2, 0.5f, 2));
    demo.rotaion = Vector3(0, 90, 0);
    // PlatformMove at speed 0 never leaves the first anchor.
    auto& still = Platform<PlatformMove>(Vector3(0, 30, 0), Vector3(2, 0.5f, 2));
    still.speed = 0;
    still.position1 = &Anchor(Vector3(0, 30, 0));
    still.position2 = &Anchor(Vector3(5, 30, 0));

    StepPhysics(50);
    EXPECT_TRUE(Approximately(move.transform().position(), Vector3(10, 0, 0)));
    EXPECT_NEAR(Angle(move.transform().rotation(), Euler(0, 90, 0)), 0, 0.01f);
    // 50 steps of 0.1 along z.
    EXPECT_NEAR(slide.transform().position().z, 5, 1e-3f);
    EXPECT_NEAR(Angle(demo.transform().rotation(), Euler(0, 90, 0)), 0, 0.05f);
    EXPECT_TRUE(Approximately(still.transform().position(), Vector3(0, 30, 0)));
    // It turns within a step or two (the progress sums 0.02 fifty times) and starts back.
    int extra = 0;
    // The cap of three steps makes a platform that stays in its forward phase fail the check below
    // instead of looping for ever.
    while (move.forward && extra < 3) {
        StepPhysics(1);
        ++extra;
    }
    EXPECT_FALSE(move.forward);
    EXPECT_LT(move.transform().position().x, 10);
    // Ten units in 50 steps is 0.2 a step on average, so a platform that has just turned is still
    // close to 10.
    EXPECT_GT(move.transform().position().x, 9.5f);
}

TEST_F(PlatformMoversTest, AMoverWithoutItsReferencesSaysSoOnceAndStaysPut) {
    LogCapture log;
    GameObject& bare = Box("Bare", Vector3(0), Vector3(1));
    // Box adds no PlatformMover, unlike the helper used for the next platform, which has its mover
    // but null anchors.
    bare.AddComponent<PlatformRotate>().rotaion = Vector3(0, 5, 0);
    auto& anchorless = Platform<PlatformMove>(Vector3(5, 0, 0));
    StepPhysics(20);
    // A count of exactly 1 after 20 steps shows that the line is not repeated per step.
    EXPECT_EQ(log.Count("PlatformRotate on 'Bare' has no PlatformMover; it does nothing"), 1);
    EXPECT_EQ(log.Count("PlatformMove on 'Platform' has no anchors; it does nothing"), 1);
    EXPECT_EQ(bare.transform().rotation(), kIdentity);
    EXPECT_EQ(anchorless.transform().position(), Vector3(5, 0, 0));
}

} // namespace
