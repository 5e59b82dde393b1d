/*
 * Links the finish line and the property updates to the rule of the show the match manager holds.
 * PrepareForShow resets the local flag for each show, later flag changes reach the rule through
 * GameProgressUpdate, and a finish switches this client to spectating.
 */
#include "game/match/PlayerProgressManager.h"

#include "engine/core/EventLog.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "game/character/CharacterController.h"
#include "game/character/ThePlayer.h"
#include "game/match/TumblixGame.h"
#include "game/match/TumblixGameManager.h"
#include "game/match/UiScreens.h"
#include "game/match/Watching.h"
#include "game/profile/GameSettings.h"
#include "net/service/NetworkService.h"

using namespace tumblix;
using Assets::Scripts::Gameplay::TumblixGameManager;

const Show* PlayerProgressManager::TheShow() const {
    // The manager keeps the show and replaces it in StartShow, so the pointer is for immediate use
    // and must not be stored.
    TumblixGameManager* manager = TumblixGameManager::Existing();
    return manager ? manager->TheShow.get() : nullptr;
}

void PlayerProgressManager::PrepareForShow() {
    // Written as false instead of left absent: SendVerdicts skips a player without the flag, so
    // one who never finished would get no verdict.
    NetworkService::SetLocalPlayerProperties({{TumblixGame::ShowCheck, false}});
}

void PlayerProgressManager::GameProgressUpdate() {
    if (const Show* show = TheShow()) show->CheckWinCondition();
}

void PlayerProgressManager::PlayerFinishShow() {
    // The flag itself is set by the finish trigger before this call; only the local consequences
    // follow here.
    EventLog::Write("finish", {{"show", TumblixGameManager::ShowIndex}});
    PlayerPassed();
    SpectatorManager::Instance().SpectacleStart();
    if (TumblixGameManager* manager = TumblixGameManager::Existing())
        if (ThePlayer* rig = manager->LocalPlayer.get(); rig && rig->Controller)
            rig->Controller->TriggerMeEverywhere(false);
}

void PlayerProgressManager::PlayerPassed() {
    UiManager& ui = UiManager::Instance();
    if (ui.UiFinishScreens) ui.UiFinishScreens->ShowPassed();
}

void PlayerProgressManager::Update() {
    if (!GameSettings::Current().developer || !Input::GetKeyDown(KeyCode::Q)) return;
    const NetPlayer me = NetworkService::LocalPlayer();
    const bool* flag = Find<bool>(me.props, TumblixGame::ShowCheck);
    const Show* show = TheShow();
    if (flag && show)
        Debug::LogError(std::string("Has Passed ? = ") + (show->HasPassed(*flag) ? "True" : "False"));
}
