// The boot scene's stand-in: it creates or loads the profile, saves it, and plays effects.
#include "game/scenes/GameScenes.h"

#include "engine/core/Scene.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "tests/support/EngineTest.h"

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
    // One run of the game: a fresh engine and no record in memory, then the boot scene's first frame.
    void Boot() {
        Engine::Reset();
        UWorld::playerSaveData.reset();
        game::RegisterGameScenes();
        SceneManager::LoadScene(game::kBootSceneIndex);
        Engine::Step();
    }
};

} // namespace

TEST_F(BootSceneTest, FirstRunCreatesTheProfileAndTheNextLoadsIt) {
    LogCapture first;
    Boot();
    ASSERT_TRUE(UWorld::playerSaveData);
    const std::string name = UWorld::playerSaveData->name;
    EXPECT_TRUE(first.Contains("Profile created: " + name));
    EXPECT_TRUE(first.Contains("with 5 daily-chest points"));
    EXPECT_EQ(first.Count(LogLevel::Error), 0);

    LogCapture second;
    Boot();
    EXPECT_TRUE(second.Contains("Profile loaded: " + name));
    EXPECT_TRUE(second.Contains("with 10 daily-chest points"));
    EXPECT_TRUE(second.Contains("Effects played: sfx/Click, sfx/Purchese, sfx/Jump; haptics: Success"));
}

TEST_F(BootSceneTest, StoredPointsAtTheTopOfTheRangeWrapInsteadOfOverflowing) {
    Player stored;
    stored.rewards.dailyChestPoint = 2147483647;
    ASSERT_TRUE(MSave::SaveData(stored, "playerData"));
    Boot();
    ASSERT_TRUE(UWorld::playerSaveData);
    EXPECT_EQ(UWorld::playerSaveData->rewards.dailyChestPoint, -2147483647 + 3);
    EXPECT_EQ(MSave::LoadData(Player(), "playerData")->rewards.dailyChestPoint, -2147483647 + 3);
}
