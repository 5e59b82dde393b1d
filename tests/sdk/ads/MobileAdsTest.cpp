// The ads worker: answers scheduled from the main thread while it waits for an earlier one all arrive.
#include "sdk/ads/MobileAds.h"

#include "tests/support/EngineTest.h"

#include <atomic>

namespace tumblix {
namespace {

using namespace tumblix::ads;
using MobileAdsTest = testing::EngineTest;

TEST_F(MobileAdsTest, LoadsScheduledWhileTheWorkerWaitsAllComplete) {
    MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0.2});
    std::atomic<bool> initialized = false;
    MobileAds::Initialize([&](const InitializationStatus&) { initialized = true; });
    ASSERT_TRUE(MobileAds::WaitIdle());
    ASSERT_TRUE(initialized);

    // Each load is queued while the worker waits for the first one's time: the queue grows under it.
    AdPtr ad = MobileAds::CreateInterstitial("unit");
    std::atomic<int> loaded = 0;
    Ad::Handlers handlers;
    handlers.loaded = [&] { ++loaded; };
    ad->SetHandlers(std::move(handlers));
    constexpr int kLoads = 300;
    for (int i = 0; i < kLoads; ++i)
        ad->LoadAd({});
    ASSERT_TRUE(MobileAds::WaitIdle());
    EXPECT_EQ(loaded, kLoads);
    EXPECT_EQ(MobileAds::loadsStarted(AdKind::Interstitial), kLoads);
}

} // namespace
} // namespace tumblix
