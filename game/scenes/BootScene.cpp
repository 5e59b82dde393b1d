// The boot scene (build index 0): the backend services, the sign-in with its connection-error panel, the
// boot chain, analytics start-up, the ads manager and the store manager (both kept across scenes).
#include "game/scenes/GameScenes.h"

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/profile/GameSettings.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsInit.h"
#include "game/services/Authentication.h"
#include "game/services/GameInitialize.h"
#include "game/services/LoginAnalyticsInit.h"
#include "game/services/ServicesInit.h"
#include "game/wallet/IAPManager.h"

namespace tumblix::game {
namespace {

using Assets::Scripts::Cloud::Authentication;
using Assets::Scripts::GameManager::GameInitialize;

// The position is relative to the parent, with y growing upwards: the retry button at y -120 sits
// below the message at y 90.
GameObject& Widget(GameObject& parent, const std::string& name, Vector2 size, Vector2 at) {
    GameObject& go = parent.CreateChild(name);
    auto& rt = go.AddComponent<RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(at);
    return go;
}

// Builds the error panel first and the services after it, because Authentication is handed the
// panel, the message and the connecting label.
void BuildBoot(Scene& scene) {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>().SetSizeDelta({1920, 1080});
    canvas.AddComponent<Image>().SetColor({0.13f, 0.16f, 0.26f, 1});
    GameObject& panel = Widget(canvas, "ConnectionError", {900, 500}, {0, 0});
    panel.SetActive(false);
    panel.AddComponent<Image>().SetColor({0.05f, 0.06f, 0.1f, 0.92f});
    // In a type a phone player reads at arm's length; it wraps onto two lines.
    auto& message = Widget(panel, "Message", {800, 160}, {0, 90}).AddComponent<Text>();
    message.SetText("Could not connect. Check your connection and try again.");
    message.SetFontSize(40);
    message.SetRaycastTarget(false);
    GameObject& retry = Widget(panel, "Retry", {320, 90}, {0, -120});
    retry.AddComponent<Image>().SetColor({0.98f, 0.75f, 0.18f, 1});
    auto& retryButton = retry.AddComponent<Button>();
    auto& caption = Widget(retry, "Text", {300, 80}, {0, 0}).AddComponent<Text>();
    caption.SetText("Retry");
    caption.SetFontSize(40);
    caption.SetColor({0.08f, 0.08f, 0.12f, 1}); // dark on the yellow button
    // The caption lies over the button's image; left out of the ray test, it lets the press reach
    // the button itself.
    caption.SetRaycastTarget(false);
    // A child of the canvas and not of the error panel, so that it can be shown while the panel is
    // hidden.
    GameObject& connecting = Widget(canvas, "Connecting", {800, 80}, {0, 0});
    connecting.SetActive(false);
    auto& connectingText = connecting.AddComponent<Text>();
    connectingText.SetText("Connecting...");
    connectingText.SetFontSize(40);
    connectingText.SetRaycastTarget(false);

    // Comes before the GameManager object, so this component is in the scene before Authentication
    // gets its creation step.
    scene.CreateObject("ServicesInit").AddComponent<ServicesInit>();

    GameObject& manager = scene.CreateObject("GameManager");
    manager.SetActive(false); // wired before its creation step
    auto& auth = manager.AddComponent<Authentication>();
    auth._connectionError = &panel;
    auth._connectionMessage = &message;
    auth._connecting = &connecting;
    auto& init = manager.AddComponent<GameInitialize>();
    init._defaultCharacter = GameSettings::Current().defaultCharacter;
    // Only the template's name is passed; RegisterSoundPlayer must have registered it before it is
    // instantiated.
    init._soundPlayer = kSoundPlayerTemplate;
    retryButton.onClick.AddPersistentCall(auth, &Authentication::RetryConection, "RetryConection");
    // From here both components may run their creation step; a field set below this line would
    // come too late for it.
    manager.SetActive(true);

    // These components have no fields set here, so their objects are created active and need no
    // such switching.
    GameObject& analytics = scene.CreateObject("Analytics");
    analytics.AddComponent<AnalyticsInit>();
    analytics.AddComponent<LoginAnalyticsInit>();
    scene.CreateObject("AdsManager").AddComponent<AdsManager>();
    scene.CreateObject("IAPManager").AddComponent<IAPManager>();
}

} // namespace

// Hands over only the builder; the scene's objects are made when the engine runs it.
void RegisterBootScene() {
    SceneManager::Register("Boot", kBootSceneIndex, BuildBoot);
}

} // namespace tumblix::game
