// The local player rig against a scripted match (the show gate, camera, controls and checkpoint filled in
// by the test): input gating, the respawn's timeline, teleports, and the kill zones a fallen player meets.
#include "AvatarFixture.h"

#include "engine/av/ParticleSystem.h"
#include "engine/core/Input.h"
#include "engine/math/Math.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Joystick.h"
#include "game/character/CharacterCamera.h"
#include "game/character/LoockController.h"
#include "game/character/MatchLink.h"
#include "game/character/RagdollMesh.h"
#include "game/character/ThePlayer.h"
#include "engine/ragdoll/PuppetBehaviour.h"

#include <functional>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// Counts the local avatar's entries into a fall volume, as the match's kill zone takes them.
struct FallZone : Component {
    int caught = 0;
    void OnTriggerEnter(Collider* other) override {
        if (Character* c = Character::FromCollider(other); c && c->IsLocal()) ++caught;
    }
};

class ThePlayerRigTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        EngineMastersRoom(1);
        Floor(0, 10);
        GameObject& camera = GameObject::Create("Camera");
        orbit = &camera.AddComponent<CharacterCamera>();
        GameObject& ui = GameObject::Create("UiGameplay");
        stick = &ui.CreateChild("Joystick").AddComponent<Joystick>();
        pad = &ui.CreateChild("LookPad").AddComponent<LoockController>();
        jump = &ui.CreateChild("Jump").AddComponent<EventTrigger>();
        CharacterMatchLink& link = CharacterMatchLink::Get();
        link.ShowOn = [this] { return showOn; };
        link.OrbitCamera = [this] { return orbit; };
        link.Controls = [this] { return GameplayControls{stick, pad, jump}; };
        link.GetCheckPointLocation = [this] { return checkpoint; };
        link.PlayCameraPreset = [this](const std::string& name) { presets.push_back(name); };
        GameObject* made = Templates::Instantiate(game::kPlayerRigTemplate, Vector3(1, 0, 1), kIdentity);
        rig = made->GetComponent<ThePlayer>();
        Frames(3);
        ASSERT_NE(rig->Controller.get(), nullptr);
        controller = rig->Controller.get();
        motor = controller->Motor.get();
    }
    void Press() {
        PointerEventData data;
        jump->OnPointerDown(data);
    }
    // Knocks the player off balance and over the edge, into a kill zone below the course; steps until the
    // zone catches it (or 250 frames).
    FallZone& KnockIntoKillZone() {
        GameObject& zone = GameObject::Create("KillZone");
        zone.transform().SetPosition(Vector3(0, -40, 0));
        zone.AddComponent<BoxCollider>(Vector3(200, 20, 200)).SetTrigger(true);
        auto& fall = zone.AddComponent<FallZone>();
        showOn = true;
        rig->Charact->UnpinPuppet();
        for (const Ref<Rigidbody>& rb : rig->Charact->syncRigidbodies)
            rb->SetVelocity(Vector3(12, 2, 0));
        for (int i = 0; i < 250 && fall.caught == 0; ++i)
            Frames(1);
        return fall;
    }

    bool showOn = false;
    Vector3 checkpoint{3, 0, 3};
    std::vector<std::string> presets;
    CharacterCamera* orbit = nullptr;
    Joystick* stick = nullptr;
    LoockController* pad = nullptr;
    EventTrigger* jump = nullptr;
    ThePlayer* rig = nullptr;
    CharacterController* controller = nullptr;
    CharacterMotor* motor = nullptr;
};

TEST_F(ThePlayerRigTest, SetsUpTheAvatarAndTheCameraAroundIt) {
    EXPECT_TRUE(rig->Charact->IsLocal());
    EXPECT_EQ(orbit->FollowTransform(), controller->CameraFollow.get());
    EXPECT_GT(orbit->IgnoredColliders.size(), 11u) << "the capsule and the ragdoll's bodies";
    EXPECT_TRUE(rig->MobileInput);
    EXPECT_NEAR(Distance(motor->TransientPosition(), Vector3(1, 0, 1)), 0, 0.05f);
}

