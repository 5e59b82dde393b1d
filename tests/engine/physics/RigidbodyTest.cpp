// Rigid bodies in a real world: read-back, code moves, kinematic moves and switches, forces, scale.
#include "engine/physics/BulletMath.h"
#include "engine/physics/Primitives.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace tumblix::testing {
namespace {

// Runs small scenes through the physics world and compares transforms, bodies and ray hits with
// values worked out by hand. A test builds its objects with the fixture's helpers, changes them
// through Rigidbody or Transform, advances the world with StepPhysics and then reads the result
// from either side. Gravity belongs to the world, not to a body, so tests that measure a push or a
// teleport set it to zero before the first step. The step length is 0.02 s, which the expected
// speeds and distances build on.
class RigidbodyTest : public PhysicsTest {};

// The first check proves that the simulated pose reaches the transform while the box still falls,
// the later ones that it settles. A cube of side 1 on ground whose top is y = 0 rests with its
// centre at 0.5.
TEST_F(RigidbodyTest, DynamicBoxFallsAndRestsOnStaticGround) {
    Ground();
    GameObject& box = Box("Box", Vector3(0, 3, 0), Vector3(1, 1, 1), BodyKind::Dynamic);
    StepPhysics(10);
    EXPECT_LT(box.transform().position().y, 3.0f); // read back into the transform
    StepPhysics(140);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(glm::length(box.GetComponent<Rigidbody>()->velocity()), 0.0f, 0.05f);
}

TEST_F(RigidbodyTest, KinematicConveyorCarriesWhatLiesOnIt) {
    // The belt is placed ahead and moved back each step: it stays put, its surface moves toward -z.
    struct Belt : Component {
        float speed = 2;
        void FixedUpdate() override {
            // With speed 2 the offset is 2 * 0.02 = 0.04 m. SetPosition puts the belt at z + 0.04
            // without giving it speed, and MovePosition then asks the step to bring it back to z:
            // -0.04 m in 0.02 s is a surface speed of -2 m/s. Swapping the two calls would lose
            // this.
            auto* rb = GetComponent<Rigidbody>();
            Vector3 p = rb->position();
            rb->SetPosition(p + Vector3(0, 0, 1) * speed * Time::deltaTime());
            rb->MovePosition(p);
        }
    };
    GameObject& belt = Box("Belt", Vector3(0, -0.5f, 0), Vector3(4, 1, 20), BodyKind::Kinematic);
    belt.AddComponent<Belt>();
    GameObject& crate = Box("Crate", Vector3(0, 0.5f, 0), Vector3(1, 1, 1), BodyKind::Dynamic);
    // 100 steps are 2 s, so a crate at full belt speed from the start would travel 4 m. The bound
    // of 1.5 m leaves room for friction to bring it up to speed.
    StepPhysics(100);
    EXPECT_NEAR(belt.transform().position().z, 0.0f, 1e-4f);
    EXPECT_LT(crate.transform().position().z, -1.5f);
    EXPECT_NEAR(crate.GetComponent<Rigidbody>()->velocity().z, -2.0f, 0.3f);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

TEST_F(RigidbodyTest, MoveKinematicIsSeenAtOnceAndStillCarriesWithTheMovesVelocity) {
    // Moved several times within a step, as motors do: queries see each pose, the step sees the whole move.
    struct Platform : Component {
        void FixedUpdate() override {
            auto* rb = GetComponent<Rigidbody>();
            // Both targets are measured from the pose at the start of the step, so the second
            // replaces the first instead of adding to it. The whole move is 0.04 m in 0.02 s, or 2
            // m/s; counting just the last part would give 0.02 / 0.02 = 1 m/s and fail the check
            // on the crate.
            const Vector3 p = rb->position();
            rb->MoveKinematic(p + Vector3(0, 0, 0.02f), kIdentity);
            rb->MoveKinematic(p + Vector3(0, 0, 0.04f), kIdentity);
        }
    };
    GameObject& platform = Box("Platform", Vector3(0, -0.5f, 0), Vector3(6, 1, 6), BodyKind::Kinematic);
    GameObject& crate = Box("Crate", Vector3(0, 0.5f, 0), Vector3(1, 1, 1), BodyKind::Dynamic);
    StepPhysics(5);
    auto& rb = *platform.GetComponent<Rigidbody>();
    // No step runs between this move and the ray, so the query itself has to see the new pose. The
    // ray starts at y = 5 and is 6 long, ending at y = -1, which is enough to meet the platform's
    // top at y = 0.
    rb.MoveKinematic(Vector3(0, -0.5f, 40), kIdentity);
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 40), Vector3(0, -1, 0), 6.0f));
    // Brought back before the next step, so the trip to z = 40 lies wholly between two steps and
    // must not throw the crate off.
    rb.MoveKinematic(Vector3(0, -0.5f, 0.2f), kIdentity);
    platform.AddComponent<Platform>();
    StepPhysics(50);
    EXPECT_NEAR(crate.GetComponent<Rigidbody>()->velocity().z, 2.0f, 0.2f);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

