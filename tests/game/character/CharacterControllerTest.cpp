// The movement controller on a small physics scene: moves, turning, jumps with their grace rules, landing,
// pushers, and the motor's rides and strikes that the controller relies on.
#include "CharacterFixture.h"

#include "engine/av/ParticleSystem.h"
#include "engine/core/Log.h"
#include "game/character/CharacterTemplate.h"

using namespace tumblix;
using namespace tumblix::testing;

namespace {

class CharacterControllerTest : public CharacterTest {};

// One input and camera pair with the world direction it should produce. All cases share the same
// expected speed.
struct MoveCase {
    const char* name;
    float forward, right;
    Quaternion camera;
    Vector3 direction; // expected, normalised
};

TEST_F(CharacterControllerTest, MovesCameraRelativeAtTheSameTopSpeedInEveryDirection) {
    // The all-zero quaternion is not a rotation and must act as no turn. The diagonal input has
    // length 1.41 and would give speed 14.1 if it were not limited. The camera looking down checks
    // that pitch is dropped: of Euler(80, 180, 0) the half turn remains, so forward becomes -z.
    const MoveCase cases[] = {
        {"forward, zero camera", 1, 0, Quaternion(0, 0, 0, 0), Vector3(0, 0, 1)},
        {"diagonal keys", 1, 1, kIdentity, Normalized(Vector3(1, 0, 1))},
        {"camera turned right", 1, 0, AngleAxis(90, Vector3Up), Vector3(1, 0, 0)},
        {"camera looking down", 1, 0, Euler(80, 180, 0), Vector3(0, 0, -1)},
        {"backward", -1, 0, kIdentity, Vector3(0, 0, -1)},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        Ground();
        Rig rig = MakeCharacter();
        StepPhysics(2);
        PlayerCharacterInputs in = Input(c.forward, c.right);
        in.CameraRotation = c.camera;
        // Sixty steps give the speed and the facing time to settle before they are compared.
        Run(*rig.controller, in, 60);
        const Vector3 v = rig.motor->Velocity();
        EXPECT_NEAR(Horizontal(v), 10, 0.05f);
        EXPECT_GT(Dot(Normalized(v), c.direction), 0.999f);
        // It faces where it goes.
        EXPECT_GT(Dot(rig.motor->CharacterForward(), c.direction), 0.99f);
    }
}

TEST_F(CharacterControllerTest, AZeroRecordStopsTheCharacterAndKeepsItsFacing) {
    Ground();
    Rig rig = MakeCharacter();
    PlayerCharacterInputs right = Input(0, 1);
    right.CameraRotation = kIdentity;
    Run(*rig.controller, right, 40);
    Engine::StepFrames(10, Time::kFixedDeltaTime); // the animator eases per frame
    const Vector3 facing = rig.motor->CharacterForward();
    EXPECT_GT(rig.animator->GetFloat("Forward"), 0.9f);
    // The empty record carries no movement, so there is no direction to turn to. The facing saved
    // before it has to survive all 60 steps, not just the first.
    Run(*rig.controller, PlayerCharacterInputs{}, 60);
    Engine::StepFrames(30, Time::kFixedDeltaTime);
    EXPECT_LT(Magnitude(rig.motor->Velocity()), 0.01f);
    EXPECT_GT(Dot(rig.motor->CharacterForward(), facing), 0.9999f);
    EXPECT_LT(rig.animator->GetFloat("Forward"), 0.01f);
    EXPECT_EQ(rig.animator->GetFloat("Right"), 0.0f);
    EXPECT_TRUE(rig.animator->GetBool("OnGround"));
}

TEST_F(CharacterControllerTest, JumpsFollowTheGroundAndGraceRules) {
    struct Case {
        const char* name;
        float dropHeight; // the character starts this high above the ground
        bool motorOffAtPress;
        bool expectJump;
    };
    // The three cases differ in what happens to the request: used at once, thrown away, or held
    // because no motor step has handled it yet.
    const Case cases[] = {
        {"pressed on the ground: jumps in the next step", 0, false, true},
        {"pressed in the air: dropped at the end of the next step", 3, false, false},
        {"pressed while the motor is off: performed once it is back", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        Ground();
        Rig rig = MakeCharacter(Vector3(0, c.dropHeight, 0));
        // One step keeps the dropped character well above the ground, while three let the grounded
        // one settle so that its press counts as made on stable ground.
        StepPhysics(c.dropHeight > 0 ? 1 : 3);
        if (c.motorOffAtPress) rig.motor->SetEnabled(false);
        rig.controller->SetInputs(Input(0, 0, true));
        if (c.motorOffAtPress) {
            StepPhysics(5);
            EXPECT_TRUE(rig.controller->jumpRequested()) << "kept while the motor is off";
            rig.motor->SetEnabled(true);
            // Cancels the velocity the motor kept from before it was switched off. The jump
            // waiting beside it must still come through in the next step.
            rig.controller->RestoreVelocity();
        }
        StepPhysics(1);
        EXPECT_FALSE(rig.controller->jumpRequested());
        // A cleared request alone does not tell a jump from a dropped press; the consumed flag and
        // the sign of the vertical speed do.
        EXPECT_EQ(rig.controller->jumpConsumed(), c.expectJump);
        if (c.expectJump)
            EXPECT_GT(rig.motor->Velocity().y, 9);
        else
            EXPECT_LT(rig.motor->Velocity().y, 0);
    }
}

TEST_F(CharacterControllerTest, AJumpIsStillTakenInTheFirstStepAfterWalkingOffALedge) {
    Box("Ledge", Vector3(0, -0.5f, 0), Vector3(4, 1, 4));
    Rig rig = MakeCharacter(Vector3(0, 0, 1.2f));
    PlayerCharacterInputs in = Input(1);
    int steps = 0;
    // Ends in the very step that loses the ground. The ledge reaches z 2 and the walk starts at
    // 1.2, so the limit of 100 merely guards against a character that never leaves.
    while (rig.motor->GroundingStatus().FoundAnyGround && steps++ < 100) {
        rig.controller->SetInputs(in);
        StepPhysics(1);
    }
    ASSERT_FALSE(rig.motor->GroundingStatus().FoundAnyGround);
    // Pressed in the next step, while the grace still holds. It must give the full jump speed, not
    // just mark the jump as consumed.
    in.JumpDown = true;
    Run(*rig.controller, in, 1);
    EXPECT_TRUE(rig.controller->jumpConsumed());
    EXPECT_GT(rig.motor->Velocity().y, 9);
}

TEST_F(CharacterControllerTest, LandingPlaysAfterAFallNeverAtASpawnOnTheGround) {
    Ground();
    GameObject& effect = GameObject::Create("LandEffect");
    auto& land = effect.AddComponent<ParticleSystem>();
    Rig rig = MakeCharacter();
    rig.controller->Land = &land;
    // The character is grounded from the start, and finding that ground for the first time must
    // not count as a landing.
    StepPhysics(10);
    EXPECT_EQ(land.playCount(), 0);
    // The upward speed is queued on the controller and lifts the character off; 60 steps cover
    // both the rise and the fall, which should end in exactly one landing.
    rig.controller->AddVelocity(Vector3(0, 8, 0));
    StepPhysics(60);
    EXPECT_EQ(land.playCount(), 1);
    EXPECT_NEAR(effect.transform().position().y, 0, 0.05f);
}

TEST_F(CharacterControllerTest, PushersAddOneBoundedImpulsePerStepByTag) {
    struct Case {
        const char* tag;
        bool pushes;
        Vector3 impulse; // per step, for a wall facing -z
    };
    // The wall faces -z, so the pushes point that way. PusherSimple splits its impulse evenly
    // between up and back, the normal one gives 1 and the high one the power of 2 set below.
    const Case cases[] = {
        {"PusherSimple", true, Vector3(0, 0.5f, -0.5f)},
        {"PusherNormal", true, Vector3(0, 0, -1)},
        {"PusherHight", true, Vector3(0, 0, -2)},
        {"Untagged", false, Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Engine::Reset();
        Ground();
        Box("Wall", Vector3(0, 1, 0.6f), Vector3(4, 2, 0.1f)).SetTag(c.tag);
        Rig rig = MakeCharacter();
        rig.controller->hitHightPower = 2;
        StepPhysics(2);
        // Press into the wall: the sweep meets it this step.
        rig.motor->SetBaseVelocity(Vector3(0, 0, 5));
        // Exactly one step: the impulse is then still waiting in the controller and can be read
        // before the following step spends it. Several contacts in the step must not add up to
        // more than one impulse.
        StepPhysics(1);
        EXPECT_EQ(rig.animator->GetBool("Hit"), c.pushes);
        const Vector3 pending = rig.controller->internalVelocityAdd();
        EXPECT_NEAR(pending.y, c.impulse.y, 1e-3f);
        EXPECT_NEAR(pending.z, c.impulse.z, 1e-3f);
        // A push also has to release the character from the ground, or it would stay grounded; an
        // untagged wall must leave it standing.
        EXPECT_EQ(rig.motor->MustUnground(), c.pushes);
    }
}

// Moves its platform along a fixed velocity.
struct Slide : Component, MoverController {
    Vector3 velocity{0, 0, 0};
    // Writes the goal position into p and leaves the rotation as it was, so the mover carries the
    // body by velocity * dt each step.
    void UpdateMovement(Vector3& p, Quaternion&, float dt) override { p += velocity * dt; }
};

TEST_F(CharacterControllerTest, RestoreVelocityCancelsTheCharactersOwnVelocityNotThePlatforms) {
    // The ground lies far below, so the platform is what the character stands on and takes its
    // extra velocity from.
    Ground(-5);
    GameObject& platform = Box("Platform", Vector3(0, -0.5f, 0), Vector3(20, 1, 20), BodyKind::Kinematic);
    auto& mover = platform.AddComponent<PlatformMover>();
    auto& slide = platform.AddComponent<Slide>();
    slide.velocity = Vector3(2, 0, 0);
    mover.SetController(&slide);
    Rig rig = MakeCharacter();
    StepPhysics(5);
    Run(*rig.controller, Input(1), 30);
    // Makes sure the ride has begun; without the platform's 2 along x the checks below would prove
    // nothing.
    ASSERT_NEAR(rig.motor->AttachedMoverVelocity().x, 2, 1e-3f);
    rig.motor->SetEnabled(false);
    rig.motor->SetEnabled(true);
    rig.controller->RestoreVelocity();
    // BaseVelocity is the character's own part: the walk along z is cancelled in full, while x has
    // nothing to cancel because the platform's 2 is kept separately.
    EXPECT_NEAR(rig.controller->internalVelocityAdd().z, -rig.motor->BaseVelocity().z, 1e-5f);
    EXPECT_NEAR(rig.controller->internalVelocityAdd().x, 0, 1e-3f);
    Run(*rig.controller, PlayerCharacterInputs{}, 1);
    EXPECT_NEAR(rig.motor->BaseVelocity().x, 0, 1e-3f) << "the platform's share is not cancelled";
    // The total is own plus platform velocity, 0 + 2, so the character stands still on the
    // platform and keeps riding it.
    EXPECT_NEAR(rig.motor->Velocity().x, 2, 1e-3f);
}

TEST_F(CharacterControllerTest, AMovingPusherStrikesAStandingCharacter) {
    Ground();
    // The front face starts at x -0.7 and moves at 4, which is 0.08 per step of 0.02 s. The
    // character gets no input, so the contact comes from the pusher's movement alone.
    GameObject& pusher = Box("Pusher", Vector3(-1.2f, 1, 0), Vector3(1, 2, 2), BodyKind::Kinematic);
    pusher.SetTag("PusherNormal");
    auto& mover = pusher.AddComponent<PlatformMover>();
    auto& slide = pusher.AddComponent<Slide>();
    slide.velocity = Vector3(4, 0, 0);
    mover.SetController(&slide);
    Rig rig = MakeCharacter();
    rig.controller->hitNormalPower = 5;
    bool struck = false;
    for (int i = 0; i < 20 && !struck; ++i) {
        StepPhysics(1);
        struck = rig.animator->GetBool("Hit");
    }
    ASSERT_TRUE(struck);
    // The strike queues its impulse; one more step is needed before the motor's velocity shows it.
    StepPhysics(1);
    EXPECT_GT(rig.motor->BaseVelocity().x, 4) << "the pusher's impulse along its normal";
    EXPECT_LT(rig.motor->TransientPosition().x, 1.0f) << "pushed out, not thrown";
}

// A belt that stays in place while its surface moves toward -z.
struct Belt : Component {
    float speed = 3;
    // Shifts the body ahead by one step's travel and then asks it to move back to where it was.
    // The step ends with the belt in place, but the move back gives it a velocity of -z at the
    // given speed: at 3 and 0.02 s that is 0.06 per step.
    void FixedUpdate() override {
        Rigidbody* rb = GetComponent<Rigidbody>();
        const Vector3 p = rb->position();
        rb->SetPosition(p + Vector3(0, 0, 1) * speed * Time::fixedDeltaTime());
        rb->MovePosition(p);
    }
};

TEST_F(CharacterControllerTest, AConveyorBeltCarriesACharacterAsItCarriesACrate) {
    Ground(-5);
    GameObject& belt = Box("Belt", Vector3(0, -0.5f, 0), Vector3(4, 1, 40), BodyKind::Kinematic);
    belt.AddComponent<Belt>();
    Rig rig = MakeCharacter(Vector3(-1, 0, 10));
    // The crate is a plain dynamic body beside the character, a reference for how far the physics
    // itself carries things on this belt.
    GameObject& crate = Box("Crate", Vector3(1, 0.5f, 10), Vector3(1, 1, 1), BodyKind::Dynamic);
    StepPhysics(100);
    EXPECT_EQ(rig.motor->AttachedRigidbody(), belt.GetComponent<Rigidbody>());
    EXPECT_NEAR(rig.motor->Velocity().z, -3, 0.05f);
    // 100 steps of 0.02 s make 2 s at speed 3, so both go from z 10 to about 4, still well on a
    // belt that runs from -20 to 20.
    EXPECT_NEAR(rig.motor->TransientPosition().z, 10 - 3 * 2, 0.3f);
    EXPECT_NEAR(crate.transform().position().z, rig.motor->TransientPosition().z, 1.0f);
    EXPECT_NEAR(rig.motor->TransientPosition().y, 0, 0.05f);
}

} // namespace

namespace {

TEST_F(CharacterControllerTest, TheAvatarRunsOverGapsAboutItsOwnWidthWithoutBeingTrapped) {
    // The near box ends at z 5 and the far one begins at 5 + gap, so the widest gap ends at 6.2.
    // These widths are close to the avatar's own, where it could sink in between the two edges and
    // catch.
    for (const float gap : {0.9f, 1.0f, 1.1f, 1.2f}) {
        SCOPED_TRACE(gap);
        Engine::Reset();
        Box("Near", Vector3(0, -0.5f, 0), Vector3(6, 1, 10));
        Box("Far", Vector3(0, -0.5f, 10 + gap), Vector3(6, 1, 10));
        GameObject& root = GameObject::Create("Avatar");
        root.SetActive(false);
        root.transform().SetPosition(Vector3(0, 0, 2));
        // Uses the game's own avatar build instead of the fixture's character, so its real
        // proportions are what cross the gap.
        game::BuildAvatar(root);
        root.SetActive(true);
        auto* controller = root.GetComponent<CharacterController>();
        PlayerCharacterInputs in = Input(1);
        in.CameraRotation = kIdentity;
        Run(*controller, in, 60);
        // Beyond 8 the avatar is clear of every gap, and the height check rules out having got
        // there below the floor's surface.
        EXPECT_GT(controller->Motor->TransientPosition().z, 8.0f);
        EXPECT_GT(controller->Motor->TransientPosition().y, -0.05f);
    }
}

} // namespace
