// What the motor asks of its controller: the callbacks of one step in order, reports the controller
// changes, colliders it rules out, and controllers that throw, vanish or return nonsense.
#include "engine/motor/CharacterSystem.h"
#include "engine/physics/BulletMath.h"
#include "tests/engine/motor/MotorFixture.h"

#include <btBulletDynamicsCommon.h>

#include <functional>
#include <set>
#include <stdexcept>

namespace tumblix::testing {
namespace {

// The walker with every callback recorded and open to a hook.
struct Recorder : Walker {
    // Holds the callback names in call order. MoverLog writes into the same list through a
    // pointer, so one comparison covers the platform's and the character's calls.
    std::vector<std::string> calls;
    std::vector<Collider*> discrete;
    // Hooks start empty and each callback tests its hook before calling it, since calling an empty
    // std::function throws. A test sets the ones it needs, and may do so between steps.
    std::function<void(HitStabilityReport&)> onGroundHit, processReport;
    std::function<bool(Collider*)> valid;
    std::function<void()> beforeUpdate, postGrounding;
    // Compares with the last entry alone, so A A B A is kept as A B A. The order stays exact while
    // the number of colliders a query looks at doesn't matter.
    void Log(const char* name) {
        if (calls.empty() || calls.back() != name) calls.push_back(name); // runs of one call count once
    }
    void UpdateRotation(Quaternion& q, float dt) override {
        Log("UpdateRotation");
        // The walker's own behaviour still runs after the logging, so a recorded character moves
        // like a plain one. Walker::UpdateVelocity reads `motor`, which therefore has to be set
        // before the first step.
        Walker::UpdateRotation(q, dt);
    }
    void UpdateVelocity(Vector3& v, float dt) override {
        Log("UpdateVelocity");
        Walker::UpdateVelocity(v, dt);
    }
    void BeforeCharacterUpdate(float) override {
        Log("BeforeCharacterUpdate");
        if (beforeUpdate) beforeUpdate();
    }
    void PostGroundingUpdate(float) override {
        Log("PostGroundingUpdate");
        if (postGrounding) postGrounding();
    }
    void AfterCharacterUpdate(float) override { Log("AfterCharacterUpdate"); }
    // Without a `valid` hook every collider is accepted, which leaves the scene as solid as it is
    // for a plain walker.
    bool IsColliderValidForCollisions(Collider* c) override {
        Log("IsColliderValidForCollisions");
        return valid ? valid(c) : true;
    }
    void OnGroundHit(Collider*, const Vector3&, const Vector3&, HitStabilityReport& r) override {
        Log("OnGroundHit");
        if (onGroundHit) onGroundHit(r);
    }
    void OnMovementHit(Collider*, const Vector3&, const Vector3&, HitStabilityReport&) override {
        Log("OnMovementHit");
    }
    void ProcessHitStabilityReport(Collider*, const Vector3&, const Vector3&, const Vector3&,
                                   const Quaternion&, HitStabilityReport& r) override {
        Log("ProcessHitStabilityReport");
        if (processReport) processReport(r);
    }
    void OnDiscreteCollisionDetected(Collider* c) override {
        Log("OnDiscreteCollisionDetected");
        // Kept as reported, repeats included; the test that reads it turns it into a set first.
        discrete.push_back(c);
    }
};

// Moves its platform one unit along z per call and notes the call in a list it doesn't own.
// `calls` is dereferenced unchecked, so it must point at a list before the first step.
struct MoverLog : Component, MoverController {
    std::vector<std::string>* calls = nullptr;
    void UpdateMovement(Vector3& position, Quaternion&, float) override {
        calls->push_back("UpdateMovement");
        position += Vector3(0, 0, 1);
    }
};

class MotorControllerTest : public MotorTest {
protected:
    struct Rig {
        GameObject* object;
        CharacterMotor* motor;
        Recorder* recorder;
        Vector3 position() const { return motor->TransientPosition(); }
    };
    // Same wiring as the fixture's Spawn, with a Recorder in the walker's place. The start
    // position is set before the motor is added. The Rig holds plain pointers, so it must not be
    // used for its object once Engine::Reset has run.
    static Rig SpawnRecorded(const Vector3& feet, const std::string& name = "Character") {
        GameObject& g = GameObject::Create(name);
        g.transform().SetPosition(feet);
        auto& motor = g.AddComponent<CharacterMotor>();
        auto& recorder = g.AddComponent<Recorder>();
        recorder.motor = &motor;
        motor.SetController(&recorder);
        return {&g, &motor, &recorder};
    }
};

TEST_F(MotorControllerTest, OneStepCallsTheControllerInItsOrder) {
    GameObject& ground = Ground();
    GameObject& wall = Box("Wall", Vector3(0, 1.5f, 1), Vector3(10, 3, 1)); // face at z = 0.5
    // At x = 20 the platform is far out of the character's reach, so it adds no hits or discrete
    // collisions to what is checked below.
    GameObject& platform = Box("Platform", Vector3(20, 0, 0), Vector3(2, 1, 2));
    auto& mover = platform.AddComponent<PlatformMover>();
    auto& moverLog = platform.AddComponent<MoverLog>();
    mover.SetController(&moverLog);
    // With radius 0.5 the capsule's front starts at z = 0.3, 0.2 short of the wall. At speed 3 and
    // 0.02 s a step it covers 0.06 per step, so five steps (0.3) are enough to arrive.
    auto r = SpawnRecorded(Vector3(0, 0, -0.2f));
    r.motor->DiscreteCollisionEvents = true;
    r.recorder->move = Vector3(0, 0, 3);
    moverLog.calls = &r.recorder->calls;
    float platformBefore = 0, platformAfterGrounding = 0;
    // Both hooks sample the platform's z inside the step, and later steps overwrite earlier ones,
    // so the values compared at the end come from the last step.
    r.recorder->beforeUpdate = [&] { platformBefore = platform.transform().position().z; };
    r.recorder->postGrounding = [&] { platformAfterGrounding = platform.transform().position().z; };
    StepPhysics(5); // walked up against the wall
    // Drops what the approach recorded, so that exactly one step, taken in contact with both
    // ground and wall, is compared.
    r.recorder->calls.clear();
    r.recorder->discrete.clear();
    StepPhysics(1);

    // IsColliderValidForCollisions is listed three times because other callbacks fall between its
    // runs; within a run the repeats are collapsed by Log.
    const std::vector<std::string> expected = {
        "UpdateMovement",
        "BeforeCharacterUpdate",
        "IsColliderValidForCollisions", // penetration check and ground probing
        "OnGroundHit",
        "PostGroundingUpdate",
        "UpdateRotation",
        "UpdateVelocity",
        "IsColliderValidForCollisions", // the swept move meets the wall
        "ProcessHitStabilityReport",
        "OnMovementHit",
        "IsColliderValidForCollisions",
        "OnDiscreteCollisionDetected",
        "AfterCharacterUpdate",
    };
    EXPECT_EQ(r.recorder->calls, expected);
    // Compared as sets, so neither order nor repeated reports matter. The character's own capsule
    // and the distant platform must not turn up.
    EXPECT_EQ(std::set<Collider*>(r.recorder->discrete.begin(), r.recorder->discrete.end()),
              (std::set<Collider*>{ground.GetComponent<Collider>(), wall.GetComponent<Collider>()}));
    // Platforms move between the motor's two phases.
    EXPECT_FLOAT_EQ(platformAfterGrounding - platformBefore, 1.0f);
}

TEST_F(MotorControllerTest, ReportsAndValidityTheControllerSetsAreObeyed) {
    struct Case {
        const char* name;
        std::function<void(Recorder&)> setup; // builds the scene beyond the ground, sets the controller up
        std::function<void(const Rig&)> check;
    };
    const Case cases[] = {
        {"ground declared unstable",
         [](Recorder& r) { r.onGroundHit = [](HitStabilityReport& h) { h.IsStable = false; }; },
         [](const Rig& r) {
             // Clearing IsStable in OnGroundHit changes the verdict, not the finding: the ground
             // still counts as found.
             EXPECT_FALSE(r.motor->GroundingStatus().IsStableOnGround);
             EXPECT_TRUE(r.motor->GroundingStatus().FoundAnyGround);
         }},
        {"a low stair declared unstable is a wall",
         [](Recorder& r) {
             // Its top is at 0.1 and its near face at z = 7 - 5 = 2. Unhindered, 50 steps at speed
             // 4 would end near z = 4, so staying below 2 at height 0 shows that it blocked.
             Box("Stair", Vector3(0, 0.05f, 7), Vector3(10, 0.1f, 10)); // climbed when left alone
             r.processReport = [](HitStabilityReport& h) { h.IsStable = false; };
             r.move = Vector3(0, 0, 4);
         },
         [](const Rig& r) {
             EXPECT_LT(r.position().z, 2.0f);
             EXPECT_NEAR(r.position().y, 0.0f, 0.02f);
         }},
        {"a wall ruled out is walked through",
         [](Recorder& r) {
             GameObject* wall = &Box("Wall", Vector3(0, 1.5f, 2), Vector3(10, 3, 1));
             // Captures the pointer by value, because the hook is called long after this setup
             // lambda and its local have gone.
             r.valid = [wall](Collider* c) { return &c->gameObject() != wall; };
             r.move = Vector3(0, 0, 4);
         },
         [](const Rig& r) { EXPECT_GT(r.position().z, 3.9f); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from an empty engine, so no wall or stair of one case can stand in the
        // way of the next. The check has to run before the next reset, while the Rig's pointers
        // are valid.
        Engine::Reset();
        Ground();
        auto r = SpawnRecorded(Vector3(0, 0, 0));
        k.setup(*r.recorder);
        StepPhysics(50);
        k.check(r);
    }
}

TEST_F(MotorControllerTest, AThrowingControllerIsLoggedAndTheStepGoesOn) {
    struct Thrower : Recorder {
        // Throws without logging, so the entries in `calls` come from the other callbacks.
        void UpdateVelocity(Vector3&, float) override { throw std::runtime_error("velocity failed"); }
    };
    Ground();
    GameObject& g = GameObject::Create("Character");
    auto& motor = g.AddComponent<CharacterMotor>();
    auto& thrower = g.AddComponent<Thrower>();
    thrower.motor = &motor;
    motor.SetController(&thrower);
    LogCapture log;
    StepPhysics(3);
    // One message per step: the controller is called again after it has thrown. The
    // AfterCharacterUpdate entry below shows that the step carries on past the exception.
    EXPECT_EQ(log.Count("velocity failed"), 3);
    EXPECT_EQ(thrower.calls.back(), "AfterCharacterUpdate");
    EXPECT_TRUE(motor.GroundingStatus().IsStableOnGround); // probing still ran
}

TEST_F(MotorControllerTest, NonFiniteResultsAreRefusedAndAGoneControllerIsNotCalled) {
    // Both overrides leave out Walker's versions, so `motor` is never read and can stay null here.
    // The quaternion has zero length, which can't be normalized into a rotation.
    struct Broken : Recorder {
        void UpdateVelocity(Vector3& v, float) override { v = Vector3(std::nanf(""), 0, 0); }
        void UpdateRotation(Quaternion& q, float) override { q = Quaternion(0, 0, 0, 0); }
    };
    Ground();
    GameObject& g = GameObject::Create("Character");
    auto& motor = g.AddComponent<CharacterMotor>();
    auto& broken = g.AddComponent<Broken>();
    motor.SetController(&broken);
    motor.SetBaseVelocity(Vector3(1, 0, 0));
    LogCapture log;
    StepPhysics(1);
    EXPECT_TRUE(log.Contains("UpdateVelocity gave a non-finite velocity"));
    EXPECT_TRUE(log.Contains("UpdateRotation gave an invalid rotation"));
    // The base velocity of 1 outlives the refused NaN: 1 * 0.02 s = 0.02 along x.
    EXPECT_NEAR(motor.TransientPosition().x, 0.02f, 1e-4f);
    EXPECT_NEAR(Angle(motor.TransientRotation(), kIdentity), 0.0f, 1e-3f);

    // Broken inherits from both Component and MotorController; the cast picks the Component part
    // to hand to Destroy.
    Destroy(static_cast<Component*>(&broken));
    StepPhysics(1); // freed at the end of this frame
    EXPECT_EQ(motor.controller(), nullptr);
    StepPhysics(2); // no controller: the motor still moves at its velocity
    // Four steps in all, 1 + 1 + 2, at 0.02 each give 0.08. The step in which the controller was
    // freed counts as well.
    EXPECT_NEAR(motor.TransientPosition().x, 0.08f, 1e-4f);
}

TEST_F(MotorControllerTest, AnOffMotorIsNotSteppedKeepsItsVelocityAndCanBePlaced) {
    Ground();
    auto r = SpawnRecorded(Vector3(0, 0, 0));
    r.recorder->move = Vector3(2, 0, 0);
    StepPhysics(5);
    // Taken as a copy before switching off, to compare exactly with the velocity after five steps
    // without updates.
    const Vector3 velocity = r.motor->BaseVelocity();
    r.motor->SetEnabled(false);
    r.recorder->calls.clear();
    StepPhysics(5);
    EXPECT_TRUE(r.recorder->calls.empty());
    EXPECT_EQ(r.motor->BaseVelocity(), velocity);
    // Nothing hits its capsule while it is off.
    EXPECT_FALSE(Physics::Raycast(r.position() + Vector3(0, 1, -3), Vector3(0, 0, 1), 6.0f));

    // No step runs between placing and checking, so the transform must take the pose at once. A
    // quarter turn about up takes forward (+z) to right (+x).
    r.motor->SetPositionAndRotation(Vector3(5, 0, 5), AngleAxis(90, Vector3Up));
    EXPECT_NEAR(Distance(r.object->transform().position(), Vector3(5, 0, 5)), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(r.motor->CharacterForward(), Vector3Right), 1.0f, 1e-5f);
    r.motor->SetEnabled(true);
    // The ray runs from z = 2 to z = 8 at height 1, through the capsule at z = 5. It must hit
    // right after enabling, before any step.
    EXPECT_TRUE(Physics::Raycast(Vector3(5, 1, 2), Vector3(0, 0, 1), 6.0f));
    StepPhysics(1);
    // One step at speed 2 adds 0.04 to the new x of 5, so the motor walks on from where it was
    // placed, not from where it was switched off.
    EXPECT_NEAR(r.position().x, 5.04f, 1e-4f);
    EXPECT_EQ(CharacterSystem::motorCount(), 1);
    Engine::Reset();
    EXPECT_EQ(CharacterSystem::motorCount(), 0);
}

// What the controller moves, adds or takes away in the middle of a step, and syncs, is what the rest of
// that step's queries see: the move after the ground probe stops at a wall put right in its way, and goes
// on where the wall was taken away.
TEST_F(MotorControllerTest, TheRestOfAStepSeesWhatTheControllerChangedInIt) {
    enum class Change { Moved, Created, Destroyed, Relayered, ShapeSwapped };
    struct Case {
        const char* name;
        Change change;
        bool blocked;
    };
    // Its near face 0.1 ahead of the capsule's front (radius 0.5): inside one step's move of 0.2.
    const Vector3 inTheWay(0, 1.5f, 1.1f), aside(12, 1.5f, 1.1f), size(4, 3, 1);
    for (const Case& k :
         {Case{"moved into the way", Change::Moved, true}, Case{"created in the way", Change::Created, true},
          Case{"destroyed", Change::Destroyed, false},
          // The motor's queries read layers as they are, with no sync in between.
          Case{"put on a layer the character meets", Change::Relayered, true},
          // A body whose one shape was on that layer gets one on a layer it meets instead: as many shapes
          // as before, but no longer all left out.
          Case{"a body's shape swapped for one the character meets", Change::ShapeSwapped, true}}) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Ground();
        constexpr int kUnmet = 7;
        Physics::IgnoreLayerCollision(0, kUnmet);
        // These two cases need the wall ahead from the start: one to be removed, the other to be
        // ignored until its layer changes.
        const bool inPlace = k.change == Change::Destroyed || k.change == Change::Relayered;
        GameObject* wall = nullptr;
        GameObject *oldShape = nullptr, *newShape = nullptr;
        if (k.change == Change::ShapeSwapped) {
            wall = &GameObject::Create("Wall");
            wall->transform().SetPosition(inTheWay);
            // Kinematic, so that the body doesn't fall during the five settling steps before the
            // swap.
            wall->AddComponent<Rigidbody>().SetKinematic(true);
            oldShape = &wall->CreateChild("Unmet");
            oldShape->SetLayer(kUnmet);
            oldShape->AddComponent<BoxCollider>(size);
            newShape = &wall->CreateChild("Met");
        } else if (k.change != Change::Created) {
            wall = &Box("Wall", inPlace ? inTheWay : aside, size);
        }
        if (k.change == Change::Relayered) wall->SetLayer(kUnmet);
        auto r = SpawnRecorded(Vector3(0, 0, 0));
        StepPhysics(5);
        ASSERT_TRUE(r.motor->GroundingStatus().IsStableOnGround);
        // The limits at the end are measured from z = 0, so a character that had already drifted
        // would make them meaningless.
        ASSERT_NEAR(r.position().z, 0.0f, 1e-4f);
        bool changed = false;
        r.recorder->postGrounding = [&] {
            // Makes the change a one-time edit; a second run could reach a wall already destroyed.
            // The flag also proves afterwards that the hook ran.
            if (changed) return;
            changed = true;
            switch (k.change) {
            case Change::Moved:
                wall->transform().SetPosition(inTheWay);
                break;
            case Change::Created:
                Box("Wall", inTheWay, size);
                break;
            case Change::Destroyed:
                // Destroy frees at the end of the frame, too late for the move in this same step,
                // hence the immediate form.
                DestroyImmediate(wall);
                break;
            case Change::Relayered:
                wall->SetLayer(0);
                // Returns past the SyncTransforms below, so this case passes on the layer change
                // alone.
                return;
            case Change::ShapeSwapped:
                DestroyImmediate(oldShape);
                newShape->AddComponent<BoxCollider>(size);
                break;
            }
            Physics::SyncTransforms();
        };
        // UpdateVelocity comes after PostGroundingUpdate within a step, so this speed already
        // drives the move that follows the change: 10 * 0.02 = 0.2.
        r.recorder->move = Vector3(0, 0, 10);
        StepPhysics(1);
        ASSERT_TRUE(changed);
        if (k.blocked) {
            EXPECT_LT(r.position().z, 0.1f);
            // The gap is 0.1 and the motor halts slightly short of contact, so the window accepts
            // a stop close to the wall but not one that never set out.
            EXPECT_GT(r.position().z, 0.08f);
        } else {
            EXPECT_NEAR(r.position().z, 0.2f, 1e-4f);
        }
    }
}


// A character standing still is not pushed into Bullet again, but whatever moved its body or its object
// since the motor last placed them, or left a move pending, still gets the motor's pose back that step.
TEST_F(MotorControllerTest, AStandingCharactersBodyStillTakesTheMotorsPoseWhenSomethingElseMovedIt) {
    enum class Disturb { None, MoveTransform, MoveBulletBody, PendingMove };
    struct Case {
        const char* name;
        Disturb disturb;
    };
    // Off the standing place on all three axes and farther than the capsule's width, so a body
    // left there would be missed by the ray below.
    const Vector3 away(3, 2, 1);
    for (const Case& k : {Case{"nothing", Disturb::None}, Case{"object moved by code", Disturb::MoveTransform},
                          Case{"Bullet body moved", Disturb::MoveBulletBody},
                          Case{"move pending", Disturb::PendingMove}}) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Ground();
        auto r = SpawnRecorded(Vector3(0, 0, 0));
        StepPhysics(10);
        ASSERT_TRUE(r.motor->GroundingStatus().IsStableOnGround);
        const Vector3 standing = r.position();
        Rigidbody* body = r.object->GetComponent<Rigidbody>();
        bool disturbed = false;
        r.recorder->beforeUpdate = [&] {
            // Disturbs the first of the three steps alone; the other two show that the pose holds
            // and that no leftover move takes effect late.
            if (disturbed) return;
            disturbed = true;
            switch (k.disturb) {
            case Disturb::None:
                break;
            case Disturb::MoveTransform:
                r.object->transform().SetPosition(away);
                break;
            case Disturb::MoveBulletBody: {
                // Works on a copy of the transform and replaces its origin, so the body keeps its
                // rotation. This goes round the Rigidbody component and the object's transform.
                btTransform t = body->body()->getWorldTransform();
                t.setOrigin(ToBt(away));
                body->body()->setWorldTransform(t);
                break;
            }
            case Disturb::PendingMove:
                body->MovePosition(away);
                break;
            }
        };
        for (int i = 0; i < 3; ++i) {
            StepPhysics(1);
            SCOPED_TRACE(i);
            // Exact equality on purpose: the pose must come back unchanged in the motor, the
            // object and the Bullet body, without any creep from step to step.
            EXPECT_EQ(r.position(), standing);
            EXPECT_EQ(r.object->transform().position(), standing);
            EXPECT_EQ(FromBt(body->body()->getWorldTransform().getOrigin()), standing);
            RaycastHit hit;
            // Starts 3 above the feet and reaches 2.5 down, ending 0.5 above the ground. It can
            // meet the capsule but not the floor, so a hit shows that queries find the capsule in
            // its place too.
            EXPECT_TRUE(Physics::Raycast(standing + Vector3(0, 3, 0), Vector3(0, -1, 0), hit, 2.5f));
            EXPECT_EQ(hit.collider, r.motor->Capsule());
        }
    }
}

} // namespace
} // namespace tumblix::testing
