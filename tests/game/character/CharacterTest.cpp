// The networked avatar: the owner/remote split, balance coupling and ragdoll sync between the engine's
// client and a scripted peer, and what a copy refuses.
#include "AvatarFixture.h"

#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <limits>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// Puts avatars in a room shared by the engine's client and scripted peers, and checks both sides
// of ownership: what the engine sends for its own avatar, and what its copy of a peer's avatar
// does with incoming calls. A test has the engine master a room, creates avatars through
// NetworkService or a peer's connection, and steps frames so that creation and calls arrive before
// any state is read. Calls that a peer could not get through the server are injected with Forge
// under a chosen sender number. kBodies is the length every per-body array must have.
constexpr int kBodies = 11;

class CharacterNetTest : public AvatarTest {};

TEST_F(CharacterNetTest, TheOwnersCopyDrivesAndRemoteCopiesFollow) {
    EngineMastersRoom(1);
    Floor();
    TestClient& peer = *peers[0];
    GameObject* mine = NetworkService::Instantiate("Character", {0, 0, 0}, kIdentity);
    const int32_t theirs = peer.conn.CreateObject("Character", {3, 0, 0}, kIdentity, false);
    // Both avatars set themselves up during these frames. The peer's one reaches the engine only
    // once the network has been stepped, so AvatarOf has to come after them.
    Frames(3);
    ASSERT_NE(mine, nullptr);
    Character* local = mine->GetComponent<Character>();
    Character* remote = AvatarOf(theirs);
    ASSERT_NE(remote, nullptr);
    for (Character* c : {local, remote}) {
        SCOPED_TRACE(c->gameObject().name());
        EXPECT_TRUE(c->setUp());
        EXPECT_EQ(c->syncRigidbodies.size(), static_cast<size_t>(kBodies));
        EXPECT_EQ(c->puppetRig->transform().parent(), nullptr) << "the ragdoll is detached";
        EXPECT_EQ(c->positions.size(), static_cast<size_t>(kBodies));
    }
    EXPECT_EQ(mine->name(), "Character (local)");
    EXPECT_TRUE(local->Motor->enabled());
    EXPECT_TRUE(local->Controller->enabled());
    EXPECT_TRUE(mine->CompareTag("LocalPlayer"));
    EXPECT_TRUE(local->syncRigidbodies[0]->gameObject().CompareTag("LocalPlayer"));
    // Only the owner simulates movement. With the motor and controller off, nothing on the copy
    // competes with the pose that arrives from its owner.
    EXPECT_FALSE(remote->Motor->enabled());
    EXPECT_FALSE(remote->Controller->enabled());
    EXPECT_FALSE(remote->gameObject().CompareTag("LocalPlayer"));
    // These three settings take balance decisions away from the copy: it may not get up or move
    // its target by itself, and no displacement exceeds an infinite knock-out distance. Its state
    // then changes through the owner's calls.
    EXPECT_FALSE(remote->puppet->canGetUp);
    EXPECT_FALSE(remote->puppet->canMoveTarget);
    EXPECT_TRUE(std::isinf(remote->puppet->knockOutDistance));

    // Standing, the capsule is the avatar for the course's triggers; off balance, its ragdoll's bodies are.
    const Collider* capsule = local->Motor->Capsule();
    const Collider* pelvis = local->syncRigidbodies[0]->colliders().front();
    EXPECT_EQ(Character::FromCollider(capsule), local);
    EXPECT_EQ(Character::FromCollider(pelvis), nullptr);
    local->UnpinPuppet();
    EXPECT_EQ(Character::FromCollider(capsule), nullptr);
    EXPECT_EQ(Character::FromCollider(pelvis), local);
    EXPECT_EQ(Character::FromRagdoll(remote->puppetRig.get()), remote);

    // A destroyed avatar takes its detached ragdoll with it.
    Ref<GameObject> ragdoll(&local->puppetRig->gameObject());
    // The ragdoll has no parent, so destroying the avatar's hierarchy would not reach it. The Ref
    // turns false once its object is gone, which shows that the avatar removes it explicitly.
    NetworkService::Destroy(mine);
    Frames(2);
    EXPECT_FALSE(ragdoll);
}

