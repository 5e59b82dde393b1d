// The ads manager over the ads stand-in: callbacks from the SDK's worker handled on the main thread in order,
// what a reward runs and reports, and the scripted failures.
#include "game/services/AdsManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "sdk/analytics/Analytics.h"
#include "tests/support/EngineTest.h"

#include <thread>

namespace {

using namespace tumblix;
using namespace tumblix::ads;

class AdsManagerTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Analytics::Initialize();
        MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
    }

    // Creates the manager, runs its start and waits until both ads have loaded.
    AdsManager& Started() {
        // Listeners go on before the first Step, because that frame runs the manager's start;
        // added later they could miss the first load events.
        auto& m = GameObject::Create("Ads").AddComponent<AdsManager>();
        Listen(m);
        Engine::Step();
        Pump();
        return m;
    }

    // Hands the worker's callbacks to the main thread until neither side has work left.
    void Pump() {
        // The order inside the loop matters: only once the worker is idle does an empty queue mean
        // that no callback is still on its way. A Step can give the worker new work, such as the
        // reload after a close, so both are checked again. The bound turns an endless exchange
        // into a failure instead of a hang.
        for (int i = 0; i < 100; ++i) {
            // A fatal assertion leaves only Pump, so the calling test still runs on after it.
            ASSERT_TRUE(MobileAds::WaitIdle());
            if (MainThreadQueue::Pending() == 0) return;
            Engine::Step();
        }
        FAIL() << "the ads callbacks did not settle";
    }

    // Call this on the main thread: the id taken here is the one each callback is compared with.
    // The listeners capture the fixture, and copy the name because the parameter is gone by the
    // time they run.
    void Listen(AdsManager& m) {
        const auto main = std::this_thread::get_id();
        auto add = [&, main](CallbackList<>& list, std::string name) {
            list.Add([this, name, main] {
                EXPECT_EQ(std::this_thread::get_id(), main);
                trace.push_back(name);
            });
        };
        add(m.OnAdLoadedEvent, "loaded");
        add(m.OnAdFailedToLoadEvent, "failedToLoad");
        add(m.OnAdOpeningEvent, "opening");
        add(m.OnAdFailedToShowEvent, "failedToShow");
        add(m.OnUserEarnedRewardEvent, "earned");
        add(m.OnAdClosedEvent, "closed");
        add(m.OnAdNotLoadedEvent, "notLoaded");
        // Records how many rewarded loads had been started when the close event was raised, which
        // shows whether the reload came before or after the event.
        m.OnAdClosedEvent.Add([this] { closedAtLoads.push_back(MobileAds::loadsStarted(AdKind::Rewarded)); });
    }

    // The number in the trace is the count of ad analytics events at the moment the reward runs,
    // so "reward:analytics=0" proves the reward came before its report.
    std::function<void()> RewardAction() {
        return
            [this] { trace.push_back("reward:analytics=" + std::to_string(Analytics::Events("ad").size())); };
    }

    std::vector<std::string> trace;
    std::vector<int> closedAtLoads;
};

TEST_F(AdsManagerTest, StartConfiguresTheSdkAndLoadsBothAdsFromItsWorker) {
    LogCapture log;
    auto& m = Started();
    EXPECT_TRUE(MobileAds::pauseOnBackground());
    const auto config = MobileAds::requestConfiguration();
    EXPECT_FALSE(config.sameAppKeyEnabled);
    EXPECT_EQ(config.tagForChildDirectedTreatment, TagForChildDirectedTreatment::Unspecified);
    EXPECT_EQ(config.testDeviceIds, std::vector<std::string>{"SIMULATOR"});
    // Both kinds of ad raise the same loaded event, so the trace cannot tell them apart; the log
    // lines below do.
    EXPECT_EQ(trace, (std::vector<std::string>{"loaded", "loaded"}));
    // Despite its name the flag stays true once the load has finished; a failed load is what
    // leaves it false.
    EXPECT_TRUE(m.RewardIsLoading);
    EXPECT_TRUE(m.CheckIfRewardedIsReady());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("ADS : ANDROID"));
    std::vector<std::string> lines;
    for (const auto& l : log.Lines())
        lines.push_back(l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"ADS : ANDROID", "Initialization complete.",
                                               "Requesting Interstitial ad.", "Requesting Rewarded ad.",
                                               "Interstitial ad loaded.", "Reward ad loaded."}));
}

