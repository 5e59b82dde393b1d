/*
 * Each ad object gets a number from one rising counter, and its callbacks carry that number to the
 * main thread, where Current decides whether they still count. Start initialises the SDK, and its
 * completion handler requests the first ad of each format. From then on a closed ad is replaced by
 * a new load, and a show request that finds nothing loaded starts one too. The placement text and
 * reward action of the latest show request are kept in members until the close or reward handler
 * uses them.
 */
#include "game/services/AdsManager.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "sdk/analytics/Analytics.h"

#include <cstdio>

using namespace tumblix;
using namespace tumblix::ads;

namespace {

std::string PaidLine(const char* sentence, const AdValue& value) {
    return std::string(sentence) + " (currency: " + value.currencyCode +
           ", value: " + std::to_string(value.value);
}

// %.15g drops trailing zeros, so 10.0 prints as "10" and 0.5 as "0.5", where std::to_string would
// give six decimals.
std::string Decimal(double amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", amount);
    return buf;
}

} // namespace

std::string ToString(REWARD placement) {
    switch (placement) {
    case REWARD::REW_DEFAULT:
        return "REW_DEFAULT";
    case REWARD::REW_CHEST:
        return "REW_CHEST";
    case REWARD::REW_SKIN:
        return "REW_SKIN";
    case REWARD::REW_SPIN:
        return "REW_SPIN";
    case REWARD::COIN:
        return "COIN";
    case REWARD::GEM:
        return "GEM";
    case REWARD::XP:
        return "XP";
    }
    return std::to_string(static_cast<int>(placement));
}

std::string ToString(INTEST placement) {
    switch (placement) {
    case INTEST::INT_DEFAULT:
        return "INT_DEFAULT";
    case INTEST::INT_ENTER:
        return "INT_ENTER";
    case INTEST::INT_EXIT:
        return "INT_EXIT";
    }
    return std::to_string(static_cast<int>(placement));
}

// The ad IDs are copied from the settings here, so a later change to them does not reach this
// manager. The ad network name is read afresh at each analytics event.
AdsManager::AdsManager()
    : bannerID(settings.bannerID), interstitialID(settings.interstitialID), rewardedID(settings.rewardedID) {
    SetDontDestroy(true);
}

// Wraps a member handler for the SDK's thread. The inner lambda captures the arguments by copy,
// because a reference to the SDK's data could dangle by the time the main thread runs the call.
template <class... A>
std::function<void(A...)> AdsManager::OnMain(void (AdsManager::*handler)(A...), From from, std::uint64_t ad) {
    // Made on the main thread; the worker only copies it into the queued call.
    Ref<AdsManager> self = this;
    return [self, handler, from, ad](A... args) {
        MainThreadQueue::Post([self, handler, from, ad, args...] {
            // Both checks run when the queued call does, not when it is posted, since the manager
            // or the ad may be gone or replaced in between.
            if (AdsManager* m = self.get(); m && m->Current(from, ad)) (m->*handler)(args...);
        });
    };
}

// Numbers start at 1, so 0 matches no ad. Say rewarded ad 3 is shown and closed and ad 4 takes its
// place: a late event of 3 fails against rewardedAd_, but its reward still passes through
// shownRewardedAd_.
bool AdsManager::Current(From from, std::uint64_t ad) const {
    switch (from) {
    case From::Sdk:
        return true;
    case From::Interstitial:
        return ad == interstitialAd_;
    case From::Rewarded:
        return ad == rewardedAd_;
    case From::ShownRewarded:
        return ad == rewardedAd_ || ad == shownRewardedAd_;
    }
    return false;
}

void AdsManager::Start() {
    MobileAds::SetiOSAppPauseOnBackground(true);
    MobileAds::SetRequestConfiguration(
        {.sameAppKeyEnabled = false,
         .tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified,
         .testDeviceIds = {"SIMULATOR"}});
    // The handler is queued with the default From::Sdk, which belongs to no ad and so passes
    // Current at any time.
    MobileAds::Initialize(OnMain(&AdsManager::HandleInitCompleteAction));
    Debug::LogError("ADS : ANDROID");
}

// Either pointer may be null here, as no ad exists until initialization has completed.
void AdsManager::OnDestroy() {
    if (theInterstitial) theInterstitial->Destroy();
    if (theRewarded) theRewarded->Destroy();
    theInterstitial.reset();
    theRewarded.reset();
}

