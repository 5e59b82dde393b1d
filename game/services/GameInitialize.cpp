/*
 * Drives the boot as one coroutine over a step marker: a block runs when the marker names it and
 * moves the marker on, so a first run falls through the blocks in order. An exception leaves the
 * marker where it stood and sets the failure flag, and Resume starts the same coroutine again from
 * there. The first block fills the shared profile that later ones use. The day check is a
 * coroutine of its own, joined to the chain through a task.
 */
#include "game/services/GameInitialize.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "game/customization/FullCharacter.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "game/services/Authentication.h"
#include "game/wallet/WalletManager.h"
#include "sdk/backend/BackendServices.h"

#include <stdexcept>

namespace Assets::Scripts::GameManager {

using namespace tumblix;
using SaveUtility::MSave;

void GameInitialize::Initialize() {
    // The step moves before the coroutine starts, so a second call is ignored even while the first
    // chain is still waiting.
    if (step_ != Step::NotStarted) return;
    step_ = Step::Profile;
    StartTask(Chain());
}

void GameInitialize::Resume() {
    // The flag is cleared before the restart, so a second press does not start a second chain
    // beside the first.
    if (!failed_) return;
    failed_ = false;
    StartTask(Chain());
}

void GameInitialize::Fail(const std::exception& e) {
    Debug::LogException(e);
    failed_ = true;
    if (auto* auth = GetComponent<Cloud::Authentication>()) auth->ShowConnectionError();
}

Routine GameInitialize::Chain() {
    try {
        if (step_ == Step::Profile) {
            std::optional<Player> loaded;
            // A damaged file is kept aside by the loader, and the start goes on as a first one.
            if (MSave::Exist()) loaded = MSave::LoadData(Player(), "playerData");
            if (loaded) {
                UWorld::playerSaveData = std::make_unique<Player>(std::move(*loaded));
                step_ = Step::Wallet;
            } else {
                // Reached with no file and with one that gave no profile; a new profile takes the
                // Grant step, a loaded one skips it.
                UWorld::playerSaveData = std::make_unique<Player>();
                step_ = Step::Grant;
            }
            if (!_soundPlayer.empty() && Templates::Has(_soundPlayer)) Templates::Instantiate(_soundPlayer);
        }
        if (step_ == Step::Grant) {
            std::shared_ptr<const FullCharacter> costume =
                _defaultCharacter.empty() ? nullptr : Resources::Load<FullCharacter>(_defaultCharacter);
            if (!costume)
                throw std::runtime_error("GameInitialize: no default character \"" + _defaultCharacter +
                                         "\"");
            costume->GetFree();
            // Moved only after the grant: a throw above leaves Grant in place, and the retry uses
            // the profile already made.
            step_ = Step::Wallet;
        }
        if (step_ == Step::Wallet) {
            Wallet::WalletManager::Initialize(UWorld::playerSaveData->walletData);
            Debug::Log(std::string(" Game initialized successfully ") +
                       (UWorld::playerSaveData->experience.isPremium ? "True" : "False"));
            step_ = Step::DayCheck;
        }
        if (step_ == Step::DayCheck) {
            // A failed check is thrown again here, before the step moves, so the retry repeats it
            // without loading the profile again.
            co_await DailyReset();
            step_ = Step::Switch;
        }
        if (step_ == Step::Switch) {
            step_ = Step::Done;
            Tween::DelayedCall(gameObject(), 1.0f, [this] { LoadMenuScene(); }).SetUpdate(true);
        }
    } catch (const std::exception& e) {
        Fail(e);
    }
}

void GameInitialize::LoadMenuScene() {
    SceneManager::LoadScene(1);
}

Task<> GameInitialize::DailyReset() {
    TaskSource<> done;
    StartTask(DailyResetRoutine(done));
    return done.task();
}

// The source is taken by value, so the coroutine's frame keeps it after DailyReset has returned.
// Both endings must settle it, or the awaiting chain would stay suspended.
Routine GameInitialize::DailyResetRoutine(TaskSource<> done) {
    try {
        co_await BackendServices::InitializeAsync();
        if (!AuthenticationService::IsSignedIn()) co_await AuthenticationService::SignInAnonymouslyAsync();
        const ResultType r = co_await CloudCodeService::CallEndpointAsync<ResultType>("HasPassedDay");
        Debug::Log(DayCheckLine(r));
        if (r.isDayPassed) {
            UWorld::playerSaveData->rewards = RewardSystem::RewardSave();
            Debug::Log("Reset");
            // The backend keeps the day passed until it hears that the reset is in the file: a reset lost
            // before the save, or a reply lost on the way, is made again at the next start.
            if (UWorld::AutoSave()) {
                nlohmann::json day = nlohmann::json::object();
                day["day"] = r.currentDay.ToWire();
                Task<nlohmann::json> ack = CloudCodeService::CallEndpointJsonAsync("AcknowledgeDay", std::move(day));
                std::string failure;
                // Handled apart from the outer catch, so that a failed acknowledgement still ends
                // the task with success and the boot goes on.
                try {
                    co_await ack;
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                if (!failure.empty())
                    Debug::LogError("The day's reset is saved but not acknowledged (" + failure +
                                    "); the next start resets again");
            }
        }
        done.SetResult();
    } catch (...) {
        done.SetException(std::current_exception());
    }
}

} // namespace Assets::Scripts::GameManager
