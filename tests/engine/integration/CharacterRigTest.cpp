// The character rig as the avatar assembles it: a kinematic motor capsule walked by a controller, carrying
// the animated body that a detached ragdoll follows, coupled through the puppet's balance events.
#include "engine/av/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/AnimatedBody.h"
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"
#include "tests/support/EngineTest.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tumblix::testing {
namespace {

// The two layers keep the character's capsule and its ragdoll apart. SetUp switches off collisions
// between them and takes the ragdoll's layer out of the motor's ground mask.
constexpr int kMotorLayer = 8;
constexpr int kRagdollLayer = 9;
constexpr float kWalkSpeed = 2;

// Walks along its forward on stable ground, falls with gravity otherwise; the animator's "Forward" follows
// the motor's speed, as the game's link does.
struct ForwardWalker : Component, MotorController {
    // Both pointers are filled in by SetUp. Update tolerates null, but UpdateVelocity reads motor
    // unchecked, so it must be set before the walker becomes the motor's controller.
    CharacterMotor* motor = nullptr;
    Animator* animator = nullptr;
    float speed = kWalkSpeed;

    void Update() override {
        if (animator && motor) animator->SetFloat("Forward", Magnitude(motor->Velocity()));
    }
    // Leaves the rotation as it is, so the walk keeps the direction the motor was last given.
    void UpdateRotation(Quaternion&, float) override {}
    void UpdateVelocity(Vector3& v, float dt) override {
        const CharacterGroundingReport& g = motor->GroundingStatus();
        // On stable ground the velocity is replaced, so the walk has full speed at once and
        // follows a slope through the tangent. In the air it is added to, so the speed from the
        // ground is kept while the fall builds up: a dt of 0.02 takes 0.6 off v.y.
        if (g.IsStableOnGround)
            v = motor->GetDirectionTangentToSurface(motor->CharacterForward(), g.GroundNormal) * speed;
        else
            v += Vector3(0, -30, 0) * dt;
    }
};

// Counts what strikes an object.
struct HitLog : Component {
    int hits = 0;
    Ref<Object> from; // count only this object's strikes when set
    void OnCollisionEnter(const Collision& c) override {
        if (!from || c.gameObject() == from.get()) ++hits;
    }
};

// A thrown ball that passes its strike on to the muscle it touches, as the obstacles do.
struct Striker : Component {
    int muscleHits = 0;
    // Stays -1 until a muscle is struck, which the test tells apart from the valid index 0.
    int struckMuscle = -1;
    void OnCollisionEnter(const Collision& c) override {
        // Goes from the collider to its body to the broadcaster on it. A strike that lacks one of
        // these links is not a muscle's and is left uncounted.
        Rigidbody* rb = c.collider ? c.collider->attachedRigidbody() : nullptr;
        auto* broadcaster = rb ? rb->GetComponent<CollisionBroadcaster>() : nullptr;
        // The order matters: the count rises for every muscle strike, but only the first, while
        // the count is still 0, gets past this line and is passed on.
        if (!broadcaster || muscleHits++ > 0) return;
        struckMuscle = broadcaster->muscleIndex;
        broadcaster->Hit(10, c.impulse * 10.0f, c.GetContact(0).point);
    }
};

class CharacterRigTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject& ground = GameObject::Create("Ground");
        // The box is 1 thick and centred at -0.5, which puts its top at y = 0. The check on
        // seatedAt.y relies on that height.
        ground.transform().SetPosition(Vector3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>(Vector3(200, 1, 200));

        // The ragdoll moves inside the capsule's space. If the layers could collide, the capsule
        // would push the limbs out and the contact count would not stay 0.
        Physics::IgnoreLayerCollision(kMotorLayer, kRagdollLayer);
        character = &GameObject::Create("Character");
        character->SetLayer(kMotorLayer);
        motor = &character->AddComponent<CharacterMotor>();
        // All layers but the ragdoll's, so the motor can't take the character's own limbs for
        // ground.
        motor->StableGroundLayers = ~(1u << kRagdollLayer);
        human = BuildHumanoid(*character, HumanoidOptions{kRagdollLayer});
        // Detached, so the bodies don't inherit the character's movement through the hierarchy;
        // they have to follow the animated body by physics.
        human.ragdoll->transform().SetParent(nullptr);
        walker = &character->AddComponent<ForwardWalker>();
        walker->motor = motor;
        walker->animator = human.animator.get();
        motor->SetController(walker);

        // With the motor off, the capsule stops walking away while the body is down.
        puppet().onLoseBalance().Add([this] {
            ++lost;
            motor->SetEnabled(false);
        });
        puppet().onRegainBalance().Add([this] {
            ++regained;
            const Transform& t = character->transform();
            // The motor has a position of its own, last set where it stopped. It is moved to the
            // character's transform before it is enabled, or it would walk on from the old place.
            motor->SetPositionAndRotation(t.position(), t.rotation());
            motor->SetEnabled(true);
            // Recorded inside the event, because the next steps walk the motor away from the spot
            // where it was seated.
            seatedAt = motor->TransientPosition();
            pelvisAtRegain = body(HumanBone::Hips).position();
        });
    }