void AdsManager::HandleInitCompleteAction(const InitializationStatus&) {
    Debug::Log("Initialization complete.");
    RequestInterstitial();
    CreateAndLoadRewardedAd();
}

// Binds every handler to this ad's number; an interstitial pays nothing, so earnedReward stays
// empty.
Ad::Handlers AdsManager::InterstitialHandlers(std::uint64_t ad) {
    const From f = From::Interstitial;
    return {.loaded = OnMain(&AdsManager::HandleInterstitialLoaded, f, ad),
            .failedToLoad = OnMain(&AdsManager::HandleInterstitialFailedToLoad, f, ad),
            .opening = OnMain(&AdsManager::HandleInterstitialOpening, f, ad),
            .closed = OnMain(&AdsManager::HandleInterstitialClosed, f, ad),
            .failedToShow = OnMain(&AdsManager::HandleInterstitialFailedToShow, f, ad),
            .impression = OnMain(&AdsManager::HandleInterstitialImpression, f, ad),
            .paid = OnMain(&AdsManager::HandleInterstitialPaid, f, ad),
            .earnedReward = {}};
}

// earnedReward alone uses ShownRewarded: the close handler moves rewardedAd_ on to the next ad,
// and a reward handled after that must still be paid.
Ad::Handlers AdsManager::RewardedHandlers(std::uint64_t ad) {
    const From f = From::Rewarded;
    return {.loaded = OnMain(&AdsManager::HandleRewardedLoaded, f, ad),
            .failedToLoad = OnMain(&AdsManager::HandleRewardedFailedToLoad, f, ad),
            .opening = OnMain(&AdsManager::HandleRewardedOpening, f, ad),
            .closed = OnMain(&AdsManager::HandleRewardedClosed, f, ad),
            .failedToShow = OnMain(&AdsManager::HandleRewardedFailedToShow, f, ad),
            .impression = OnMain(&AdsManager::HandleRewardedImpression, f, ad),
            .paid = OnMain(&AdsManager::HandleRewardedPaid, f, ad),
            .earnedReward = OnMain(&AdsManager::HandleUserEarnedReward, From::ShownRewarded, ad)};
}

void AdsManager::RequestInterstitial() {
    Debug::Log("Requesting Interstitial ad.");
    if (theInterstitial) theInterstitial->Destroy();
    theInterstitial = MobileAds::CreateInterstitial(interstitialID);
    // The new number must be set before the handlers are built, because they capture it, and it
    // makes events still queued from the old ad stale. The handlers go on before LoadAd so that no
    // result is missed.
    interstitialAd_ = ++adIds_;
    theInterstitial->SetHandlers(InterstitialHandlers(interstitialAd_));
    theInterstitial->LoadAd(CreateAdRequest());
}

void AdsManager::CreateAndLoadRewardedAd() {
    Debug::Log("Requesting Rewarded ad.");
    if (theRewarded) theRewarded->Destroy();
    theRewarded = MobileAds::CreateRewarded(rewardedID);
    rewardedAd_ = ++adIds_;
    // The new ad has not loaded yet, whatever the old one's state. shownRewardedAd_ is left alone
    // so that the ad just shown can still pay.
    RewardIsLoading = false;
    theRewarded->SetHandlers(RewardedHandlers(rewardedAd_));
    theRewarded->LoadAd(CreateAdRequest());
}

// Without a loaded ad nothing is shown and a new load replaces the current object. The request is
// not remembered: the ad does not show by itself once loaded.
void AdsManager::ShowInterstitialAd(INTEST placement) {
    Debug::Log("Interstitial Show");
    IntPlacement = ToString(placement);
    if (theInterstitial && theInterstitial->IsLoaded()) {
        theInterstitial->Show();
        return;
    }
    Debug::Log("Interstitial ad is not ready yet.");
    RequestInterstitial();
}

// Overwrites the placement and action of an earlier request, so a reward that arrives later runs
// the latest action.
void AdsManager::ShowRewardedAd(REWARD placement, std::function<void()> playerReward) {
    RewPlacement = ToString(placement);
    Reward = std::move(playerReward);
    rewardPending_ = true;
    if (!theRewarded) {
        OnAdNotLoadedEvent.Invoke();
        Debug::Log("Rewarded ad is not ready yet.");
    } else if (theRewarded->IsLoaded()) {
        // Recorded before Show, so that this ad's reward is recognised even after a replacement
        // has been created.
        shownRewardedAd_ = rewardedAd_;
        theRewarded->Show();
    }
    // The flag is true once the ad has loaded, despite its name. It is still true right after
    // Show, which keeps this line from destroying the ad now on screen; it is false while a load
    // is unfinished or has failed, and then a new load starts.
    if (!RewardIsLoading) CreateAndLoadRewardedAd();
}

