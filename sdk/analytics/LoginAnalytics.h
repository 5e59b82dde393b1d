// Stand-in for the second analytics SDK: a dependency check that completes on a worker thread, a default
// app instance, and events by name appended as JSON lines to their own file in the data folder. Safe from
// any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tumblix {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* ToString(DependencyStatus status);

struct LoginAnalyticsConfig {
    // The events file, inside the data folder.
    std::string fileName = "login-analytics.jsonl";
    // What the dependency check finds.
    DependencyStatus status = DependencyStatus::Available;
};

class LoginAnalytics {
public:
    static constexpr const char* kEventLogin = "login";

    // Runs the check on a worker thread and calls the continuation there with its status.
    static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);
    // Creates the default app instance on first use; events are dropped (one error line) until then.
    static void DefaultInstance();
    static void LogEvent(std::string_view name);

    // The events written since the last reset, oldest first.
    static std::vector<nlohmann::json> Events();
    // Waits for the checks under way and their continuations (tests, shutdown).
    static void WaitIdle();

    // Test set-up; kept until the engine's Reset, which also waits for the checks and forgets the app.
    static void Configure(const LoginAnalyticsConfig& config);
    static void Reset();
};

} // namespace tumblix
