// Collision enter/stay/exit: the other collider and body, the impulse, contact points, both sides.
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>

namespace tumblix::testing {
namespace {

struct ContactLog : Component {
    std::vector<std::string> events;
    std::vector<Collision> enters;
    int stays = 0;
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("Enter:" + c.collider->gameObject().name());
        enters.push_back(c);
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision& c) override {
        events.push_back("Exit:" + c.collider->gameObject().name());
    }
};

class CollisionTest : public PhysicsTest {};

TEST_F(CollisionTest, FallingBallEntersWithItsImpulseOnBothSidesThenStaysThenExits) {
    GameObject& ground = Ground();
    GameObject& ball = Ball("Ball", Vector3(0, 2.5f, 0), 0.5f);
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.SetMass(2);
    auto& groundLog = ground.AddComponent<ContactLog>();
    auto& ballLog = ball.AddComponent<ContactLog>();
    float speed = 0;
    while (ballLog.enters.empty() && Physics::stepCount() < 200) {
        speed = -rb.velocity().y;
        StepPhysics(1);
    }
    ASSERT_EQ(ballLog.enters.size(), 1u);
    ASSERT_EQ(groundLog.enters.size(), 1u);
    const Collision& b = ballLog.enters[0];
    EXPECT_EQ(b.collider, ground.GetComponent<Collider>());
    EXPECT_EQ(b.rigidbody, nullptr);
    EXPECT_EQ(b.gameObject(), &ground);
    // An inelastic landing stops the ball: the ground pushes up with about m * v.
    EXPECT_NEAR(b.impulse.y, 2 * speed, 0.25f * 2 * speed);
    EXPECT_GT(b.relativeVelocity.y, speed * 0.9f);
    ASSERT_GE(b.contactCount(), 1);
    EXPECT_NEAR(b.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_NEAR(b.GetContact(0).normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(b.GetContact(0).otherCollider, ground.GetComponent<Collider>());

    const Collision& g = groundLog.enters[0];
    EXPECT_EQ(g.collider, ball.GetComponent<Collider>());
    EXPECT_EQ(g.rigidbody, &rb);
    EXPECT_NEAR(g.impulse.y, -b.impulse.y, 1e-4f);
    EXPECT_NEAR(g.GetContact(0).normal.y, -1.0f, 1e-3f);

    StepPhysics(10);
    EXPECT_GE(ballLog.stays, 9);
    rb.SetPosition(Vector3(0, 5, 0));
    StepPhysics(1);
    EXPECT_EQ(ballLog.events, (std::vector<std::string>{"Enter:Ground", "Exit:Ground"}));
    EXPECT_EQ(groundLog.events, (std::vector<std::string>{"Enter:Ball", "Exit:Ball"}));
}

TEST_F(CollisionTest, OnlyPairsWithADynamicBodyReportContacts) {
    Physics::SetGravity(Vector3(0, 0, 0));
    struct Case {
        BodyKind a, b;
        bool reported;
    } cases[] = {
        {BodyKind::Static, BodyKind::Kinematic, false}, {BodyKind::Kinematic, BodyKind::Kinematic, false},
        {BodyKind::Kinematic, BodyKind::Dynamic, true}, {BodyKind::Static, BodyKind::Dynamic, true},
        {BodyKind::Dynamic, BodyKind::Dynamic, true},
    };
    for (const auto& c : cases) {
        GameObject& a = Box("A", Vector3(0, 0, 0), Vector3(1, 1, 1), c.a);
        GameObject& b = Box("B", Vector3(0.9f, 0, 0), Vector3(1, 1, 1), c.b);
        auto& log = a.AddComponent<ContactLog>();
        StepPhysics(1);
        EXPECT_EQ(log.enters.size(), c.reported ? 1u : 0u) << static_cast<int>(c.a) << static_cast<int>(c.b);
        DestroyImmediate(&a);
        DestroyImmediate(&b);
    }
}

TEST_F(CollisionTest, DestroyingTheOtherSideInEnterStopsFurtherCalls) {
    GameObject& ground = Ground();
    GameObject& ball = Ball("Ball", Vector3(0, 0.45f, 0), 0.5f);
    struct Killer : Component {
        void OnCollisionEnter(const Collision& c) override { DestroyImmediate(&c.collider->gameObject()); }
    };
    ground.AddComponent<Killer>();
    auto& groundLog = ground.AddComponent<ContactLog>();
    StepPhysics(1);
    // The enter stops at the destroyed partner; the exit still reaches every component of the ground.
    EXPECT_EQ(groundLog.events, (std::vector<std::string>{"Exit:Ball"}));
    StepPhysics(2);
    EXPECT_EQ(groundLog.events.size(), 1u);
    (void)ball;
}

} // namespace
} // namespace tumblix::testing
