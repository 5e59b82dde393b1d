// Reward hooks and the random reward offer: what each hook credits and reports, the offer's text, and an
// offer wired in designer data paying its reward once the ad's reward is earned.
#include "game/progression/RandomReward.h"
#include "game/progression/RewardFunction.h"

#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "sdk/ads/MobileAds.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/game/wallet/WalletFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace wallet_test;
using Assets::Scripts::Menu::RewardFunction;
using Assets::Scripts::Monetization::RandomReward;
using Assets::Scripts::Monetization::Reward;
using Assets::Scripts::Monetization::RewardOffers;

namespace {

// The fixture keeps one RewardFunction in the scene and reaches it two ways: the hook test calls
// its methods directly, the offer test through calls named in JSON. Both read the result back from
// WalletManager, which has to be initialised from the profile's wallet before a balance means
// anything.
class RewardHooksTest : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        // Registered before an offer asset is loaded, because the JSON of the offer test names its
        // payment as "RewardFunction.CoinReward".
        RewardFunction::RegisterDesignerCalls();
        hooks = &GameObject::Create("Rewards").AddComponent<RewardFunction>();
    }
    void TearDown() override {
        // The registered calls and the resource root are static state that would outlive this
        // test, so both are reset before the base fixture goes down.
        DesignerCalls::Clear();
        Resources::SetRoot({});
        WalletFixture::TearDown();
    }
    Player& player() { return *UWorld::playerSaveData; }
    RewardFunction* hooks = nullptr;
};

TEST_F(RewardHooksTest, HooksCreditAtOnceAndReportTheirSource) {
    // The hooks are checked by difference, so the test does not depend on what a new profile's
    // wallet holds.
    const int gold = WalletManager::Balance(TypeOfCurrensy::Gold);
    const int gems = WalletManager::Balance(TypeOfCurrensy::Gem);
    hooks->CoinReward(250);
    hooks->GemReward(20);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), gold + 250);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), gems + 20);
    const auto events = Analytics::Events("resource");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["currency"], "Gold");
    EXPECT_EQ(events[0]["amount"], 250);
    EXPECT_EQ(events[0]["itemId"], "WheelSpin");
    EXPECT_EQ(events[1]["currency"], "Gem");

    player().experience.battleExperience = 100;
    hooks->XP_Reward(); // 30 of level 0's 125: 130 reaches level 1 with 5 left
    EXPECT_EQ(player().experience.lvl, 1);
    EXPECT_EQ(player().experience.battleExperience, 5);

    const int spins = player().spinPoint;
    hooks->GetSpinPoint();
    hooks->GetSpinPoint();
    EXPECT_EQ(player().spinPoint, spins + 2);
}

TEST_F(RewardHooksTest, AnOfferReadsItsAmountAndPlacement) {
    struct Row {
        int amount;
        REWARD placement;
        int level;
        const char* text;
    };
    // A coin offer shows its own amount. An XP offer has amount 0 and takes its number from the
    // player's level: level 0 needs 125 and shows 31, level 10 needs 1375 and shows 343, in both
    // cases a quarter of the need with the fraction cut.
    const Row rows[] = {
        {500, REWARD::COIN, 0, "500COIN"}, {0, REWARD::XP, 0, "31XP"}, {0, REWARD::XP, 10, "343XP"}};
    for (const Row& r : rows) {
        player().experience.lvl = r.level;
        Reward reward;
        reward.amount = r.amount;
        reward.placement = r.placement;
        EXPECT_EQ(reward.Amount(), r.text);
    }
}

class RewardOfferTest : public RewardHooksTest {
protected:
    void SetUp() override {
        RewardHooksTest::SetUp();
        ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
        GameObject::Create("Ads").AddComponent<AdsManager>();
        Engine::Step();
        Pump();
        Resources::SetRoot(root.Path());
    }
    // One step can run a callback that sets off more ad work, so waiting and stepping alternate
    // until nothing is pending. The bound of 100 turns an endless chain into a failure instead of
    // a hang.
    void Pump() {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(ads::MobileAds::WaitIdle());
            if (MainThreadQueue::Pending() == 0) return;
            Engine::Step();
        }
        FAIL() << "the ads callbacks did not settle";
    }
    // The object stays inactive until the button, the label and the rewards are in place, so the
    // component first runs with its complete list. An empty list is a valid argument and leads to
    // the hidden button.
    RandomReward& Offer(std::vector<Reward> rewards) {
        GameObject& g = GameObject::Create("Offer");
        g.SetActive(false);
        button = &g.AddComponent<Button>();
        auto& offer = g.AddComponent<RandomReward>();
        offer._amount = &GameObject::Create("Amount").AddComponent<RichText>();
        offer._rewards = std::move(rewards);
        g.SetActive(true);
        Engine::Step();
        return offer;
    }
    test::TempFolder root;
    Button* button = nullptr;
};

TEST_F(RewardOfferTest, AClickAsksForOneAdPaysOnItsRewardAndDrawsAgain) {
    std::filesystem::create_directories(root / "Menu");
    ASSERT_TRUE(WriteFileAtomic(root / "Menu/RewardOffers.json",
                                R"({"rewards": [{"icon": "coins", "amount": 500, "placement": "COIN",
                                    "onReward": [{"call": "RewardFunction.CoinReward", "arg": 500}]}]})"));
    // The path is relative to the temp folder set as the root and leaves out the ".json" ending.
    auto offers = Resources::Load<RewardOffers>("Menu/RewardOffers");
    ASSERT_TRUE(offers);
    RandomReward& offer = Offer(offers->rewards);
    EXPECT_EQ(offer._amount->text(), "500COIN");

    const int gold = WalletManager::Balance(TypeOfCurrensy::Gold);
    const int shows = ads::MobileAds::showsStarted(ads::AdKind::Rewarded);
    // The click only requests the ad; the 500 gold arrives when Pump delivers the reward callback.
    // The list has one entry, so the redraw shows the same offer again, and a listener count of 1
    // proves that the handler was replaced and not added to the old one.
    button->onClick.Invoke();
    EXPECT_TRUE(offer.gameObject().activeSelf()) << "the next offer is on show at once";
    EXPECT_EQ(button->onClick.listenerCount(), 1) << "one handler, for the entry on show";
    Pump();
    EXPECT_EQ(ads::MobileAds::showsStarted(ads::AdKind::Rewarded), shows + 1);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), gold + 500);
}

TEST_F(RewardOfferTest, NoOffersHidesTheButton) {
    // The capture starts before the offer is built, since the message is logged while the offer
    // comes up.
    LogCapture log;
    RandomReward& offer = Offer({});
    EXPECT_FALSE(offer.gameObject().activeSelf());
    EXPECT_TRUE(log.Contains("no reward offers"));
}

} // namespace
