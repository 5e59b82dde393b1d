/*
 * Takes the player from no connection to a loaded match, step by step through service callbacks.
 * OnEnable connects; the play button searches for a random room, and a failed search creates one,
 * whose creator draws the shows and may start the countdown. Joining shows the room panel and
 * publishes the player's properties. The full room, the countdown and the buttons meet in
 * OnBtnStartGame, which acts on the master client alone and loads the match after a delay.
 * startPending_ spans that delay, and failed connects and creations return through BackToSelect.
 */
#include "game/rooms/LobbyManager.h"

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "game/match/TumblixGame.h"
#include "game/profile/UWorld.h"
#include "net/service/NetworkService.h"

#include <algorithm>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;

namespace {

void ShowPanel(const Ref<GameObject>& panel, bool on) {
    if (GameObject* go = panel.get()) go->SetActive(on);
}
template <class W> void ShowWidget(const Ref<W>& widget, bool on) {
    if (W* w = widget.get()) w->gameObject().SetActive(on);
}

} // namespace

void LobbyManager::Start() {
    NetworkService::SetAutomaticallySyncScene(true);
}

void LobbyManager::OnEnable() {
    NetworkCallbacksBehaviour::OnEnable();
    if (NetworkService::IsConnected()) {
        Debug::LogError("CONNECTED, WHY?????");
        ShowPanel(PanelLoading, false);
        return;
    }
    ShowLoading(kConnectingText);
    // Switched off and on again while connecting: the connection on its way will call back.
    if (NetworkService::Connection() && NetworkService::Connection()->HasLink()) return;
    if (!NetworkService::ConnectUsingSettings()) Unreachable();
}

void LobbyManager::OnDisable() {
    NetworkCallbacksBehaviour::OnDisable();
    // A search still waiting for its connection is dropped with the panel, so a later connect does
    // not join a room unasked.
    joinWhenConnected_ = false;
    // Closing the panel leaves the room: nothing would hear its callbacks or start its match any more. The
    // match's scene load destroys the panel instead, and keeps the room.
    if (gameObject().destroyQueued() || !NetworkService::InRoom()) return;
    // With the callbacks switched off, OnLeftRoom cannot be counted on to clear startPending_, so
    // the state and the panels are reset by hand for the next showing.
    NetworkService::LeaveRoom();
    startPending_ = false;
    ShowPanel(PanelLoading, false);
    ShowPanel(PanelStartGame, false);
    ShowPanel(PanelSelect, true);
}

void LobbyManager::OnConnectedToMaster() {
    failedConnects_ = 0;
    ShowPanel(PanelLoading, false);
    // The flag is cleared before the call, because OnBtnJoinFreeForAll sets it again if the
    // connection has gone meanwhile; clearing it afterwards would lose that request.
    if (std::exchange(joinWhenConnected_, false)) OnBtnJoinFreeForAll();
}

void LobbyManager::OnBtnJoinFreeForAll() {
    Notice("");
    if (!NetworkService::IsConnected()) {
        // After a lost connection the button connects first and looks for the room once connected.
        joinWhenConnected_ = true;
        ShowLoading(kConnectingText);
        if (!NetworkService::Connection() || !NetworkService::Connection()->HasLink())
            if (!NetworkService::ConnectUsingSettings()) Unreachable();
        return;
    }
    NetworkService::JoinRandomRoom();
    ShowLoading(kLoadingText);
}

void LobbyManager::OnJoinRandomFailed(ErrorCode, const std::string& message) {
    Debug::LogError(message);
    if (NetworkService::InRoom()) return; // a second search that found this client in its room already
    // Without a race show OnCreatedRoom would draw from Range(0, 0), so the room is refused before
    // it is made. A debug show is enough, as it needs no index.
    if (!Shows || (Shows->RaceShows.empty() && !Shows->TheDebug())) {
        Debug::LogError("Lobby: the show database has no race show; no room is created");
        BackToSelect("No show to play.");
        return;
    }
    createAttempts_ = 0;
    CreateRoom();
}

void LobbyManager::CreateRoom() {
    // Counts the first try too: with kRoomNameAttempts at 10, a taken name is redrawn after tries
    // 1 to 9 and the tenth failure gives up. OnJoinRandomFailed sets it back to zero before a new
    // round.
    ++createAttempts_;
    const std::string name = "Room_ID_" + std::to_string(Random::Range(1000, 10000));
    msg::RoomOptions options;
    options.visible = true;
    options.open = true;
    options.maxPlayers = TumblixGame::MaxPlayers;
    if (!NetworkService::CreateRoom(name, options)) BackToSelect("Could not create a room.");
}

