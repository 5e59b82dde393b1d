// A body striking a muscle reaches its ragdoll through the broadcaster on the muscle's rigid body, the way
// the knock-over obstacles use it.
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "tests/engine/ragdoll/RagdollFixture.h"

namespace tumblix::testing {
namespace {

// Shoots a ball at the ragdoll's spine and follows the contact back to the ragdoll. On a collision
// the striker goes from the collider to its attached body and on to that body's broadcaster, then
// unpins the puppet and passes on a hit scaled up from the contact impulse. The test checks the
// striker's record as well as the state in which the puppet ends.
class Striker : public Component {
public:
    Ref<PuppetBehaviour> puppet;
    int hits = 0;
    int struckMuscle = -1;
    void OnCollisionEnter(const Collision& c) override {
        Rigidbody* rb = c.collider ? c.collider->attachedRigidbody() : nullptr;
        auto* broadcaster = rb ? rb->GetComponent<CollisionBroadcaster>() : nullptr;
        // Contacts without a body or a broadcaster are not counted. The counter takes in each
        // later muscle contact too, but only the first one unpins and hits.
        if (!broadcaster || hits++ > 0) return;
        struckMuscle = broadcaster->muscleIndex;
        EXPECT_EQ(broadcaster->ragdoll.get(), puppet->ragdoll.get());
        puppet->Unpin();
        broadcaster->Hit(10, c.impulse * 10.0f, c.GetContact(0).point);
    }
};

TEST_F(RagdollTest, AStrikeOnAMuscleKnocksTheRagdollOver) {
    int lost = 0;
    puppet().onLoseBalance().Add([&] { ++lost; });
    puppet().canGetUp = false;
    Steps(Seconds(0.3f));

    GameObject& ball = GameObject::Create("Ball");
    // From 1.5 behind the spine at 15 units/s, the ball arrives in about 0.1 s, and without
    // gravity it flies level.
    ball.transform().SetPosition(body(HumanBone::Spine).position() + Vector3(0, 0, -1.5f));
    ball.AddComponent<SphereCollider>(0.15f);
    auto& rb = ball.AddComponent<Rigidbody>();
    rb.SetMass(5);
    rb.SetUseGravity(false);
    rb.SetVelocity(Vector3(0, 0, 15));
    auto& striker = ball.AddComponent<Striker>();
    striker.puppet = &puppet();

    Steps(Seconds(2));
    EXPECT_GE(striker.hits, 1);
    EXPECT_EQ(striker.struckMuscle, static_cast<int>(HumanBone::Spine));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(puppet().state(), PuppetState::Unpinned);
    EXPECT_LT(body(HumanBone::Hips).position().y, 0.4f) << "the ragdoll lies on the ground";
}

} // namespace
} // namespace tumblix::testing
