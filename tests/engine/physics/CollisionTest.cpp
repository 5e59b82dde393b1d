// Collision enter/stay/exit: the other collider and body, the impulse, contact points, both sides.
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>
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

TEST_F(CollisionTest, EveryPairGetsItsOwnContactsOnEnterAndOnEveryStay) {
    // Balls at rest on the ground, two balls touching each other, and one body of two child spheres (one
    // compound, a manifold per child): each delivery carries the points of its own pair and of no other.
    GameObject& ground = Ground();
    struct Seen {
        std::string other;
        std::vector<Vector3> points;
        Vector3 impulse;
    };
    struct PointLog : Component {
        std::vector<Seen> seen;
        void Log(const Collision& c) {
            Seen s{c.collider->gameObject().name(), {}, c.impulse};
            for (const ContactPoint& p : c.contacts)
                s.points.push_back(p.point);
            seen.push_back(s);
        }
        void OnCollisionEnter(const Collision& c) override { Log(c); }
        void OnCollisionStay(const Collision& c) override { Log(c); }
    };
    std::vector<GameObject*> balls;
    for (int i = 0; i < 4; ++i)
        balls.push_back(&Ball("Ball" + std::to_string(i), Vector3(-6.0f + 3 * i, 0.5f, 2.0f * i), 0.5f));
    GameObject& left = Ball("Left", Vector3(6, 0.5f, 0), 0.5f);
    GameObject& right = Ball("Right", Vector3(7, 0.5f, 0), 0.5f);
    GameObject& pair = GameObject::Create("Twin");
    pair.transform().SetPosition(Vector3(0, 0.5f, -5));
    for (float x : {-1.0f, 1.0f}) {
        GameObject& child = pair.CreateChild(x < 0 ? "TwinLeft" : "TwinRight");
        child.transform().SetLocalPosition(Vector3(x, 0, 0));
        child.AddComponent<SphereCollider>(0.5f);
    }
    pair.AddComponent<Rigidbody>();
    auto& groundLog = ground.AddComponent<PointLog>();
    auto& leftLog = left.AddComponent<PointLog>();
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        groundLog.seen.clear();
        leftLog.seen.clear();
        StepPhysics(1);
        // Ground: one delivery per ball and per part of the twin, every point under its own collider.
        ASSERT_EQ(groundLog.seen.size(), balls.size() + 4);
        for (const Seen& s : groundLog.seen) {
            ASSERT_FALSE(s.points.empty()) << s.other;
            GameObject* other = GameObject::Find(s.other);
            ASSERT_NE(other, nullptr) << s.other;
            const Vector3 at = other->transform().position();
            for (const Vector3& p : s.points) {
                EXPECT_NEAR(p.y, 0.0f, 0.05f) << s.other;
                EXPECT_NEAR(p.z, at.z, 0.1f) << s.other;
                EXPECT_NEAR(p.x, at.x, 0.1f) << s.other;
            }
            EXPECT_LT(s.impulse.y, 0.0f) << s.other << " pushes the ground down";
        }
        // Left: the ground below it and its neighbour to the right, each with its own points.
        ASSERT_EQ(leftLog.seen.size(), 2u);
        for (const Seen& s : leftLog.seen) {
            ASSERT_FALSE(s.points.empty()) << s.other;
            for (const Vector3& p : s.points)
                if (s.other == "Ground")
                    EXPECT_NEAR(p.y, 0.0f, 0.05f);
                else
                    EXPECT_NEAR(p.x, 6.5f, 0.05f) << s.other;
        }
    }
    (void)right;
}

TEST_F(CollisionTest, TheBodysObjectAndAListenerAddedMidContactHearTheContact) {
    // The shape sits on a child of the body: only the body's object listens. The ground starts without anyone
    // listening and is given a listener while the ball rests on it.
    GameObject& ground = Ground();
    GameObject& ball = GameObject::Create("Ball");
    ball.transform().SetPosition(Vector3(0, 0.5f, 0));
    ball.AddComponent<Rigidbody>();
    ball.CreateChild("Shell").AddComponent<SphereCollider>(0.5f);
    auto& ballLog = ball.AddComponent<ContactLog>();
    StepPhysics(3);
    EXPECT_EQ(ballLog.events, std::vector<std::string>{"Enter:Ground"});
    EXPECT_EQ(ballLog.stays, 2);
    auto& groundLog = ground.AddComponent<ContactLog>();
    StepPhysics(2);
    EXPECT_EQ(groundLog.stays, 2) << "a listener added while the pair touches hears its stays";
    EXPECT_EQ(ballLog.stays, 4);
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
