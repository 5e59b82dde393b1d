// The grounding report through a jump, forced ungrounding, and the ground probe against Bullet's own cast.
#include "engine/physics/BulletMath.h"
#include "tests/engine/motor/ClosestBesides.h"
#include "tests/engine/motor/MotorFixture.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>

namespace tumblix::testing {
namespace {

class MotorGroundingTest : public MotorTest {
protected:
    // One letter per step: S stable ground, U unstable ground, A air; each step's LastGroundingStatus must
    // be the report of the step before.
    static char Letter(const CharacterGroundingReport& g) {
        return g.IsStableOnGround ? 'S' : g.FoundAnyGround ? 'U' : 'A';
    }
    std::string Record(Character& c, int steps) {
        std::string out;
        for (int i = 0; i < steps; ++i) {
            const char before = Letter(c.motor->GroundingStatus());
            StepPhysics(1);
            EXPECT_EQ(Letter(c.motor->LastGroundingStatus()), before) << "step " << i;
            out += Letter(c.motor->GroundingStatus());
        }
        return out;
    }
};

TEST_F(MotorGroundingTest, JumpWithForceUngroundThenLand) {
    Ground();
    auto c = Spawn(Vector3(0, 0, 0));
    EXPECT_EQ(Record(c, 5), "SSSSS");
    c.walker->jumpRequested = true;
    const std::string flight = Record(c, 50);
    // Rises and falls for 2 * 10 / 30 s, about 33 steps, then stands again.
    EXPECT_TRUE(std::regex_match(flight, std::regex("SA{32,35}S+"))) << flight;
    EXPECT_NEAR(c.position().y, 0.0f, 0.02f);
    EXPECT_NEAR(c.motor->Velocity().y, 0.0f, 1e-3f);
}

TEST_F(MotorGroundingTest, ForceUngroundLastsItsTimeAndOnlyALongerCallExtendsIt) {
    Ground();
    auto c = Spawn(Vector3(0, 0, 0));
    StepPhysics(3);
    // Called between steps: the next steps within 0.1 s see no ground, though the character stands on it.
    c.motor->ForceUnground(0.1f);
    EXPECT_TRUE(c.motor->MustUnground());
    EXPECT_EQ(Record(c, 8), "AAAAASSS");
    c.motor->ForceUnground(0.1f);
    StepPhysics(2);
    c.motor->ForceUnground(0.02f); // shorter than what is left: no change
    EXPECT_EQ(Record(c, 5), "AAASS");
    c.motor->ForceUnground(0.06f);
    StepPhysics(2);
    c.motor->ForceUnground(0.1f); // longer: extends
    EXPECT_EQ(Record(c, 7), "AAAAASS");
}


// The ground probe meets box faces in closed form and leaves edges, corners and other shapes to Bullet:
// either way it must find what Bullet's own capsule cast finds from the same pose (the character standing
// still in each stance, the cast made at the moment of the probe).
TEST_F(MotorGroundingTest, TheGroundProbeFindsWhatBulletsCapsuleCastFinds) {
    struct Watch : Walker {
        std::function<void()> probed;
        Vector3 before{0, 0, 0};
        void BeforeCharacterUpdate(float) override { before = motor->TransientPosition(); }
        void PostGroundingUpdate(float) override { probed(); }
    };
    struct Case {
        const char* name;
        std::function<void()> scene;
        Vector3 feet;
        bool ground;
    };
    const auto turned = [](float degrees, const Vector3& axis) { return AngleAxis(degrees, axis); };
    const Case cases[] = {
        {"flat floor", [] { Ground(); }, Vector3(1, 0, 2), true},
        {"ramp 20 degrees", [] { Ramp(20, -5); }, Vector3(0, 5 * std::tan(20 * Mathf::Deg2Rad) + RestingLift(20), 0),
         true},
        {"ramp 45 degrees, across it",
         [&] { Box("Ramp", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), turned(45, Vector3Forward)); },
         Vector3(0.5f, 0.9f, 0), true},
        {"floor turned about up", [&] { Box("Floor", Vector3(0, -0.5f, 0), Vector3(6, 1, 6), turned(30, Vector3Up)); },
         Vector3(0.4f, 0, -0.3f), true},
        {"axis beyond the edge", [] { Box("Block", Vector3(0, -0.5f, 0), Vector3(4, 1, 4)); }, Vector3(2.2f, 0, 0),
         true},
        {"axis on the rounded edge", [] { Box("Block", Vector3(0, -0.5f, 0), Vector3(4, 1, 4)); },
         Vector3(1.975f, 0, 0), true},
        {"post narrower than the capsule", [] { Ground(-2); Box("Post", Vector3(0, -0.5f, 0), Vector3(0.3f, 1, 0.3f)); },
         Vector3(0, 0, 0), true},
        {"beside a taller block", [] { Ground(); Box("Block", Vector3(1.6f, 1, 0), Vector3(2, 2, 2)); },
         Vector3(0, 0, 0), true},
        {"turned character on a slope",
         [&] { Box("Ramp", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), turned(15, Vector3Right)); },
         Vector3(0, 0.02f, 0), true},
        {"ceiling just over the head", [] { Ground(); Box("Ceiling", Vector3(0, 2.505f, 0), Vector3(4, 1, 4)); },
         Vector3(0, 0, 0), true},
        {"sphere floor", [] { Ball("Dome", Vector3(0, -5, 0), 5, BodyKind::Static); }, Vector3(0.3f, 0, 0), true},
        {"high above the floor", [] { Ground(); }, Vector3(0, 3, 0), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        k.scene();
        GameObject& g = GameObject::Create("Character");
        g.transform().SetPosition(k.feet);
        if (std::string(k.name) == "turned character on a slope") g.transform().SetRotation(turned(70, Vector3Up));
        auto& motor = g.AddComponent<CharacterMotor>();
        auto& watch = g.AddComponent<Watch>();
        watch.motor = &motor;
        motor.SetController(&watch);
        int probes = 0, grounded = 0;
        watch.probed = [&] {
            // The first steps may still push the capsule out of what it was placed in, before the probe.
            if (++probes <= 2) return;
            // Bullet's cast from where the probe starts: a skin up, reaching a skin past the snap distance
            // when grounded, to contact otherwise.
            const float skin = 0.01f;
            const float reach = (motor.LastGroundingStatus().IsStableOnGround ? motor.GroundSnapDistance : 0.03f) + skin;
            const Vector3 up = motor.CharacterUp();
            const Quaternion q = motor.TransientRotation();
            btCapsuleShape capsule(motor.CapsuleRadius, motor.CapsuleHeight - 2 * motor.CapsuleRadius);
            const btTransform from =
                ToBt(watch.before + up * skin + Rotate(q, Vector3(0, motor.CapsuleYOffset, 0)), q);
            btTransform to = from;
            to.setOrigin(from.getOrigin() - ToBt(up) * reach);
            ClosestBesides cast(from, to, g.GetComponent<Rigidbody>()->body());
            Physics::world().convexSweepTest(&capsule, from, to, cast, 0);
            const auto& report = motor.GroundingStatus();
            ASSERT_EQ(report.FoundAnyGround, cast.hasHit());
            if (!cast.hasHit()) return;
            ++grounded;
            EXPECT_LT(Distance(report.GroundPoint, FromBt(cast.m_hitPointWorld)), 1e-4f);
            const Vector3 n = Normalized(FromBt(cast.m_hitNormalWorld));
            EXPECT_LT(Distance(report.GroundNormal, n), 1e-4f);
            if (report.IsStableOnGround) {
                const float distance = cast.m_closestHitFraction * reach - skin;
                const float rest = skin / std::max(Dot(n, up), 0.5f);
                const Vector3 expected = distance > rest ? watch.before - up * (distance - rest) : watch.before;
                EXPECT_LT(Distance(motor.TransientPosition(), expected), 2e-5f);
            }
        };
        StepPhysics(8);
        EXPECT_EQ(probes, 8);
        EXPECT_EQ(grounded > 0, k.ground);
    }
}

} // namespace
} // namespace tumblix::testing