TEST_F(RigidbodyTest, CodeMovesAreHonouredForStaticAndDynamicAndTeleportKeepsNoVelocity) {
    GameObject& wall = Box("Wall", Vector3(0, 0, 5), Vector3(1, 1, 1));
    RaycastHit hit;
    // The wall's near face is at 5 - 0.5 = 4.5. After the move below it is at 8 - 0.5 = 7.5, again
    // without a step in between.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    wall.transform().SetPosition(Vector3(0, 0, 8)); // a static collider moved by code
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

    // Without gravity, a velocity found after the teleport can come from nothing but the teleport.
    Physics::SetGravity(Vector3(0, 0, 0));
    GameObject& ball = Ball("Ball", Vector3(0, 10, 0), 0.5f);
    auto& rb = *ball.GetComponent<Rigidbody>();
    StepPhysics(1);
    // Taken as motion, these 3 m in one step would be 3 / 0.02 = 150 m/s, and the ball would be
    // far from x = 3 after five steps.
    rb.SetPosition(Vector3(3, 10, 0));
    StepPhysics(5);
    EXPECT_NEAR(ball.transform().position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 1e-5f);
    // The same kind of jump, now written to the transform instead of the body. The next step has
    // to take it over before it writes poses back, or the old position would win.
    ball.transform().SetPosition(Vector3(-3, 10, 0));
    StepPhysics(1);
    EXPECT_NEAR(rb.position().x, -3.0f, 1e-4f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
    Physics::SetGravity(Vector3(0, 0, 0));
    // A mass of 2 tells the modes apart: Force gives 10 / 2 * 0.02 = 0.1 and Acceleration 10 *
    // 0.02 = 0.2, while Impulse gives 10 / 2 = 5 and VelocityChange the full 10. With a mass of 1
    // the modes would agree in pairs.
    struct Case {
        ForceMode mode;
        float mass;
        float expected; // velocity after one step of a push of 10
    } cases[] = {
        {ForceMode::Force, 2, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 2, 10.0f * 0.02f},
        {ForceMode::Impulse, 2, 10.0f / 2},
        {ForceMode::VelocityChange, 2, 10.0f},
    };
    for (const auto& c : cases) {
        GameObject& g = Ball("Ball", Vector3(0, 0, 0), 0.5f);
        auto& rb = *g.GetComponent<Rigidbody>();
        rb.SetMass(c.mass);
        rb.AddForce(Vector3(10, 0, 0), c.mode);
        StepPhysics(1);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
        // The next round puts its ball at the same point; one left behind would overlap it and
        // push it away.
        DestroyImmediate(&g);
    }
}

TEST_F(RigidbodyTest, GrownKinematicBallSwitchedDynamicFliesWithItsImpulse) {
    Physics::SetGravity(Vector3(0, 0, 0));
    GameObject& ball = Ball("Ball", Vector3(0, 1, 0), 0.5f, BodyKind::Kinematic);
    auto& rb = *ball.GetComponent<Rigidbody>();
    // A scale of zero leaves nothing for a ray to hit, and the body has to survive a step in that
    // state and then grow again.
    ball.transform().SetLocalScale(Vector3(0, 0, 0));
    StepPhysics(1);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1.5f, -3), Vector3(0, 0, 1)));
    ball.transform().SetLocalScale(Vector3(2, 2, 2));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1.5f, -3), Vector3(0, 0, 1), hit));
    // The scaled radius is 1 and the ray passes 0.5 above the centre, so it enters sqrt(1 - 0.25)
    // = 0.866 before the centre: 3 - 0.866 = 2.134.
    EXPECT_NEAR(hit.distance, 3.0f - std::sqrt(0.75f), 1e-3f); // radius 0.5 scaled by 2

    // The impulse follows the switch with no step between, so the body must already take it as a
    // dynamic one. An impulse of 6 giving 6 m/s also shows that its mass is 1 whatever the scale,
    // and 50 steps make 1 s and hence 6 m.
    rb.SetKinematic(false);
    rb.AddForce(Vector3(0, 0, 6), ForceMode::Impulse);
    StepPhysics(50);
    EXPECT_NEAR(rb.velocity().z, 6.0f, 1e-3f);
    EXPECT_NEAR(ball.transform().position().z, 6.0f, 0.05f);
}

