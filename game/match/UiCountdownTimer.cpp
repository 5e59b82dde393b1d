/*
 * One server timestamp, kept in the room's properties, drives two clocks here: the countdown
 * before a show and the game timer during it. Writing that property leads through the change
 * callback to Initialize, which copies the stamp into startTime and starts the countdown. Update
 * then works out both remaining times from the server clock each frame, so no time is accumulated
 * locally. Both clocks share the same text and background.
 */
#include "game/match/UiCountdownTimer.h"

#include "engine/core/Log.h"
#include "engine/ui/NumberText.h"
#include "game/match/TumblixGame.h"
#include "game/match/TumblixGameManager.h"
#include "net/service/NetworkService.h"

using namespace tumblix;
using Assets::Scripts::Gameplay::TumblixGameManager;

void UiCountdownTimer::SetStartTime() {
    std::int32_t previous = 0;
    const bool wasSet = TryGetStartTime(previous);
    const Properties props{{CountdownStartTime, NetworkService::ServerTimestamp()}};
    NetworkService::SetRoomProperties(props);
    Debug::Log("Set Custom Props for Time: " + ToText(props) + " wasSet: " + (wasSet ? "True" : "False"));
}

bool UiCountdownTimer::TryGetStartTime(std::int32_t& startTimestamp) {
    startTimestamp = NetworkService::ServerTimestamp();
    if (!NetworkService::IsConnected()) return false;
    const RoomInfo* room = NetworkService::CurrentRoom();
    if (!room) return false;
    const std::int32_t* value = Find<std::int32_t>(room->props, CountdownStartTime);
    if (!value) return false;
    startTimestamp = *value;
    return true;
}

// Server timestamps are in milliseconds: a start 12500 ms ago gives 12.5, which leaves -2.5 of a
// 10 second countdown.
float UiCountdownTimer::SecondsSinceStart() const {
    return static_cast<float>(TimestampDiff(NetworkService::ServerTimestamp(), startTime)) / 1000.0f;
}

// Counts from the same moment as the countdown, so the countdown is part of the game time: with
// GameTimer 60 and Countdown 10, 50 seconds remain when the countdown ends.
float UiCountdownTimer::GameTimeRemaining() const {
    return GameTimer - SecondsSinceStart();
}

float UiCountdownTimer::TimeRemaining() const {
    return Countdown - SecondsSinceStart();
}

void UiCountdownTimer::Start() {
    if (!Text) Debug::LogError("Reference to 'Text' is not set. Please set a valid reference.");
    GameTimer = static_cast<float>(TumblixGame::GameTime);
}

void UiCountdownTimer::OnEnable() {
    NetworkCallbacksBehaviour::OnEnable();
    Initialize();
}

void UiCountdownTimer::OnRoomPropertiesChanged(const Properties& changed) {
    Debug::Log("CountdownTimer.OnRoomPropertiesUpdate " + ToText(changed));
    // Other property changes must not get through: after the countdown has ended, Initialize would
    // raise the expiry event again and re-arm the game timer.
    if (changed.count(CountdownStartTime)) Initialize();
}

void UiCountdownTimer::Initialize() {
    std::int32_t moment = 0;
    if (TryGetStartTime(moment)) {
        startTime = moment;
        Debug::Log("Initialize sets StartTime " + std::to_string(startTime) +
                   " server time now: " + std::to_string(NetworkService::ServerTimestamp()) +
                   " remain: " + NumberText(TimeRemaining()));
        // A client that reads the stamp 4 seconds late runs the remaining 6 of 10; one that reads
        // it after 10 seconds goes straight to the expiry.
        if (TimeRemaining() > 0) {
            isTimerRunning = true;
            ShowBg(true);
        } else {
            OnTimerEnds();
        }
    }
    gameFinished = false;
}

void UiCountdownTimer::Update() {
    if (!gameFinished && TumblixGameManager::ShowOn) {
        const float g = GameTimeRemaining();
        if (g < 5) {
            ShowBg(true);
            if (Text) Text->SetText(" " + GroupedNumberText(g) + " ");
        }
        if (g < 0) {
            if (TumblixGameManager* manager = TumblixGameManager::Existing()) manager->ShowFinished();
            ShowBg(false);
            // Latches the end, so ShowFinished is not called every frame; the next Initialize
            // releases it.
            gameFinished = true;
        }
    }
    if (isTimerRunning) {
        const float r = TimeRemaining();
        if (Text) Text->SetText(" " + GroupedNumberText(r) + " ");
        if (!(r > 0)) OnTimerEnds();
    }
}

void UiCountdownTimer::OnTimerEnds() {
    // Cleared before the event is raised, so a listener that starts a new countdown does not have
    // its flag overwritten.
    isTimerRunning = false;
    ShowBg(false);
    Debug::Log("Emptying info text.");
    if (Text) Text->SetText("");
    if (!OnCountdownTimerHasExpired.empty()) OnCountdownTimerHasExpired.Invoke();
}

void UiCountdownTimer::ShowBg(bool on) {
    if (Bg) Bg->SetActive(on);
}
