// Agents on a mesh built from a map's static colliders: around an obstacle, into a trigger, bad input.
#include "engine/nav/NavMeshAgent.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "tests/support/EngineTest.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tumblix::testing {
namespace {

// Builds a small walled map, bakes it into a navigation mesh and lets agents walk it frame by
// frame, checking where they end up. The mesh has to exist before a destination can be planned;
// the last test sets one too early and expects it to wait as pending until a mesh is built.
// Entered notes the name of each object entering its trigger, which shows that an agent's movement
// also reaches the physics side.
struct Entered : Component {
    std::vector<std::string> who;
    void OnTriggerEnter(Collider* other) override { who.push_back(other->gameObject().name()); }
};

class NavMeshAgentTest : public EngineTest {
protected:
    // A 20 x 20 floor with a wall across the straight line from (-5, 0, 0) to (5, 0, 0).
    GameObject& Map() {
        GameObject& map = GameObject::Create("Map");
        GameObject& floor = map.CreateChild("Floor");
        // The floor is 1 thick, so its top lies at y = 0, the height the tests expect agents to
        // stand at.
        floor.transform().SetPosition(Vector3(0, -0.5f, 0));
        floor.AddComponent<BoxCollider>(Vector3(20, 1, 20));
        GameObject& wall = map.CreateChild("Wall");
        wall.transform().SetPosition(Vector3(0, 1, 0));
        // Spans z from -6 to 6 on a floor reaching from -10 to 10, leaving a gap of 4 at either
        // end.
        wall.AddComponent<BoxCollider>(Vector3(1, 2, 12));
        return map;
    }
};

TEST_F(NavMeshAgentTest, AgentWalksAroundTheWallToItsDestinationAndEntersTriggersOnTheWay) {
    GameObject& map = Map();
    ASSERT_TRUE(NavMesh::Build(map));
    // A waypoint trigger beyond the end of the wall, where the path must pass.
    GameObject& waypoint = GameObject::Create("Waypoint");
    waypoint.transform().SetPosition(Vector3(0, 1, 7.5f));
    // Covers z from 5 to 10, from beside the wall's end to the floor's edge, so nobody can pass
    // that end without touching it. It is created after the build and outside the map, so it does
    // not shape the mesh.
    waypoint.AddComponent<BoxCollider>(Vector3(1.5f, 2, 5)).SetTrigger(true);
    auto& entered = waypoint.AddComponent<Entered>();

    GameObject& bot = GameObject::Create("Bot");
    bot.transform().SetPosition(Vector3(-5, 0, 0));
    // Half the height of 1.8 as centre puts the capsule's feet at the transform's position.
    bot.AddComponent<CapsuleCollider>(0.4f, 1.8f).SetCenter(Vector3(0, 0.9f, 0));
    auto& agent = bot.AddComponent<NavMeshAgent>();
    agent.speed = 4;
    ASSERT_TRUE(agent.SetDestination(Vector3(5, 0, 0)));
    EXPECT_TRUE(agent.hasPath());
    EXPECT_GE(agent.corners().size(), 3u); // a detour, not a straight line
    // The straight line is 10 long. Round a wall end it is at least 2 * sqrt(4.5^2 + 6^2) + 1 =
    // 16, so 12 tells the two apart.
    EXPECT_GT(agent.remainingDistance(), 12.0f);

    float closestToWall = 1e9f;
    // Eight seconds at speed 4 allow 32 units, about twice the detour.
    for (int frame = 0; frame < 60 * 8; ++frame) {
        Engine::Step(1.0 / 60);
        const Vector3 p = bot.transform().position();
        // Measured only beside the wall; past its ends the agent has to cross x = 0.
        if (std::fabs(p.z) < 6) closestToWall = std::min(closestToWall, std::fabs(p.x));
    }
    const Vector3 end = bot.transform().position();
    EXPECT_NEAR(end.x, 5, 0.1f);
    EXPECT_NEAR(end.z, 0, 0.1f);
    EXPECT_NEAR(end.y, 0, 0.2f);
    EXPECT_GT(closestToWall, 0.5f + 0.4f); // never through the wall, kept a radius clear
    EXPECT_NEAR(glm::length(agent.velocity()), 0, 1e-3f);
    EXPECT_EQ(entered.who, std::vector<std::string>{"Bot"});
}

TEST_F(NavMeshAgentTest, StoppingDistanceStopsShortAndWarpDropsThePath) {
    ASSERT_TRUE(NavMesh::Build(Map()));
    GameObject& bot = GameObject::Create("Bot");
    bot.transform().SetPosition(Vector3(-8, 0, -8));
    auto& agent = bot.AddComponent<NavMeshAgent>();
    agent.stoppingDistance = 2;
    // This line stays clear of the wall. It ends at z = 0, so stopping 2 short means z = -2.
    ASSERT_TRUE(agent.SetDestination(Vector3(-8, 0, 0)));
    Engine::StepSeconds(5);
    EXPECT_NEAR(bot.transform().position().z, -2, 0.1f);
    agent.SetStopped(true);
    // The target hangs 3 above the floor; the check on y below expects the agent on the mesh
    // instead.
    ASSERT_TRUE(agent.Warp(Vector3(8, 3, 8)));
    EXPECT_FALSE(agent.hasPath());
    EXPECT_NEAR(bot.transform().position().y, 0, 0.2f);
}

TEST_F(NavMeshAgentTest, NoGeometryOrNoMeshIsAClearFailure) {
    // Has to exist before the build, whose message it captures.
    LogCapture capture;
    GameObject& empty = GameObject::Create("Empty");
    EXPECT_FALSE(NavMesh::Build(empty));
    EXPECT_TRUE(capture.Contains("NavMesh: no static box or mesh colliders"));
    EXPECT_FALSE(NavMesh::available());
    GameObject& bot = GameObject::Create("Bot");
    auto& agent = bot.AddComponent<NavMeshAgent>();
    // The call reports failure yet keeps the destination, hence the pending path.
    EXPECT_FALSE(agent.SetDestination(Vector3(1, 0, 0)));
    EXPECT_TRUE(agent.pathPending());
    // The kept destination is planned as soon as a mesh exists.
    ASSERT_TRUE(NavMesh::Build(Map()));
    Engine::StepFrames(2);
    EXPECT_TRUE(agent.hasPath());
    // Index 1 points past the single vertex, so the input must be refused.
    EXPECT_FALSE(NavMesh::BuildFromTriangles({Vector3(0, 0, 0)}, {0, 0, 1}));
}

} // namespace
} // namespace tumblix::testing
