// The ragdoll following its animated body in a real Bullet world: tracking, rebuild, switching off and on,
// and what it refuses.
#include "tests/engine/ragdoll/RagdollFixture.h"

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace tumblix::testing {
namespace {

// Measures how far the ragdoll's bodies stray from their animated targets, and checks what happens
// when that following is reset, switched off, broken by a missing limb or fed bad values. The
// parameterised test runs a table of motions and bounds the average and peak error of each muscle.
// Two other tests loop over cases and build a new rig for each one with Engine::Reset() and
// Build(), so bodies, bones and muscles are looked up again after that and not kept from one case
// to the next.
struct Motion {
    const char* name;
    // Feeds only the animator's parameter. The travel itself comes from velocity, which is handed
    // to Steps().
    float forward;
    bool onGround;
    Vector3 velocity;
    int hitEvery;     // steps between "Hit" triggers; 0 for none
    float maxAverage; // metres, per muscle over the run
    float maxPeak;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Motion& m, std::ostream* os) {
    *os << m.name;
}

class RagdollTracking : public RagdollTest, public ::testing::WithParamInterface<Motion> {};

TEST_P(RagdollTracking, PinnedRagdollTracksItsAnimatedPose) {
    const Motion& m = GetParam();
    animator().SetFloat("Forward", m.forward);
    animator().SetBool("OnGround", m.onGround);
    const std::size_t n = ragdoll().muscles().size();
    // Kept per muscle, so one limb that lags cannot hide behind an average over the whole body.
    std::vector<double> sum(n, 0);
    std::vector<float> peak(n, 0);
    int samples = 0;
    // Half a second at the same velocity goes unmeasured, so the jolt of setting off from rest
    // does not count towards the peaks.
    Steps(Seconds(0.5f), m.velocity);
    Steps(Seconds(4), m.velocity, [&] {
        // The test for 0 has to come first, since a remainder by zero is undefined. With hitEvery
        // at 30 the trigger is set at samples 0, 30, 60 and so on.
        if (m.hitEvery && samples % m.hitEvery == 0) animator().SetTrigger("Hit");
        for (std::size_t i = 0; i < n; ++i) {
            const float e = ragdoll().PositionError(static_cast<int>(i));
            sum[i] += e;
            peak[i] = std::max(peak[i], e);
        }
        ++samples;
    });
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = ragdoll().muscles()[i].name;
        EXPECT_LT(sum[i] / samples, m.maxAverage) << name;
        EXPECT_LT(peak[i], m.maxPeak) << name;
    }
    // The error limits mean little if the puppet has lost its balance, so the run must also end in
    // the pinned state.
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
}

// The limits widen with the motion: standing still allows an average of 0.01, while RunFast, at
// about 9.5 units/s (the length of 3, 0, 9), allows 0.05. Flinch keeps the average limit of Run
// but is given a higher peak for the jerks.
INSTANTIATE_TEST_SUITE_P(Motions, RagdollTracking,
                         ::testing::Values(Motion{"Stand", 0, true, {0, 0, 0}, 0, 0.01f, 0.02f},
                                           Motion{"Run", 1, true, {0, 0, 6}, 0, 0.03f, 0.06f},
                                           Motion{"RunFast", 2.5f, true, {3, 0, 9}, 0, 0.05f, 0.1f},
                                           Motion{"JumpForward", 0.5f, false, {0, 2, 4}, 0, 0.02f, 0.06f},
                                           Motion{"Flinch", 0.3f, true, {0, 0, 2}, 30, 0.03f, 0.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RagdollTest, RebuildRestoresThePose) {
    Steps(Seconds(0.5f));
    // Keeps the puppet from rising by itself, so the pose is still far off when Rebuild() is
    // called.
    puppet().canGetUp = false;
    puppet().Unpin();
    body(HumanBone::Spine).AddForce(Vector3(0, 0, 60), ForceMode::Impulse);
    Steps(Seconds(1.5f));
    // A precondition: if the ragdoll were still near its pose, the small error after Rebuild()
    // would prove nothing.
    ASSERT_GT(MaxError(), 0.5f) << "the ragdoll should lie on the ground";

    ragdoll().Rebuild();
    // No step runs in between, so Rebuild() itself has to put the bodies on their targets and stop
    // them. Velocity left over from the fall would throw them off again in the next step.
    EXPECT_LT(MaxError(), 1e-4f);
    for (const Muscle& m : ragdoll().muscles()) {
        EXPECT_EQ(m.rigidbody->velocity(), Vector3(0, 0, 0)) << m.name;
        EXPECT_EQ(m.rigidbody->angularVelocity(), Vector3(0, 0, 0)) << m.name;
    }
    // Getting up is off, so the pinned state is set by hand before the tracking is measured again.
    puppet().SetState(PuppetState::Puppet);
    Steps(Seconds(1));
    EXPECT_LT(MaxError(), 0.01f);
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
}

TEST_F(RagdollTest, SwitchingOffAndOnKeepsItStable) {
    int lost = 0;
    puppet().onLoseBalance().Add([&] { ++lost; });
    animator().SetFloat("Forward", 1);
    const Vector3 run(0, 0, 6);
    Steps(Seconds(1), run);

    // A teleport while switched off, as the player rig does it.
    ragdoll().SetEnabled(false);
    EXPECT_FALSE(ragdoll().isActive());
    avatar->transform().SetPosition(avatar->transform().position() + Vector3(20, 0, -5));
    // Checked on each step, the first one after the jump included: while switched off, the bodies
    // are kinematic and must go along with the avatar instead of being pulled across 20 units.
    Steps(Seconds(0.5f), run, [&] {
        EXPECT_LT(MaxError(), 1e-3f);
        EXPECT_TRUE(body(HumanBone::Hips).isKinematic());
    });
    ragdoll().SetEnabled(true);
    EXPECT_TRUE(ragdoll().isActive());
    float peak = 0;
    // Sampled from the first step after switching on, so a kick at the handover would show. The
    // limit of 0.06 is the peak allowed to Run, which has the same forward value and velocity.
    Steps(Seconds(2), run, [&] { peak = std::max(peak, MaxError()); });
    EXPECT_LT(peak, 0.06f);
    EXPECT_FALSE(body(HumanBone::Hips).isKinematic());
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);

    // Off and on again within one frame changes nothing.
    ragdoll().SetEnabled(false);
    ragdoll().SetEnabled(true);
    // The peak carries over from the run above, so one limit covers both.
    Steps(Seconds(0.5f), run, [&] { peak = std::max(peak, MaxError()); });
    EXPECT_LT(peak, 0.06f);
}

// A limb switched off, or on an object made inactive, has left the world: the ragdoll stops driving (its
// joints go, and no body is held to its target any more) until the limb is back.
TEST_F(RagdollTest, ALimbLeavingTheWorldStopsTheDrives) {
    struct Case {
        const char* how;
        std::function<void(Rigidbody&, bool)> set;
    };
    const Case cases[] = {
        {"its object made inactive", [](Rigidbody& rb, bool on) { rb.gameObject().SetActive(on); }},
        {"its body switched off", [](Rigidbody& rb, bool on) { rb.SetEnabled(on); }},
    };
    const int hips = static_cast<int>(HumanBone::Hips);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts from a new world and rig, so a limb taken out by the case before cannot
        // affect this one.
        Engine::Reset();
        Build();
        Steps(Seconds(0.5f));
        // Eleven muscles in one tree have ten joints between them, one for each muscle except the
        // root.
        ASSERT_EQ(Physics::world().getNumConstraints(), 10);
        ASSERT_LT(ragdoll().PositionError(hips), 0.02f);
        // Only the left forearm is taken out, yet the count below has to fall to 0 and not to 9:
        // the whole ragdoll lets go, not just the joint at that limb.
        c.set(body(HumanBone::LowerArmL), false);
        Steps(Seconds(1));
        EXPECT_EQ(Physics::world().getNumConstraints(), 0);
        EXPECT_GT(ragdoll().PositionError(hips), 0.3f) << "undriven, the hips fall";
        c.set(body(HumanBone::LowerArmL), true);
        // A single step has to be enough to bring all ten joints back.
        Steps(1);
        EXPECT_EQ(Physics::world().getNumConstraints(), 10);
    }
}

TEST_F(RagdollTest, RefusesBadInputAndKeepsEveryBodyFinite) {
    Steps(Seconds(0.2f));
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 at = body(HumanBone::Head).position();
    // Each row spoils one argument and leaves the others valid: a NaN and a negative unpin, a NaN
    // in the force, a NaN in the position, and an index on either side of the valid range of 0 to
    // 10. That makes the six errors counted below.
    struct Bad {
        int muscle;
        float unpin;
        Vector3 force, position;
    } cases[] = {
        {2, nan, {0, 0, 1}, at},        {2, -1, {0, 0, 1}, at}, {2, 1, {nan, 0, 1}, at},
        {2, 1, {0, 0, 1}, {0, nan, 0}}, {-1, 1, {0, 0, 1}, at}, {11, 1, {0, 0, 1}, at},
    };
    for (const Bad& b : cases)
        ragdoll().Hit(b.muscle, b.unpin, b.force, b.position);
    // One error for each refused hit, and no pin weight touched: a bad call must have no partial
    // effect.
    EXPECT_EQ(log.Count(LogLevel::Error), 6);
    for (const Muscle& m : ragdoll().muscles())
        EXPECT_EQ(m.pinWeightMultiplier, 1.0f) << m.name;
    // The head already has its muscle from the build. A result of -1 means refused, and the count
    // of 11 below confirms that nothing was added.
    EXPECT_EQ(ragdoll().AddMuscle("Extra", body(HumanBone::Head), *avatar, -1), -1)
        << "a body drives one muscle";
    EXPECT_EQ(ragdoll().AddMuscle("Orphan", body(HumanBone::Head), *avatar, 40), -1);
    EXPECT_EQ(ragdoll().muscles().size(), 11u);

    // A bone that goes non-finite leaves its muscle on the last sound pose.
    log.Clear();
    GameObject& arm = *human.animatedBody->bones[static_cast<int>(HumanBone::LowerArmL)];
    // Switched off so that it cannot pose the bones over the value written next.
    human.animatedBody->SetEnabled(false);
    arm.transform().SetLocalPosition(Vector3(nan, 0, 0));
    Steps(Seconds(1));
    // The bone stays bad for a whole second of steps, yet the log may hold only one message about
    // it.
    EXPECT_EQ(log.Count("non-finite"), 1);
    EXPECT_TRUE(BodiesFinite());
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
}

TEST_F(RagdollTest, RigidbodiesComeInHierarchyOrder) {
    const std::vector<Rigidbody*> bodies = ragdoll().rigidbodies();
    ASSERT_EQ(bodies.size(), 11u);
    for (int i = 0; i < kHumanBoneCount; ++i) {
        // The place in the list has to equal the enum value, so that a HumanBone can be cast
        // straight to an index.
        EXPECT_EQ(bodies[static_cast<std::size_t>(i)], &body(static_cast<HumanBone>(i)));
        EXPECT_EQ(bodies[static_cast<std::size_t>(i)]->gameObject().name(),
                  HumanBoneName(static_cast<HumanBone>(i)));
    }
}

// Target poses are kept between reads: every change to a target, above it, or to the muscle itself must show
// in the next read, exactly as the pose worked out from the bone there and then.
TEST_F(RagdollTest, TargetPosesFollowEveryChangeBetweenTwoReads) {
    using B = HumanBone;
    // Looks the bone up on each call, because the rig is built anew for each case and a stored
    // reference would point into the old one.
    auto bone = [&](B b) -> Transform& {
        return human.animatedBody->bones[static_cast<std::size_t>(b)]->transform();
    };
    auto muscle = [&](B b) -> Muscle& { return ragdoll().muscles()[static_cast<std::size_t>(b)]; };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // The lambdas only run at c.apply(), after Build(), so bone() and muscle() reach the current
    // rig even though this table is made before it.
    const Case cases[] = {
        {"avatar moved", [&] { avatar->transform().SetPosition(Vector3(1, 0, 2)); }},
        {"avatar turned", [&] { avatar->transform().SetRotation(AngleAxis(30, Vector3Up)); }},
        {"a bone turned", [&] { bone(B::LowerLegL).SetLocalRotation(AngleAxis(40, Vector3Right)); }},
        {"a bone above turned", [&] { bone(B::Spine).SetLocalRotation(AngleAxis(-20, Vector3Forward)); }},
        {"the hips moved", [&] { bone(B::Hips).SetLocalPosition(Vector3(0, 0.5f, 0.1f)); }},
        {"a bone rescaled", [&] { bone(B::Hips).SetLocalScale(Vector3(1, 2, 1)); }},
        {"a bone moved to another parent", [&] { bone(B::Head).SetParent(&bone(B::UpperArmL), false); }},
        {"a muscle given another target", [&] { muscle(B::Head).target = &bone(B::LowerArmR).gameObject(); }},
        {"an offset moved", [&] { muscle(B::UpperArmR).offsetPosition += Vector3(0, 0.1f, 0); }},
        {"an offset turned", [&] { muscle(B::UpperArmR).offsetRotation = AngleAxis(15, Vector3Up); }},
    };
    // Compares bytes, not values, so a difference in the last bit fails, as does 0 against -0. A
    // kept pose must therefore come from the same arithmetic as the one worked out below.
    auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Engine::Reset();
        Build();
        Steps(2);
        // Moved last, the root's change is every bone's latest: targets alike in all but the pose.
        avatar->transform().SetPosition(Vector3(0.5f, 0, 0));
        const int n = static_cast<int>(ragdoll().muscles().size());
        // This first read gives the ragdoll poses to keep. Without it the read after the change
        // would have no old value to return by mistake.
        for (int i = 0; i < n; ++i) {
            (void)ragdoll().TargetPosition(i);
            (void)ragdoll().TargetRotation(i);
        }
        c.apply();
        // All muscles are compared, not only the changed one: turning the spine also moves what
        // hangs below it, and the rest must still be right.
        for (int i = 0; i < n; ++i) {
            const Muscle& m = ragdoll().muscles()[static_cast<std::size_t>(i)];
            const Transform& t = m.target->transform();
            // The offset is turned with the target but not scaled by it. An offset of (0, 0.1, 0)
            // on a target turned 90 degrees about x, for example, ends up along z, still 0.1 long.
            const Vector3 position = t.position() + Rotate(t.rotation(), m.offsetPosition);
            const Quaternion rotation = Normalize(t.rotation() * m.offsetRotation);
            EXPECT_TRUE(sameBits(ragdoll().TargetPosition(i), position)) << m.name;
            EXPECT_TRUE(sameBits(ragdoll().TargetRotation(i), rotation)) << m.name;
        }
    }
}

} // namespace
} // namespace tumblix::testing
