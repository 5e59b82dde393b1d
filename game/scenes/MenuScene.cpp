// The menu scene: the canvas and, for now, the lobby panel on it.
#include "game/scenes/GameScenes.h"
#include "game/scenes/LobbyPanel.h"

#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace tumblix::game {

void RegisterMenuScene() {
    SceneManager::Register(kMenuScene, kMenuSceneIndex, [](Scene& scene) {
        GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().SetSizeDelta({1920, 1080});
        canvas.AddComponent<Image>().SetColor({0.13f, 0.16f, 0.26f, 1});
        BuildLobbyPanel(canvas);
    });
}

} // namespace tumblix::game