void LobbyManager::OnCreateRoomFailed(ErrorCode code, const std::string& message) {
    if (code == ErrorCode::NameTaken && createAttempts_ < kRoomNameAttempts) {
        CreateRoom();
        return;
    }
    Debug::LogError("Lobby: no room could be created: " + message);
    BackToSelect("Could not create a room.");
}

void LobbyManager::OnCreatedRoom() {
    Properties shows;
    const bool debug = Shows && Shows->TheDebug();
    const int raceCount = Shows ? static_cast<int>(Shows->RaceShows.size()) : 0;
    // The three keys get -1 when there is a debug show, otherwise an index into RaceShows. The
    // draws are independent, so one show can come up more than once.
    for (const std::string* key : {&TumblixGame::SHOW1, &TumblixGame::SHOW2, &TumblixGame::SHOW3})
        shows[*key] = static_cast<std::int32_t>(debug ? -1 : Random::Range(0, raceCount));
    NetworkService::SetRoomProperties(shows);

    if (NetworkService::CountOfPlayersOnline() >= kAutoStartOnlineLimit) return;
    LobbyCountdownTimer* timer = autoStartTimer.get();
    if (!timer) return;
    // The order matters: the object must be active for the timer to update, and SetStartTime drops
    // every listener, so the expiry listener goes in last. Adding it earlier would let the
    // countdown run out without starting the match.
    timer->gameObject().SetActive(true);
    timer->SetStartTime();
    timer->AddExpiredListener([self = Ref<LobbyManager>(*this)] {
        if (LobbyManager* lobby = self.get()) lobby->OnBtnStartGame();
    });
}

void LobbyManager::OnJoinedRoom() {
    const RoomInfo* room = NetworkService::CurrentRoom();
    startPending_ = false;
    Debug::LogError("Entered ROOM :" + room->name);
    ShowPanel(PanelLoading, false);
    ShowPanel(PanelSelect, false);
    ShowPanel(PanelStartGame, true);
    PlayerCountChanged();

    // The flag is written false on each join, so a true left from an earlier match is overwritten.
    // The costume follows only when a save is loaded, with only as many entries as both lists
    // have.
    Properties props{{TumblixGame::PLAYER_FINISH_CINEMATIC, false}};
    if (const Player* player = UWorld::playerSaveData.get()) {
        const size_t n = std::min(player->custumiseData.size(), TumblixGame::CUSTOM.size());
        for (size_t i = 0; i < n; ++i)
            props[TumblixGame::CUSTOM[i]] = static_cast<std::int32_t>(player->custumiseData[i]);
    }
    NetworkService::SetLocalPlayerProperties(props);
    EventLog::Write("room-joined", {{"room", room->name},
                                    {"actor", NetworkService::LocalPlayer().actor},
                                    {"players", room->playerCount},
                                    {"master", NetworkService::IsMasterClient()}});
}

void LobbyManager::OnPlayerEnteredRoom(const NetPlayer&) {
    PlayerCountChanged();
}
void LobbyManager::OnPlayerLeftRoom(const NetPlayer&) {
    PlayerCountChanged();
}
void LobbyManager::OnMasterClientSwitched(const NetPlayer&) {
    // The new master gets its buttons.
    if (NetworkService::InRoom()) PlayerCountChanged();
}

void LobbyManager::PlayerCountChanged() {
    const RoomInfo* room = NetworkService::CurrentRoom();
    if (!room) return;
    const int n = room->playerCount;
    if (RichText* text = playerCountText.get())
        text->SetText(std::to_string(n) + " / " + std::to_string(TumblixGame::MaxPlayers));
    // In a room at MaxPlayers the master starts without a press. This runs again on joins, leaves
    // and master switches, so OnBtnStartGame may be asked repeatedly and relies on startPending_
    // to act once.
    if (NetworkService::IsMasterClient()) {
        ShowWidget(startButton, n >= TumblixGame::EnoughPlayers);
        ShowWidget(forceStartButton, true);
        if (n == TumblixGame::MaxPlayers) OnBtnStartGame();
    } else {
        ShowWidget(forceStartButton, false);
        ShowWidget(cancelButton, n <= TumblixGame::EnoughPlayers);
    }
}

