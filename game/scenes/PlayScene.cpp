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
    static PlaySceneSettings FromJson(const ResourceReader& in) {
        PlaySceneSettings s;
        s.Countdown = in.FloatOr("Countdown", s.Countdown, 0, 60);
        return s;
    }
};

GameObject& Panel(GameObject& parent, const std::string& name, const std::string& caption) {
    GameObject& panel = Widget(parent, name, {1280, 720});
    Label<RichText>(panel, "Caption").SetText(caption);
    panel.SetActive(false);
    return panel;
}

void BuildGameplayScreen(GameObject& canvas) {
    GameObject& screen = Widget(canvas, "Gameplay", {1280, 720});
    screen.AddComponent<CanvasGroup>();
    auto& gameplay = screen.AddComponent<UiGameplay>();
    GameObject& stick = Widget(screen, "MoveJoystick", {240, 240});
    stick.AddComponent<Image>();
    gameplay.MoveJoystick = &stick.AddComponent<Joystick>();
    GameObject& look = Widget(screen, "LookPad", {640, 720});
    look.AddComponent<Image>().SetColor({1, 1, 1, 0});
    gameplay.LockJoistick = &look.AddComponent<LoockController>();
    GameObject& jump = Widget(screen, "Jump", {160, 160});
    jump.AddComponent<Image>();
    gameplay.JumpButton = &jump.AddComponent<EventTrigger>();
    gameplay.ProgresionText = &Label<RichText>(screen, "ProgresionText");
    gameplay.ObjectiveText = &Label<RichText>(screen, "ObjectiveText");
    gameplay.ShowProgress = &Label<RichText>(screen, "ShowProgress");
    gameplay.Notice = &Label<RichText>(screen, "Notice");
    gameplay.Notice->gameObject().SetActive(false);

    GameObject& countdown = Widget(screen, "Countdown", {200, 120});
    auto& timer = countdown.AddComponent<UiCountdownTimer>();
    if (auto settings = Resources::Load<PlaySceneSettings>("match/PlayScene"))
        timer.Countdown = settings->Countdown;
    GameObject& bg = Widget(countdown, "Bg", {200, 120});
    bg.AddComponent<Image>().SetRaycastTarget(false);
    bg.SetActive(false);
    timer.Bg = &bg;
    timer.Text = &Label<RichText>(countdown, "Seconds");
}

void BuildFinishScreens(GameObject& canvas, TumblixGameManager& manager) {
    GameObject& layer = Widget(canvas, "Finish", {1280, 720});
    layer.AddComponent<CanvasGroup>();
    layer.AddComponent<FinishUiDisplay>();
    auto& finish = layer.AddComponent<UiFinishScreens>();
    finish.Eliminated = &Panel(layer, "Eliminated", "Eliminated");
    finish.EliminatedReward = &Panel(layer, "EliminatedReward", "+5 daily chest points");
    finish.Passed = &Panel(layer, "Passed", "Qualified!");
    finish.Win = &Panel(layer, "Win", "Winner!");
    for (GameObject* panel : {finish.Passed.get(), finish.Eliminated.get()})
        MakeButton(*panel, "Spectate", "Next player")
            .onClick.AddPersistentCall(finish, &UiFinishScreens::SpectatorChange, "SpectatorChange");
    for (GameObject* panel : {finish.Win.get(), finish.Eliminated.get()})
        MakeButton(*panel, "Quit", "Leave")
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
    canvas.AddComponent<RectTransform>().SetSizeDelta({1280, 720});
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