TEST_F(AdsManagerTest, RewardRunsBeforeAnalyticsAndTheEventAndTheCloseLoadsFirst) {
    auto& m = Started();
    trace.clear();
    const int loads = MobileAds::loadsStarted(AdKind::Rewarded);
    LogCapture log;
    m.ShowRewardedAd(REWARD::REW_SPIN, RewardAction());
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), loads); // a loaded ad is shown, no new load
    Pump();
    EXPECT_EQ(trace,
              (std::vector<std::string>{"opening", "reward:analytics=0", "earned", "closed", "loaded"}));
    // The rewarded reload is already started when the close event is raised: with 1 load from the
    // start, the listener sees 2. The interstitial does this the other way round.
    EXPECT_EQ(closedAtLoads, std::vector<int>{loads + 1});
    const auto ads = Analytics::Events("ad");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0]["action"], "Show");
    EXPECT_EQ(ads[0]["adType"], "RewardedVideo");
    EXPECT_EQ(ads[0]["placement"], "REW_SPIN");
    EXPECT_EQ(ads[0]["sdkName"], AdsManager::settings.adNetworkName);
    EXPECT_TRUE(log.Contains("User earned Reward ad reward: 1"));
    EXPECT_TRUE(log.Contains("Rewarded ad received a paid event. (currency: USD, value: 1500"));
}

TEST_F(AdsManagerTest, ShowScripts) {
    // The field rewards is how often the reward action must run, and adEvents how many ad
    // analytics events must be recorded; both are 0 when no reward was earned.
    struct Case {
        const char* name;
        ShowScript script;
        int rewards;
        int adEvents;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"close without reward", ShowScript::CloseWithoutReward, 0, 0, {"opening", "closed", "loaded"}},
        // Raised before the close released the ad, so it still arrives, and pays once.
        {"reward after the close",
         ShowScript::RewardAfterClose,
         1,
         1,
         {"opening", "closed", "reward:analytics=0", "earned", "loaded"}},
        {"failed to show", ShowScript::FailToShow, 0, 0, {"failedToShow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& m = Started();
        trace.clear();
        // Scripted after Started and before the request, so that this show is the one that takes
        // the script.
        MobileAds::ScriptShows(AdKind::Rewarded, {c.script});
        int paid = 0;
        m.ShowRewardedAd(REWARD::REW_CHEST, [&, action = RewardAction()] {
            ++paid;
            action();
        });
        Pump();
        EXPECT_EQ(paid, c.rewards);
        EXPECT_EQ(static_cast<int>(Analytics::Events("ad").size()), c.adEvents);
        EXPECT_EQ(trace, c.trace);
        // Each case needs a new SDK state, and the reset also shuts down what SetUp prepared, so
        // analytics and the zero delays are set up again for the next case.
        Engine::Reset();
        Analytics::Initialize();
        MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
    }
}

TEST_F(AdsManagerTest, AnAdThatFailedToShowIsShownAgainOnTheNextRequest) {
    auto& m = Started();
    MobileAds::ScriptShows(AdKind::Rewarded, {ShowScript::FailToShow});
    const int loads = MobileAds::loadsStarted(AdKind::Rewarded);
    int paid = 0;
    m.ShowRewardedAd(REWARD::REW_SKIN, [&] { ++paid; });
    Pump();
    // A failed show does not use up the loaded ad, so the second request can show it without a
    // load in between.
    EXPECT_TRUE(m.RewardIsLoading);
    m.ShowRewardedAd(REWARD::REW_SKIN, [&] { ++paid; });
    Pump();
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(MobileAds::showsStarted(AdKind::Rewarded), 2);
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), loads + 1); // only the close's reload
}