    RagdollController& ragdoll() { return *human.ragdoll; }
    PuppetBehaviour& puppet() { return *human.puppet; }
    // Uses the bone's enum value as the index, so the ragdoll's muscles must be in the order of
    // HumanBone.
    Rigidbody& body(HumanBone b) { return *ragdoll().muscles()[static_cast<std::size_t>(b)].rigidbody; }
    // Rounds to the nearest step: a float quotient such as 24.9999 would lose a step if it were
    // cut off.
    static int Seconds(float s) { return static_cast<int>(std::lround(s / Time::kFixedDeltaTime)); }

    // n physics steps, one per frame, checking the rig after each; `each` runs after every step.
    void Steps(int n, const std::function<void()>& each = {}) {
        for (int i = 0; i < n; ++i) {
            const auto target = Physics::stepCount() + 1;
            // Waits on the physics step count and not on the frame count, so a frame that runs no
            // physics step is followed by another before the rig is checked.
            while (Physics::stepCount() < target)
                Engine::Step(Time::kFixedDeltaTime);
            // Reported once, at the first bad step. Non-finite values spread through the rig, and
            // a failure at each later step would bury the one that matters.
            if (!nonFinite && !RigFinite()) {
                nonFinite = true;
                ADD_FAILURE() << "the rig became non-finite at step " << Physics::stepCount();
            }
            // Summed over the whole test, so a touch in a single step still shows in the check at
            // the end.
            capsuleRagdollContacts += CapsuleRagdollContacts();
            if (each) each();
        }
    }
    // Asks done after each step, not before the first, and stops at once when it holds. What the
    // caller reads next is the state of that very step; false means the time ran out.
    bool StepUntil(float seconds, const std::function<bool()>& done) {
        for (int i = 0; i < Seconds(seconds); ++i) {
            Steps(1);
            if (done()) return true;
        }
        return false;
    }

    bool RigFinite() {
        if (!IsFinite(motor->TransientPosition()) || !IsFinite(character->transform().position()))
            return false;
        for (const Muscle& m : ragdoll().muscles()) {
            const Rigidbody& rb = *m.rigidbody;
            const Quaternion q = rb.rotation();
            if (!IsFinite(rb.position()) || !IsFinite(rb.velocity()) || !IsFinite(rb.angularVelocity()) ||
                !IsFinite(q))
                return false;
        }
        return true;
    }

    // Touching contact points Bullet holds between the capsule's body and any of the ragdoll's bodies.
    int CapsuleRagdollContacts() {
        const btCollisionObject* capsule = character->GetComponent<Rigidbody>()->body();
        btDispatcher& d = *Physics::world().getDispatcher();
        int n = 0;
        for (int i = 0; i < d.getNumManifolds(); ++i) {
            const btPersistentManifold& m = *d.getManifoldByIndexInternal(i);
            // Bullet may store the pair either way round, so the capsule is looked for in both
            // slots.
            const btCollisionObject* other = m.getBody0() == capsule   ? m.getBody1()
                                             : m.getBody1() == capsule ? m.getBody0()
                                                                       : nullptr;
            if (!other) continue;
            const Rigidbody* rb = Physics::RigidbodyOf(other);
            if (!rb || ragdoll().MuscleIndex(rb) < 0) continue;
            // A manifold can keep points whose surfaces have come slightly apart; those have a
            // positive distance and are not touches.
            for (int c = 0; c < m.getNumContacts(); ++c)
                if (m.getContactPoint(c).getDistance() <= 0) ++n;
        }
        return n;
    }