TEST_F(ThePlayerRigTest, NoInputReachesTheAvatarWhileNoShowIsOnButATouchJumpWaits) {
    rig->MobileInput = false;
    InputSource::SetAxis("Vertical", 1);
    InputSource::PressKey(KeyCode::Space);
    Frames(10);
    EXPECT_EQ(controller->moveInputVector(), Vector3(0, 0, 0));
    EXPECT_FALSE(controller->jumpRequested());
    const float before = orbit->TargetDistance;
    InputSource::Scroll(Vector2(0, -10)); // scroll toward the player: zoom out
    Frames(1);
    EXPECT_GT(orbit->TargetDistance, before) << "the wheel zooms whatever the show";

    rig->MobileInput = true;
    InputSource::ClearAxis("Vertical");
    Press();
    Press(); // two touches in a frame: one jump
    Frames(3);
    EXPECT_TRUE(rig->JumpTrigger) << "kept for the next show";
    showOn = true;
    Frames(1);
    EXPECT_FALSE(rig->JumpTrigger);
    Frames(1); // the next physics step performs it
    EXPECT_TRUE(controller->jumpConsumed());
}

TEST_F(ThePlayerRigTest, ARespawnHidesAtTheCheckpointAndGivesControlBackAfterOneAndAHalfSeconds) {
    TestClient& peer = *peers[0];
    LogCapture log;
    rig->PlayerRespawn();
    EXPECT_TRUE(log.Contains("Teleport?"));
    EXPECT_FALSE(motor->enabled());
    EXPECT_FALSE(rig->Puppet->enabled());
    EXPECT_EQ(controller->MeshRoot->transform().localScale(), Vector3(0, 0, 0));
    EXPECT_EQ(motor->TransientPosition(), checkpoint);
    EXPECT_EQ(presets, std::vector<std::string>{"CameraImpulse"});
    orbit->PlanarDirection = Vector3(1, 0, 0);

    Frames(52); // 1.04 s
    EXPECT_TRUE(rig->Puppet->enabled());
    EXPECT_FALSE(motor->enabled());
    EXPECT_GT(rig->SpawnParticle->playCount(), 0);
    EXPECT_EQ(orbit->PlanarDirection, Vector3(0, 0, 1));
    EXPECT_TRUE(Heard(peer, "ResetPuppetJoints").empty());

    Frames(25); // 1.54 s
    EXPECT_TRUE(motor->enabled());
    EXPECT_EQ(controller->MeshRoot->transform().localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(presets.back(), "ZoomRotation");
    Frames(1);
    EXPECT_EQ(Heard(peer, "ResetPuppetJoints").size(), 1u);
}

TEST_F(ThePlayerRigTest, AMotorPlacedByCodeStaysThere) {
    rig->TeleportPlayer(Vector3(-2, 0, -2), kIdentity);
    Frames(3);
    EXPECT_LT(Distance(motor->TransientPosition(), Vector3(-2, 0, -2)), 0.05f);
    EXPECT_LT(Distance(motor->transform().position(), Vector3(-2, 0, -2)), 0.05f);
    motor->SetPosition(Vector3(0, 0, 4));
    Frames(3);
    EXPECT_LT(Distance(motor->transform().position(), Vector3(0, 0, 4)), 0.05f);
}

TEST_F(ThePlayerRigTest, ATeleportAfterAHideKeepsTheHiddenBodyAndTheStoppedMotor) {
    rig->PlayerHide();
    rig->TeleportPlayer(Vector3(-2, 0, -2), kIdentity);
    EXPECT_EQ(motor->TransientPosition(), Vector3(-2, 0, -2));
    Frames(30);
    EXPECT_TRUE(rig->Puppet->enabled()) << "the ragdoll is back 0.5 s later";
    EXPECT_FALSE(motor->enabled());
    EXPECT_EQ(controller->MeshRoot->transform().localScale(), Vector3(0, 0, 0));
}

TEST_F(ThePlayerRigTest, AKnockedOffPlayerFallsIntoTheKillZoneAndAHiddenOneDoesNot) {
    FallZone& fall = KnockIntoKillZone();
    EXPECT_GT(fall.caught, 0) << "the pelvis is at " << rig->Charact->syncRigidbodies[0]->position().y;

    // Hidden at a checkpoint inside the volume: nothing of it takes part.
    rig->PlayerRespawn();
    Frames(2);
    fall.caught = 0;
    checkpoint = Vector3(0, -40, 0);
    rig->PlayerHide();
    Frames(20);
    EXPECT_EQ(fall.caught, 0);
}

// A player knocked off the course falls into the kill zone off balance. The respawn brings it back balanced:
// at the checkpoint it stands from the moment its body reappears, and its motor is never on while its
// ragdoll is off balance.
TEST_F(ThePlayerRigTest, ARespawnAfterAKnockOffStandsFromTheMomentTheBodyReturns) {
    const float standing = rig->Charact->syncRigidbodies[0]->position().y;
    FallZone& fall = KnockIntoKillZone();
    ASSERT_GT(fall.caught, 0);
    PuppetBehaviour* puppet = rig->Charact->puppet.get();
    ASSERT_EQ(puppet->state(), PuppetState::Unpinned) << "it fell off balance";
    rig->PlayerRespawn();

    struct Sample {
        float t, pelvis;
        PuppetState state;
        bool motor;
    };
    std::vector<Sample> timeline;
    for (int step = 1; step <= 200; ++step) { // 4 s
        Frames(1);
        timeline.push_back({step * 0.02f, rig->Charact->syncRigidbodies[0]->position().y, puppet->state(),
                            motor->enabled()});
    }
    std::string shown;
    for (const Sample& s : timeline)
        if (static_cast<int>(std::lround(s.t * 50)) % 10 == 0)
            shown += std::to_string(s.t).substr(0, 3) + "s " + std::to_string(s.pelvis).substr(0, 4) + " " +
                     (s.state == PuppetState::Puppet ? "balanced" : "down") + (s.motor ? " motor\n" : "\n");
    for (const Sample& s : timeline) {
        SCOPED_TRACE(shown);
        if (s.motor) {
            ASSERT_EQ(s.state, PuppetState::Puppet) << "motor on off balance at " << s.t << " s";
        }
        if (s.t < 1.1f) continue;
        ASSERT_EQ(s.state, PuppetState::Puppet) << s.t << " s";
        ASSERT_GT(s.pelvis, standing - 0.25f) << "collapsed at " << s.t << " s";
        if (s.t >= 1.54f) {
            ASSERT_TRUE(s.motor) << s.t << " s";
        }
    }
    EXPECT_LT(Distance(motor->TransientPosition(), checkpoint), 0.5f);
}

} // namespace