void AdsManager::DestroyInterstitialAd() {
    if (theInterstitial) theInterstitial->Destroy();
    theInterstitial.reset();
    // Events of the destroyed ad that are still queued no longer match and are dropped.
    interstitialAd_ = 0;
}

void AdsManager::DestroyBannerAd() {
    if (theBanner) theBanner->Destroy();
    theBanner.reset();
}

bool AdsManager::CheckIfRewardedIsReady() const {
    return theRewarded && theRewarded->IsLoaded();
}

// Both formats raise the same OnAdLoadedEvent, so a listener cannot tell from it which one loaded.
void AdsManager::HandleInterstitialLoaded() {
    Debug::Log("Interstitial ad loaded.");
    OnAdLoadedEvent.Invoke();
}

// Starts no new load; the next ShowInterstitialAd that finds no loaded ad does.
void AdsManager::HandleInterstitialFailedToLoad(const AdError& error) {
    Debug::Log("Interstitial ad failed to load with error: " + error.message);
    OnAdFailedToLoadEvent.Invoke();
}

void AdsManager::HandleInterstitialOpening() {
    Debug::Log("Interstitial ad opening.");
    OnAdOpeningEvent.Invoke();
}

// The show is reported at close, under the placement kept by ShowInterstitialAd. Listeners run
// before the next load is requested.
void AdsManager::HandleInterstitialClosed() {
    Debug::Log("Interstitial ad closed.");
    Analytics::NewAdEvent(AdAction::Show, AdType::Interstitial, settings.adNetworkName, IntPlacement);
    OnAdClosedEvent.Invoke();
    RequestInterstitial();
}

void AdsManager::HandleInterstitialImpression() {
    Debug::Log("Interstitial ad recorded an impression.");
}

void AdsManager::HandleInterstitialFailedToShow(const AdError&) {
    Debug::Log("Interstitial ad failed to show.");
}

void AdsManager::HandleInterstitialPaid(const AdValue& value) {
    Debug::Log(PaidLine("Interstitial ad received a paid event.", value));
}

void AdsManager::HandleRewardedLoaded() {
    Debug::Log("Reward ad loaded.");
    RewardIsLoading = true;
    OnAdLoadedEvent.Invoke();
}

// RewardIsLoading stays false, so the next ShowRewardedAd starts a new load.
void AdsManager::HandleRewardedFailedToLoad(const AdError&) {
    Debug::Log("Reward ad failed to load.");
    OnAdFailedToLoadEvent.Invoke();
}

void AdsManager::HandleRewardedOpening() {
    Debug::Log("Reward ad opening.");
    OnAdOpeningEvent.Invoke();
}

void AdsManager::HandleRewardedFailedToShow(const AdError& error) {
    Debug::Log("Reward ad failed to show with error: " + error.message);
    OnAdFailedToShowEvent.Invoke();
}

// The next ad is created before the listeners run, so a listener that calls CheckIfRewardedIsReady
// asks about the new ad, not the closed one.
void AdsManager::HandleRewardedClosed() {
    Debug::Log("Reward ad closed.");
    CreateAndLoadRewardedAd();
    OnAdClosedEvent.Invoke();
}

void AdsManager::HandleUserEarnedReward(const RewardItem& reward) {
    Debug::Log("User earned Reward ad reward: " + Decimal(reward.amount));
    // One request pays at most once, whatever the SDK raises again.
    if (!std::exchange(rewardPending_, false)) return;
    // The action may be empty; the show is reported and the event raised all the same. Listeners
    // run last, when the reward has already been given.
    if (Reward) Reward();
    Analytics::NewAdEvent(AdAction::Show, AdType::RewardedVideo, settings.adNetworkName, RewPlacement);
    OnUserEarnedRewardEvent.Invoke();
}

void AdsManager::HandleRewardedImpression() {
    Debug::Log("Reward ad recorded an impression.");
}

void AdsManager::HandleRewardedPaid(const AdValue& value) {
    Debug::Log(PaidLine("Rewarded ad received a paid event.", value));
}