    float MaxError() {
        float e = 0;
        for (int i = 0; i < static_cast<int>(ragdoll().muscles().size()); ++i)
            e = std::max(e, ragdoll().PositionError(i));
        return e;
    }
    // Leaves out the height, since the pelvis is well above the motor's position at the feet even
    // when it is straight over it.
    static float Planar(const Vector3& a, const Vector3& b) {
        return Distance(Vector3(a.x, 0, a.z), Vector3(b.x, 0, b.z));
    }

    GameObject* character = nullptr;
    CharacterMotor* motor = nullptr;
    ForwardWalker* walker = nullptr;
    Humanoid human;
    int lost = 0, regained = 0;
    Vector3 seatedAt{0, 0, 0}, pelvisAtRegain{0, 0, 0};
    int capsuleRagdollContacts = 0;
    bool nonFinite = false;
};

TEST_F(CharacterRigTest, WalkingRagdollTracksTheAnimationAndNeverTouchesItsCapsule) {
    float worstError = 0, worstLag = 0;
    // Half a second lets the rig settle on the ground and into the walk, so the start-up is kept
    // out of both the distance and the worst values.
    Steps(Seconds(0.5f));
    const float startZ = motor->TransientPosition().z;
    Steps(Seconds(3), [&] {
        worstError = std::max(worstError, MaxError());
        worstLag = std::max(worstLag, Planar(body(HumanBone::Hips).position(), motor->TransientPosition()));
    });
    RecordProperty("worstError", std::to_string(worstError));
    RecordProperty("worstLag", std::to_string(worstLag));
    // 3 s at 2 m/s is 6 m along z, give or take 0.1.
    EXPECT_NEAR(motor->TransientPosition().z - startZ, 3 * kWalkSpeed, 0.1f);
    EXPECT_TRUE(motor->GroundingStatus().IsStableOnGround);
    EXPECT_LT(worstError, puppet().knockOutDistance) << "the walk stays within the ragdoll's knock-out bound";
    EXPECT_LT(worstLag, 0.25f);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
    EXPECT_EQ(capsuleRagdollContacts, 0);
}

TEST_F(CharacterRigTest, HeavyHitStopsTheMotorUntilTheBodyIsUpAndReseatsItWhereTheBodyLies) {
    Steps(Seconds(1));
    Rigidbody& chest = body(HumanBone::Spine);
    // A push along the walk, applied 0.1 above the body's position, so it tips the chest as well
    // as driving it forward.
    chest.GetComponent<CollisionBroadcaster>()->Hit(10, motor->CharacterForward() * 400.0f,
                                                    chest.position() + Vector3(0, 0.1f, 0));
    bool motorOffWhileDown = true;
    // Starts higher than the pelvis can be, so the first step replaces it.
    float lowestPelvis = 10;
    // The ten seconds are a limit, not a duration: the loop ends in the step whose regain event
    // raised the count. The lambda runs after that step, so motorOffWhileDown covers each step in
    // which the puppet was not in its normal state.
    ASSERT_TRUE(StepUntil(10, [&] {
        if (puppet().state() != PuppetState::Puppet) motorOffWhileDown &= !motor->enabled();
        lowestPelvis = std::min(lowestPelvis, body(HumanBone::Hips).position().y);
        return regained > 0;
    })) << "the body got up";
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(motorOffWhileDown);
    EXPECT_LT(lowestPelvis, 0.4f) << "the body fell";
    EXPECT_TRUE(motor->enabled());
    RecordProperty("seatOffset", std::to_string(Planar(seatedAt, pelvisAtRegain)));
    EXPECT_LT(Planar(seatedAt, pelvisAtRegain), 0.3f) << "the motor is seated under the risen body";
    EXPECT_NEAR(seatedAt.y, 0, 0.05f);

    const Vector3 before = motor->TransientPosition();
    Steps(Seconds(1.5f));
    // 1.5 s at 2 m/s is 3 m; a tenth is allowed for getting going again, so at least 2.7 m are
    // required.
    EXPECT_GT(Distance(motor->TransientPosition(), before), 0.9f * 1.5f * kWalkSpeed) << "walking again";
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
    EXPECT_LT(Planar(body(HumanBone::Hips).position(), motor->TransientPosition()), 0.3f);
    EXPECT_EQ(capsuleRagdollContacts, 0);
}

