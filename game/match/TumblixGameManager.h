// The match manager: on every client of the room it plays up to three shows in a row — map swap, intro,
// start slot, synchronized countdown, show, rule, and the verdict the master client sends — gates input
// through the show-on flag, and pays the match's rewards into the profile and the preference keys.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/match/Show.h"
#include "game/match/ShowsDatabase.h"
#include "net/service/NetworkBehaviour.h"
#include "sdk/analytics/Analytics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CharacterCamera;
class ThePlayer;
class PlayerProgressManager;

namespace Assets::Scripts::Gameplay {

// Tells the player character where the match's gate, camera, controls, spectator list, checkpoint and
// camera presets are.
void LinkCharacterToMatch();

class TumblixGameManager : public tumblix::NetworkCallbacksBehaviour {
public:
    TumblixGameManager();

    // The registered manager, else the first in the loaded scenes, else a new one.
    static TumblixGameManager& Instance();
    // The registered or a loaded manager; none when the match scene is not up (a map on its own).
    static TumblixGameManager* Existing();

    // Designer data, set before the creation step.
    void SetDontDestroy(bool keep) { dontDestroy = keep; }
    std::string PlayerToSpawn = "PlayerRig"; // template of the local player rig
    tumblix::Ref<CharacterCamera> OrbitCamera;
    std::shared_ptr<const ShowsDatabase> GameShows;

    std::shared_ptr<const Show> TheShow;
    static inline std::int32_t ShowIndex = 1;
    tumblix::Ref<ThePlayer> LocalPlayer;
    static inline bool ShowOn = false;
    tumblix::Ref<::PlayerProgressManager> PlayerProgressManager;

    // Preference keys.
    static constexpr const char* kBattlePointKey = "BattlePoint";
    static constexpr const char* kShowRateUsKey = "ShowRateUS";
    // Seconds of the notice before a lost connection takes the player back to the menu.
    static constexpr float kDisconnectNoticeSeconds = 3.0f;
    // The notice of a show whose map did not load; the same wait follows it.
    static constexpr const char* kMapFailedNotice = "This show's map could not be loaded";

    void StartShow(std::int32_t NewShowIndex);
    void GameStart();
    void ShowFinished();
    void EliminatePlayer(const tumblix::RpcInfo& info);
    void PassedShow(const tumblix::RpcInfo& info);
    void GameWon(const tumblix::RpcInfo& info);
    void PlayerFallOff();
    void ShowPlayerEliminated();
    void OnBtnQuitGame();
    void FrameSet(int targetFrame);
    void LoadShowMap() {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

    void OnPlayerPropertiesChanged(const tumblix::NetPlayer& target,
                                   const tumblix::Properties& changed) override;
    void OnDisconnected(tumblix::DisconnectCause cause) override;
    void OnJoinedRoom() override;
    void OnMasterClientSwitched(const tumblix::NetPlayer& newMaster) override;

    // Where this client is in the current show.
    bool showOpened() const { return showOpened_; }
    bool showEnded() const { return showEnded_; }
    bool hasVerdict() const { return verdict_; }

private:
    void MapLoadedCompleted(const std::string& mapName);
    void CinematicFinishedCheckStartCondition();
    void AllLoadedCheck();
    bool HasStartTimeOfThisShow() const;
    void SendVerdicts();
    bool AcceptVerdict(const char* name, const tumblix::RpcInfo& info);
    std::shared_ptr<const Show> ChooseShow(std::int32_t n);
    void AnalyticsShowProgress(tumblix::ProgressionStatus status);
    void WriteShowPlayers();
    // The show cannot be played on this client: a notice, then back to the menu.
    void AbandonShow(const std::string& why);
    // A delayed call on unscaled time that dies with the manager and with the match scene.
    void Later(float seconds, std::function<void()> fn);

    bool dontDestroy = false;
    static inline tumblix::Ref<TumblixGameManager> _instance;
    static inline std::int32_t startTimestamp = 0;

    std::int32_t showStartedAt_ = 0; // server time of this client's show start
    bool showOpened_ = false, showEnded_ = false, verdict_ = false;
    tumblix::Scene* homeScene_ = nullptr;
    tumblix::CallbackToken expired_, cinematic_, finished_, unloaded_;
};

} // namespace Assets::Scripts::Gameplay
