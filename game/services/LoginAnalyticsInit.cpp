#include "game/services/LoginAnalyticsInit.h"

#include "engine/core/Log.h"
#include "sdk/analytics/LoginAnalytics.h"

using namespace tumblix;

void LoginAnalyticsInit::Start() {
    // The continuation runs on the check's worker thread: it logs and calls the service, nothing else.
    LoginAnalytics::CheckAndFixDependenciesAsync([](DependencyStatus status) {
        if (status == DependencyStatus::Available) {
            LoginAnalytics::DefaultInstance();
            Debug::LogError("LoginAnalytics is ready to use");
            LoginAnalytics::LogEvent(LoginAnalytics::kEventLogin);
        } else {
            Debug::LogError(std::string("Could not resolve all LoginAnalytics dependencies: ") +
                            ToString(status));
        }
    });
}
