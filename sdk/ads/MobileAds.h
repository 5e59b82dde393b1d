// Stand-in for the ads SDK. Initialize starts one worker thread; every callback (initialisation complete and
// each ad event) is raised from that thread, as on a phone. Loads complete after a delay; a show raises
// opening, impression, paid, reward earned (rewarded ads) and closed. Tests script failures per ad kind and
// can hold loads until they release them. The engine's Reset (and the client's exit, which resets) joins
// the worker and forgets every ad.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tumblix::ads {

struct AdRequest {
    std::vector<std::string> keywords;
};

struct AdError {
    std::string message;
};

// A paid event's value, in millionths of the currency unit.
struct AdValue {
    std::int64_t value = 0;
    std::string currencyCode;
};

struct RewardItem {
    double amount = 0;
    std::string type;
};

struct InitializationStatus {
    bool ready = true;
};

enum class TagForChildDirectedTreatment { Unspecified, True, False };

struct RequestConfiguration {
    bool sameAppKeyEnabled = true;
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    std::vector<std::string> testDeviceIds;
};

enum class AdKind { Interstitial, Rewarded };

// How the next load of an ad kind ends.
enum class LoadScript { Succeed, Fail };
// How the next show of an ad kind goes.
enum class ShowScript {
    Normal,             // opening, impression, paid, reward (rewarded), closed
    FailToShow,         // failed to show, nothing else
    CloseWithoutReward, // as Normal without the reward
    RewardAfterClose,   // as Normal with the reward raised after closed
};

struct AdsConfig {
    double initDelaySeconds = 0.1; // real time, on the worker
    double loadDelaySeconds = 0.5;
    // Loads do not complete until ReleaseHeldLoads (tests).
    bool holdLoads = false;
    std::string paidCurrency = "USD";
    std::int64_t paidValueMicros = 1500;
    double rewardAmount = 1;
    std::string rewardType = "coins";
};

// One ad object. Handlers are set before LoadAd; they run on the worker thread. Destroy unsubscribes every
// handler: nothing is raised from then on.
class Ad : public std::enable_shared_from_this<Ad> {
public:
    struct Handlers {
        std::function<void()> loaded;
        std::function<void(const AdError&)> failedToLoad;
        std::function<void()> opening;
        std::function<void()> closed;
        std::function<void(const AdError&)> failedToShow;
        std::function<void()> impression;
        std::function<void(const AdValue&)> paid;
        std::function<void(const RewardItem&)> earnedReward; // rewarded ads only
    };

    Ad(AdKind kind, std::string unitId);
    AdKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }

    void SetHandlers(Handlers handlers);
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    void Show();
    void Destroy();
    bool destroyed() const;

    // Worker side: raises one handler if the ad still has it.
    template <class F> void Raise(F Handlers::*which, auto&&... args);
    void MarkLoaded(bool loaded);
    // Keeps Destroy waiting while the worker raises a sequence of events.
    std::unique_lock<std::recursive_mutex> Hold() const { return std::unique_lock(mutex_); }

private:
    AdKind kind_;
    std::string unitId_;
    // Held while a handler runs, so that Destroy returns only once nothing more can be raised.
    mutable std::recursive_mutex mutex_;
    Handlers handlers_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

using AdPtr = std::shared_ptr<Ad>;

class MobileAds {
public:
    static void SetiOSAppPauseOnBackground(bool pause);
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    // Starts the worker (once per run) and raises onComplete from it after the initialisation delay.
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    static bool initialized();

    static AdPtr CreateInterstitial(const std::string& unitId);
    static AdPtr CreateRewarded(const std::string& unitId);

    // Test set-up, kept until Reset.
    static void Configure(const AdsConfig& config);
    static void ScriptLoads(AdKind kind, std::vector<LoadScript> outcomes);
    static void ScriptShows(AdKind kind, std::vector<ShowScript> outcomes);
    static void ReleaseHeldLoads();
    // Blocks until the worker has nothing due (held loads aside); false after timeoutSeconds of real time.
    static bool WaitIdle(double timeoutSeconds = 10);

    // What the game asked of the SDK, for tests.
    static bool pauseOnBackground();
    static RequestConfiguration requestConfiguration();
    static int loadsStarted(AdKind kind);
    static int showsStarted(AdKind kind);

    // Joins the worker, drops its pending work and forgets the configuration (the engine's Reset).
    static void Reset();
};

template <class F> void Ad::Raise(F Handlers::*which, auto&&... args) {
    std::lock_guard lock(mutex_);
    if (destroyed_) return;
    if (auto& fn = handlers_.*which) fn(args...);
}

} // namespace tumblix::ads