TEST_F(RigidbodyTest, ChildCollidersMoveWithTheirBody) {
    Ground();
    GameObject& root = GameObject::Create("Dumbbell");
    root.transform().SetPosition(Vector3(0, 3, 0));
    // The body is added before any collider exists, so the two spheres have to join it as they are
    // created below it.
    auto& rb = root.AddComponent<Rigidbody>();
    for (float x : {-1.0f, 1.0f}) {
        GameObject& end = root.CreateChild("End");
        end.transform().SetLocalPosition(Vector3(x, 0, 0));
        end.AddComponent<SphereCollider>(0.5f);
    }
    StepPhysics(150);
    EXPECT_NEAR(root.transform().position().y, 0.5f, 0.05f);
    RaycastHit hit;
    // At x = 1 the ray comes down on the second sphere. The hit names the child's collider but the
    // root's body, since the children have none of their own.
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 5, 0), Vector3(0, -1, 0), hit));
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_EQ(&hit.collider->gameObject(), &root.transform().GetChild(1)->gameObject());
    EXPECT_EQ(rb.colliders().size(), 2u);
}

TEST_F(RigidbodyTest, NestedDynamicBodiesEachFollowTheirOwnBody) {
    // A ragdoll keeps its bodies in a hierarchy: writing the parent's pose must not drag the child, also
    // when the child is put under a deeper parent after physics has seen both.
    for (bool reparented : {false, true}) {
        SCOPED_TRACE(reparented ? "nested after the first step" : "nested from the start");
        Ground();
        GameObject& holder = GameObject::Create("Holder");
        GameObject& pelvis = holder.CreateChild("Pelvis");
        pelvis.transform().SetPosition(Vector3(0, 2, 0));
        pelvis.AddComponent<SphereCollider>(0.3f);
        pelvis.AddComponent<Rigidbody>();
        // Both variants start from the same world pose. The 2 m between the bodies in z exceeds
        // their summed radii of 0.6, so they do not touch and the hierarchy is the one thing that
        // could link their motion.
        GameObject& thigh = reparented ? GameObject::Create("Thigh") : pelvis.CreateChild("Thigh");
        thigh.transform().SetPosition(Vector3(0, 3, 2));
        thigh.AddComponent<SphereCollider>(0.3f);
        auto& rb = thigh.AddComponent<Rigidbody>();
        if (reparented) {
            StepPhysics(1);
            thigh.transform().SetParent(&pelvis.transform());
        }
        // The pelvis alone gets a sideways speed. If its read-back dragged the child, the thigh
        // would end up metres away from x = 0.
        pelvis.GetComponent<Rigidbody>()->SetVelocity(Vector3(3, 0, 0));
        StepPhysics(250); // long enough for the thigh to fall asleep while the pelvis rolls on
        EXPECT_NEAR(pelvis.transform().position().y, 0.3f, 0.03f);
        EXPECT_NEAR(thigh.transform().position().y, 0.3f, 0.03f);
        EXPECT_GT(pelvis.transform().position().x, 3.0f);
        EXPECT_NEAR(thigh.transform().position().x, 0.0f, 0.03f); // it fell straight, whatever the parent did
        EXPECT_NEAR(glm::length(rb.position() - thigh.transform().position()), 0.0f, 1e-4f);
        // The next round builds its own ground and bodies, so it must start from an empty scene.
        Engine::Reset();
    }
}

