/*
 * Turns a start moment kept in the room's properties into a local countdown. SetStartTime writes
 * the moment; OnEnable and OnRoomPropertiesChanged both lead to Initialize, which copies it to
 * startTime and either arms Update or ends at once. Update recomputes the time left on each call
 * until OnTimerEnds stops it and invokes the listeners. Listeners go in after SetStartTime and
 * while the object is enabled, since SetStartTime and OnDisable both drop them.
 */
#include "game/rooms/LobbyCountdownTimer.h"

#include "engine/core/Log.h"
#include "engine/ui/NumberText.h"
#include "net/service/NetworkService.h"

using namespace tumblix;

void LobbyCountdownTimer::SetStartTime() {
    OnCountdownTimerHasExpired.Clear();
    NetworkService::SetRoomProperties({{CountdownStartTimeKey, NetworkService::ServerTimestamp()}});
}

CallbackToken LobbyCountdownTimer::AddExpiredListener(CountdownTimerHasExpired listener) {
    return OnCountdownTimerHasExpired.Add(std::move(listener));
}

bool LobbyCountdownTimer::RemoveExpiredListener(CallbackToken& token) {
    return OnCountdownTimerHasExpired.Remove(token);
}

bool LobbyCountdownTimer::TryGetStartTime(std::int32_t& startTimestamp) const {
    startTimestamp = NetworkService::ServerTimestamp();
    const RoomInfo* room = NetworkService::CurrentRoom();
    if (!room) return false;
    auto it = room->props.find(CountdownStartTimeKey);
    if (it == room->props.end() || !std::holds_alternative<std::int32_t>(it->second)) return false;
    startTimestamp = std::get<std::int32_t>(it->second);
    return true;
}

// With Countdown 5 and a start 3500 ms ago this gives 5 - 3.5 = 1.5; past the end it goes
// negative.
float LobbyCountdownTimer::TimeRemaining() const {
    const std::int32_t elapsedMs = TimestampDiff(NetworkService::ServerTimestamp(), startTime);
    return static_cast<float>(Countdown) - static_cast<float>(elapsedMs) / 1000.0f;
}

void LobbyCountdownTimer::OnEnable() {
    NetworkCallbacksBehaviour::OnEnable();
    Initialize();
}

void LobbyCountdownTimer::OnDisable() {
    NetworkCallbacksBehaviour::OnDisable();
    OnCountdownTimerHasExpired.Clear();
}

void LobbyCountdownTimer::OnRoomPropertiesChanged(const Properties& changed) {
    if (changed.count(CountdownStartTimeKey)) Initialize();
}

void LobbyCountdownTimer::Initialize() {
    std::int32_t moment = 0;
    if (!TryGetStartTime(moment)) return;
    startTime = moment;
    Debug::Log("Timer \"" + CountdownStartTimeKey + "\" started.");
    // A start moment already 8 s old gives 5 - 8 = -3, so the countdown ends here without running.
    if (TimeRemaining() > 0)
        isTimerRunning = true;
    else
        OnTimerEnds();
}

void LobbyCountdownTimer::Update() {
    if (!isTimerRunning) return;
    const float r = TimeRemaining();
    Debug::Log("Timer : " + NumberText(r));
    if (Text) Text->SetText(r < static_cast<float>(LastToShow) ? " " + GroupedNumberText(r) + " " : "");
    // A countdown seen only 10 s or more past its end (a paused app) is stale: it is left showing.
    if (r > -10.0f && r < 0.0f) OnTimerEnds();
}

void LobbyCountdownTimer::OnTimerEnds() {
    // Cleared before the listeners run, so a listener that starts a new countdown does not have
    // its running flag wiped.
    isTimerRunning = false;
    if (Text) Text->SetText("");
    if (!OnCountdownTimerHasExpired.empty()) OnCountdownTimerHasExpired.Invoke();
}