TEST_F(CharacterRigTest, TeleportWithTheRagdollOffLandsTheBodyAtTheNewPlace) {
    Steps(Seconds(1));
    const Vector3 place(30, 0, -20);
    // Off before the jump and on again only after it. With the ragdoll active, its bodies would
    // suddenly be some 36 m from their targets and would be hauled across.
    ragdoll().SetEnabled(false);
    motor->SetPositionAndRotation(place, AngleAxis(90, Vector3Up));
    Steps(Seconds(0.5f));
    ragdoll().SetEnabled(true);
    float fastest = 0, farthest = 0;
    Steps(Seconds(1), [&] {
        for (const Muscle& m : ragdoll().muscles()) {
            // Taken at every step, since a body flung off may be fast for a few steps only and
            // look normal at the end.
            fastest = std::max(fastest, Magnitude(m.rigidbody->velocity()));
            farthest = std::max(farthest, Planar(m.rigidbody->position(), motor->TransientPosition()));
        }
    });
    RecordProperty("fastest", std::to_string(fastest));
    // The motor has walked for 0.5 s + 1 s since the jump, about 3 m at 2 m/s; the bound is 3.3 m.
    EXPECT_LT(Planar(motor->TransientPosition(), place), 1.1f * kWalkSpeed * 1.5f);
    EXPECT_LT(farthest, 0.8f) << "every body stays on the character";
    EXPECT_LT(fastest, 12.0f) << "no body flies off (a swinging limb peaks near 8 m/s in the walk)";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
}

TEST_F(CharacterRigTest, ThrownBallMeetsTheCapsuleAndTheMusclesThroughTheBroadcaster) {
    constexpr int kBodyOnlyLayer = 10; // projectiles that pass the capsule and strike the body
    Physics::IgnoreLayerCollision(kBodyOnlyLayer, kMotorLayer);
    auto& capsuleLog = character->AddComponent<HitLog>();
    Steps(Seconds(0.5f));
    auto throwBall = [&](int layer) -> Striker& {
        GameObject& ball = GameObject::Create("Ball");
        ball.SetLayer(layer);
        // At 15 m/s the ball needs about 0.13 s for the 2 m, while the character walks some 0.27 m
        // along z. The 0.1 aims a little ahead of it.
        ball.transform().SetPosition(body(HumanBone::Spine).position() + Vector3(-2, 0, 0.1f));
        ball.AddComponent<SphereCollider>(0.15f);
        auto& rb = ball.AddComponent<Rigidbody>();
        rb.SetMass(5);
        rb.SetUseGravity(false);
        rb.SetVelocity(Vector3(15, 0, 0));
        // The log stays on the character for both throws, so it is pointed at the new ball and set
        // back to 0.
        capsuleLog.from = &ball;
        capsuleLog.hits = 0;
        return ball.AddComponent<Striker>();
    };

    Striker& first = throwBall(0);
    Steps(Seconds(0.5f));
    EXPECT_EQ(capsuleLog.hits, 1) << "the capsule was struck";
    EXPECT_LT(std::fabs(motor->TransientPosition().x), 0.05f) << "the kinematic capsule is not shoved";
    EXPECT_LT(first.transform().position().x, -0.3f) << "the ball never got inside the capsule";
    EXPECT_EQ(first.muscleHits, 0) << "the capsule shields the body";
    // Removed only after its last reading, as first is a reference into it, and before the second
    // throw, so the two balls can't meet.
    Destroy(&first.gameObject());

    Striker& second = throwBall(kBodyOnlyLayer);
    // The lowest value over all muscles and steps, so a short drop on a single muscle is enough.
    float lowestPin = 1;
    Steps(Seconds(0.5f), [&] {
        for (const Muscle& m : ragdoll().muscles())
            lowestPin = std::min(lowestPin, m.pinWeightMultiplier);
    });
    EXPECT_EQ(capsuleLog.hits, 0);
    // At least one, as the ball may go on to touch other muscles after the first.
    EXPECT_GE(second.muscleHits, 1);
    EXPECT_GE(second.struckMuscle, 0);
    EXPECT_LT(lowestPin, 0.5f) << "the strike reached the muscles";
    EXPECT_EQ(capsuleRagdollContacts, 0);
}

} // namespace
} // namespace tumblix::testing
