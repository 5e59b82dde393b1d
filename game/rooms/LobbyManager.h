// The lobby panel of the menu scene: connects to the networking service, finds or creates a room, publishes
// the player's costume, shows the player count and lets the room's master client start the match for the
// whole room.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/match/ShowsDatabase.h"
#include "game/rooms/LobbyCountdownTimer.h"
#include "net/service/NetworkBehaviour.h"

#include <memory>
#include <string>

class LobbyManager : public tumblix::NetworkCallbacksBehaviour {
public:
    std::shared_ptr<const ShowsDatabase> Shows;
    tumblix::Ref<tumblix::GameObject> PanelLoading;
    tumblix::Ref<tumblix::GameObject> PanelSelect;
    tumblix::Ref<tumblix::GameObject> PanelStartGame;
    tumblix::Ref<tumblix::RichText> playerCountText;
    tumblix::Ref<tumblix::Button> startButton;
    tumblix::Ref<tumblix::Button> forceStartButton;
    tumblix::Ref<tumblix::Button> cancelButton;
    tumblix::Ref<LobbyCountdownTimer> autoStartTimer;
    // On the select panel: why the player is back there (a lost connection, a room that could not be made).
    tumblix::Ref<tumblix::Text> noticeText;
    // The loading overlay's caption: connecting, or looking for a room and starting.
    tumblix::Ref<tumblix::Text> loadingText;

    static constexpr const char* kMatchScene = "PlayScene";
    static constexpr float kSceneLoadDelay = 2.0f;   // seconds, unscaled
    static constexpr int kAutoStartOnlineLimit = 20; // players online from which no auto-start
    static constexpr int kRoomNameAttempts = 10;     // names tried when the one drawn is taken
    static constexpr const char* kConnectingText = "Connecting...";
    static constexpr const char* kLoadingText = "Loading...";

    void OnBtnJoinFreeForAll();
    void OnBtnStartGame();
    void OnBtnCancelSearch();
    void OnBtnCancelOnline();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnConnectedToMaster() override;
    void OnJoinRandomFailed(tumblix::ErrorCode code, const std::string& message) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(tumblix::ErrorCode code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnPlayerEnteredRoom(const tumblix::NetPlayer& player) override;
    void OnPlayerLeftRoom(const tumblix::NetPlayer& player) override;
    void OnMasterClientSwitched(const tumblix::NetPlayer& newMaster) override;
    void OnLeftRoom() override;
    void OnDisconnected(tumblix::DisconnectCause cause) override;

private:
    void PlayerCountChanged();
    void CreateRoom();
    // Back to the select panel, with a notice for the player (empty: none).
    void BackToSelect(const std::string& notice);
    void Notice(const std::string& text);
    void Unreachable();
    void ShowLoading(const char* caption);

    bool joinWhenConnected_ = false;
    int createAttempts_ = 0;
    int failedConnects_ = 0; // connects in a row that reached no server
    bool startPending_ = false; // this client has started the match of its room
};
