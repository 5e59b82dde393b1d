#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "game/course/CourseMaps.h"
#include "game/course/MapLoader.h"
#include "game/course/MovingPlatform.h"
#include "game/course/MovingPlatforms.h"
#include "tests/support/EngineTest.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace tumblix;
using namespace tumblix::game;
using State = LevelManagers::MovingPlatforms::PlatformState;

namespace {

class StatePlatformsTest : public tumblix::testing::EngineTest {
protected:
    // Frames of one physics step each, until `seconds` of game time have passed.
    static void Run(double seconds) { Engine::StepSeconds(seconds, 0.02); }
    // Placed as a map places it: the fields are set before the component wakes.
    template <class T> static T& Place(const std::string& name, const std::function<void(T&)>& setup) {
        GameObject& g = GameObject::Create(name);
        g.SetActive(false);
        T& t = g.AddComponent<T>();
        setup(t);
        g.SetActive(true);
        return t;
    }
};

TEST_F(StatePlatformsTest, StateObjectPlatformShuttlesAtItsTwoSpeedsWithItsPauses) {
    auto& p = Place<a::MovingPlatform>("Shuttle", [](a::MovingPlatform& p) {
        p.relativeEndpoint = Vector3(8, 0, 0);
        p._extendDuration = 2;
        p._returnDuration = 4;
        p.initialDelay = 0.5f;
        p.endDelay = 1;
        p.startDelay = 1;
    });
    GameObject& g = p.gameObject();
    Run(0.4);
    EXPECT_EQ(g.transform().position(), Vector3(0));
    Run(1.1); // one second into the move out, at 4 units per second
    EXPECT_NEAR(g.transform().position().x, 4, 0.25f);
    Run(1.5); // at t = 3: arrived at 2.5 s, waiting at the end
    EXPECT_TRUE(Approximately(g.transform().position(), Vector3(8, 0, 0)));
    EXPECT_FALSE(p.platformIsMoving);
    Run(1.5); // one second back, at 2 units per second
    EXPECT_NEAR(g.transform().position().x, 6, 0.25f);
    // A paused game halts the move.
    Time::SetTimeScale(0);
    const Vector3 held = g.transform().position();
    Run(1);
    EXPECT_EQ(g.transform().position(), held);
    Time::SetTimeScale(1);
    Run(4);
    EXPECT_TRUE(Approximately(g.transform().position(), Vector3(0)));
}

TEST_F(StatePlatformsTest, EnumPlatformRunsOnceOrForEverOnWholeRealSeconds) {
    // Without repeat: out once, then through EndDelay to Ended within the arrival's frame.
    auto& p = Place<LevelManagers::MovingPlatforms>("Once", [](LevelManagers::MovingPlatforms& p) {
        p.relativeEndpoint = Vector3(0, 0, 6);
        p._extendDuration = 3;
        p._initialDelay = 0.9f; // whole seconds: no wait at all
    });
    GameObject& once = p.gameObject();
    Engine::Step(0.02);
    EXPECT_EQ(p._platformState, State::ExtendToEnd);
    Run(1);
    EXPECT_NEAR(once.transform().position().z, 2, 0.05f);
    Run(2.1);
    EXPECT_TRUE(Approximately(once.transform().position(), Vector3(0, 0, 6)));
    EXPECT_EQ(p._platformState, State::Ended);
    EXPECT_EQ(p._previousPlatformState, State::EndDelay);

    // Repeating, with waits of 1.9 s (1 s): the waits run on real time through a pause.
    auto& q = Place<LevelManagers::MovingPlatforms>("Loop", [](LevelManagers::MovingPlatforms& q) {
        q.relativeEndpoint = Vector3(1, 0, 0);
        q._extendDuration = 0.1f;
        q._returnDuration = 0.1f;
        q.endDelay = 1.9f;
        q.startDelay = 1.9f;
        q._shouldRepeat = true;
    });
    GameObject& loop = q.gameObject();
    Run(0.2);
    EXPECT_EQ(q._platformState, State::EndDelay);
    Time::SetTimeScale(0);
    Run(1.1);
    EXPECT_EQ(q._platformState, State::ReturnToStartPosition); // the wait ended during the pause
    EXPECT_TRUE(
        Approximately(loop.transform().position(), Vector3(1, 0, 0))); // but the move waits for the game
    Time::SetTimeScale(1);
    Run(0.2);
    EXPECT_EQ(q._platformState, State::StartDelay);
    EXPECT_TRUE(Approximately(loop.transform().position(), Vector3(0)));
}

TEST_F(StatePlatformsTest, EnumPlatformRefusesANegativeWaitAndStaysWhereItIs) {
    LogCapture log;
    auto& p = Place<LevelManagers::MovingPlatforms>("Broken", [](LevelManagers::MovingPlatforms& p) {
        p.relativeEndpoint = Vector3(3, 0, 0);
        p._initialDelay = -1.5f;
    });
    GameObject& g = p.gameObject();
    Run(2);
    EXPECT_EQ(p._platformState, State::InitialDelay);
    EXPECT_EQ(g.transform().position(), Vector3(0));
    EXPECT_EQ(
        log.Count(
            "MovingPlatforms on 'Broken': a wait of -1 s is refused; the platform stays in InitialDelay"),
        1);
}

// A duration of 0 is an endless speed: over a paused frame it would put the platform at NaN. The map refuses
// it; a platform given one in code still never leaves the finite.
TEST_F(StatePlatformsTest, EnumPlatformRefusesAZeroDurationInItsMapAndNeverWritesANaNPosition) {
    const std::filesystem::path root = tumblix::testing::MakeTempDir("platform-maps");
    std::filesystem::create_directories(root / "maps");
    Resources::SetRoot(root);
    RegisterCourseMapTypes();
    struct Case {
        const char* field;
        const char* value;
        bool builds;
    };
    const Case cases[] = {{"_extendDuration", "0", false},
                          {"_returnDuration", "0", false},
                          {"_extendDuration", "-1", false},
                          {"_returnDuration", "0.25", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        std::ofstream(root / "maps" / "Platform.json")
            << R"({"objects": [{"name": "Lift", "components": [{"type": "LevelManagers.MovingPlatforms", ")"
            << c.field << "\": " << c.value << "}]}]}";
        Resources::ClearCache();
        SceneManager::Register("Host", -1, [](Scene&) {});
        SceneManager::LoadScene("Host");
        LogCapture log;
        EXPECT_EQ(Maps::Build(*SceneManager::GetActiveScene(), "Platform"), c.builds);
        if (c.builds) continue;
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        const std::string& line = log.Lines()[0].text;
        EXPECT_NE(line.find("Platform.json"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("object \"Lift\": field \"objects[0].components[0].") + c.field),
                  std::string::npos)
            << line;
    }
    Resources::SetRoot({});
    std::filesystem::remove_all(root);

    auto& p = Place<LevelManagers::MovingPlatforms>("Instant", [](LevelManagers::MovingPlatforms& p) {
        p.relativeEndpoint = Vector3(4, 0, 0);
        p._extendDuration = 0;
        p._returnDuration = 0;
        p._shouldRepeat = true;
        p.endDelay = 1;
        p.startDelay = 1;
    });
    Transform& t = p.gameObject().transform();
    Time::SetTimeScale(0);
    Run(0.1);
    EXPECT_TRUE(IsFinite(t.position()));
    EXPECT_EQ(t.position(), Vector3(0)) << "a paused game does not move it";
    Time::SetTimeScale(1);
    Run(0.04);
    EXPECT_TRUE(Approximately(t.position(), Vector3(4, 0, 0))) << "one frame out";
    Time::SetTimeScale(0);
    Run(1.1); // the end wait runs out in the pause: the move back waits for the game
    EXPECT_EQ(p._platformState, State::ReturnToStartPosition);
    EXPECT_TRUE(Approximately(t.position(), Vector3(4, 0, 0)));
    Time::SetTimeScale(1);
    Run(0.04);
    EXPECT_TRUE(Approximately(t.position(), Vector3(0)));
}

} // namespace