TEST_F(AdsManagerTest, RequestBeforeInitializationRaisesNotLoadedAndStartsALoad) {
    MobileAds::Configure({.holdLoads = true});
    auto& m = GameObject::Create("Ads").AddComponent<AdsManager>();
    Listen(m);
    LogCapture log;
    int paid = 0;
    // No frame has been stepped, so the manager's start has not run yet. The request itself must
    // start the load, and the held load keeps an ad from becoming ready during the test.
    m.ShowRewardedAd(REWARD::REW_SPIN, [&] { ++paid; });
    EXPECT_EQ(trace, std::vector<std::string>{"notLoaded"});
    EXPECT_TRUE(log.Contains("Rewarded ad is not ready yet."));
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), 1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(MobileAds::showsStarted(AdKind::Rewarded), 0);
}

TEST_F(AdsManagerTest, AReleasedAdRaisesNothingMore) {
    MobileAds::Configure({.initDelaySeconds = 0, .holdLoads = true});
    auto& m = Started();
    trace.clear();
    // Two requests while the rewarded ad is still loading: each starts a fresh load.
    m.ShowRewardedAd(REWARD::REW_SPIN, [] {});
    m.ShowRewardedAd(REWARD::REW_SPIN, [] {});
    // One load from the start plus one for each of the two requests makes 3.
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), 3);
    LogCapture log;
    MobileAds::ReleaseHeldLoads();
    Pump();
    // Three rewarded loads were started, but only the newest ad may report; the two it replaced
    // stay silent.
    EXPECT_EQ(log.Count("Reward ad loaded."), 1);
    EXPECT_EQ(log.Count("Interstitial ad loaded."), 1);
    EXPECT_TRUE(m.CheckIfRewardedIsReady());
}

// A request that finds the ad loaded in the SDK before its "loaded" event reached the main thread shows it
// and replaces it; the old ad's queued event must not mark the new one loaded, or a failed load of the new
// one would leave no request able to start another.
TEST_F(AdsManagerTest, ARequestBeforeTheLoadedEventIsHandledLeavesNoJam) {
    // Started is not used here because its Pump would deliver the loaded event that this test
    // needs to keep in the queue.
    auto& m = GameObject::Create("Ads").AddComponent<AdsManager>();
    Listen(m);
    Engine::Step(); // start: the SDK initialises
    ASSERT_TRUE(MobileAds::WaitIdle());
    Engine::Step(); // initialised: both ads load
    ASSERT_TRUE(MobileAds::WaitIdle());
    ASSERT_TRUE(m.CheckIfRewardedIsReady()) << "loaded in the SDK";
    ASSERT_GT(MainThreadQueue::Pending(), 0u) << "its loaded event still queued";
    // This script is for the replacement ad that the next request loads, as the first ad has
    // already loaded.
    MobileAds::ScriptLoads(AdKind::Rewarded, {LoadScript::Fail});
    // The first show raises nothing that pays, whether or not the SDK gets to it before its ad goes.
    MobileAds::ScriptShows(AdKind::Rewarded, {ShowScript::FailToShow, ShowScript::Normal});
    int paid = 0;
    m.ShowRewardedAd(REWARD::REW_SPIN, [&] { ++paid; });
    Pump();
    // False is the right end state: the replacement failed, and a late event from the old ad would
    // have set the flag to true and blocked the next load.
    EXPECT_FALSE(m.RewardIsLoading) << "the replaced ad's loaded event was dropped";
    EXPECT_FALSE(m.CheckIfRewardedIsReady());

    const int loads = MobileAds::loadsStarted(AdKind::Rewarded);
    m.ShowRewardedAd(REWARD::REW_SPIN, [&] { ++paid; });
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), loads + 1) << "the failed ad is replaced";
    Pump();
    ASSERT_TRUE(m.CheckIfRewardedIsReady());
    m.ShowRewardedAd(REWARD::REW_SPIN, [&] { ++paid; });
    Pump();
    // Three requests pay once: the first show is scripted to fail, the second request only loads,
    // and the third shows the ad.
    EXPECT_EQ(paid, 1);
}

