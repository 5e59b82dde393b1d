#include "game/course/KnockOver.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "tests/game/character/AvatarFixture.h"

using namespace tumblix;
using namespace tumblix::game;
using tumblix::testkit::AvatarTest;
using tumblix::testkit::TestClient;

namespace {

class KnockOverTest : public AvatarTest {
protected:
    // A bar on a kinematic body that the test drives through the avatars. The motor capsule encloses a
    // standing avatar's ragdoll and is pushed aside by the bar, so the bar carries a trigger volume around
    // it for balanced players, as the maps' bars do; the solid meets the bodies of a fallen one.
    static GameObject& Bar(const Vector3& at) {
        GameObject& g = GameObject::Create("Bar");
        g.SetActive(false);
        g.transform().SetPosition(at);
        g.AddComponent<BoxCollider>(Vector3(0.4f, 0.4f, 12));
        g.AddComponent<Rigidbody>().SetKinematic(true);
        g.AddComponent<PuppetActivator>();
        g.CreateChild("Reach").AddComponent<BoxCollider>(Vector3(0.6f, 0.6f, 12)).SetTrigger(true);
        g.SetActive(true);
        return g;
    }
    static bool Down(const Character& c) { return c.puppet->state() == PuppetState::Unpinned; }
};

TEST_F(KnockOverTest, ABarKnocksOverTheLocalAvatarOnlyAndOncePerHalfSecond) {
    EngineMastersRoom(1);
    Floor();
    TestClient& peer = *peers[0];
    GameObject* mine = NetworkService::Instantiate("Character", {0, 0, 0}, kIdentity);
    const int32_t theirs = peer.conn.CreateObject("Character", {0, 0, 3}, kIdentity, false);
    Frames(10);
    Character* local = mine->GetComponent<Character>();
    Character* remote = AvatarOf(theirs);
    ASSERT_NE(remote, nullptr);
    GameObject& bar = Bar(Vector3(-1.5f, 1.0f, 1.5f));
    LogCapture log;
    // Through both avatars at hip height, 0.1 units a step.
    for (int i = 0; i < 30; ++i) {
        bar.GetComponent<Rigidbody>()->MovePosition(bar.transform().position() + Vector3(0.1f, 0, 0));
        Frames(1);
    }
    EXPECT_TRUE(Down(*local));
    EXPECT_FALSE(Down(*remote));
    EXPECT_GE(log.Count("Lost balance from collision."), 1);
    EXPECT_GE(log.Count("Lost BALANCE 1"), 2) << "several of the local ragdoll's bodies touched it";
    EXPECT_EQ(log.Count("Lost BALANCE 2"), 1) << "but one knock-over per half second";
    EXPECT_TRUE(bar.GetComponent<PuppetActivator>()->hit);
    // Re-armed half a second of real time later, also while the game is paused.
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_FALSE(bar.GetComponent<PuppetActivator>()->hit);
    Time::SetTimeScale(1);
}

TEST_F(KnockOverTest, TheStruckMuscleIsPushedAwayFromTheObstacle) {
    EngineMastersRoom(0);
    Floor();
    GameObject* mine = NetworkService::Instantiate("Character", {0, 0, 0}, kIdentity);
    Frames(10);
    Character* local = mine->GetComponent<Character>();
    Rigidbody* chest = local->syncRigidbodies[2].get();
    ASSERT_NE(chest->GetComponent<CollisionBroadcaster>(), nullptr);
    GameObject& bar = Bar(chest->position() + Vector3(1, 0, 0));
    // The obstacle east of the muscle was pushed further east: the muscle goes west.
    Collision c;
    c.collider = chest->colliders().front();
    c.rigidbody = chest;
    c.impulse = Vector3(4, 0, 0);
    c.contacts.push_back(
        {chest->position() + Vector3(0.2f, 0, 0), Vector3(-1, 0, 0), 0, nullptr, c.collider});
    const Vector3 before = chest->velocity();
    LogCapture log;
    bar.GetComponent<PuppetActivator>()->OnCollisionEnter(c);
    EXPECT_TRUE(Down(*local));
    EXPECT_LT(chest->velocity().x - before.x, -0.5f);
    // A body that is not tagged as the local player's only logs the contact.
    GameObject& crate = GameObject::Create("Crate");
    crate.AddComponent<BoxCollider>();
    Collision untagged;
    untagged.collider = crate.GetComponent<BoxCollider>();
    bar.GetComponent<PuppetActivator>()->hit = false;
    log.Clear();
    bar.GetComponent<PuppetActivator>()->OnCollisionEnter(untagged);
    EXPECT_EQ(log.Count("Lost BALANCE ?"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(KnockOverTest, ATriggerKnocksOverTheAvatarWhoseTaggedColliderEnters) {
    EngineMastersRoom(0);
    Floor();
    GameObject* mine = NetworkService::Instantiate("Character", {0, 0, 0}, kIdentity);
    Frames(10);
    LogCapture log;
    GameObject& zone = GameObject::Create("Zone");
    zone.SetActive(false);
    zone.transform().SetPosition(Vector3(0, 1, 0));
    zone.AddComponent<BoxCollider>(Vector3(2, 2, 2)).SetTrigger(true);
    zone.AddComponent<PuppetActivator>();
    zone.SetActive(true);
    Frames(3);
    EXPECT_TRUE(log.Contains("Lost balance from collision."));
    EXPECT_TRUE(Down(*mine->GetComponent<Character>()));
}

} // namespace
