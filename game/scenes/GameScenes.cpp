#include "game/scenes/GameScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"

namespace tumblix::game {
namespace {

using Assets::Scripts::GameManager::UWorld;
using SaveUtility::MSave;

// Until the start-up sequence exists, the boot scene loads or creates the profile, marks the run with a
// daily-chest point, saves it, and reports what it did.
class BootProbe : public Component {
public:
    void Start() override {
        Debug::Log("Boot scene started");
        if (MSave::Exist()) {
            if (std::optional<Player> loaded = MSave::LoadData(Player(), "playerData")) {
                UWorld::playerSaveData = std::make_unique<Player>(std::move(*loaded));
                Debug::Log("Profile loaded: " + UWorld::playerSaveData->name);
            }
        }
        if (!UWorld::playerSaveData) {
            UWorld::playerSaveData = std::make_unique<Player>();
            Debug::Log("Profile created: " + UWorld::playerSaveData->name);
        }
        UWorld::playerSaveData->rewards.dailyChestPoint += 5;
        if (UWorld::AutoSave())
            Debug::Log("Profile saved to " + MSave::PathOf("playerData").string() + " with " +
                       std::to_string(UWorld::playerSaveData->rewards.dailyChestPoint) +
                       " daily-chest points");
    }
};

} // namespace

void RegisterGameScenes() {
    SceneManager::Register("Boot", kBootSceneIndex,
                           [](Scene& scene) { scene.CreateObject("Boot").AddComponent<BootProbe>(); });
}

} // namespace tumblix::game
