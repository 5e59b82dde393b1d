/*
 * Turns each analytics call into a JSON object and hands it to one shared Send step. Send stamps
 * the object with a sequence number and a time, appends it to the events file and adds it to the
 * in-memory record, all under one mutex, so file and record keep the same order. Until Initialize
 * succeeds, events are only counted as dropped. The configuration is read at each use, so
 * Configure affects the next event, and the engine's reset returns everything in memory to its
 * defaults.
 */
#include "sdk/analytics/Analytics.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RecentLog.h"

#include <chrono>
#include <fstream>
#include <mutex>

namespace tumblix {
namespace {

struct State {
    std::mutex mutex;
    AnalyticsConfig config;
    bool initialized = false;
    bool dropReported = false;
    int dropped = 0;
    // Number of the last accepted event; the first one gets 1.
    std::uint64_t seq = 0;
    std::vector<nlohmann::json> record;
};

State& S() {
    static State s;
    // Runs once, at the first use of the state, so that the engine's reset reaches this service
    // without a separate registration call.
    static const bool hooked = [] {
        Engine::onReset().Add([] { Analytics::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

// Worked out anew at each call, so a changed file name or data folder applies from the next event.
// The caller holds the lock because the configuration is read.
std::filesystem::path PathLocked(const State& s) {
    return DataFolder::Path() / s.config.fileName;
}

// Called with the lock held.
void WriteLocked(State& s, const std::string& line) {
    const auto path = PathLocked(s);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The 1 is the newline. With a limit of 100 and a file of 90 bytes, a 9-character line still
    // fits (exactly 100), while a 10-character one rotates first. A missing file sets ec and skips
    // the rotation.
    if (!ec && size + line.size() + 1 > s.config.rotateBytes) {
        auto old = path;
        old += ".1";
        std::filesystem::rename(path, old, ec);
        if (ec) Debug::LogError("Analytics: cannot rotate " + path.string() + ": " + ec.message());
    }
    // Binary mode keeps the newline a single byte on Windows too, in line with the size sum above.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << '\n';
    // Flushed before the test, as a failed write may otherwise show only when the buffer is
    // emptied.
    out.flush();
    if (!out) Debug::LogError("Analytics: cannot write " + path.string());
}

void Send(nlohmann::json event) {
    auto& s = S();
    std::string error;
    {
        std::lock_guard lock(s.mutex);
        if (!s.initialized) {
            // Each drop is counted, but only the first since the last reset goes on to log an
            // error.
            ++s.dropped;
            if (s.dropReported) return;
            s.dropReported = true;
            error = "Analytics: not initialized, " + event["type"].get<std::string>() + " event dropped";
        } else {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            // Given under the same lock as the write, so numbers rise in file order. Dropped
            // events use none, so they leave no gap.
            event["seq"] = ++s.seq;
            // Wall-clock milliseconds, which can step back when the system clock is changed; seq
            // is the one to order by.
            event["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
            WriteLocked(s, event.dump());
            // Comes after dump, because the event is moved away here. It is recorded even if the
            // write failed.
            AppendRecent(s.record, std::move(event));
            return;
        }
    }
    // Logged outside the lock: a log sink may send an event of its own.
    Debug::LogError(error);
}

// The nested braces build an object with one pair: Event("ad") gives {"type":"ad"}. Send and the
// filter in Events both rely on this key.
nlohmann::json Event(const char* type) {
    return nlohmann::json{{"type", type}};
}

} // namespace

const char* ToString(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Undefined:
        return "Undefined";
    case ProgressionStatus::Start:
        return "Start";
    case ProgressionStatus::Complete:
        return "Complete";
    case ProgressionStatus::Fail:
        return "Fail";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. The
    // switch has no default, so compilers can warn when a new enumerator is not handled.
    return "Undefined";
}

const char* ToString(ResourceFlowType flow) {
    switch (flow) {
    case ResourceFlowType::Undefined:
        return "Undefined";
    case ResourceFlowType::Source:
        return "Source";
    case ResourceFlowType::Sink:
        return "Sink";
    }
    return "Undefined";
}

const char* ToString(AdAction action) {
    switch (action) {
    case AdAction::Undefined:
        return "Undefined";
    case AdAction::Clicked:
        return "Clicked";
    case AdAction::Show:
        return "Show";
    case AdAction::FailedShow:
        return "FailedShow";
    case AdAction::RewardReceived:
        return "RewardReceived";
    case AdAction::Request:
        return "Request";
    case AdAction::Loaded:
        return "Loaded";
    }
    return "Undefined";
}

const char* ToString(AdType type) {
    switch (type) {
    case AdType::Undefined:
        return "Undefined";
    case AdType::Video:
        return "Video";
    case AdType::RewardedVideo:
        return "RewardedVideo";
    case AdType::Playable:
        return "Playable";
    case AdType::Interstitial:
        return "Interstitial";
    case AdType::OfferWall:
        return "OfferWall";
    case AdType::Banner:
        return "Banner";
    }
    return "Undefined";
}

const char* ToString(ErrorSeverity severity) {
    switch (severity) {
    case ErrorSeverity::Undefined:
        return "Undefined";
    case ErrorSeverity::Debug:
        return "Debug";
    case ErrorSeverity::Info:
        return "Info";
    case ErrorSeverity::Warning:
        return "Warning";
    case ErrorSeverity::Error:
        return "Error";
    case ErrorSeverity::Critical:
        return "Critical";
    }
    return "Undefined";
}

void Analytics::Initialize() {
    auto& s = S();
    bool failed = false;
    {
        std::lock_guard lock(s.mutex);
        // The failure is carried out of the locked block and logged after it, since a log sink
        // that sends an event needs the same mutex. A service that is already initialized stays
        // so.
        if (s.config.failInitialize)
            failed = true;
        else
            s.initialized = true;
    }
    if (failed) Debug::LogError("Analytics: initialization failed");
}

bool Analytics::IsInitialized() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

void Analytics::NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                    std::string_view progression02, std::string_view progression03) {
    auto e = Event("progression");
    e["status"] = ToString(status);
    e["progression01"] = progression01;
    // An empty level leaves its key out altogether, so readers of the file must not expect all
    // three.
    if (!progression02.empty()) e["progression02"] = progression02;
    if (!progression03.empty()) e["progression03"] = progression03;
    Send(std::move(e));
}

void Analytics::NewProgressionEvent(ProgressionStatus status, std::string_view progression01, int score) {
    auto e = Event("progression");
    e["status"] = ToString(status);
    e["progression01"] = progression01;
    // Written even when 0, so a score of zero differs from an event without a score.
    e["score"] = score;
    Send(std::move(e));
}

void Analytics::NewDesignEvent(std::string_view eventId) {
    auto e = Event("design");
    e["eventId"] = eventId;
    Send(std::move(e));
}

void Analytics::NewDesignEvent(std::string_view eventId, double value) {
    auto e = Event("design");
    e["eventId"] = eventId;
    e["value"] = value;
    Send(std::move(e));
}

void Analytics::NewResourceEvent(ResourceFlowType flow, std::string_view currency, double amount,
                                 std::string_view itemType, std::string_view itemId) {
    auto e = Event("resource");
    // The direction is carried by this text alone; the amount is written as passed, with no sign
    // added for Sink.
    e["flow"] = ToString(flow);
    e["currency"] = currency;
    e["amount"] = amount;
    e["itemType"] = itemType;
    e["itemId"] = itemId;
    Send(std::move(e));
}

void Analytics::NewBusinessEventGooglePlay(std::string_view currency, int amount, std::string_view itemType,
                                           std::string_view itemId, std::string_view cartType,
                                           std::string_view receipt, std::string_view signature) {
    auto e = Event("business");
    e["store"] = "google_play";
    e["currency"] = currency;
    // A whole number of cents, unconverted: 499 stands for 4.99 in the currency.
    e["amount"] = amount;
    e["itemType"] = itemType;
    e["itemId"] = itemId;
    e["cartType"] = cartType;
    e["receipt"] = receipt;
    e["signature"] = signature;
    Send(std::move(e));
}

void Analytics::NewAdEvent(AdAction action, AdType type, std::string_view sdkName,
                           std::string_view placement) {
    auto e = Event("ad");
    e["action"] = ToString(action);
    e["adType"] = ToString(type);
    e["sdkName"] = sdkName;
    e["placement"] = placement;
    Send(std::move(e));
}

void Analytics::NewErrorEvent(ErrorSeverity severity, std::string_view message) {
    auto e = Event("error");
    e["severity"] = ToString(severity);
    e["message"] = message;
    Send(std::move(e));
}

std::vector<nlohmann::json> Analytics::Events() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Returns a copy, so the caller can walk it while other threads go on sending.
    return s.record;
}

std::vector<nlohmann::json> Analytics::Events(std::string_view type) {
    std::vector<nlohmann::json> out;
    // Events() has taken the lock and made a copy, so moving elements out leaves the record
    // intact. An unknown type gives an empty list.
    for (auto& e : Events())
        if (e["type"] == type) out.push_back(std::move(e));
    return out;
}

int Analytics::Dropped() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.dropped;
}

std::filesystem::path Analytics::FilePath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return PathLocked(s);
}

void Analytics::Configure(const AnalyticsConfig& config) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Replaces the whole configuration, so fields the caller left alone go back to their defaults.
    // The service stays initialized, and an existing file is neither moved nor renamed.
    s.config = config;
}

void Analytics::RequestTrackingAuthorization(IAnalyticsATTListener& listener) {
    TrackingAnswer answer;
    {
        std::lock_guard lock(S().mutex);
        // Only the answer is read under the lock; the listener is called after its release and may
        // therefore send events or call Initialize.
        answer = S().config.trackingAnswer;
    }
    switch (answer) {
    case TrackingAnswer::NotDetermined:
        return listener.AnalyticsATTStatusNotDetermined();
    case TrackingAnswer::Restricted:
        return listener.AnalyticsATTStatusRestricted();
    case TrackingAnswer::Denied:
        return listener.AnalyticsATTStatusDenied();
    case TrackingAnswer::Authorized:
        return listener.AnalyticsATTStatusAuthorized();
    }
}

void Analytics::Reset() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.config = {};
    s.initialized = false;
    s.dropReported = false;
    s.dropped = 0;
    // The events file stays on disk, so if the next run appends to it, numbers start again at 1
    // within the same file.
    s.seq = 0;
    s.record.clear();
}

} // namespace tumblix
