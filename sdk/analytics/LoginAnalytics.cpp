/*
 * Simulates a login analytics service that becomes usable in steps: a dependency check answers on
 * a thread of its own, DefaultInstance opens the gate, and LogEvent then appends JSON lines to a
 * file. One mutex guards the shared state, including the file path, which is fixed by the check
 * or, failing that, by DefaultInstance. Reset joins the check threads before it clears the state.
 */
#include "sdk/analytics/LoginAnalytics.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RecentLog.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace tumblix {
namespace {

struct State {
    std::mutex mutex;
    LoginAnalyticsConfig config;
    // Empty until resolved; LogEvent uses it as it stands.
    std::filesystem::path file;
    bool app = false;
    bool dropReported = false;
    std::vector<nlohmann::json> record;
    // One thread per check, kept until WaitIdle joins it, as a joinable std::thread must not be
    // destroyed.
    std::vector<std::thread> checks;
};

State& S() {
    static State s;
    static const bool hooked = [] {
        Engine::onReset().Add([] { LoginAnalytics::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

} // namespace

const char* ToString(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired:
        return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    return "?";
}

void LoginAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The folder is resolved here, on the caller's thread; the worker only writes to it.
    s.file = DataFolder::Path() / s.config.fileName;
    // Copied so that the thread needs no lock and a later Configure does not change this answer.
    const DependencyStatus status = s.config.status;
    s.checks.emplace_back([status, continuation = std::move(continuation)] {
        if (continuation) continuation(status);
    });
}

void LoginAnalytics::DefaultInstance() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // A path set by an earlier check is kept, so a file name configured since then is not picked
    // up here.
    if (s.file.empty()) s.file = DataFolder::Path() / s.config.fileName;
    s.app = true;
}

void LoginAnalytics::LogEvent(std::string_view name) {
    State& s = S();
    std::string error;
    {
        std::lock_guard lock(s.mutex);
        if (!s.app) {
            if (!s.dropReported)
                error = "LoginAnalytics: event \"" + std::string(name) + "\" before the app was created";
            // Only the first early event is reported; later ones are dropped silently until Reset.
            s.dropReported = true;
        } else {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            nlohmann::json event{{"event", name}, {"time", ms}};
            std::ofstream out(s.file, std::ios::app | std::ios::binary);
            out << event.dump() << '\n';
            out.flush();
            // Kept in a local and logged after the lock is released, so a log sink may call back
            // into this class.
            if (!out) error = "LoginAnalytics: cannot write " + s.file.string();
            AppendRecent(s.record, std::move(event));
        }
    }
    if (!error.empty()) Debug::LogError(error);
}

std::vector<nlohmann::json> LoginAnalytics::Events() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.record;
}

void LoginAnalytics::WaitIdle() {
    State& s = S();
    std::vector<std::thread> checks;
    {
        std::lock_guard lock(s.mutex);
        // Taken out under the lock but joined without it, because a continuation may call LogEvent
        // or DefaultInstance, which need the mutex. A continuation must not call this itself, as
        // it would join its own thread.
        checks.swap(s.checks);
    }
    for (std::thread& t : checks)
        t.join();
}

void LoginAnalytics::Configure(const LoginAnalyticsConfig& config) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.config = config;
}

void LoginAnalytics::Reset() {
    // Comes before the lock, which WaitIdle takes too, and before the clearing, so that whatever
    // the joined continuations logged is wiped as well.
    WaitIdle();
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.config = {};
    // Lets the next run resolve the path again, against the data folder in use then.
    s.file.clear();
    s.app = false;
    s.dropReported = false;
    s.record.clear();
}

} // namespace tumblix
