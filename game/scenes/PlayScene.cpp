// The match scene "PlayScene": the manager's object with its network view and progress component, the
// orbit camera, the spectator manager, the camera effects, and the screens (gameplay with its controls and
// the countdown, the finish panels). The shows' maps load into it additively.
#include "game/scenes/GameScenes.h"

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "game/character/CharacterCamera.h"
#include "game/character/CharacterTemplate.h"
#include "game/character/LoockController.h"
#include "game/match/CameraShaker.h"
#include "game/match/CourseTriggers.h"
#include "game/match/PlayerProgressManager.h"
#include "game/match/ShowsDatabase.h"
#include "game/match/TumblixGameManager.h"
#include "game/match/UiCountdownTimer.h"
#include "game/match/UiScreens.h"
#include "game/match/Watching.h"
#include "game/scenes/SceneWidgets.h"
#include "net/service/NetworkView.h"

namespace tumblix::game {
namespace {

using Assets::Scripts::Gameplay::TumblixGameManager;

// The match scene's designer values.
struct PlaySceneSettings {
    float Countdown = 10; // seconds before each show opens
    // The look pad's scale from pointer movement (canvas units) to look input, per second of frame time:
    // at 60 frames a second a drag across the whole pad (960 units) turns the camera about half round.
    float LookPadSensitivity = 12;
    static PlaySceneSettings FromJson(const ResourceReader& in) {
        PlaySceneSettings s;
        s.Countdown = in.FloatOr("Countdown", s.Countdown, 0, 60);
        s.LookPadSensitivity = in.FloatOr("LookPadSensitivity", s.LookPadSensitivity, 0, 1000);
        return s;
    }
};

// Canvas units: 1920 x 1080, positions relative to the parent's centre.
constexpr Vector2 kScreen{1920, 1080};
constexpr Color kControl{1, 1, 1, 0.18f};
constexpr Color kClear{1, 1, 1, 0};

// A full-screen panel behind a dimmed backdrop, with its caption in the upper part.
GameObject& Panel(GameObject& parent, const std::string& name, const std::string& caption,
                  Vector2 at = {0, 0}) {
    GameObject& panel = Widget(parent, name, kScreen, at);
    panel.AddComponent<Image>().SetColor(kOverlay);
    Label<RichText>(panel, "Caption", {0, 180}, kLight, 96).SetText(caption);
    panel.SetActive(false);
    return panel;
}

void BuildGameplayScreen(GameObject& canvas) {
    const std::shared_ptr<const PlaySceneSettings> settings = Resources::Load<PlaySceneSettings>("match/PlayScene");
    GameObject& screen = Widget(canvas, "Gameplay", kScreen);
    screen.AddComponent<CanvasGroup>();
    auto& gameplay = screen.AddComponent<UiGameplay>();
    // The look pad takes the right half; the stick and the jump button sit in the lower corners.
    GameObject& look = Widget(screen, "LookPad", {960, 1080}, {480, 0});
    look.AddComponent<Image>().SetColor(kClear);
    gameplay.LockJoistick = &look.AddComponent<LoockController>();
    gameplay.LockJoistick->cameraSensitivity = settings ? settings->LookPadSensitivity : PlaySceneSettings{}.LookPadSensitivity;
    GameObject& stick = Widget(screen, "MoveJoystick", {300, 300}, {-700, -300});
    stick.AddComponent<Image>().SetColor(kControl);
    gameplay.MoveJoystick = &stick.AddComponent<Joystick>();
    GameObject& jump = Widget(screen, "Jump", {200, 200}, {740, -320});
    jump.AddComponent<Image>().SetColor({kButton.r, kButton.g, kButton.b, 0.8f});
    gameplay.JumpButton = &jump.AddComponent<EventTrigger>();
    Label<Text>(jump, "Text", {0, 0}, kInk, 40).SetText("Jump");

    gameplay.ProgresionText = &Label<RichText>(screen, "ProgresionText", {-640, 480}, kLight, 36);
    gameplay.ShowProgress = &Label<RichText>(screen, "ShowProgress", {-640, 420}, kButton, 48);
    gameplay.ObjectiveText = &Label<RichText>(screen, "ObjectiveText", {0, 480}, kLight, 32);
    gameplay.Notice = &Label<RichText>(screen, "Notice", {0, 120}, {1.0f, 0.55f, 0.5f, 1}, 56);
    gameplay.Notice->gameObject().SetActive(false);

    GameObject& countdown = Widget(screen, "Countdown", {260, 160}, {0, 200});
    auto& timer = countdown.AddComponent<UiCountdownTimer>();
    if (settings) timer.Countdown = settings->Countdown;
    GameObject& bg = Widget(countdown, "Bg", {260, 160});
    Image& bgImage = bg.AddComponent<Image>();
    bgImage.SetColor(kOverlay);
    bgImage.SetRaycastTarget(false);
    bg.SetActive(false);
    timer.Bg = &bg;
    timer.Text = &Label<RichText>(countdown, "Seconds", {0, 0}, kButton, 110);
}

void BuildFinishScreens(GameObject& canvas, TumblixGameManager& manager) {
    GameObject& layer = Widget(canvas, "Finish", kScreen);
    layer.AddComponent<CanvasGroup>();
    layer.AddComponent<FinishUiDisplay>();
    auto& finish = layer.AddComponent<UiFinishScreens>();
    finish.Eliminated = &Panel(layer, "Eliminated", "Eliminated");
    finish.Passed = &Panel(layer, "Passed", "Qualified!");
    finish.Win = &Panel(layer, "Win", "Winner!");
    // The last show's extra: a line under the eliminated panel's caption, shown with it.
    GameObject& reward = Widget(layer, "EliminatedReward", {800, 80}, {0, 60});
    Label<RichText>(reward, "Caption", {0, 0}, kButton, 48).SetText("+5 daily chest points");
    reward.SetActive(false);
    finish.EliminatedReward = &reward;
    for (GameObject* panel : {finish.Passed.get(), finish.Eliminated.get()})
        MakeButton(*panel, "Spectate", "Next player", {0, -160}, kQuietButton)
            .onClick.AddPersistentCall(finish, &UiFinishScreens::SpectatorChange, "SpectatorChange");
    for (GameObject* panel : {finish.Win.get(), finish.Eliminated.get()})
        MakeButton(*panel, "Quit", "Leave", {0, -300})
            .onClick.AddPersistentCall(manager, &TumblixGameManager::OnBtnQuitGame, "OnBtnQuitGame");
}

void BuildPlayScene(Scene& scene) {
    GameObject& cameraObject = scene.CreateObject("OrbitCamera");
    cameraObject.SetTag(Camera::kMainCameraTag);
    cameraObject.AddComponent<Camera>();
    auto& orbit = cameraObject.AddComponent<CharacterCamera>();

    GameObject& managerObject = scene.CreateObject("GameManager");
    managerObject.AddComponent<NetworkView>().SetViewID(kMatchManagerViewId);
    auto& manager = managerObject.AddComponent<TumblixGameManager>();
    manager.PlayerToSpawn = kPlayerRigTemplate;
    manager.OrbitCamera = &orbit;
    manager.GameShows = ShowsDatabase::Load();
    managerObject.AddComponent<PlayerProgressManager>();

    scene.CreateObject("SpectatorManager").AddComponent<SpectatorManager>().myCamera = &orbit;
    scene.CreateObject("CameraShaker").AddComponent<CameraShaker>();

    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>().SetSizeDelta(kScreen);
    BuildGameplayScreen(canvas);
    BuildFinishScreens(canvas, manager);
    canvas.AddComponent<UiManager>();

    Templates::Instantiate(kSoundPlayerTemplate);
}

} // namespace

void RegisterPlayScene() {
    RegisterMatchMapTypes();
    SceneManager::Register(kPlayScene, -1, BuildPlayScene);
}

} // namespace tumblix::game
