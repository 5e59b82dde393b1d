#include "game/scenes/GameScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace tumblix::game {
namespace {

// Until the start-up sequence exists, the boot scene only reports that the loop is running.
class BootProbe : public Component {
public:
    void Start() override { Debug::Log("Boot scene started"); }
};

} // namespace

void RegisterGameScenes() {
    SceneManager::Register("Boot", kBootSceneIndex, [](Scene& scene) {
        scene.CreateObject("Boot").AddComponent<BootProbe>();
    });
}

} // namespace tumblix::game
