// Stand-in for the analytics SDK that receives the game's progression, design, resource, business, ad and
// error events: each event is appended as one JSON line to a file in the data folder (rotated when it grows
// past a limit), and kept in a bounded in-memory record that tests read. Safe from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tumblix {

enum class ProgressionStatus { Undefined, Start, Complete, Fail };
enum class ResourceFlowType { Undefined, Source, Sink };
enum class AdAction { Undefined, Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class AdType { Undefined, Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };
enum class ErrorSeverity { Undefined, Debug, Info, Warning, Error, Critical };

// The texts written to the file ("Start", "Sink", "RewardedVideo", "Warning", ...).
const char* ToString(ProgressionStatus status);
const char* ToString(ResourceFlowType flow);
const char* ToString(AdAction action);
const char* ToString(AdType type);
const char* ToString(ErrorSeverity severity);

// The tracking-permission prompt (iPhone and iPad): the SDK calls exactly one of the four answers.
class IAnalyticsATTListener {
public:
    virtual ~IAnalyticsATTListener() = default;
    virtual void AnalyticsATTStatusNotDetermined() = 0;
    virtual void AnalyticsATTStatusRestricted() = 0;
    virtual void AnalyticsATTStatusDenied() = 0;
    virtual void AnalyticsATTStatusAuthorized() = 0;
};
enum class TrackingAnswer { NotDetermined, Restricted, Denied, Authorized };

struct AnalyticsConfig {
    // The events file, inside the data folder.
    std::string fileName = "analytics.jsonl";
    // Size in bytes past which the file is renamed to "<fileName>.1" (replacing an older one) and a new one
    // is started.
    std::uintmax_t rotateBytes = 8u * 1024u * 1024u;
    // Initialize fails (logs an error line) and events go on being dropped.
    bool failInitialize = false;
    // What the tracking-permission prompt answers.
    TrackingAnswer trackingAnswer = TrackingAnswer::Authorized;
};

class Analytics {
public:
    // Starts the service; events sent before it are dropped (the first one with an error line).
    static void Initialize();
    static bool IsInitialized();
    // Shows the tracking-permission prompt; the answer comes at once, on the caller's thread.
    static void RequestTrackingAuthorization(IAnalyticsATTListener& listener);

    // Up to three progression levels ("Level1"; "BattlePass"); the score is written only when given.
    static void NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                    std::string_view progression02 = {}, std::string_view progression03 = {});
    static void NewProgressionEvent(ProgressionStatus status, std::string_view progression01, int score);
    // A colon-separated event id, with an optional value.
    static void NewDesignEvent(std::string_view eventId);
    static void NewDesignEvent(std::string_view eventId, double value);
    static void NewResourceEvent(ResourceFlowType flow, std::string_view currency, double amount,
                                 std::string_view itemType, std::string_view itemId);
    // A purchase for the Google Play store: amount in cents, the receipt's purchase data and its signature.
    static void NewBusinessEventGooglePlay(std::string_view currency, int amount, std::string_view itemType,
                                           std::string_view itemId, std::string_view cartType,
                                           std::string_view receipt, std::string_view signature);
    static void NewAdEvent(AdAction action, AdType type, std::string_view sdkName,
                           std::string_view placement);
    static void NewErrorEvent(ErrorSeverity severity, std::string_view message);

    // The events accepted since the last reset, oldest first (a bounded copy of the file's lines).
    static std::vector<nlohmann::json> Events();
    // Events of one "type" ("progression", "design", "resource", "business", "ad", "error").
    static std::vector<nlohmann::json> Events(std::string_view type);
    // Events dropped because the service had not started.
    static int Dropped();
    // Where the events go now.
    static std::filesystem::path FilePath();

    // Test set-up; kept until the engine's Reset, which also forgets Initialize and the record.
    static void Configure(const AnalyticsConfig& config);
    static void Reset();
};

} // namespace tumblix
