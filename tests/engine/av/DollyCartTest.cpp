/*
 * Moves a cart along a waypoint path, where position is the fraction of the path's length from 0
 * to 1 and speed is fractions per second.
 */
#include "engine/av/DollyCart.h"

#include "engine/core/GameObject.h"
#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using DollyCartTest = testing::EngineTest;

TEST_F(DollyCartTest, CartRunsAlongThePathByDistanceAndStopsAtExactlyOne) {
    auto& track = GameObject::Create("Track");
    track.transform().SetPosition({0, 10, 0});
    auto& path = track.AddComponent<DollyPath>();
    path.SetWaypoints({{0, 0, 0}, {3, 0, 0}, {3, 0, 1}}); // length 4
    auto& cart = GameObject::Create("Cart").AddComponent<DollyCart>();
    cart.path = &path;
    cart.speed = 0.3f;
    cart.SetPosition(0.5f);
    // Half of length 4 is 2 units along the first leg, raised by the track's own height of 10.
    EXPECT_NEAR(glm::distance(cart.transform().position(), Vector3(2, 10, 0)), 0, 1e-5);

    cart.SetPosition(0);
    Engine::StepFrames(3, 0.1f); // deltaTime is a float in the engine
    EXPECT_NEAR(cart.position(), 0.09f, 1e-5);
    // 0.09 + 5 * 0.3 would be 1.59, so the end clamps it.
    Engine::StepSeconds(5, 0.1);
    EXPECT_EQ(cart.position(), 1.0f);
    EXPECT_NEAR(glm::distance(cart.transform().position(), Vector3(3, 10, 1)), 0, 1e-5);

    cart.speed = -2;
    Engine::StepFrames(3, 0.2);
    EXPECT_EQ(cart.position(), 0.0f);
}

} // namespace
} // namespace tumblix
