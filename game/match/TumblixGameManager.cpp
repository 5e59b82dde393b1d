/*
 * Runs a match of three shows on each client, with the master client handing out the verdicts.
 * StartShow picks the show and loads its map, MapLoadedCompleted starts the intro and places the
 * player, and the end of the intro leads to a shared countdown whose expiry opens the show.
 * Changes of the "SP" flag then run the show's rule; when it ends, the master sends verdicts that
 * lead to the next show, the menu or the win screen. The flags showOpened_, showEnded_ and
 * verdict_, reset by StartShow, keep late or repeated events out.
 */
#include "game/match/TumblixGameManager.h"

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "game/character/CharacterCamera.h"
#include "game/character/CharacterController.h"
#include "game/character/ThePlayer.h"
#include "game/course/MapLoader.h"
#include "game/match/FunctionLibrary.h"
#include "game/match/PlayerProgressManager.h"
#include "game/match/ShowDataContainer.h"
#include "game/match/TumblixGame.h"
#include "game/match/UiCountdownTimer.h"
#include "game/match/UiScreens.h"
#include "game/match/Watching.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;

namespace Assets::Scripts::Gameplay {

namespace {

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

void AddDailyChestPoints(int points) {
    // Without loaded save data the points are dropped.
    if (UWorld::playerSaveData) UWorld::AddDailyChestPoint(points);
}

// Each write reaches the preferences file at once.
void SetPreference(const char* key, int value) {
    Prefs::SetInt(key, value);
}

void WriteVerdictEvent(const char* verdict, int dailyChestPoints, int battlePoints) {
    EventLog::Write("verdict", {{"show", TumblixGameManager::ShowIndex},
                                {"verdict", verdict},
                                {"dailyChestPoints", dailyChestPoints},
                                {"battlePoints", battlePoints}});
}

} // namespace

TumblixGameManager::TumblixGameManager() {
    // These names are the strings SendVerdicts passes to RPC; change them in both places or the
    // verdict finds no handler.
    RegisterRpc("EliminatePlayer", &TumblixGameManager::EliminatePlayer);
    RegisterRpc("PassedShow", &TumblixGameManager::PassedShow);
    RegisterRpc("GameWon", &TumblixGameManager::GameWon);
}

TumblixGameManager* TumblixGameManager::Existing() {
    // The registered manager wins; the search covers one that exists but has not registered yet,
    // and remembers it. Nothing is created here, which is what separates this from Instance.
    if (TumblixGameManager* registered = _instance.get()) return registered;
    if (TumblixGameManager* found = FindObjectOfType<TumblixGameManager>()) {
        _instance = found;
        return found;
    }
    return nullptr;
}

TumblixGameManager& TumblixGameManager::Instance() {
    if (TumblixGameManager* existing = Existing()) return *existing;
    GameObject& object = GameObject::Create("TumblixGameManager");
    TumblixGameManager& made = object.AddComponent<TumblixGameManager>();
    _instance = &made;
    return made;
}

// ---- set-up ----

void TumblixGameManager::Awake() {
    // A second manager goes away without touching the running match.
    if (TumblixGameManager* registered = _instance.get(); registered && registered != this) {
        Destroy(&gameObject());
        return;
    }
    ShowOn = false;
    _instance = this;
    if (dontDestroy) {
        // Detached first, so that it is no longer the child of an object that goes away with the
        // match scene.
        transform().SetParent(nullptr);
        SceneManager::DontDestroyOnLoad(gameObject());
    }
    // Doubles as the sign that the match is alive: it becomes null when this scene unloads, and
    // Later then drops its work.
    homeScene_ = SceneManager::GetActiveScene();
    LinkCharacterToMatch();
}

void TumblixGameManager::OnEnable() {
    if (_instance.get() != this) return; // a second manager, going away at the end of the frame
    NetworkCallbacksBehaviour::OnEnable();
    // The lists are static and can outlive this manager, and the callbacks capture this. Each
    // handle is kept so that OnDisable can remove exactly these entries.
    expired_ = UiCountdownTimer::OnCountdownTimerHasExpired.Add([this] { GameStart(); });
    cinematic_ = ShowDataContainer::CinematicFinished.Add([this] { CinematicFinishedCheckStartCondition(); });
    finished_ = Show::onShowFinish.Add([this] { ShowFinished(); });
    // Waits die with the match scene, also when the manager outlives it.
    unloaded_ = SceneManager::sceneUnloaded().Add([this](Scene& scene) {
        // Show maps are separate scenes that unload between shows; only the match scene itself
        // ends the waits.
        if (&scene != homeScene_) return;
        homeScene_ = nullptr;
        Tween::Kill(gameObject());
        StopAllCoroutines();
    });
}

void TumblixGameManager::OnDisable() {
    // A second manager returned early from OnEnable and has nothing to remove. Going on would also
    // switch off ShowOn.
    if (_instance.get() != this) return;
    UiCountdownTimer::OnCountdownTimerHasExpired.Remove(expired_);
    ShowDataContainer::CinematicFinished.Remove(cinematic_);
    Show::onShowFinish.Remove(finished_);
    SceneManager::sceneUnloaded().Remove(unloaded_);
    NetworkCallbacksBehaviour::OnDisable();
    ShowOn = false;
}

void TumblixGameManager::Start() {
    if (_instance.get() != this) return;
    Engine::SetTargetFrameRate(-1);
    PlayerProgressManager = GetComponent<::PlayerProgressManager>();
    ShowIndex = 1;
    StartShow(1);
}

void TumblixGameManager::OnDestroy() {
    Tween::Kill(gameObject());
}

void TumblixGameManager::Later(float seconds, std::function<void()> fn) {
    // Bound to this object, so OnDestroy cancels the call before the captured this goes stale. The
    // scene is tested when the delay ends, not when it is requested.
    Tween::DelayedCall(gameObject(), seconds, [this, fn = std::move(fn)] {
        if (homeScene_) fn();
    }).SetUpdate(true);
}

// ---- the show cycle ----

std::shared_ptr<const Show> TumblixGameManager::ChooseShow(std::int32_t n) {
    // Checked before the room is read, because the fallbacks below take element 0. Null makes
    // StartShow leave the match.
    if (!GameShows || GameShows->RaceShows.empty()) {
        Debug::LogError("The show database has no race show: leaving the match");
        return nullptr;
    }
    const std::string& key = n == 1 ? TumblixGame::SHOW1 : n == 2 ? TumblixGame::SHOW2 : TumblixGame::SHOW3;
    const RoomInfo* room = NetworkService::CurrentRoom();
    // Without a room this is a default iterator that must not be compared, so the next condition
    // tests room first.
    auto it = room ? room->props.find(key) : Properties::const_iterator{};
    if (!room || it == room->props.end()) {
        Debug::LogError("NEVER EVER SHOUD THIS HAPPEN");
        return GameShows->RaceShows[0];
    }
    const std::int32_t* index = std::get_if<std::int32_t>(&it->second);
    // -1 asks for the test show. If the database has none, -1 falls through to the range check and
    // the first race show is played.
    if (index && *index == -1 && GameShows->TestShow) return GameShows->TestShow;
    const auto count = static_cast<std::int32_t>(GameShows->RaceShows.size());
    // With 4 race shows, 0 to 3 are valid; 4, or a value of another type, gives show 0.
    if (!index || *index < 0 || *index >= count) {
        Debug::LogError("Room property \"" + key + "\" = " + ToText(it->second) +
                        " is not a race show (0 to " + std::to_string(count - 1) +
                        "): playing the first race show");
        return GameShows->RaceShows[0];
    }
    return GameShows->RaceShows[static_cast<std::size_t>(*index)];
}

void TumblixGameManager::WriteShowPlayers() {
    const RoomInfo* room = NetworkService::CurrentRoom();
    // Freezes the number of starters for the rules: with 8 written and WinPercent 0.5, a race
    // still needs 4 finishers after two players have left.
    if (room)
        NetworkService::SetRoomProperties(
            {{TumblixGame::ShowStartPlayersCountKey, static_cast<std::int32_t>(room->playerCount)}});
}

void TumblixGameManager::StartShow(std::int32_t n) {
    Debug::Log("Start Show : " + std::to_string(n));
    // Taken at the very start, as HasStartTimeOfThisShow treats an earlier countdown time as the
    // previous show's.
    showStartedAt_ = NetworkService::ServerTimestamp();
    showOpened_ = showEnded_ = verdict_ = false;
    Sound::SoundMaster::Instance().PlaySound("StartGameplay");
    if (OrbitCamera) OrbitCamera->ResetCamera();

    // Cleared before the new map loads; a true left from the last show would let AllLoadedCheck
    // count this player as ready.
    NetworkService::SetLocalPlayerProperties({{TumblixGame::PLAYER_FINISH_CINEMATIC, false}});
    if (NetworkService::IsMasterClient()) WriteShowPlayers();

    // Must come before ChooseShow, since TheShow still names the previous map here.
    if (TheShow && SceneManager::GetSceneByName(TheShow->ShowMapName))
        SceneManager::UnloadSceneAsync(TheShow->ShowMapName);

    TheShow = ChooseShow(n);
    if (!TheShow) {
        FunctionLibrary::LeaveGame();
        return;
    }
    EventLog::Write("show", {{"show", n}, {"map", TheShow->ShowMapName}});
    UiManager::Instance().UpdateUiForNewShow(*TheShow);

    const std::string map = TheShow->ShowMapName;
    AsyncOp load = SceneManager::LoadSceneAsync(map, LoadSceneMode::Additive);
    if (load) {
        // The load can complete after the manager is gone, so the callback holds a Ref it can test
        // and its own copy of the name.
        Ref<TumblixGameManager> self(this);
        load->OnCompleted([self, map](AsyncOperation&) {
            if (self) self->MapLoadedCompleted(map);
        });
    } else {
        AbandonShow("Show map \"" + map + "\" cannot be loaded: leaving the match");
        return;
    }

    if (PlayerProgressManager) PlayerProgressManager->PrepareForShow();
    UiManager& ui = UiManager::Instance();
    if (ui.UiFinishScreens) ui.UiFinishScreens->ResetScreen();
    SpectatorManager::Instance().SpectacleStop();
}

void TumblixGameManager::MapLoadedCompleted(const std::string& mapName) {
    if (game::Maps::BuildFailed(mapName)) {
        // An empty map has no finish and no intro end: a show on it would never end.
        AbandonShow("Show map \"" + mapName + "\" failed to load: leaving the match");
        return;
    }
    Scene* map = SceneManager::GetSceneByName(mapName);
    // Searches only the scene just loaded, because the previous map unloads asynchronously and its
    // container may still be there.
    ShowDataContainer* container = map ? map->FindObjectOfType<ShowDataContainer>(true) : nullptr;
    const Transform* origin = nullptr;
    if (container) {
        container->StartCinematicEffect();
        if (container->SpawnPoint)
            origin = &container->SpawnPoint->transform();
        else
            Debug::LogError("Map \"" + mapName +
                            "\" has no spawn point: the start grid is at the world origin");
    } else {
        Debug::LogError("Map \"" + mapName +
                        "\" has no ShowDataContainer: no intro, the start grid is at the world origin");
        // Stands in for the missing intro, so that this client still reports ready.
        Later(1.0f, [] {
            if (!ShowDataContainer::CinematicFinished.empty()) ShowDataContainer::CinematicFinished.Invoke();
        });
    }
    const Vector3 spawn = FunctionLibrary::GetMyStartSpawnLocation(origin);

    // From the second show on the rig already exists and is moved. TriggerMeEverywhere(true)
    // undoes the false that a finish or an elimination set in the last show.
    if (ThePlayer* rig = LocalPlayer.get()) {
        rig->TeleportPlayer(spawn, kIdentity);
        if (rig->Controller) rig->Controller->TriggerMeEverywhere(true);
        return;
    }
    GameObject* made = Templates::Instantiate(PlayerToSpawn, spawn, transform().rotation());
    LocalPlayer = made ? made->GetComponent<ThePlayer>() : nullptr;
    if (!LocalPlayer) Debug::LogError("The player rig \"" + PlayerToSpawn + "\" has no ThePlayer");
}

void TumblixGameManager::AbandonShow(const std::string& why) {
    Debug::LogError(why);
    ShowOn = false;
    // Makes GameStart ignore a countdown that the other clients may still bring to its end while
    // the notice is up.
    showEnded_ = true;
    UiManager& ui = UiManager::Instance();
    if (ui.UiGameplay) ui.UiGameplay->ShowNotice(kMapFailedNotice);
    Later(kDisconnectNoticeSeconds, [] { FunctionLibrary::LeaveGame(); });
}

void TumblixGameManager::CinematicFinishedCheckStartCondition() {
    // The master's own intro end sets the start time without waiting for the others. The property
    // below lets AllLoadedCheck supply one if this show still has none.
    if (NetworkService::IsMasterClient()) UiCountdownTimer::SetStartTime();
    NetworkService::SetLocalPlayerProperties({{TumblixGame::PLAYER_FINISH_CINEMATIC, true}});
}

bool TumblixGameManager::HasStartTimeOfThisShow() const {
    // A start time from before this show began is the previous show's.
    return UiCountdownTimer::TryGetStartTime(startTimestamp) &&
           TimestampDiff(startTimestamp, showStartedAt_) >= 0;
}

void TumblixGameManager::AllLoadedCheck() {
    for (const NetPlayer& p : NetworkService::PlayerList()) {
        const bool* loaded = Find<bool>(p.props, TumblixGame::PLAYER_FINISH_CINEMATIC);
        // A player whose property is missing counts as not ready, so one such player holds the
        // check back.
        if (!loaded || !*loaded) {
            Debug::Log("Waiting for other players...! ");
            return;
        }
    }
    // The check runs again on every readiness change; without this test a late one would restart a
    // countdown already under way.
    if (!HasStartTimeOfThisShow()) UiCountdownTimer::SetStartTime();
}

void TumblixGameManager::OnPlayerPropertiesChanged(const NetPlayer&, const Properties& changed) {
    // While ShowOn is false the flags being reset for a new show do not run its rule.
    if (ShowOn && changed.count(TumblixGame::ShowCheck) && PlayerProgressManager)
        PlayerProgressManager->GameProgressUpdate();
    if (NetworkService::IsMasterClient() && changed.count(TumblixGame::PLAYER_FINISH_CINEMATIC))
        AllLoadedCheck();
}

void TumblixGameManager::GameStart() {
    // A countdown can expire after the show was abandoned or ended, and must not open it again.
    if (!TheShow || showEnded_) return;
    Debug::LogError("Game Started");
    ShowOn = true;
    // From here AcceptVerdict takes a verdict for this show.
    showOpened_ = true;
    if (UiManager::Instance().UiGameplay)
        UiManager::Instance().UiGameplay->DisplayProgress(TheShow->ShowType, 0);
    Sound::SoundMaster::Instance().PlaySound("StartGame");
    if (TheShow->UseVariants)
        if (ShowDataContainer* container = FindObjectOfType<ShowDataContainer>())
            container->ActivateMapSpecific(TheShow->MapSpecific);
    AnalyticsShowProgress(ProgressionStatus::Start);
    EventLog::Write("countdown-ended", {{"show", ShowIndex}});
}

void TumblixGameManager::ShowFinished() {
    // The rule raises its event again on later flag changes, so clearing ShowOn makes the rest run
    // once per show. Every client ends the show this way, but only the master sends verdicts.
    if (!ShowOn) return;
    ShowOn = false;
    showEnded_ = true;
    Debug::LogError("Show Finished NEXT!!!");
    AnalyticsShowProgress(ProgressionStatus::Complete);
    if (NetworkService::IsMasterClient()) SendVerdicts();
}

void TumblixGameManager::SendVerdicts() {
    NetworkView* view = networkView();
    if (!view || !TheShow) return;
    for (const NetPlayer& p : NetworkService::PlayerList()) {
        const bool* flag = Find<bool>(p.props, TumblixGame::ShowCheck);
        if (!flag) continue;
        const bool passed = TheShow->HasPassed(*flag);
        Debug::LogError(std::string("Player has : ") + TrueFalse(passed));
        // Passing show 1 or 2 sends "PassedShow"; passing show 3, the last, sends "GameWon". Each
        // player gets only their own verdict.
        const char* verdict = !passed                                   ? "EliminatePlayer"
                              : ShowIndex == TumblixGame::LastShowIndex ? "GameWon"
                                                                        : "PassedShow";
        view->RPC(verdict, p);
    }
}

// ---- verdicts ----

bool TumblixGameManager::AcceptVerdict(const char* name, const RpcInfo& info) {
    // Three conditions in order: the sender is the room's current master, this show has had no
    // verdict yet, and it has opened on this client. The last also turns away a late verdict of
    // the previous show once StartShow has reset the flags.
    const RoomInfo* room = NetworkService::CurrentRoom();
    std::string why;
    if (!room || info.sender.actor != room->master)
        why = "not from the master client";
    else if (verdict_)
        why = "show " + std::to_string(ShowIndex) + " has had its verdict";
    else if (!showOpened_)
        why = "show " + std::to_string(ShowIndex) + " has not started on this client";
    if (why.empty()) {
        // Set at once, so a repeat sent by a new master cannot pay the points or schedule the next
        // step twice.
        verdict_ = true;
        return true;
    }
    Debug::Log(std::string("Verdict \"") + name + "\" from player " + std::to_string(info.sender.actor) +
               " ignored: " + why);
    return false;
}

void TumblixGameManager::EliminatePlayer(const RpcInfo& info) {
    if (!AcceptVerdict("EliminatePlayer", info)) return;
    AddDailyChestPoints(5);
    Debug::LogError("PlayerEliminated");
    UiManager& ui = UiManager::Instance();
    if (ui.UiFinishScreens) ui.UiFinishScreens->ShowEliminated(ShowIndex == 3);
    // Out in show 1 or 2: more points, and battle points for the menu to credit.
    struct Extra {
        int points, battlePoints;
    };
    static constexpr Extra kExtra[] = {{10, 100}, {15, 200}};
    int points = 5, battlePoints = 0;
    // Out in show 1 gives 5 + 10 = 15 chest points and 100 battle points, in show 2 5 + 15 = 20
    // and 200. In show 3 it stays at 5, and the battle point preference is not written.
    if (ShowIndex == 1 || ShowIndex == 2) {
        const Extra& extra = kExtra[ShowIndex - 1];
        AddDailyChestPoints(extra.points);
        SetPreference(kBattlePointKey, extra.battlePoints);
        points += extra.points;
        battlePoints = extra.battlePoints;
    }
    WriteVerdictEvent("EliminatePlayer", points, battlePoints);
    Later(3.0f, [] { FunctionLibrary::LeaveGame(); });
}

void TumblixGameManager::PassedShow(const RpcInfo& info) {
    if (!AcceptVerdict("PassedShow", info)) return;
    Debug::LogError("PassedShow");
    // The master's verdict can arrive before this client's own rule has ended the show; clearing
    // ShowOn keeps ShowFinished from running afterwards.
    ShowOn = false;
    UiManager& ui = UiManager::Instance();
    if (ui.UiFinishScreens) ui.UiFinishScreens->ShowPassed();
    WriteVerdictEvent("PassedShow", 0, 0);
    // Each client moves on by its own five second delay; no message starts the next show.
    Later(5.0f, [this] {
        ShowIndex += 1;
        StartShow(ShowIndex);
    });
}

void TumblixGameManager::GameWon(const RpcInfo& info) {
    if (!AcceptVerdict("GameWon", info)) return;
    Debug::LogError("GameWon");
    ShowOn = false;
    UiManager& ui = UiManager::Instance();
    if (ui.UiFinishScreens) ui.UiFinishScreens->ShowWin();
    // Points are added before AutoSave, so that the save includes them. Unlike the other two
    // verdicts, nothing is scheduled afterwards, and the win screen stays until the player leaves.
    AddDailyChestPoints(25);
    SetPreference(kBattlePointKey, 350);
    SetPreference(kShowRateUsKey, 1);
    UWorld::AutoSave();
    Debug::LogError("Chest Added");
    WriteVerdictEvent("GameWon", 25, 350);
}

// ---- the local player during the show ----

void TumblixGameManager::PlayerFallOff() {
    if (!TheShow) return;
    // Goes by the asset's ShowType: a fall costs only time in a race or plaza, but puts the player
    // out in elimination and survival.
    switch (TheShow->ShowType) {
    case ShowType::Race:
    case ShowType::Plaza:
        if (LocalPlayer) LocalPlayer->PlayerRespawn();
        break;
    case ShowType::Elimination:
    case ShowType::Survival:
        ShowPlayerEliminated();
        break;
    default:
        Debug::LogError("NO ERROR");
    }
}

void TumblixGameManager::ShowPlayerEliminated() {
    // In these shows true means out. The property change is what makes the clients run the rule;
    // the lines below only affect this player's view and avatar.
    NetworkService::SetLocalPlayerProperties({{TumblixGame::ShowCheck, true}});
    SpectatorManager::Instance().SpectacleStart();
    if (ThePlayer* rig = LocalPlayer.get()) {
        if (rig->Controller) rig->Controller->TriggerMeEverywhere(false);
        rig->PlayerHide();
    }
}

void TumblixGameManager::OnBtnQuitGame() {
    FunctionLibrary::LeaveGame();
}

void TumblixGameManager::FrameSet(int targetFrame) {
    Engine::SetTargetFrameRate(targetFrame);
}

void TumblixGameManager::AnalyticsShowProgress(ProgressionStatus status) {
    // Limits the event names to "Level1" to "Level3".
    if (ShowIndex < 1 || ShowIndex > 3) return;
    Analytics::NewProgressionEvent(status, "Level" + std::to_string(ShowIndex));
}

// ---- networking ----

void TumblixGameManager::OnDisconnected(DisconnectCause cause) {
    AnalyticsShowProgress(ProgressionStatus::Fail);
    // Cleared so that no rule or verdict round runs while the notice is shown; the delay gives the
    // player time to read it.
    ShowOn = false;
    Debug::LogError(std::string("Disconnected (") + ToString(cause) + "): back to the menu");
    UiManager& ui = UiManager::Instance();
    if (ui.UiGameplay) ui.UiGameplay->ShowNotice("Connection lost");
    Later(kDisconnectNoticeSeconds, [] { FunctionLibrary::LeaveGame(); });
}

void TumblixGameManager::OnJoinedRoom() {
    StartShow(1);
}

void TumblixGameManager::OnMasterClientSwitched(const NetPlayer& newMaster) {
    if (newMaster.actor != NetworkService::LocalPlayer().actor) return;
    Debug::Log("Master client switched to this client in show " + std::to_string(ShowIndex));
    // A show that is running needs nothing here: each client evaluates the rule itself, and
    // ShowFinished asks who is master at the moment it ends.
    if (showEnded_) {
        // The verdicts the old master may not have sent; a client that has its verdict ignores a second.
        SendVerdicts();
    } else if (!showOpened_) {
        // The old master may have left before writing the starters or the start time, so both are
        // made up for. AllLoadedCheck keeps a start time that already belongs to this show.
        WriteShowPlayers();
        AllLoadedCheck();
    }
}

} // namespace Assets::Scripts::Gameplay
