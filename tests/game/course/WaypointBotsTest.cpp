/*
 * Checks how a bot picks a path and walks it, first on the bots map and then on navigation data
 * built in code. The data holds path collections, one for each side of x = 0, a collection holds
 * paths and a path holds points. A bot looks up its side's collection and draws a path when it
 * wakes, so the data and the bot's position must be in place before that. NextPoint then moves it
 * along until the last point.
 */
#include "game/course/WaypointBots.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/course/CourseMaps.h"
#include "game/course/MapLoader.h"
#include "tests/support/EngineTest.h"

using namespace tumblix;
using namespace tumblix::game;
using Bot = tumblix::game::Assets::AI_::Script::AIController;

namespace {

class WaypointBotsTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCourseMapTypes();
    }
};

TEST_F(WaypointBotsTest, BotsOfTheBotsMapWalkTheirSideToTheEndOfTheirPath) {
    // Paths are drawn at random, so the seed is set before the load to give the bots the same
    // paths on every run.
    Random::InitState(7);
    Maps::RegisterScene(kBotsMap);
    SceneManager::LoadScene(kBotsMap);
    ASSERT_TRUE(NavMesh::available());
    std::vector<Bot*> bots = FindObjectsOfType<Bot>();
    ASSERT_EQ(bots.size(), 4u);
    for (Bot* bot : bots) {
        ASSERT_TRUE(bot->_wayPoints);
        // Bots west of x = 0 walk collection 0, the others collection 1.
        const char side = bot->transform().position().x > 0 ? '1' : '0';
        // The fifth character of a path's name is its collection's number, as in "Path10" for
        // collection 1.
        EXPECT_EQ(bot->_wayPoints->gameObject().name()[4], side) << bot->gameObject().name();
    }
    Engine::StepSeconds(40, 0.02);
    for (Bot* bot : bots) {
        SCOPED_TRACE(bot->gameObject().name());
        const auto& points = bot->_wayPoints->points;
        EXPECT_EQ(bot->currentPoint, static_cast<int>(points.size()) - 1);
        Vector3 end = points.back()->Position();
        Vector3 at = bot->transform().position();
        // Measured on the ground plane, so a height difference between the bot and the point does
        // not count.
        EXPECT_LT(Distance(Vector3(at.x, 0, at.z), Vector3(end.x, 0, end.z)), 1.0f);
    }
}

// Bots without usable paths stay put and say why, once.
TEST_F(WaypointBotsTest, MissingNavigationDataHaltsTheBotWithOneLine) {
    // A collections value of -1 means that no navigation data object is made at all, which differs
    // from data with an empty list.
    struct Case {
        const char* what;
        int collections;
        int paths;
        const char* line;
    };
    // The bot stands at x = 3 and so wants collection 1. One collection gives it just index 0, and
    // two collections of one path fail on the number of paths.
    const Case cases[] = {
        {"no data", -1, 0, "the scene has no BotNavigationData"},
        {"no collection for its side", 1, 2, "the navigation data has no path collection 1"},
        {"one path", 2, 1, "path collection 1 holds fewer than two paths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        if (c.collections >= 0) {
            GameObject& data = GameObject::Create("Data");
            auto& nav = data.AddComponent<AI::BotNavigationData>();
            for (int i = 0; i < c.collections; ++i) {
                auto& col = data.CreateChild("Collection").AddComponent<AI::BotNavigationPathCollection>();
                for (int p = 0; p < c.paths; ++p) {
                    GameObject& path = data.CreateChild("Path");
                    auto& w = path.AddComponent<AI::BotNavigationWaypoints>();
                    w.points.push_back(&path.CreateChild("Point").AddComponent<AI::BotNavigationWaypoint>());
                    col.BotNavigationPaths.push_back(&w);
                }
                nav.PathCollections.push_back(&col);
            }
        }
        LogCapture log;
        GameObject& bot = GameObject::Create("Bot");
        // Kept inactive until it has been moved: a bot that woke at the origin would choose the
        // west side.
        bot.SetActive(false);
        bot.transform().SetPosition(Vector3(3, 0, 0));
        auto& agent = bot.AddComponent<NavMeshAgent>();
        auto& ai = bot.AddComponent<Bot>();
        bot.SetActive(true);
        Engine::StepFrames(3);
        // One more call on a halted bot must neither log a second line nor set a path or advance
        // the index.
        ai.NextPoint();
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(std::string("AIController on 'Bot': ") + c.line + "; the bot stays put"));
        EXPECT_FALSE(agent.hasPath());
        EXPECT_EQ(ai.currentPoint, 0);
    }
}

