// The game's one contact with the ads SDK: keeps one interstitial and one rewarded ad loaded, shows them for
// a placement, runs the requester's reward once the player has earned it, and reports shown ads to
// analytics. The SDK calls back on its own thread; every callback is queued to the main thread and handled
// there in arrival order.
#pragma once

#include "engine/core/CallbackList.h"
#include "game/profile/Singleton.h"
#include "sdk/ads/MobileAds.h"

#include <cstdint>
#include <functional>
#include <string>

// The placement of a rewarded ad; the enumerator's name is what analytics receives.
enum class REWARD {
    REW_DEFAULT = 0,
    REW_CHEST = 10,
    REW_SKIN = 11,
    REW_SPIN = 12,
    COIN = 13,
    GEM = 14,
    XP = 15
};
// The placement of an interstitial.
enum class INTEST { INT_DEFAULT = 0, INT_ENTER = 10, INT_EXIT = 11 };

// The enumerator's name; a value outside the enumeration gives its number in decimal.
std::string ToString(REWARD placement);
std::string ToString(INTEST placement);

// Settings of the ads set-up.
struct AdsSettings {
    std::string bannerID = "tumblix-banner";
    std::string interstitialID = "tumblix-interstitial";
    std::string rewardedID = "tumblix-rewarded";
    // The ad network's name in the analytics ad events.
    std::string adNetworkName = "TumblixAds";
};

class AdsManager : public Singleton<AdsManager> {
public:
    // Kept across scene loads, so that the boot scene's manager serves the menu's exit interstitial.
    AdsManager();

    static inline AdsSettings settings;

    tumblix::ads::AdPtr theBanner; // never created
    std::string bannerID;
    tumblix::ads::AdPtr theInterstitial;
    std::string interstitialID;
    tumblix::ads::AdPtr theRewarded;
    std::string rewardedID;

    tumblix::CallbackList<> OnAdLoadedEvent;
    tumblix::CallbackList<> OnAdFailedToLoadEvent;
    tumblix::CallbackList<> OnAdOpeningEvent;
    tumblix::CallbackList<> OnAdFailedToShowEvent;
    tumblix::CallbackList<> OnUserEarnedRewardEvent;
    tumblix::CallbackList<> OnAdClosedEvent;
    tumblix::CallbackList<> OnAdNotLoadedEvent;

    // True once the current rewarded ad has loaded; false from the creation of a new one.
    bool RewardIsLoading = false;
    // The latest request's reward action; it runs at most once per request.
    std::function<void()> Reward;
    std::string RewPlacement;
    std::string IntPlacement;

    void Start() override;
    void OnDestroy() override;

    void ShowRewardedAd(REWARD placement, std::function<void()> playerReward);
    void ShowInterstitialAd(INTEST placement);
    void CreateAndLoadRewardedAd();
    void DestroyInterstitialAd();
    void DestroyBannerAd();
    bool CheckIfRewardedIsReady() const;

private:
    // Set by a rewarded request, cleared when its reward is paid.
    bool rewardPending_ = false;
    // Which ad object a queued callback came from: an event of a replaced ad, still in the main thread's
    // queue when its ad went, is dropped. The shown rewarded ad's reward counts after its close too.
    enum class From { Sdk, Interstitial, Rewarded, ShownRewarded };
    std::uint64_t adIds_ = 0;
    std::uint64_t interstitialAd_ = 0;
    std::uint64_t rewardedAd_ = 0;
    std::uint64_t shownRewardedAd_ = 0;
    bool Current(From from, std::uint64_t ad) const;

    void RequestInterstitial();
    void HandleInitCompleteAction(const tumblix::ads::InitializationStatus& status);
    static tumblix::ads::AdRequest CreateAdRequest() { return {}; }

    // The handlers for one ad object: each queues its call to the main thread with a weak reference to
    // this manager.
    tumblix::ads::Ad::Handlers InterstitialHandlers(std::uint64_t ad);
    tumblix::ads::Ad::Handlers RewardedHandlers(std::uint64_t ad);
    template <class... A>
    std::function<void(A...)> OnMain(void (AdsManager::*handler)(A...), From from = From::Sdk,
                                     std::uint64_t ad = 0);

    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const tumblix::ads::AdError& error);
    void HandleInterstitialOpening();
    void HandleInterstitialClosed();
    void HandleInterstitialImpression();
    void HandleInterstitialFailedToShow(const tumblix::ads::AdError& error);
    void HandleInterstitialPaid(const tumblix::ads::AdValue& value);
    void HandleRewardedLoaded();
    void HandleRewardedFailedToLoad(const tumblix::ads::AdError& error);
    void HandleRewardedOpening();
    void HandleRewardedFailedToShow(const tumblix::ads::AdError& error);
    void HandleRewardedClosed();
    void HandleUserEarnedReward(const tumblix::ads::RewardItem& reward);
    void HandleRewardedImpression();
    void HandleRewardedPaid(const tumblix::ads::AdValue& value);
};
