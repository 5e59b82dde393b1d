// The game's configured sound player: every effect name the code plays exists and plays.
#include "game/scenes/GameScenes.h"

#include "engine/core/Scene.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"
#include "tests/support/EngineTest.h"

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;

// The profile is a static that would outlive the test, so TearDown releases it before the engine
// goes down.
class GameSoundPlayerTest : public tumblix::testing::EngineTest {
protected:
    void TearDown() override {
        UWorld::playerSaveData.reset();
        EngineTest::TearDown();
    }
};

TEST_F(GameSoundPlayerTest, EveryEffectNameOfTheGamePlays) {
    // The profile has to exist before the template is instantiated: a sound player set up without
    // one logs an error and stays silent.
    UWorld::playerSaveData = std::make_unique<Player>();
    game::RegisterSoundPlayer();
    LogCapture log;
    ASSERT_TRUE(Templates::Instantiate(game::kSoundPlayerTemplate));
    auto& player = Sound::SoundMaster::Instance();
    const char* names[] = {"Click",   "ClickBack", "ClickUpgrade", "Error",      "Purchese",
                           "AddCoin", "OpenChest", "info",         "Checkpoint", "Jump",
                           "Land",    "Lose",      "Revive",       "StartGame",  "StartGameplay"};
    for (const char* name : names) {
        // The play log keeps growing through the loop, so each name is measured against the count
        // just before it; a name without an entry adds nothing and fails here by name.
        size_t before = AudioLog::plays().size();
        player.PlaySound(name);
        EXPECT_EQ(AudioLog::plays().size(), before + 1) << name;
    }
    // The capture began before the template was instantiated, so this covers set-up as well as the
    // plays.
    EXPECT_TRUE(log.Lines().empty());
}
