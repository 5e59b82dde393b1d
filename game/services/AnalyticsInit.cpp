/*
 * On iPhone this component is the permission listener and its answer methods initialise analytics;
 * elsewhere initialization precedes the first event.
 */
#include "game/services/AnalyticsInit.h"

#include "engine/core/Application.h"

using namespace tumblix;

void AnalyticsInit::Start() {
    if (Application::platform() == RuntimePlatform::IPhonePlayer) {
        Analytics::RequestTrackingAuthorization(*this);
        return;
    }
    Analytics::Initialize();
    Analytics::NewProgressionEvent(ProgressionStatus::Undefined, "EnterGame");
}