// Transforms keep their world poses between reads; the read-back writes bodies under bodies and objects
// under them, which must all read afresh after every step.
TEST_F(RigidbodyTest, EveryKeptWorldPoseFollowsTheReadBack) {
    // What the local values give, composed from the root down (every scale here is one, so each parent's
    // pose carries its child's local position as the whole chain would).
    auto compose = [](const Transform& t) {
        // Collected from the object up to the root, so the root is last. For the knee this holds
        // knee, thigh, pelvis and holder.
        std::vector<const Transform*> chain;
        for (const Transform* p = &t; p; p = p->parent())
            chain.push_back(p);
        Vector3 position = chain.back()->localPosition();
        Quaternion rotation = chain.back()->localRotation();
        Vector3 scale = chain.back()->localScale();
        // Starts one below the root and ends at index 0: for four entries i is 2, 1, 0, and for a
        // lone root the loop does not run. The unsigned index is compared before it is
        // decremented, so it does not wrap inside the body.
        for (std::size_t i = chain.size() - 1; i-- > 0;) {
            // The position needs the parent's rotation and scale, so it is computed before those
            // two take in the child's.
            position = position + rotation * (scale * chain[i]->localPosition());
            rotation = rotation * chain[i]->localRotation();
            scale = scale * chain[i]->localScale();
        }
        return std::pair(position, rotation);
    };
    Ground();
    GameObject& holder = GameObject::Create("Holder");
    // Turned and shifted, so that local and world values differ for everything below it.
    holder.transform().SetPositionAndRotation(Vector3(1, 0, 0), Euler(Vector3(0, 30, 0)));
    GameObject& pelvis = holder.CreateChild("Pelvis");
    pelvis.transform().SetPosition(Vector3(0, 2, 0));
    pelvis.AddComponent<SphereCollider>(0.3f);
    auto& pelvisBody = pelvis.AddComponent<Rigidbody>();
    GameObject& thigh = pelvis.CreateChild("Thigh");
    thigh.transform().SetPosition(Vector3(0.5f, 3, 1));
    thigh.AddComponent<SphereCollider>(0.3f);
    auto& thighBody = thigh.AddComponent<Rigidbody>();
    GameObject& knee = thigh.CreateChild("Knee"); // no body: it rides on the thigh's writes
    knee.transform().SetLocalPosition(Vector3(0, -0.4f, 0));
    pelvisBody.SetVelocity(Vector3(2, 0, 0));
    pelvisBody.SetAngularVelocity(Vector3(0, 0, 3));
    thighBody.SetAngularVelocity(Vector3(4, 0, 0));
    const std::vector<GameObject*> all{&holder, &pelvis, &thigh, &knee};
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Reading first makes the transforms keep a world pose from before the step. Without it
        // there would be nothing stale to detect.
        for (GameObject* g : all)
            (void)g->transform().position(), (void)g->transform().rotation();
        const std::uint64_t kneeVersion = knee.transform().version();
        StepPhysics(1);
        for (GameObject* g : all) {
            SCOPED_TRACE(g->name());
            const auto [position, rotation] = compose(g->transform());
            // Compared exactly: a pose composed from the same local values should give the same
            // floats, so even a slightly outdated one shows.
            EXPECT_EQ(g->transform().position(), position);
            EXPECT_EQ(g->transform().rotation(), rotation);
        }
        for (Rigidbody* rb : {&pelvisBody, &thighBody}) {
            const btTransform& pose = rb->body()->getWorldTransform();
            EXPECT_NEAR(glm::distance(rb->transform().position(), FromBt(pose.getOrigin())), 0, 1e-4f);
        }
        // In the first 0.2 s the thigh is still falling from y = 3, so the knee's version has to
        // change although no one writes to the knee. Later the thigh may rest, and no change is
        // required then.
        if (step < 10) {
            EXPECT_NE(knee.transform().version(), kneeVersion) << "the thigh moved";
        }
    }
}

