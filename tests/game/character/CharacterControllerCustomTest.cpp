// The test rig's controller and its rig: double and wall jumps, the developer launch, the camera toggles;
// and the stand-alone motor-ragdoll couplings.
#include "CharacterFixture.h"

#include "engine/core/Input.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "game/character/CharacterCamera.h"
#include "game/character/CharacterControllerCustom.h"
#include "game/character/MotorRagdollLink.h"
#include "game/character/ThePlayerTest.h"
#include "game/profile/GameSettings.h"

using namespace tumblix;
using namespace tumblix::testing;

namespace {

// Adds the custom controller to the character fixture. The two pointers refer to the character
// made last, and have to be refreshed by another MakeCustom after an engine reset.
class CustomControllerTest : public CharacterTest {
protected:
    // The object stays inactive while it is put together, so the components first wake with the
    // motor and both jump options in place. Two steps then let it find the ground, if there is
    // any.
    CharacterControllerCustom* MakeCustom(const Vector3& at) {
        GameObject& root = GameObject::Create("Tester");
        root.SetActive(false);
        root.transform().SetPosition(at);
        motor = &root.AddComponent<CharacterMotor>();
        custom = &root.AddComponent<CharacterControllerCustom>();
        custom->Motor = motor;
        custom->AllowDoubleJump = true;
        custom->AllowWallJump = true;
        root.SetActive(true);
        StepPhysics(2);
        return custom;
    }
    // The jump input lasts for a single physics step, and the velocity can be read right after it.
    void Press() {
        custom->SetInputs(Input(0, 0, true));
        StepPhysics(1);
    }
    CharacterMotor* motor = nullptr;
    CharacterControllerCustom* custom = nullptr;
};

TEST_F(CustomControllerTest, ADoubleJumpOnceInTheAirAndNoneAfterWalkingOff) {
    Ground();
    MakeCustom(Vector3(0, 0, 0));
    Press();
    // The jump sets about 10 upwards; the tolerance leaves room for gravity within the step.
    EXPECT_NEAR(motor->BaseVelocity().y, 10, 0.7f);
    StepPhysics(10);
    Press();
    EXPECT_TRUE(custom->doubleJumpConsumed());
    EXPECT_NEAR(motor->BaseVelocity().y, 10, 0.7f) << "straight up again";
    StepPhysics(5);
    // Taken just before the third press: if that press were honoured, the speed would leap back to
    // about 10 instead of sinking further.
    const float falling = motor->BaseVelocity().y;
    Press();
    EXPECT_LT(motor->BaseVelocity().y, falling) << "a third press gives nothing";

    // Off a ledge without jumping: nothing was consumed, so no jump at all later in the air.
    Engine::Reset();
    Box("Ledge", Vector3(0, -0.5f, 0), Vector3(2, 1, 2));
    // The ledge ends at z 1, so from 0.6 a short walk forward goes over the edge. The bounded loop
    // ends as soon as the ground is lost.
    MakeCustom(Vector3(0, 0, 0.6f));
    for (int i = 0; i < 100 && motor->GroundingStatus().FoundAnyGround; ++i) {
        custom->SetInputs(Input(1));
        StepPhysics(1);
    }
    // Waits out the short grace in which a jump still counts as one from the ground. Without these
    // steps the press would be an ordinary jump and not the case under test.
    StepPhysics(5);
    ASSERT_FALSE(motor->GroundingStatus().FoundAnyGround);
    Press();
    EXPECT_LT(motor->BaseVelocity().y, 0);
}

TEST_F(CustomControllerTest, AWallJumpPushesOffTheWallTouchedInTheAir) {
    Ground();
    // The near face stands at z 1. The character starts 3 up, so it meets the wall before it
    // lands.
    Box("Wall", Vector3(0, 5, 1.2f), Vector3(6, 10, 0.4f));
    MakeCustom(Vector3(0, 3, 0));
    motor->SetBaseVelocity(Vector3(0, 0, 8));
    for (int i = 0; i < 10 && !custom->canWallJump(); ++i)
        StepPhysics(1);
    ASSERT_TRUE(custom->canWallJump());
    Press();
    // It flew in at +8, so a value below -9 shows the jump replaced the approach speed instead of
    // merely adding to it.
    EXPECT_LT(motor->BaseVelocity().z, -9) << "along the wall's normal";
}

TEST_F(CustomControllerTest, TheTestRigLaunchesOnPAndTogglesTheCameraOnceTheCursorIsLocked) {
    Ground();
    MakeCustom(Vector3(0, 0, 0));
    GameObject& cam = GameObject::Create("Camera");
    auto* orbit = &cam.AddComponent<CharacterCamera>();
    GameObject& follow = GameObject::Create("Follow");
    GameObject& rigObject = GameObject::Create("Rig");
    // As with the character, the rig wakes once its camera, follow point and character are set.
    rigObject.SetActive(false);
    auto& rig = rigObject.AddComponent<ThePlayerTest>();
    rig.OrbitCamera = orbit;
    rig.CameraFollowPoint = &follow;
    rig.Character = custom;
    rigObject.SetActive(true);
    Engine::Step(Time::kFixedDeltaTime);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    EXPECT_FALSE(orbit->IgnoredColliders.empty());

    // A developer key: the release game does not launch.
    InputSource::PressKey(KeyCode::P);
    // An engine step lets the rig read the key; the physics step after the release lets the motor
    // take up a launch, if there was one.
    Engine::Step(Time::kFixedDeltaTime);
    InputSource::ReleaseKey(KeyCode::P);
    StepPhysics(1);
    EXPECT_LT(motor->BaseVelocity().y, 1);
    motor->SetBaseVelocity(Vector3(0, 0, 0));

    GameSettings::Use("Developer");
    // The launch has to stay within the same bounds each time, so it is repeated. Velocity is read
    // around one physics step and zeroed at the end of the pass, so no launch adds to the one
    // before.
    for (int i = 0; i < 20; ++i) {
        InputSource::PressKey(KeyCode::P);
        Engine::Step(Time::kFixedDeltaTime);
        InputSource::ReleaseKey(KeyCode::P);
        const Vector3 v = motor->BaseVelocity();
        StepPhysics(1);
        const Vector3 launched = motor->BaseVelocity() - v;
        EXPECT_GT(launched.y, 15);
        EXPECT_LT(launched.x, 0.5f);
        EXPECT_LT(launched.z, 0.5f);
        motor->SetBaseVelocity(Vector3(0, 0, 0));
    }

    InputSource::PressMouseButton(1);
    Engine::Step(Time::kFixedDeltaTime);
    InputSource::ReleaseMouseButton(1);
    // The right button switches between first person at distance 0 and the default orbit distance,
    // one change per press.
    EXPECT_EQ(orbit->TargetDistance, 0.0f);
    InputSource::PressMouseButton(1);
    Engine::Step(Time::kFixedDeltaTime);
    EXPECT_EQ(orbit->TargetDistance, orbit->DefaultDistance);
    GameSettings::Use("Game");
}

TEST_F(CustomControllerTest, TheCouplingsStopTheMotorWhileTheRagdollIsDown) {
    // Both couplings share one script of falling and getting up. What differs is that the fixer
    // also tells the controller, seen as LoseBalance and RestoreBalance in the log, and the link
    // also feeds the animator.
    for (const bool fixer : {false, true}) {
        SCOPED_TRACE(fixer ? "MotorRagdollFixer" : "MotorRagdollLink");
        Engine::Reset();
        Ground();
        Rig rig = MakeCharacter();
        rig.root->SetLayer(8);
        GameObject& dummy = GameObject::Create("Dummy");
        dummy.transform().SetPosition(Vector3(3, 0, 0));
        // The ragdoll gets layer 9 and the character has layer 8. The coupling must make these two
        // ignore each other, or the character would collide with its own ragdoll.
        const Humanoid h = BuildHumanoid(dummy, {9});
        h.ragdoll->transform().SetParent(nullptr);
        // Capturing starts before the coupling is activated, because the warning about the ground
        // layers is expected within the first steps.
        LogCapture log;
        GameObject& coupling = GameObject::Create("Coupling");
        coupling.SetActive(false);
        if (fixer) {
            auto& f = coupling.AddComponent<MotorRagdollFixer>();
            f.motor = rig.motor;
            f.puppet = h.puppet;
            f.controller = rig.controller;
        } else {
            auto& l = coupling.AddComponent<MotorRagdollLink>();
            l.motor = rig.motor;
            l.puppet = h.puppet;
            l.animator = rig.animator;
        }
        coupling.SetActive(true);
        StepPhysics(2);
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
        EXPECT_TRUE(log.Contains("stable ground layers contain the ragdoll's layer")) << "the default mask";
        h.puppet->Unpin();
        EXPECT_FALSE(rig.motor->enabled());
        EXPECT_EQ(log.Contains("LoseBalance"), fixer);
        h.puppet->SetState(PuppetState::Puppet);
        EXPECT_TRUE(rig.motor->enabled());
        EXPECT_EQ(log.Contains("RestoreBalance"), fixer);
        if (!fixer) {
            // The horizontal speed is 5 (3, 4, 5), so a Forward value above 1 can be told apart
            // from one normalised to the range 0 to 1.
            rig.motor->SetBaseVelocity(Vector3(3, 0, 4));
            Engine::Step(Time::kFixedDeltaTime);
            EXPECT_GT(rig.animator->GetFloat("Forward"), 1.0f) << "the speed itself, not clamped";
        }
        DestroyImmediate(&coupling);
        // The puppet outlives the coupling and still raises its event; a subscription left behind
        // would switch the motor off again.
        h.puppet->Unpin();
        EXPECT_TRUE(rig.motor->enabled()) << "no listener outlives the coupling";
    }
}

} // namespace
