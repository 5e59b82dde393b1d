// The boot scene's stand-in: it loads the profile or creates and saves a new one, changes nothing else in
// the record, and opens the menu one second of real time later.
#include "game/scenes/GameScenes.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "net/service/NetworkService.h"
#include "tests/support/EngineTest.h"

#include <fstream>
#include <sstream>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using SaveUtility::MSave;

namespace {

class BootSceneTest : public tumblix::testing::EngineTest {
protected:
    void TearDown() override {
        UWorld::playerSaveData.reset();
        EngineTest::TearDown();
    }
    // One run of the game: a fresh engine and no record in memory, then the boot scene's first frame. No
    // server: the lobby's connection attempt fails at once.
    void Boot() {
        Engine::Reset();
        UWorld::playerSaveData.reset();
        NetworkService::Configure({}, [](const NetworkSettings&) { return nullptr; });
        game::RegisterGameScenes();
        SceneManager::LoadScene(game::kBootSceneIndex);
        Engine::Step();
    }
    std::string ProfileBytes() const {
        std::ifstream in(MSave::PathOf("playerData"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST_F(BootSceneTest, FirstRunSavesANewProfileTheNextLoadsItWithoutWriting) {
    LogCapture first;
    Boot();
    ASSERT_TRUE(UWorld::playerSaveData);
    const std::string name = UWorld::playerSaveData->name;
    EXPECT_TRUE(first.Contains("Profile created: " + name));
    EXPECT_EQ(first.Count(LogLevel::Error), 0);
    const std::string saved = ProfileBytes();
    Player fresh;
    fresh.name = name;
    EXPECT_EQ(*MSave::LoadData(Player(), "playerData"), fresh); // nothing added to the new record

    LogCapture second;
    Boot();
    EXPECT_TRUE(second.Contains("Profile loaded: " + name));
    EXPECT_EQ(UWorld::playerSaveData->rewards.dailyChestPoint, 0);
    EXPECT_FALSE(UWorld::playerSaveData->setting.vibration);
    Engine::StepSeconds(1.5);
    EXPECT_EQ(ProfileBytes(), saved);
}

TEST_F(BootSceneTest, TheMenuOpensOneSecondOfRealTimeLaterWhateverTheTimeScale) {
    Boot();
    Time::SetTimeScale(0);
    Engine::StepSeconds(0.9);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Boot");
    LogCapture log;
    Engine::StepSeconds(0.2);
    ASSERT_EQ(SceneManager::GetActiveScene()->name(), game::kMenuScene);
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), game::kMenuSceneIndex);
    // With no server to reach, the lobby shows its select panel and says why.
    EXPECT_TRUE(log.Contains("Lobby: Could not reach the server."));
    Time::SetTimeScale(1);
}
