// The motor's capsule in the physics world (triggers, dynamic bodies) and the drawn pose between steps.
#include "tests/engine/motor/MotorFixture.h"

namespace tumblix::testing {
namespace {

class MotorPresenceTest : public MotorTest {};

TEST_F(MotorPresenceTest, TriggersSeeTheCapsuleAndBodiesLandOnIt) {
    struct Counter : Component {
        int enters = 0, exits = 0;
        void OnTriggerEnter(Collider*) override { ++enters; }
        void OnTriggerExit(Collider*) override { ++exits; }
    };
    Ground();
    GameObject& zone = Box("Zone", Vector3(0, 1, 3), Vector3(4, 2, 1));
    zone.GetComponent<BoxCollider>()->SetTrigger(true);
    auto& counter = zone.AddComponent<Counter>();
    auto c = Spawn(Vector3(0, 0, 0));
    c.walker->move = Vector3(0, 0, 4);
    StepPhysics(75);
    EXPECT_GT(c.position().z, 5.0f); // walked through the trigger
    EXPECT_EQ(counter.enters, 1);
    EXPECT_EQ(counter.exits, 1);

    c.walker->move = Vector3(0, 0, 0);
    GameObject& ball = GameObject::Create("Ball");
    ball.transform().SetPosition(c.position() + Vector3(0, 4, 0));
    ball.AddComponent<SphereCollider>(0.3f);
    ball.AddComponent<Rigidbody>();
    StepPhysics(100);
    // Resting on the head (or rolled off it), never inside the capsule.
    const Vector3 d = ball.transform().position() - c.position();
    EXPECT_TRUE(d.y > 2.0f || std::sqrt(d.x * d.x + d.z * d.z) > 0.75f) << d.x << " " << d.y << " " << d.z;
}

TEST_F(MotorPresenceTest, InterpolationDrawsBetweenStepsAndPlacementsSkipIt) {
    Ground();
    auto c = Spawn(Vector3(0, 0, 0));
    c.motor->Interpolate = true;
    c.walker->move = Vector3(0, 0, 5);
    StepPhysics(3);
    // Frames of 0.005 s: the physics step comes every fourth one; in between the transform moves on.
    std::vector<float> drawn;
    for (int i = 0; i < 8; ++i) {
        Engine::Step(0.005);
        const float z = c.object->transform().position().z;
        EXPECT_GE(z, c.motor->InitialTickPosition().z - 1e-5f);
        EXPECT_LE(z, c.motor->TransientPosition().z + 1e-5f);
        if (!drawn.empty()) {
            EXPECT_GE(z, drawn.back() - 1e-5f);
        }
        drawn.push_back(z);
    }
    EXPECT_GT(drawn.back() - drawn.front(), 0.1f - 0.03f);

    c.motor->SetPosition(Vector3(3, 0, 0));
    EXPECT_EQ(c.object->transform().position(), Vector3(3, 0, 0));
    Engine::Step(0.005);
    EXPECT_NEAR(c.object->transform().position().x, 3.0f, 1e-5f);
    // Updates see the true pose.
    struct Reader : Component {
        CharacterMotor* motor = nullptr;
        float error = 0;
        void Update() override {
            error = std::max(error, Distance(transform().position(), motor->TransientPosition()));
        }
    };
    auto& reader = c.object->AddComponent<Reader>();
    reader.motor = c.motor;
    for (int i = 0; i < 8; ++i)
        Engine::Step(0.005);
    EXPECT_LT(reader.error, 1e-5f);
}

} // namespace
} // namespace tumblix::testing