namespace {

class ThePlayerSimpleTest : public ThePlayerRigTest {};

TEST_F(ThePlayerSimpleTest, TheSimpleRigNeverTouchesTheRagdollNorSendsACall) {
    GameObject& object = GameObject::Create("SimpleRig");
    auto& simple = object.AddComponent<ThePlayerSimple>();
    Frames(3);
    ASSERT_NE(simple.Controller.get(), nullptr);
    EXPECT_EQ(simple.Charact.get(), nullptr);
    EXPECT_EQ(simple.Puppet.get(), nullptr);
    RagdollController* ragdoll = simple.Controller->GetComponent<Character>()->puppetRig.get();
    CharacterMotor* simpleMotor = simple.Controller->Motor.get();
    simple.PlayerRespawn();
    EXPECT_TRUE(ragdoll->enabled());
    EXPECT_FALSE(simpleMotor->enabled());
    Frames(80);
    EXPECT_TRUE(simpleMotor->enabled());
    EXPECT_TRUE(ragdoll->enabled());
    EXPECT_TRUE(Heard(*peers[0], "ResetPuppetJoints").empty());
}

} // namespace

// The drawn body stands on what the avatar stands on: at rest, running (the ragdoll's pelvis sags a few
// centimetres as its legs work) and lying on the ground after a knock (the drawn body is wider than the
// ragdoll's slim bodies); never floating more than a little above it.
TEST_F(ThePlayerRigTest, TheDrawnBodysFootStaysOnTheGroundStandingRunningAndLying) {
    Floor(0, 60);
    const RagdollMesh* mesh = controller->MeshRoot->GetComponent<RagdollMesh>();
    ASSERT_NE(mesh, nullptr);
    struct Phase {
        const char* name;
        std::function<void()> start;
        float seconds, settle, floating;
    };
    // The fall's impact presses the ragdoll a few centimetres into the floor for a moment: lying is looked
    // at once it has come to rest.
    const Phase phases[] = {
        {"standing", [] {}, 1, 0.2f, 0.01f},
        {"running",
         [&] {
             showOn = true;
             rig->MobileInput = false;
             InputSource::SetAxis("Vertical", 1);
         },
         1.5f, 0.2f, 0.01f},
        {"lying",
         [&] {
             InputSource::SetAxis("Vertical", 0);
             rig->Charact->UnpinPuppet();
         },
         2.5f, 1.0f, 0.25f},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.name);
        p.start();
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < static_cast<int>(p.seconds * 50); ++i) {
            Frames(1);
            if (i < static_cast<int>(p.settle * 50)) continue;
            lowest = std::min(lowest, mesh->DrawnLowest());
            EXPECT_GE(mesh->DrawnLowest(), std::min(mesh->RagdollLowest(), 0.0f) - 1e-3f);
            highest = std::max(highest, mesh->DrawnLowest());
        }
        EXPECT_GT(lowest, -0.035f) << "sunk into the floor";
        EXPECT_LT(highest, p.floating) << "floating";
    }
    EXPECT_NE(rig->Charact->puppet->state(), PuppetState::Puppet) << "still down or getting up";
}