TEST_F(WaypointBotsTest, APathIsDrawnFromTheFirstTwoOfItsSideAndXZeroIsTheWestSide) {
    GameObject& data = GameObject::Create("Data");
    std::vector<AI::BotNavigationPathCollection*> sides;
    for (int c = 0; c < 2; ++c) {
        auto& col = data.CreateChild("Collection").AddComponent<AI::BotNavigationPathCollection>();
        for (int p = 0; p < 3; ++p) {
            GameObject& path = data.CreateChild("Path" + std::to_string(c) + std::to_string(p));
            auto& w = path.AddComponent<AI::BotNavigationWaypoints>();
            w.points.push_back(&path.CreateChild("Point").AddComponent<AI::BotNavigationWaypoint>());
            col.BotNavigationPaths.push_back(&w);
        }
        sides.push_back(&col);
    }
    // The lists are filled before the bot is created below, since it reads them as soon as its
    // component is added.
    data.AddComponent<AI::BotNavigationData>().PathCollections = {sides[0], sides[1]};
    int drawn[3] = {0, 0, 0};
    for (int i = 0; i < 200; ++i) {
        AI::BotNavigationWaypoints* path = sides[0]->GetRandomPathIndex();
        // The comparison adds 1 for the path that was drawn and 0 for the others.
        for (int p = 0; p < 3; ++p)
            drawn[p] += path == sides[0]->BotNavigationPaths[static_cast<size_t>(p)].get();
    }
    // An even draw gives about 100 each in 200 tries, so a bound of 50 leaves wide room for
    // chance.
    EXPECT_GT(drawn[0], 50);
    EXPECT_GT(drawn[1], 50);
    EXPECT_EQ(drawn[2], 0);
    GameObject& bot = GameObject::Create("Bot");
    bot.AddComponent<NavMeshAgent>();
    auto& ai = bot.AddComponent<Bot>(); // at x = 0
    // The sixth character is the path drawn within the collection, which is random, so the
    // comparison stops at the fifth.
    EXPECT_EQ(ai._wayPoints->gameObject().name().substr(0, 5), "Path0");
}

TEST_F(WaypointBotsTest, AtTheEndOfItsPathABotStaysOnItsLastPoint) {
    GameObject& data = GameObject::Create("Data");
    auto& col = data.CreateChild("Collection").AddComponent<AI::BotNavigationPathCollection>();
    // Two paths, because a collection with fewer is refused. Both have their single point at the
    // same place, so the draw does not affect the result.
    for (int p = 0; p < 2; ++p) {
        GameObject& path = data.CreateChild("Path");
        auto& w = path.AddComponent<AI::BotNavigationWaypoints>();
        GameObject& point = path.CreateChild("Point");
        point.transform().SetPosition(Vector3(-2, 0, 5));
        w.points.push_back(&point.AddComponent<AI::BotNavigationWaypoint>());
        col.BotNavigationPaths.push_back(&w);
    }
    data.AddComponent<AI::BotNavigationData>().PathCollections.push_back(&col);
    GameObject& bot = GameObject::Create("Bot");
    bot.AddComponent<NavMeshAgent>();
    auto& ai = bot.AddComponent<Bot>();
    Engine::StepFrames(2);
    // Opened after the first frames, so the count below covers what the two NextPoint calls log.
    LogCapture log;
    ai.NextPoint();
    ai.NextPoint();
    // With one point the last index is 0: neither call may run past it or drop the destination.
    EXPECT_EQ(ai.currentPoint, 0);
    EXPECT_EQ(ai.m_Agent->destination(), Vector3(-2, 0, 5));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

} // namespace
