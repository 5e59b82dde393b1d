// The layer-collision matrix (contacts and triggers), layer changes at run time, and bad layers.
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>

namespace tumblix::testing {
namespace {

// Checks the layer matrix by its effects: balls fall through the ground or rest on it, and Counter
// tallies how often something enters a trigger zone. The matrix belongs to Physics rather than to
// any object, so a pair ignored in a test stays ignored until it is switched back or the engine is
// reset. Layers are changed both before and during contact, since a change has to reach pairs that
// already exist.
struct Counter : Component {
    int triggers = 0;
    void OnTriggerEnter(Collider*) override { ++triggers; }
};

class LayersTest : public PhysicsTest {};

TEST_F(LayersTest, IgnoredLayerPairsPassThroughEachOtherAndOthersStillCollide) {
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8)); // symmetric
    // Ignoring the pair clears bit 9 in layer 8's mask.
    EXPECT_EQ(Physics::GetLayerCollisionMask(8) & (1 << 9), 0);

    Ground().SetLayer(9);
    struct Case {
        int layer;
        bool fallsThrough;
    } cases[] = {{8, true}, {0, false}, {9, false}};
    std::vector<GameObject*> balls;
    for (const auto& c : cases) {
        // Balls stand 3 apart with a radius of 0.5, so they never touch each other and only the
        // ground decides.
        GameObject& b = Ball("Ball", Vector3(3.0f * static_cast<float>(balls.size()), 1, 0), 0.5f);
        b.SetLayer(c.layer);
        balls.push_back(&b);
    }
    // 1.2 s of free fall at 9.81 is about 7 units, from y = 1 to about -6, while a ball held by
    // the ground rests at 0.5. The limit of -1 lies clearly between.
    StepPhysics(60);
    for (std::size_t i = 0; i < balls.size(); ++i)
        EXPECT_EQ(balls[i]->transform().position().y < -1, cases[i].fallsThrough) << cases[i].layer;

    // Triggers obey the matrix too, also for a layer changed at run time.
    Physics::SetGravity(Vector3(0, 0, 0));
    GameObject& zone = Box("Zone", Vector3(20, 0, 0), Vector3(2, 2, 2), BodyKind::Static, true);
    zone.SetLayer(9);
    auto& counter = zone.AddComponent<Counter>();
    // Sits inside the zone from the start, so the layers alone decide whether it enters.
    GameObject& k = Ball("K", Vector3(20, 0, 0), 0.5f, BodyKind::Kinematic);
    k.SetLayer(8);
    StepPhysics(2);
    EXPECT_EQ(counter.triggers, 0);
    k.SetLayer(0);
    StepPhysics(2);
    EXPECT_EQ(counter.triggers, 1);
    // Ignoring after the fact ends the pair.
    Physics::IgnoreLayerCollision(0, 9);
    // A shift of 0.1 leaves the ball inside the zone, so only the matrix can end the pair. Once
    // the pair is allowed again, the same overlap counts as a second enter.
    k.transform().SetPosition(Vector3(20.1f, 0, 0));
    StepPhysics(2);
    k.transform().SetPosition(Vector3(20, 0, 0));
    Physics::IgnoreLayerCollision(0, 9, false);
    StepPhysics(2);
    EXPECT_EQ(counter.triggers, 2);
}

TEST_F(LayersTest, ALayerChangeAloneIsHonouredForCollidersWithoutABody) {
    // Nothing moves: only the layer of the static side changes.
    Physics::IgnoreLayerCollision(0, 9);
    GameObject& ground = Ground();
    GameObject& ball = Ball("Ball", Vector3(0, 0.5f, 0), 0.5f);
    StepPhysics(30);
    // The ball must be at rest first, to show that a settled contact is dropped too.
    ASSERT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    ground.SetLayer(9);
    StepPhysics(30);
    EXPECT_LT(ball.transform().position().y, -0.5f);

    GameObject& zone = Box("Zone", Vector3(20, 0, 0), Vector3(2, 2, 2), BodyKind::Static, true);
    zone.SetLayer(9);
    auto& counter = zone.AddComponent<Counter>();
    // Never moved after this, so the enter below can only come from the zone's new layer.
    Ball("K", Vector3(20, 0, 0), 0.5f, BodyKind::Kinematic);
    StepPhysics(2);
    ASSERT_EQ(counter.triggers, 0);
    zone.SetLayer(0);
    StepPhysics(2);
    EXPECT_EQ(counter.triggers, 1);
}

TEST_F(LayersTest, ResetRestoresTheMatrixAndBadLayersAreRefused) {
    LogCapture capture;
    Physics::IgnoreLayerCollision(3, 4);
    // Layers run from 0 to 31, so 32 is the first one too high. It is logged, while asking about
    // -1 just answers false.
    Physics::IgnoreLayerCollision(3, 32);
    EXPECT_TRUE(capture.Contains("outside 0..31"));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 4));
    Engine::Reset();
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
    EXPECT_EQ(Physics::GetLayerCollisionMask(3), Physics::kAllLayers);
}

} // namespace
} // namespace tumblix::testing