// Another player's avatar between the own and the camera pulls the camera in short of its drawn body,
// also where the line passes its slim ragdoll by; the camera never ends up inside it.
TEST_F(ThePlayerRigTest, TheCameraPullsInShortOfAnotherAvatarsDrawnBody) {
    TestClient& peer = *peers[0];
    // The own follow point stands at (1, 1.6, 1), the camera 6 behind it along -z.
    const Vector3 places[] = {{1, 0, -2}, {1.4f, 0, -2.5f}, {0.65f, 0, -0.5f}, {1, 0, -3.5f}};
    for (const Vector3& at : places) {
        SCOPED_TRACE(at.x);
        SCOPED_TRACE(at.z);
        const int32_t theirs = peer.conn.CreateObject("Character", at, kIdentity, false);
        Frames(10);
        Character* other = AvatarOf(theirs);
        ASSERT_NE(other, nullptr);
        ASSERT_FALSE(other->IsLocal());
        EXPECT_TRUE(orbit->distanceIsObstructed());
        // The drawn body: a capsule of radius 0.5 and height 2 on the mesh root.
        const Vector3 foot = other->Controller->MeshRoot->transform().position();
        const Vector3 a = foot + Vector3(0, 0.5f, 0), b = foot + Vector3(0, 1.5f, 0);
        const Vector3 eye = orbit->Transform().position();
        const float along = std::clamp(eye.y, a.y, b.y);
        const float off = Distance(eye, Vector3(a.x, along, a.z));
        EXPECT_GT(off, 0.5f + orbit->ObstructionCheckRadius - 0.02f) << "inside the other's body";
        peer.conn.DestroyObject(theirs);
        Frames(5);
    }
}