// Follows one fall from the owner's side: silence while balanced, a rate-limited stream while
// down, then silence again after getting up. The calls are read from what the peer heard, so they
// have crossed the network.
TEST_F(CharacterNetTest, LosingBalanceStopsTheMotorAndStreamsTheRagdollUntilItSettles) {
    EngineMastersRoom(1);
    Floor();
    TestClient& peer = *peers[0];
    GameObject* mine = NetworkService::Instantiate("Character", {0, 0, 0}, kIdentity);
    Frames(10);
    Character* local = mine->GetComponent<Character>();
    EXPECT_TRUE(Heard(peer, "RpcSyncRigidbodyVelocities").empty()) << "nothing while balanced";

    local->UnpinPuppet();
    EXPECT_FALSE(local->Motor->enabled());
    Frames(50); // 1 s
    EXPECT_TRUE(peer.events.Heard("call RpcLoseBalance from 1"));
    const auto syncs = Heard(peer, "RpcSyncRigidbodyVelocities");
    // One second holds four or five sends at 0.21 s spacing (1 / 0.21 is about 4.8), depending on
    // when the first one goes out.
    ASSERT_GE(syncs.size(), 4u);
    EXPECT_LE(syncs.size(), 5u) << "at most one per 0.21 s";
    float last = 0;
    for (const NetCall& c : syncs) {
        ASSERT_EQ(c.args.size(), 3u);
        EXPECT_EQ(std::get<std::vector<Vector3>>(c.args[0]).size(), static_cast<size_t>(kBodies));
        const float blend = std::get<float>(c.args[2]);
        // The blend may repeat but not drop: once it has reached 1 it stays there for as long as
        // the avatar is down.
        EXPECT_GE(blend, last);
        last = blend;
    }
    // The blend rises by 3 per second, so the first call, one 0.02 s step into the fall, carries
    // 0.06. Full blend is reached after about 1/3 s, which is before the third call.
    EXPECT_NEAR(std::get<float>(syncs.front().args[2]), 3 * 0.02f, 1e-4f);
    EXPECT_EQ(last, 1.0f);
    // What is drawn lies with the body, not with the animation.
    const Transform& mesh = local->Controller->MeshRoot->transform();
    EXPECT_LT(Distance(mesh.position(), local->syncRigidbodies[0]->position()), 1.5f);
    // The dot product of two unit vectors is the cosine of the angle between them; below 0.99
    // means a tilt of more than about 8 degrees.
    EXPECT_LT(Dot(mesh.up(), Vector3Up), 0.99f) << "tilted with the slumped body";

    // It gets up, the motor comes back where the body lies, and the stream ends 1/3 s after full pins.
    for (int i = 0; i < 300 && !local->Motor->enabled(); ++i)
        Frames(1);
    // The wait above is capped at 300 frames, 6 s, so an avatar that never gets up fails here
    // instead of hanging the test.
    ASSERT_TRUE(local->Motor->enabled());
    EXPECT_TRUE(peer.events.Heard("call RpcGetUp from 1"));
    // The motor returns before the pins are full, and the blend then needs another 1/3 s to run
    // down. Two seconds cover both, so the count taken next is final.
    Frames(100);
    const size_t settled = Heard(peer, "RpcSyncRigidbodyVelocities").size();
    Frames(50);
    EXPECT_EQ(Heard(peer, "RpcSyncRigidbodyVelocities").size(), settled);
    EXPECT_EQ(local->syncBlend, 0.0f);
}