TEST_F(AdsManagerTest, LoadFailureWaitsForTheNextRequest) {
    // Scripted before Started, since the manager's first rewarded load happens in there.
    MobileAds::ScriptLoads(AdKind::Rewarded, {LoadScript::Fail});
    auto& m = Started();
    EXPECT_EQ(trace, (std::vector<std::string>{"loaded", "failedToLoad"}));
    EXPECT_FALSE(m.RewardIsLoading);
    // Still 1 after everything has settled, so a failed load is not retried on its own.
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), 1);
    int paid = 0;
    m.ShowRewardedAd(REWARD::REW_SPIN, [&] { ++paid; });
    Pump();
    // The request that starts the new load is not remembered: when the ad arrives it is not shown,
    // and the reward needs another request.
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Rewarded), 2);
    EXPECT_TRUE(m.CheckIfRewardedIsReady());
}

TEST_F(AdsManagerTest, InterstitialClosesWithAnalyticsThenTheEventThenTheNextLoad) {
    auto& m = Started();
    trace.clear();
    const int loads = MobileAds::loadsStarted(AdKind::Interstitial);
    // Starts at -1, which no load count can be, so a listener that never ran fails the comparison
    // below.
    int loadsAtClose = -1;
    m.OnAdClosedEvent.Add([&] {
        loadsAtClose = MobileAds::loadsStarted(AdKind::Interstitial);
        EXPECT_EQ(Analytics::Events("ad").size(), 1u);
    });
    m.ShowInterstitialAd(INTEST::INT_EXIT);
    Pump();
    // The count has not moved yet at the close event, so the interstitial's next load starts after
    // the listeners have run.
    EXPECT_EQ(loadsAtClose, loads);
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Interstitial), loads + 1);
    const auto ads = Analytics::Events("ad");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0]["adType"], "Interstitial");
    EXPECT_EQ(ads[0]["placement"], "INT_EXIT");

    // Not loaded (destroyed): the request only loads a new one.
    m.DestroyInterstitialAd();
    LogCapture log;
    m.ShowInterstitialAd(INTEST::INT_ENTER);
    EXPECT_TRUE(log.Contains("Interstitial ad is not ready yet."));
    EXPECT_EQ(MobileAds::showsStarted(AdKind::Interstitial), 1);
    // One load followed the close and one comes from this request, while the show count stays at
    // 1.
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Interstitial), loads + 2);
}

TEST_F(AdsManagerTest, CallbacksForADestroyedManagerAreDroppedAndResetJoinsTheWorker) {
    MobileAds::Configure({.initDelaySeconds = 0, .holdLoads = true});
    auto& m = Started();
    MobileAds::ReleaseHeldLoads();
    ASSERT_TRUE(MobileAds::WaitIdle());
    // The loaded callbacks must still be waiting when the manager is destroyed, or the check below
    // would pass without testing anything.
    ASSERT_GT(MainThreadQueue::Pending(), 0u);
    trace.clear();
    DestroyImmediate(&m.gameObject());
    // These frames run the queued callbacks whose manager is gone; they must neither crash nor
    // reach the listeners.
    Engine::StepFrames(2);
    EXPECT_TRUE(trace.empty());
    // The SDK outlives the manager that started it; the engine reset is what shuts it down.
    EXPECT_TRUE(MobileAds::initialized());
    Engine::Reset();
    EXPECT_FALSE(MobileAds::initialized());
}

TEST(AdsPlacementTest, NamesAndNumbers) {
    EXPECT_EQ(ToString(REWARD::REW_SPIN), "REW_SPIN");
    EXPECT_EQ(ToString(REWARD::XP), "XP");
    EXPECT_EQ(ToString(INTEST::INT_EXIT), "INT_EXIT");
    // A value without an enumerator is written as its number, so 99 gives "99".
    EXPECT_EQ(ToString(static_cast<REWARD>(99)), "99");
}

} // namespace
