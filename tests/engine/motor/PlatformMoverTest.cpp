// Platform movers: the goal query, riding moving and turning platforms, leaving them, and what the
// physics solver makes of their motion.
#include "tests/engine/motor/MotorFixture.h"

#include <cmath>
#include <functional>

namespace tumblix::testing {
namespace {

// Moves the platform by a function of time: its pose is origin + offset(t), turned by yaw(t) degrees.
struct Script : Component, MoverController {
    // Platform() sets this to the box's own centre. Each offset used here is zero at t = 0, so the
    // motion starts where the box was built.
    Vector3 origin{0, 0, 0};
    std::function<Vector3(float)> offset = [](float) { return Vector3(0, 0, 0); };
    std::function<float(float)> yaw = [](float) { return 0.0f; };
    // Seconds of scripted motion. It grows only inside UpdateMovement, so the motion stands still
    // whenever the mover does not ask.
    float t = 0;
    int queries = 0;
    // Writes an absolute pose and ignores the one passed in, so rounding does not add up over the
    // steps. The clock advances first: the first query of a 0.02 s step returns offset(0.02), not
    // offset(0).
    void UpdateMovement(Vector3& position, Quaternion& rotation, float deltaTime) override {
        ++queries;
        t += deltaTime;
        position = origin + offset(t);
        rotation = AngleAxis(yaw(t), Vector3Up);
    }
};

class PlatformMoverTest : public MotorTest {
protected:
    // The origin has to be set before the first step, or the first query would pull the box to the
    // world origin.
    static Script& Platform(const Vector3& origin, const Vector3& size = Vector3(8, 1, 8)) {
        GameObject& g = Box("Platform", origin, size);
        auto& mover = g.AddComponent<PlatformMover>();
        auto& script = g.AddComponent<Script>();
        script.origin = origin;
        mover.SetController(&script);
        return script;
    }
    // Where the character is in the platform's frame, and which way it faces there.
    static Vector3 Local(const Script& p, const Vector3& world) {
        // Takes off the platform's translation, then its turn. A rider carried exactly keeps the
        // same result however the platform moves, which lets the tests compare it before and after
        // a ride.
        const Transform& t = p.transform();
        return Rotate(Inverse(t.rotation()), world - t.position());
    }
};

TEST_F(PlatformMoverTest, RidesMovingAndTurningPlatformsWithoutDrift) {
    constexpr float kPi = Mathf::PI;
    struct Case {
        const char* name;
        std::function<Vector3(float)> offset;
        std::function<float(float)> yaw;
    };
    // The rides are rough on purpose. Lifting peaks at 1.5 * pi^2, about 14.8 units/s^2, so near
    // the top the platform drops away faster than a fall at 9.81 would follow. The -2 in the last
    // case makes its offset zero at t = 0, as 2 * cos(0) - 2 = 0.
    const Case cases[] = {
        {"sliding", [](float t) { return Vector3(3 * std::sin(kPi * t), 0, 0); }, [](float) { return 0.0f; }},
        {"lifting", [](float t) { return Vector3(0, 1.5f * std::sin(kPi * t), 0); },
         [](float) { return 0.0f; }},
        {"turning", [](float) { return Vector3(0, 0, 0); }, [](float t) { return 90 * t; }},
        {"turning and swaying",
         [](float t) { return Vector3(2 * std::sin(kPi * t), 0, 2 * std::cos(kPi * t) - 2); },
         [](float t) { return -120 * t; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Ground(-5);
        Script& platform = Platform(Vector3(0, -0.5f, 0));
        platform.offset = k.offset;
        platform.yaw = k.yaw;
        // Stands off the turning axis, at sqrt(2^2 + 1.5^2) = 2.5 units from it. At 90 degrees/s
        // that spot travels about 3.9 units/s, so a rider that was turned but not carried round
        // would show up at once.
        auto c = Spawn(Vector3(2, 0.05f, 1.5f));
        c.motor->SetRotation(AngleAxis(30, Vector3Up));
        // Lets the character land and attach, so the reference pose below is taken from a settled
        // rider.
        StepPhysics(3);
        ASSERT_EQ(c.motor->AttachedMover(), platform.GetComponent<PlatformMover>());
        const Vector3 start = Local(platform, c.position());
        const Vector3 startForward =
            Rotate(Inverse(platform.transform().rotation()), c.motor->CharacterForward());
        // 60 steps of 0.02 s are 1.2 s. The sine rides peak at t = 0.5 and swing back within that
        // time, so the reversal is covered as well.
        for (int i = 0; i < 60; ++i) {
            StepPhysics(1);
            ASSERT_TRUE(c.motor->GroundingStatus().IsStableOnGround) << "step " << i;
        }
        EXPECT_GT(platform.queries, 60);
        EXPECT_LT(Distance(Local(platform, c.position()), start), 0.03f);
        const Vector3 forward = Rotate(Inverse(platform.transform().rotation()), c.motor->CharacterForward());
        EXPECT_LT(Angle(forward, startForward), 1.0f);
        EXPECT_NEAR(Dot(c.motor->CharacterUp(), Vector3Up), 1.0f, 1e-5f);
        // The platform's share of the velocity is reported on top of the controller's own.
        EXPECT_NEAR(Magnitude(c.motor->BaseVelocity()), 0.0f, 1e-4f);
    }
}

TEST_F(PlatformMoverTest, JumpingOffKeepsThePlatformsVelocity) {
    Ground(-5);
    // The box is 30 long, so the rider at x = -6 has room on both sides for the whole flight.
    Script& platform = Platform(Vector3(0, -0.5f, 0), Vector3(30, 1, 8));
    platform.offset = [](float t) { return Vector3(3 * t, 0, 0); };
    auto c = Spawn(Vector3(-6, 0.05f, 0));
    StepPhysics(10);
    EXPECT_NEAR(c.motor->Velocity().x, 3.0f, 1e-3f);
    const Vector3 before = Local(platform, c.position());
    // The platform's speed must pass into the character's own velocity here, since after detaching
    // nothing carries it any more.
    c.walker->jumpRequested = true;
    StepPhysics(10);
    EXPECT_FALSE(c.motor->GroundingStatus().IsStableOnGround);
    EXPECT_EQ(c.motor->AttachedMover(), nullptr);
    EXPECT_NEAR(c.motor->Velocity().x, 3.0f, 1e-3f);
    StepPhysics(40);
    // Landed where it took off, as the platform kept its speed.
    EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround);
    // The platform travels up to 50 * 0.02 * 3 = 3 units between the two samples. A jump that lost
    // the speed would land far outside the 0.1 allowed.
    EXPECT_LT(Distance(Local(platform, c.position()), before), 0.1f);
}

TEST_F(PlatformMoverTest, BodiesOnAPlatformGetItsVelocityFromTheSolver) {
    Ground(-5);
    Script& platform = Platform(Vector3(0, -0.5f, 0), Vector3(30, 1, 8));
    platform.offset = [](float t) { return Vector3(3 * t, 0, 0); };
    GameObject& crate = Box("Crate", Vector3(-6, 0.5f, 0), Vector3(1, 1, 1));
    auto& rb = crate.AddComponent<Rigidbody>();
    // One second, in which contact with the moving box alone has to bring the crate up to speed.
    StepPhysics(50);
    EXPECT_NEAR(rb.velocity().x, 3.0f, 0.2f);
    // From the platform's centre: 0.5 up to its top plus 0.5 up to the crate's centre.
    EXPECT_NEAR(Local(platform, crate.transform().position()).y, 1.0f, 0.05f);
}

TEST_F(PlatformMoverTest, TheGoalQueryStartsFromTheLastGoalAndStopsWhileDisabled) {
    // Unlike Script, this adds to the pose it receives, so the recorded starts reveal what the
    // mover passes in.
    struct Recorder : Component, MoverController {
        std::vector<float> steps;
        std::vector<Vector3> starts;
        void UpdateMovement(Vector3& position, Quaternion& rotation, float deltaTime) override {
            steps.push_back(deltaTime);
            starts.push_back(position);
            position += Vector3(0.1f, 0, 0);
            rotation = AngleAxis(10, Vector3Up) * rotation;
        }
    };
    GameObject& g = Box("Platform", Vector3(0, 0, 0), Vector3(2, 1, 2));
    auto& mover = g.AddComponent<PlatformMover>();
    auto& recorder = g.AddComponent<Recorder>();
    mover.SetController(&recorder);
    StepPhysics(3);
    ASSERT_EQ(recorder.steps.size(), 3u);
    EXPECT_FLOAT_EQ(recorder.steps[0], 0.02f);
    // The starts run 0, 0.1, 0.2: each query begins at the goal the one before it left.
    EXPECT_NEAR(recorder.starts[2].x, 0.2f, 1e-5f);
    EXPECT_NEAR(g.transform().position().x, 0.3f, 1e-5f);
    EXPECT_NEAR(Angle(g.transform().rotation(), AngleAxis(30, Vector3Up)), 0.0f, 0.01f);
    // 0.1 units in 0.02 s is 5 units/s. Likewise 10 degrees in 0.02 s is 500 degrees/s, about 8.73
    // rad/s.
    EXPECT_NEAR(Magnitude(mover.Velocity() - Vector3(5, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(Magnitude(mover.AngularVelocity() - Vector3(0, 10 * Mathf::Deg2Rad / 0.02f, 0)), 0.0f, 1e-2f);

    mover.SetEnabled(false);
    StepPhysics(3);
    EXPECT_EQ(recorder.steps.size(), 3u);
    mover.SetEnabled(true);
    StepPhysics(1);
    // One query for one step: the steps missed while disabled are not made up, and the motion
    // resumes from 0.3.
    ASSERT_EQ(recorder.steps.size(), 4u);
    EXPECT_NEAR(recorder.starts[3].x, 0.3f, 1e-5f);

    // A controller that is gone is not asked again (destruction waits for the end of the next frame).
    Destroy(&recorder);
    // The first of these frames still asks once, going from 0.4 to 0.5. The other two find the
    // controller gone and leave the platform there.
    StepPhysics(3);
    EXPECT_NEAR(g.transform().position().x, 0.5f, 1e-5f);
}

} // namespace
} // namespace tumblix::testing