// Plays the owner from the peer and watches the engine's copy through two falls, one ended by a
// get-up and one by a respawn.
TEST_F(CharacterNetTest, ARemoteCopyMirrorsTheOwnersBalanceAndTakesItsVelocities) {
    EngineMastersRoom(1);
    Floor();
    TestClient& peer = *peers[0];
    const int32_t theirs = peer.conn.CreateObject("Character", {0, 0, 0}, kIdentity, false);
    Frames(5);
    Character* remote = AvatarOf(theirs);
    peer.conn.Call(theirs, "RpcLoseBalance", CallTarget::Others, 0, {});
    Frames(2);
    EXPECT_EQ(remote->puppet->state(), PuppetState::Unpinned);
    EXPECT_FALSE(remote->Motor->enabled()) << "a copy's motor stays off";

    const std::vector<Vector3> up(kBodies, Vector3(0, 4, 0)), spin(kBodies, Vector3(0, 0, 1));
    peer.conn.Call(theirs, "RpcSyncRigidbodyVelocities", CallTarget::Others, 0, {up, spin, 1.0f},
                   Channel::Unreliable);
    // Network time and engine time are advanced by hand here, so the velocities are read right
    // after they are applied, before the fall has changed them much.
    hub->Advance(20, [&] { peer.conn.Service(); });
    Engine::Step(0.01); // the call arrives; a step applies it
    Engine::Step(0.01);
    for (const Ref<Rigidbody>& rb : remote->syncRigidbodies) {
        // Each body was sent 4 upward; the limit of 3 leaves room for what gravity and the joints
        // take away within the step.
        EXPECT_GT(rb->velocity().y, 3.0f);
    }
    // Stays down until the owner gets up, even when it lies still.
    Frames(200);
    EXPECT_EQ(remote->puppet->state(), PuppetState::Unpinned);
    peer.conn.Call(theirs, "RpcGetUp", CallTarget::Others, 0, {});
    // Getting up is gradual, so the copy gets 3 s to return to the balanced state.
    Frames(150);
    EXPECT_EQ(remote->puppet->state(), PuppetState::Puppet);
    // Down again, then respawned by its owner without a get-up: the copy stands with the rebuilt ragdoll.
    peer.conn.Call(theirs, "RpcLoseBalance", CallTarget::Others, 0, {});
    Frames(20);
    ASSERT_EQ(remote->puppet->state(), PuppetState::Unpinned);
    peer.conn.Call(theirs, "ResetPuppetJoints", CallTarget::Others, 0, {});
    Frames(2);
    EXPECT_EQ(remote->puppet->state(), PuppetState::Puppet);
    // The state alone does not show that the muscles hold the pose again, so each pin is checked
    // to be back at full weight.
    for (const Muscle& m : remote->puppetRig->muscles())
        EXPECT_EQ(m.pinWeightMultiplier, 1.0f) << m.name;
}

