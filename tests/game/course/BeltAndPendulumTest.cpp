/*
 * Runs moving obstacles through stepped physics and checks the motion they give to others or to
 * themselves: a conveyor belt under a crate and a character, and a pendulum against angles worked
 * out by hand. Belts come from one fixture helper, which assembles the object while it is inactive
 * and wakes it once its fields are set. The tests that loop over cases reset the engine at the top
 * of each pass, so no object or elapsed time carries over.
 */
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/ConveyorBelt.h"
#include "tests/engine/motor/MotorFixture.h"

using namespace tumblix;
using namespace tumblix::game;
using namespace tumblix::game::LevelManagers;
using tumblix::testing::MotorTest;

namespace {

class BeltAndPendulumTest : public MotorTest {
protected:
    ConveyorBelt& Belt(const Vector3& at, float speed, const Quaternion& rotation = kIdentity) {
        GameObject& g = Box("Belt", at, Vector3(4, 0.5f, 12), rotation);
        // Adding parts to an inactive object delays their waking until SetActive(true), so the
        // belt first runs with its body, speed and renderer in place.
        g.SetActive(false);
        g.AddComponent<Rigidbody>().SetKinematic(true);
        auto& rend = g.AddComponent<MeshRenderer>(PrimitiveType::Cube);
        auto& belt = g.AddComponent<ConveyorBelt>();
        belt.speed = speed;
        belt._rend = &rend;
        g.SetActive(true);
        return belt;
    }
};

TEST_F(BeltAndPendulumTest, ABeltCarriesACrateTowardMinusZAndStaysPut) {
    // The crate must go toward world minus z under both yaws, so turning the belt does not turn
    // the direction it carries.
    for (float yaw : {0.0f, 90.0f}) {
        SCOPED_TRACE(yaw);
        Engine::Reset();
        ConveyorBelt& belt = Belt(Vector3(0), 2, Euler(0, yaw, 0));
        // Belt half height 0.25 plus crate half height 0.5 puts the crate's centre at 0.75,
        // exactly resting on the belt.
        GameObject& crate = Box("Crate", Vector3(0, 0.75f, 0), Vector3(1, 1, 1));
        crate.AddComponent<Rigidbody>().SetMass(2);
        StepPhysics(25);
        const float z0 = crate.transform().position().z;
        // Fifty steps are one second, so speed 2 allows about 2 units; the bounds leave room for
        // slip but not for a faster carry.
        StepPhysics(50);
        const float travelled = z0 - crate.transform().position().z;
        EXPECT_GT(travelled, 1.0f);
        EXPECT_LT(travelled, 2.2f);
        EXPECT_LT(std::abs(crate.transform().position().x), 0.05f);
        EXPECT_TRUE(Approximately(belt.transform().position(), Vector3(0)));
        const Vector2 offset = belt._rend->material().mainTextureOffset;
        EXPECT_NEAR(offset.y, -Time::time() * 2, 1e-4f);
        // The scroll goes to this belt's own copy of the material.
        EXPECT_EQ(belt._rend->sharedMaterial()->mainTextureOffset, offset);
    }
}

TEST_F(BeltAndPendulumTest, ABeltCarriesAStandingCharacter) {
    Belt(Vector3(0, -0.25f, 0), 2);
    // The belt's top is at y 0, so the character starts just above it and has 25 steps to settle
    // before measuring begins.
    auto c = Spawn(Vector3(0, 0.05f, 2));
    StepPhysics(25);
    const float z0 = c.position().z;
    StepPhysics(50);
    EXPECT_LT(c.position().z, z0 - 1.0f);
}

TEST_F(BeltAndPendulumTest, ABeltWithoutBodyStaysInertAndSaysSoOnce) {
    LogCapture log;
    GameObject& g = Box("Bare", Vector3(0), Vector3(4, 0.5f, 12));
    g.AddComponent<ConveyorBelt>().speed = 3;
    StepPhysics(10);
    EXPECT_EQ(log.Count("ConveyorBelt on 'Bare' has no Rigidbody; it does nothing"), 1);
    EXPECT_EQ(g.transform().position(), Vector3(0));
}

TEST_F(BeltAndPendulumTest, APendulumSwingsAboutXFromItsCreationAngles) {
    struct Case {
        bool useSin;
        float frequency;
        float at;       // seconds
        float expected; // degrees about x
    };
    // The swing is 40 degrees times the sine or cosine of frequency times seconds: sin(pi/2) gives
    // 40 and cos(pi) gives -40, while frequency 0 holds cosine at 40 and sine at 0.
    const Case cases[] = {
        {false, 0, 1, 40}, {true, 0, 1, 0}, {true, Mathf::PI / 2, 1, 40}, {false, Mathf::PI, 1, -40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frequency);
        Engine::Reset();
        GameObject& g = GameObject::Create("Pendulum");
        g.transform().SetRotation(Euler(0, 30, 0));
        g.SetActive(false);
        auto& p = g.AddComponent<PendulumOscilation>();
        p.useSin = k.useSin;
        p._frequency = k.frequency;
        g.SetActive(true);
        Engine::StepSeconds(k.at, 0.02);
        // DeltaAngle below folds the x angle into -180 to 180, so a swing reported as 320 still
        // compares as -40.
        const Vector3 euler = EulerAngles(g.transform().rotation());
        // The previous pose's quaternion x adds at most a degree.
        EXPECT_NEAR(Mathf::DeltaAngle(0, euler.x), k.expected, 1.1f);
        // The yaw of 30 was set before the pendulum existed and has to survive the swing about x.
        EXPECT_NEAR(euler.y, 30, 0.01f);
    }
}

} // namespace
