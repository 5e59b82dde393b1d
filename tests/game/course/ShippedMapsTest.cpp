/*
 * Loads the game's map files through the scene manager and plays them: the build, the intro's
 * carts and camera, the start grid and the route to the finish, then a damaged copy that has to be
 * refused. Objects are looked up by name in the loaded scene, so the tests that loop over maps
 * reset the engine for each one and must then register the scenes again. The bots map and the
 * short map leave a loop early or skip a part where they have no intro to check. The last test
 * points the resource root at a temporary directory and sets it back before its first check on the
 * result.
 */
#include "engine/av/DollyCart.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/match/ShowDataContainer.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMesh.h"
#include "game/course/CourseMaps.h"
#include "game/course/MapLoader.h"
#include "game/scenes/GameScenes.h"
#include "tests/engine/motor/MotorFixture.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace tumblix;
using namespace tumblix::game;

namespace {

class ShippedMapsTest : public tumblix::testing::MotorTest {
protected:
    void SetUp() override {
        MotorTest::SetUp();
        RegisterGameScenes();
    }
    // The start slots of an 8-player room: one line of ten places along the origin's forward axis.
    static std::vector<Vector3> StartSlots(const Transform& origin) {
        std::vector<Vector3> out;
        // Slot 5 lies level with the origin: slot 0 is 7.5 units behind it and slot 7 is 3 ahead,
        // all of them 1.5 to its left.
        for (int s = 0; s < 8; ++s)
            out.push_back(origin.position() + origin.forward() * 1.5f * static_cast<float>(s - 5) -
                          origin.right() * 1.5f);
        return out;
    }
};

TEST_F(ShippedMapsTest, EveryMapBuildsCleanlyItsIntroEndsAtOneAndItsGridHoldsAvatars) {
    for (const char* map : kMapScenes) {
        SCOPED_TRACE(map);
        Engine::Reset();
        RegisterGameScenes();
        {
            // The capture ends with this block, so errors logged while loading count and those of
            // the later steps do not.
            LogCapture log;
            SceneManager::LoadScene(map);
            for (const auto& line : log.Lines())
                EXPECT_NE(line.level, LogLevel::Error) << line.text;
        }
        Scene* scene = SceneManager::GetSceneByName(map);
        ASSERT_NE(scene, nullptr);
        // A scene that exists is not proof of a build: a refused map leaves one with no roots, as
        // the damaged copy below shows.
        ASSERT_GT(scene->rootCount(), 0);
        if (std::string(map) == kBotsMap) {
            EXPECT_TRUE(NavMesh::available());
            continue;
        }
        // Both carts of the intro come to rest at exactly 1 (the short end-to-end map has none).
        GameObject* intro = nullptr;
        for (GameObject* root : scene->GetRootGameObjects())
            if (root->name() == "Intro") intro = root;
        if (std::string(map) != "ShortTestMap") {
            ASSERT_NE(intro, nullptr);
            // Switched on by hand, the carts run without the show that starts them in a match. The
            // 12 s are 240 frames of 0.05 s.
            intro->SetActive(true);
            std::vector<DollyCart*> carts = intro->GetComponentsInChildren<DollyCart>();
            ASSERT_EQ(carts.size(), 2u);
            Engine::StepSeconds(12, 0.05);
            // The comparison is exact on purpose: a cart that overshoots or creeps towards its end
            // would fail.
            for (DollyCart* cart : carts)
                EXPECT_EQ(cart->position(), 1.0f) << cart->gameObject().name();
            intro->SetActive(false);
        }
        // Eight avatars placed on the start grid stand on its ground.
        GameObject* origin = GameObject::Find("SpawnOrigin");
        ASSERT_NE(origin, nullptr);
        std::vector<Character> avatars;
        for (const Vector3& slot : StartSlots(origin->transform()))
            avatars.push_back(Spawn(slot));
        // All eight are placed before the first step, so they settle together for half a second
        // and must hold their ground beside their neighbours.
        StepPhysics(25);
        for (const Character& c : avatars) {
            EXPECT_TRUE(c.motor->GroundingStatus().IsStableOnGround)
                << c.position().x << " " << c.position().z;
            EXPECT_NEAR(c.position().y, origin->transform().position().y, 0.1f);
        }
    }
}

// A walker at full speed (10 units per second), jumping only from the ground, that follows the route kept
// beside a race map reaches the finish (falling twice at most, when a moving bridge is not there), and takes
// at least 35 s over it: a person, slower on the obstacles, needs more.
// While a map's intro plays, the main camera (what the window draws) is the intro's, riding its cart and
// looking at the look-at cart from above the course; once it has ended, the match's camera again.
TEST_F(ShippedMapsTest, EveryIntroIsTheDrawnViewWhileItPlaysThenTheMatchCameraIsAgain) {
    for (const char* map : kMapScenes) {
        if (std::string(map) == kBotsMap || std::string(map) == "ShortTestMap") continue;
        SCOPED_TRACE(map);
        Engine::Reset();
        RegisterGameScenes();
        // The match camera exists before the map, and the map is loaded additively, because a
        // plain load would replace the scene that holds it.
        GameObject& orbit = GameObject::Create("OrbitCamera");
        orbit.SetTag(Camera::kMainCameraTag);
        Camera& match = orbit.AddComponent<Camera>();
        SceneManager::LoadScene(map, LoadSceneMode::Additive);
        Engine::Step();
        ASSERT_EQ(Camera::main(), &match) << "before the intro";
        GameObject* data = GameObject::Find("ShowData");
        ASSERT_TRUE(data && data->GetComponent<ShowDataContainer>());
        CinematicIntro* intro = data->GetComponent<ShowDataContainer>()->cinematicIntro.get();
        ASSERT_NE(intro, nullptr);
        int finished = 0;
        // The event is static and the handler refers to a local counter, so it is removed by its
        // token after the loop.
        CallbackToken token = ShowDataContainer::CinematicFinished.Add([&] { ++finished; });
        data->GetComponent<ShowDataContainer>()->StartCinematicEffect();
        int drawn = 0;
        for (int i = 0; i < 200 && !finished; ++i) {
            Engine::Step(0.05);
            // On the frame that ends the intro the match camera may already be back, so the checks
            // on the intro's camera must not run for it.
            if (finished) break;
            Camera* cam = Camera::main();
            ASSERT_NE(cam, nullptr);
            ASSERT_NE(cam, &match) << "at " << i * 0.05 << " s";
            ++drawn;
            const Vector3 eye = cam->transform().position();
            const Vector3 target = intro->dollyTarget->transform().position();
            EXPECT_LT(Distance(eye, intro->dollyCamera->transform().position()), 1e-3f) << "rides its cart";
            EXPECT_LT(Angle(cam->transform().forward(), target - eye), 0.5f) << "looks at the other";
            EXPECT_GT(eye.y, target.y + 2) << "from above the course";
        }
        ShowDataContainer::CinematicFinished.Remove(token);
        EXPECT_EQ(finished, 1);
        // The whole fly-over: the cart's run and the second's hold after it.
        const float seconds = 1 / intro->dollyTarget->speed + 1;
        // A cart at speed 0.2, for example, takes 5 s plus the hold of 1 s, about 120 frames. The
        // two frames of slack cover rounding and the finishing frame, which is not counted.
        EXPECT_GE(drawn, static_cast<int>(seconds / 0.05f) - 2);
        EXPECT_EQ(Camera::main(), &match) << "after the intro";
    }
}

// Steers straight at one route point after another. A point counts as reached inside its radius on
// the ground plane, whatever the walker's height, and its jump flag is applied at that moment.
TEST_F(ShippedMapsTest, TheRouteBesideEachRaceMapLeadsAWalkerToTheFinish) {
    for (const char* map : {"RaceMap1", "RaceMap2", "RaceMap3", "TestMap", "ShortTestMap"}) {
        SCOPED_TRACE(map);
        Engine::Reset();
        RegisterGameScenes();
        SceneManager::LoadScene(map);
        std::ifstream file(Resources::Root() / "maps" / (std::string(map) + ".route.json"));
        const nlohmann::json route = nlohmann::json::parse(file)["points"];
        ASSERT_GT(route.size(), 2u);
        Character c = Spawn(Vector3(0, 0.05f, 9.5f));
        size_t next = 0;
        int steps = 0, falls = 0;
        // 6000 steps are two minutes of game time. A walker that gets stuck ends the loop there
        // and fails on the number of points reached.
        while (next < route.size() && steps < 120 * 50) {
            const Vector3 target(route[next]["pos"][0].get<float>(), 0, route[next]["pos"][2].get<float>());
            const Vector3 at = c.position();
            const Vector3 way = target - Vector3(at.x, 0, at.z);
            if (Magnitude(way) < route[next]["radius"].get<float>()) {
                // No step is taken for a reached point, so the request waits for the next
                // StepPhysics. If the following point is in reach as well, its flag overwrites
                // this one.
                c.walker->jumpRequested =
                    route[next]["jump"].get<bool>() && c.motor->GroundingStatus().IsStableOnGround;
                ++next;
                continue;
            }
            // A point at distance zero was already taken by the radius test, given a positive
            // radius, so the length divided by is not zero.
            c.walker->move = way / Magnitude(way) * 10.0f;
            StepPhysics(1);
            ++steps;
            if (c.position().y < -8) {
                ++falls;
                // Puts the walker back above and a little behind the point it was heading for;
                // next does not change, so that point must still be reached.
                c.motor->SetPosition(target + Vector3(0, 2, -3));
            }
        }
        EXPECT_EQ(next, route.size());
        EXPECT_LE(falls, 2);
        const float seconds = steps * Time::kFixedDeltaTime;
        if (std::string(map).starts_with("RaceMap")) {
            // At 0.02 s a step, the range is 1750 to 4500 steps.
            EXPECT_GE(seconds, 35);
            EXPECT_LE(seconds, 90);
        }
    }
}

TEST_F(ShippedMapsTest, ADamagedCopyOfAShippedMapIsRefusedWithItsLine) {
    std::ifstream in(Resources::Root() / "maps" / "RaceMap1.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string damaged = text.str();
    const std::string from = "\"speed\": 0.35";
    // Without this text in the map the damage would change nothing, so its absence stops the test
    // here.
    ASSERT_NE(damaged.find(from), std::string::npos);
    damaged.replace(damaged.find(from), from.size(), "\"speed\": \"fast\"");
    const auto root = tumblix::testing::MakeTempDir("damaged");
    std::filesystem::create_directories(root / "maps");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the map is loaded.
    std::ofstream(root / "maps" / "RaceMap1.json") << damaged;
    Resources::SetRoot(root);
    LogCapture log;
    SceneManager::LoadScene("RaceMap1");
    // Restored before the assertions: a failed ASSERT returns at once and would leave later tests
    // with the temporary root.
    Resources::SetRoot({});
    std::filesystem::remove_all(root);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    const std::string& line = log.Lines()[0].text;
    // The message is matched in two halves around the object's index, so the map can gain objects
    // without breaking this test.
    EXPECT_NE(line.find("RaceMap1.json: object \"MovingBridge0\": field \"objects["), std::string::npos)
        << line;
    EXPECT_NE(line.find("].components[1].speed\": expected a number"), std::string::npos) << line;
    // One bad field refuses the whole map: the scene is there but holds none of its objects.
    EXPECT_EQ(SceneManager::GetSceneByName("RaceMap1")->rootCount(), 0);
}

} // namespace