// Covers two barriers. The server turns away a call from a player who does not own the avatar, and
// the copy checks sender, array lengths and finite values itself, which Forge exercises without
// going through the server.
TEST_F(CharacterNetTest, ACopyRefusesForgedMalformedAndEarlyCalls) {
    EngineMastersRoom(2);
    Floor();
    TestClient& owner = *peers[0];
    TestClient& other = *peers[1];
    const int32_t theirs = owner.conn.CreateObject("Character", {0, 0, 0}, kIdentity, false);
    // Arrives with the object, before the copy has set itself up: ignored.
    owner.conn.Call(theirs, "RpcLoseBalance", CallTarget::Others, 0, {});
    // No frame ran between the creation and the call, so the call is handled while the copy is
    // still being built.
    Frames(5);
    Character* remote = AvatarOf(theirs);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->puppet->state(), PuppetState::Puppet);

    // The server refuses another player's call on the avatar.
    other.conn.Call(theirs, "RpcLoseBalance", CallTarget::Others, 0, {});
    Frames(2);
    EXPECT_TRUE(other.events.Heard("refused Call NotAllowed"));
    EXPECT_EQ(remote->puppet->state(), PuppetState::Puppet);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3> ok(kBodies, Vector3(1, 2, 3));
    std::vector<Vector3> withNan = ok;
    // The bad value sits in the middle of the array and in one component, so a check of the first
    // element alone would miss it.
    withNan[5].y = nan;
    // One element off in each direction: the length must match exactly, neither a minimum nor a
    // maximum is enough.
    const std::vector<Vector3> shorter(kBodies - 1, Vector3(1, 2, 3)), longer(kBodies + 1, Vector3(1, 2, 3));
    struct Case {
        const char* name;
        const char* call;
        std::vector<PropertyValue> args;
        int32_t sender; // 2 owns the avatar
        // A fragment of the expected log line, which tells an ownership refusal from a length or a
        // value refusal.
        const char* log;
    };
    const Case cases[] = {
        {"balance from a non-owner", "RpcLoseBalance", {}, 3, "does not own"},
        {"get-up from a non-owner", "RpcGetUp", {}, 3, "does not own"},
        {"joints from a non-owner", "ResetPuppetJoints", {}, 3, "does not own"},
        {"velocities from a non-owner", "RpcSyncRigidbodyVelocities", {ok, ok, 1.0f}, 3, "does not own"},
        {"short velocities", "RpcSyncRigidbodyVelocities", {shorter, ok, 1.0f}, 2, "refused"},
        {"long angular velocities", "RpcSyncRigidbodyVelocities", {ok, longer, 1.0f}, 2, "refused"},
        {"a NaN velocity", "RpcSyncRigidbodyVelocities", {withNan, ok, 1.0f}, 2, "non-finite"},
        {"an infinite blend",
         "RpcSyncRigidbodyVelocities",
         {ok, ok, std::numeric_limits<float>::infinity()},
         2,
         "non-finite"},
        {"short positions", "RpcSyncRigidbodies", {shorter, ok, ok, ok, 1.0f}, 2, "refused"},
        {"a NaN rotation", "RpcSyncRigidbodies", {ok, withNan, ok, ok, 1.0f}, 2, "non-finite"},
        {"all four from a non-owner", "RpcSyncRigidbodies", {ok, ok, ok, ok, 1.0f}, 3, "does not own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(Forge(*remote, c.call, c.args, c.sender), "");
        // The copy is balanced already, so a get-up or a joint reset would leave the state as it
        // is; for those cases the log line is the evidence of refusal.
        EXPECT_TRUE(log.Contains(c.log));
        EXPECT_FALSE(remote->syncFlag);
        // No valid stream has reached this copy yet, so its arrays still hold zeros. The valid
        // arrays sent beside a bad one hold (1, 2, 3), and would show here if they were stored
        // before the whole call was checked.
        EXPECT_EQ(remote->velocities[0], Vector3(0, 0, 0)) << "nothing applied in part";
        EXPECT_EQ(remote->positions[0], Vector3(0, 0, 0));
        EXPECT_EQ(remote->puppet->state(), PuppetState::Puppet);
    }
    // The owner's well-formed call is taken.
    EXPECT_EQ(Forge(*remote, "RpcSyncRigidbodyVelocities", {ok, ok, 0.5f}, 2), "");
    // The same fields do change for a valid call from player 2, so the zeros above come from the
    // refusals.
    EXPECT_TRUE(remote->syncFlag);
    EXPECT_EQ(remote->velocities[0], Vector3(1, 2, 3));
}

TEST_F(CharacterNetTest, TheMeshIsShownAndHiddenOnEveryCopyByItsOwnerOnly) {
    EngineMastersRoom(1);
    TestClient& peer = *peers[0];
    GameObject* mine = NetworkService::Instantiate("Character", {0, 0, 0}, kIdentity);
    const int32_t theirs = peer.conn.CreateObject("Character", {3, 0, 0}, kIdentity, false);
    Frames(3);
    auto* ours = mine->GetComponent<CharacterController>();
    auto* copy = NetworkService::FindView(theirs)->GetComponent<CharacterController>();
    ours->TriggerMeEverywhere(false);
    // The argument is the wanted visibility, whatever the call's name suggests: false hides the
    // mesh and true shows it.
    peer.conn.Call(theirs, "DisableCharacter", CallTarget::All, 0, {false});
    Frames(3);
    EXPECT_FALSE(ours->MeshRoot->activeSelf());
    EXPECT_FALSE(copy->MeshRoot->activeSelf()) << "a switched-off controller still takes the call";
    EXPECT_TRUE(peer.events.Heard("call DisableCharacter from 1"));
    LogCapture log;
    // Player 1 is the engine's own client, which does not own this copy. Sending true asks for the
    // opposite of the present state, so an accepted call would be visible.
    Forge(*copy, "DisableCharacter", {true}, 1);
    EXPECT_FALSE(copy->MeshRoot->activeSelf()) << "not from the owner";
    EXPECT_TRUE(log.Contains("does not own"));
    ours->TriggerMeEverywhere(true);
    Frames(3);
    EXPECT_TRUE(ours->MeshRoot->activeSelf());
}

} // namespace
