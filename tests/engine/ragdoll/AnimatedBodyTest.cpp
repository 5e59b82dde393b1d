// The procedural body: what the animator parameters and the puppet's get-up do to the bones.
#include "tests/engine/ragdoll/RagdollFixture.h"

namespace tumblix::testing {
namespace {

// Sets animator parameters or a puppet state, steps the simulation, then reads the resulting pose
// off the animated bones, not off the ragdoll's bodies. bone() uses the enum value as the index
// into the bone array, and Pitch() reduces a local rotation to one signed angle that the tests
// compare in degrees.
class AnimatedBodyTest : public RagdollTest {
protected:
    Transform& bone(HumanBone b) {
        return human.animatedBody->bones[static_cast<std::size_t>(b)]->transform();
    }
    // Signed local pitch in degrees.
    float Pitch(HumanBone b) { return Mathf::DeltaAngle(0, EulerAngles(bone(b).localRotation()).x); }
};

TEST_F(AnimatedBodyTest, ForwardDrivesTheStride) {
    // Half a second lets the stride settle at the new value; the second after it is sampled for
    // the peak-to-peak pitch of one thigh. A leg swinging from -35 to 35 degrees gives 70, and a
    // still leg gives about 0 whatever its angle.
    auto swing = [&](float forward) {
        animator().SetFloat("Forward", forward);
        Steps(Seconds(0.5f));
        float lo = 1e9f, hi = -1e9f;
        Steps(Seconds(1), {}, [&] {
            lo = std::min(lo, Pitch(HumanBone::UpperLegL));
            hi = std::max(hi, Pitch(HumanBone::UpperLegL));
        });
        return hi - lo;
    };
    EXPECT_LT(swing(0), 0.01f);
    EXPECT_GT(swing(1), 60.0f);
    EXPECT_LT(swing(0), 0.01f) << "back to standing";
}

TEST_F(AnimatedBodyTest, LeavingTheGroundTucksTheLegsAndHitFlinches) {
    animator().SetBool("OnGround", false);
    Steps(Seconds(0.5f));
    EXPECT_GT(Pitch(HumanBone::LowerLegL), 50.0f);
    animator().SetBool("OnGround", true);
    Steps(Seconds(0.5f));
    EXPECT_LT(Pitch(HumanBone::LowerLegL), 1.0f);

    animator().SetTrigger("Hit");
    // Read in mid-flinch; by the end of the further half second below, the spine has to be level
    // again.
    Steps(Seconds(0.15f));
    EXPECT_FALSE(animator().GetBool("Hit")) << "the body consumes the trigger";
    EXPECT_LT(Pitch(HumanBone::Spine), -10.0f);
    Steps(Seconds(0.5f));
    EXPECT_NEAR(Pitch(HumanBone::Spine), 0.0f, 0.01f);
}

TEST_F(AnimatedBodyTest, GetUpStartsLyingAndEndsStanding) {
    Steps(Seconds(0.2f));
    puppet().SetState(PuppetState::GetUp);
    // Poses the bones directly, with no step in between, so the checks below see the very start of
    // the get-up.
    human.animatedBody->Pose(0);
    // Standing upright counts as face up: the supine pose lies on its back.
    EXPECT_FALSE(puppet().getUpProne());
    EXPECT_NEAR(bone(HumanBone::Hips).localPosition().y, 0.12f, 1e-4f);
    EXPECT_NEAR(bone(HumanBone::Hips).forward().y, 1.0f, 1e-4f);
    ASSERT_TRUE(
        StepUntil(puppet().getUpDuration + 0.1f, [&] { return puppet().state() == PuppetState::Puppet; }));
    // One step past the state change, so the pose measured belongs to the standing state.
    Steps(1);
    EXPECT_NEAR(bone(HumanBone::Hips).localPosition().y, 0.95f, 1e-4f);
    EXPECT_NEAR(bone(HumanBone::Hips).forward().y, 0.0f, 1e-4f);
}

} // namespace
} // namespace tumblix::testing
