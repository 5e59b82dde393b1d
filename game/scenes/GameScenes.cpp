#include "game/scenes/GameScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "game/character/CharacterTemplate.h"
#include "game/course/CourseMaps.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"

namespace tumblix::game {
namespace {

using Assets::Scripts::GameManager::UWorld;
using SaveUtility::MSave;

// Until the start-up sequence exists, the boot scene loads the profile or creates it (a new one is saved, as
// the first start's costume grant will save it), then opens the menu one second of real time later.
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
            UWorld::AutoSave();
        }
        Tween::DelayedCall(gameObject(), 1.0f, [] {
            SceneManager::LoadScene(kMenuSceneIndex);
        }).SetUpdate(true);
    }
};

} // namespace

void RegisterGameScenes() {
    RegisterSoundPlayer();
    RegisterCourse();
    RegisterCharacterTemplate();
    SceneManager::Register("Boot", kBootSceneIndex,
                           [](Scene& scene) { scene.CreateObject("Boot").AddComponent<BootProbe>(); });
    RegisterMenuScene();
    RegisterPlayScene();
}

} // namespace tumblix::game
