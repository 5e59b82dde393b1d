// Starts the analytics service: after the tracking-permission prompt on iPhone and iPad (whatever the
// answer), at once elsewhere, where it also reports the start of the game.
#pragma once

#include "engine/core/Component.h"
#include "sdk/analytics/Analytics.h"

class AnalyticsInit : public tumblix::Component, public tumblix::IAnalyticsATTListener {
public:
    void Start() override;

    void AnalyticsATTStatusNotDetermined() override { tumblix::Analytics::Initialize(); }
    void AnalyticsATTStatusRestricted() override { tumblix::Analytics::Initialize(); }
    void AnalyticsATTStatusDenied() override { tumblix::Analytics::Initialize(); }
    void AnalyticsATTStatusAuthorized() override { tumblix::Analytics::Initialize(); }
};
