// The room-synchronized countdown before a show and the in-show game timer: the master writes the server
// time into the room's "StartTime", every client counts down from it on the server clock and raises the
// expiry event at zero; the game timer ends the show when the game time is used up.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "net/service/NetworkBehaviour.h"

#include <cstdint>

class UiCountdownTimer : public tumblix::NetworkCallbacksBehaviour {
public:
    static inline tumblix::CallbackList<> OnCountdownTimerHasExpired;
    static constexpr const char* CountdownStartTime = "StartTime";

    float Countdown = 10; // seconds
    tumblix::Ref<tumblix::RichText> Text;
    tumblix::Ref<tumblix::GameObject> Bg;

    // Master client: the room's "StartTime" = now on the server clock.
    static void SetStartTime();
    // Now on the server clock, replaced by the room's "StartTime" when there is one.
    static bool TryGetStartTime(std::int32_t& startTimestamp);

    float GameTimeRemaining() const;
    bool isRunning() const { return isTimerRunning; }

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnRoomPropertiesChanged(const tumblix::Properties& changed) override;

private:
    float TimeRemaining() const;
    float SecondsSinceStart() const;
    void Initialize();
    void OnTimerEnds();
    void ShowBg(bool on);

    bool isTimerRunning = false;
    std::int32_t startTime = 0;
    float GameTimer = 0;
    bool gameFinished = true;
};
