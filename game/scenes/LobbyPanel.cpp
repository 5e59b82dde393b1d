// The lobby panel of the menu scene: the select panel (look for a match), the loading overlay, and the room
// panel with the player count, the start, force-start and cancel buttons and the auto-start countdown.
#include "game/scenes/LobbyPanel.h"

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/match/ShowsDatabase.h"
#include "game/rooms/LobbyManager.h"
#include "game/scenes/SceneWidgets.h"
#include "net/service/NetworkView.h"

namespace tumblix::game {
namespace {

constexpr int kLobbyTimerViewId = 90;

} // namespace

GameObject& BuildLobbyPanel(GameObject& canvas) {
    GameObject& lobbyObject = Widget(canvas, "Lobby", {1920, 1080});
    lobbyObject.SetActive(false); // it connects when it is first shown
    auto& lobby = lobbyObject.AddComponent<LobbyManager>();
    lobby.Shows = ShowsDatabase::Load();

    GameObject& select = Widget(lobbyObject, "PanelSelect", {1920, 1080});
    Label<Text>(select, "Title", {0, 300}, kLight, 72).SetText("Tumblix");
    MakeButton(select, "Play", "Play", {0, 0})
        .onClick.AddPersistentCall(lobby, &LobbyManager::OnBtnJoinFreeForAll, "OnBtnJoinFreeForAll");
    MakeButton(select, "Back", "Back", {-760, 440}, kQuietButton)
        .onClick.AddPersistentCall(lobby, &LobbyManager::OnBtnCancelOnline, "OnBtnCancelOnline");
    lobby.noticeText = &Label<Text>(select, "Notice", {0, -160}, {1.0f, 0.55f, 0.5f, 1});

    GameObject& room = Widget(lobbyObject, "PanelStartGame", {1920, 1080});
    room.SetActive(false);
    Label<Text>(room, "Title", {0, 300}, kLight, 48).SetText("Waiting for players");
    lobby.playerCountText = &Label<RichText>(room, "PlayerCount", {0, 180}, kLight, 64);
    lobby.startButton = &MakeButton(room, "Start", "Start", {-200, -120});
    lobby.startButton->onClick.AddPersistentCall(lobby, &LobbyManager::OnBtnStartGame, "OnBtnStartGame");
    lobby.startButton->gameObject().SetActive(false);
    lobby.forceStartButton = &MakeButton(room, "ForceStart", "Force start", {200, -120});
    lobby.forceStartButton->onClick.AddPersistentCall(lobby, &LobbyManager::OnBtnStartGame, "OnBtnStartGame");
    lobby.forceStartButton->gameObject().SetActive(false);
    lobby.cancelButton = &MakeButton(room, "Cancel", "Cancel", {0, -300}, kQuietButton);
    lobby.cancelButton->onClick.AddPersistentCall(lobby, &LobbyManager::OnBtnCancelSearch,
                                                  "OnBtnCancelSearch");

    GameObject& countdown = Widget(room, "AutoStart", {200, 100}, {0, 40});
    countdown.AddComponent<NetworkView>().SetViewID(kLobbyTimerViewId);
    auto& timer = countdown.AddComponent<LobbyCountdownTimer>();
    timer.Text = &Label<RichText>(countdown, "Seconds", {0, 0}, kButton, 80);
    countdown.SetActive(false); // the room's creator switches it on
    lobby.autoStartTimer = &timer;

    GameObject& loading = Widget(lobbyObject, "PanelLoading", {1920, 1080});
    loading.AddComponent<Image>().SetColor(kOverlay); // blocks the panels under it while it is up
    lobby.loadingText = &Label<Text>(loading, "Text", {0, 0}, kLight, 48);
    lobby.loadingText->SetText(LobbyManager::kLoadingText);
    loading.SetActive(false);
    lobby.PanelSelect = &select;
    lobby.PanelStartGame = &room;
    lobby.PanelLoading = &loading;
    return lobbyObject;
}

} // namespace tumblix::game