TEST_F(RigidbodyTest, ASleepingBodyWakesUpUnderTheGravityOfNow) {
    Ground();
    GameObject& box = Box("Box", Vector3(0, 0.5f, 0), Vector3(1, 1, 1), BodyKind::Dynamic);
    auto& rb = *box.GetComponent<Rigidbody>();
    rb.Sleep();
    EXPECT_TRUE(rb.IsSleeping());
    // Bullet keeps a gravity on each body, and its world's setGravity passes over sleeping ones. A
    // body that slept through the change must therefore pick up the new value on waking.
    Physics::SetGravity(Vector3(0, 9.81f, 0));
    StepPhysics(5);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 1e-4f); // asleep: untouched
    rb.WakeUp();
    // 25 steps are 0.5 s: 0.5 * 9.81 * 0.25 is about 1.2 m upwards, to roughly y = 1.7. Under the
    // old downward gravity the box would stay on the ground.
    StepPhysics(25);
    EXPECT_GT(box.transform().position().y, 1.5f);
}

TEST_F(RigidbodyTest, DroppedPrimitivesWithADefaultBodyLandOnTheirColliders) {
    Ground();
    // restHeight is the distance from the shape's centre to its lowest point while it stands
    // upright: 0.5 for sphere and cube, 1 for capsule and cylinder.
    struct Case {
        PrimitiveType type;
        float restHeight;
    } cases[] = {{PrimitiveType::Sphere, 0.5f},
                 {PrimitiveType::Capsule, 1.0f},
                 {PrimitiveType::Cylinder, 1.0f},
                 {PrimitiveType::Cube, 0.5f}};
    std::vector<GameObject*> shapes;
    for (const auto& c : cases) {
        GameObject& g = CreatePrimitive(c.type);
        // The count before the push gives x = 0, 3, 6 and 9, far enough apart for the shapes not
        // to touch.
        g.transform().SetPosition(Vector3(3.0f * static_cast<float>(shapes.size()), 3, 0));
        auto& rb = g.AddComponent<Rigidbody>();
        rb.SetConstraints(kFreezeRotation); // keep the capsules standing
        shapes.push_back(&g);
    }
    StepPhysics(150);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i]->name(), ToString(cases[i].type));
        EXPECT_NEAR(shapes[i]->transform().position().y, cases[i].restHeight, 0.05f) << shapes[i]->name();
    }
}

TEST_F(RigidbodyTest, NonFiniteInputIsRefusedAndTheWorldGoesOn) {
    LogCapture capture;
    Ground();
    GameObject& box = Box("Box", Vector3(0, 2, 0), Vector3(1, 1, 1), BodyKind::Dynamic);
    auto& rb = *box.GetComponent<Rigidbody>();
    const float nan = std::nanf("");
    // Three bad calls, three errors. The count is taken before the wall exists, so that its own
    // error does not get mixed in.
    rb.SetVelocity(Vector3(nan, 0, 0));
    rb.AddForce(Vector3(0, nan, 0));
    rb.SetPosition(Vector3(nan, 0, 0));
    EXPECT_EQ(capture.Count(LogLevel::Error), 3);
    GameObject& wall = Box("Wall", Vector3(5, 0, 0), Vector3(1, 1, 1));
    // Lets physics take the wall at its good pose first; that is the pose it has to keep when the
    // next one is refused.
    StepPhysics(1);
    wall.transform().SetPosition(Vector3(nan, 0, 0)); // a code move physics cannot take
    StepPhysics(100);
    EXPECT_TRUE(capture.Contains("non-finite pose"));
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
    RaycastHit hit; // the wall stays where it was
    // The ray starts beyond the box and runs at y = 0.3, above the ground and below the wall's top
    // at 0.5. The wall's face is at 5 - 0.5 = 4.5, so 2.5 from the start.
    ASSERT_TRUE(Physics::Raycast(Vector3(2, 0.3f, 0), Vector3(1, 0, 0), hit));
    EXPECT_EQ(hit.collider, wall.GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
}

} // namespace
} // namespace tumblix::testing
