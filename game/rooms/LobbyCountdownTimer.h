// The lobby's auto-start countdown: counts down from a start moment stored in the room, on the shared server
// clock, shows the last seconds and raises its expiry event when the time is up.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "net/service/NetworkBehaviour.h"

#include <cstdint>
#include <string>

class LobbyCountdownTimer : public tumblix::NetworkCallbacksBehaviour {
public:
    using CountdownTimerHasExpired = std::function<void()>;

    std::string CountdownStartTimeKey = "AutoCon";
    std::int32_t Countdown = 5;  // seconds
    std::int32_t LastToShow = 5; // seconds: the label shows the remaining time only below this
    tumblix::Ref<tumblix::RichText> Text;

    // Starts a new countdown for the whole room: drops every listener, then writes the start moment.
    void SetStartTime();
    tumblix::CallbackToken AddExpiredListener(CountdownTimerHasExpired listener);
    bool RemoveExpiredListener(tumblix::CallbackToken& token);
    // The current server timestamp in `startTimestamp`, replaced by the room's start moment when it has one.
    bool TryGetStartTime(std::int32_t& startTimestamp) const;

    bool isRunning() const { return isTimerRunning; }
    // Seconds left, from the stored start moment.
    float TimeRemaining() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnRoomPropertiesChanged(const tumblix::Properties& changed) override;

private:
    void Initialize();
    void OnTimerEnds();

    bool isTimerRunning = false;
    std::int32_t startTime = 0;
    tumblix::CallbackList<> OnCountdownTimerHasExpired;
};