void LobbyManager::OnBtnStartGame() {
    Debug::LogError("START GAME");
    if (!NetworkService::IsMasterClient()) return;
    // The full room, the countdown and both buttons may each ask within the delay: the first one starts.
    if (startPending_) return;
    startPending_ = true;
    // Closed and hidden before the players are counted, to keep latecomers out of the numbering.
    // Three players give a count of 3 and the IDs 0, 1 and 2, in PlayerList order.
    NetworkService::SetRoomOpen(false);
    NetworkService::SetRoomVisible(false);
    ShowLoading(kLoadingText);
    const std::vector<NetPlayer> players = NetworkService::PlayerList();
    const auto count = static_cast<std::int32_t>(players.size());
    NetworkService::SetRoomProperties({{TumblixGame::ShowStartPlayersCountKey, count}});
    for (std::int32_t k = 0; k < count; ++k)
        NetworkService::SetPlayerProperties(players[static_cast<size_t>(k)].actor,
                                            {{TumblixGame::ShowStartID, k}});
    Debug::Log("Player count : " + std::to_string(count));

    // Not tied to the lobby: the load it makes replaces the lobby's scene.
    const std::string roomName = NetworkService::CurrentRoom()->name;
    // Within the delay the player may leave, enter another room or lose the master role, so the
    // room is compared by its copied name and the role is asked again. The lobby is held as a Ref
    // because it may be gone by then.
    Tween::DelayedCall(kSceneLoadDelay, [roomName, self = Ref<LobbyManager>(*this)] {
        const RoomInfo* room = NetworkService::CurrentRoom();
        if (room && room->name == roomName && NetworkService::IsMasterClient()) {
            NetworkService::LoadLevel(kMatchScene);
            return;
        }
        Debug::LogError("START GAME cancelled: no longer the master client of " + roomName);
        if (LobbyManager* lobby = self.get()) {
            lobby->startPending_ = false;
            ShowPanel(lobby->PanelLoading, false);
        }
    }).SetUpdate(true);
}

void LobbyManager::OnBtnCancelSearch() {
    NetworkService::LeaveRoom();
    ShowPanel(PanelSelect, true);
    ShowPanel(PanelStartGame, false);
}

void LobbyManager::OnBtnCancelOnline() {
    Debug::LogError("Exit not implemented.");
    // The panels follow from the callback: OnDisconnected gets ClientRequest and goes back to the
    // select panel without a notice.
    NetworkService::Disconnect();
}

void LobbyManager::OnLeftRoom() {
    startPending_ = false;
}

void LobbyManager::OnDisconnected(DisconnectCause cause) {
    joinWhenConnected_ = false;
    switch (cause) {
    case DisconnectCause::ClientRequest:
        BackToSelect("");
        break;
    case DisconnectCause::ConnectFailed:
        Unreachable();
        break;
    case DisconnectCause::VersionMismatch:
        BackToSelect("This version of the game cannot play online.");
        break;
    case DisconnectCause::ServerClosed:
        BackToSelect("The connection to the server was lost.");
        break;
    case DisconnectCause::ServerFull:
        BackToSelect("The server is full. Please try again later.");
        break;
    }
}

void LobbyManager::BackToSelect(const std::string& notice) {
    startPending_ = false;
    ShowPanel(PanelLoading, false);
    ShowPanel(PanelStartGame, false);
    ShowPanel(PanelSelect, true);
    Notice(notice);
    if (!notice.empty()) Debug::LogError("Lobby: " + notice);
}

// The count runs until OnConnectedToMaster resets it: the first failure gives the plain text, the
// third adds "(3 tries)".
void LobbyManager::Unreachable() {
    // Each try that fails says so anew, so that a retry is seen to have been made.
    ++failedConnects_;
    BackToSelect(failedConnects_ == 1 ? "Could not reach the server."
                                      : "Could not reach the server (" + std::to_string(failedConnects_) +
                                            " tries).");
}

void LobbyManager::ShowLoading(const char* caption) {
    if (Text* label = loadingText.get()) label->SetText(caption);
    ShowPanel(PanelLoading, true);
}

void LobbyManager::Notice(const std::string& text) {
    if (Text* label = noticeText.get()) label->SetText(text);
}
