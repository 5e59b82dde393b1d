// The shop: section markers following the strip, gold offers paid in gems and out in coins, chest buttons,
// gem-pack buttons and their display flight, and the shop's designer data checks.
#include "game/wallet/PurchasesButton.h"
#include "game/wallet/ShopController.h"

#include "engine/core/Files.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scrollbar.h"
#include "game/progression/Chest.h"
#include "game/wallet/IAPManager.h"
#include "game/wallet/MoneyManager.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/game/progression/MetaFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace meta_test;

namespace {

// Every shop test has an active money display, because gold offers and gem packs both launch their
// coins on it. It has no labels here; the tests look at the coins in flight and the wallet
// balances instead.
class ShopTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        Templates::Register("TestCoin", [](GameObject& root) {
            root.CreateChild("Gold").SetActive(false);
            root.CreateChild("Gem").SetActive(false);
        });
        GameObject& wallet = GameObject::Create("Wallet");
        // The coin template and targets must be in place before the display is enabled.
        wallet.SetActive(false);
        money = &wallet.AddComponent<MoneyManager>();
        money->_animCoinPref = "TestCoin";
        money->_target = {&wallet.CreateChild("GoldTarget"), &wallet.CreateChild("GemTarget")};
        wallet.SetActive(true);
    }
    void TearDown() override {
        // One test points the resource root at a temporary folder that is a local of its body and
        // so is gone by now; resetting the root keeps later tests from looking there.
        Resources::SetRoot({});
        MetaFixture::TearDown();
    }
    // Builds an offer button the way a scene would: inactive until its fields are set, then
    // enabled and stepped one frame, so that its labels are filled and it can be clicked when it
    // is returned. The engine owns the object; callers just hold the reference.
    PurchasesButton& Offer(float price, int reward, bool iap = false,
                           EPurchaseType type = EPurchaseType::pack_1) {
        GameObject& go = GameObject::Create("Offer");
        go.SetActive(false);
        go.AddComponent<Button>();
        auto& b = go.AddComponent<PurchasesButton>();
        b._price = price;
        b._reward = reward;
        b._isIap = iap;
        b.type = type;
        b._txtPrice = &go.CreateChild("Price").AddComponent<RichText>();
        b._txtReward = &go.CreateChild("Reward").AddComponent<RichText>();
        go.SetActive(true);
        Engine::Step();
        return b;
    }
    // Raises the button's click event directly, without any pointer input or layout.
    static void Click(PurchasesButton& b) { b.GetComponent<Button>()->onClick.Invoke(); }
    MoneyManager* money = nullptr;
};

TEST_F(ShopTest, OneMarkerFollowsTheScrollPosition) {
    GameObject& shopObject = GameObject::Create("Shop");
    shopObject.SetActive(false);
    auto& shop = shopObject.AddComponent<ShopController>();
    auto& strip = shopObject.CreateChild("Strip").AddComponent<ScrollRect>();
    strip.SetHorizontalScrollbar(&shopObject.CreateChild("Bar").AddComponent<Scrollbar>());
    shop._scroll = &strip;
    for (auto& marker : shop._currentSelect)
        marker = &shopObject.CreateChild("Marker");
    shopObject.SetActive(true);
    Engine::Step();
    struct Row {
        float x;
        int marker;
    };
    // The edges are the point: 0.4 already belongs to marker 1, 0.7 still does, and 0.71 moves on
    // to marker 2. The last two rows jump back to the start and then to the end, so a marker left
    // on from an earlier position shows up as a second active one.
    for (const Row& r : {Row{0.39f, 0}, Row{0.4f, 1}, Row{0.7f, 1}, Row{0.71f, 2}, Row{0, 0}, Row{1, 2}}) {
        shop.SetScroll(r.x);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(shop._currentSelect[m]->activeSelf(), m == r.marker) << "x " << r.x << " marker " << m;
    }
}

TEST_F(ShopTest, GoldOffersChargeWholeGemsAndPayWholeCoins) {
    struct Row {
        float price;
        int reward;
        int gems;
        int gemsLeft;
        int gold;
        int coins;
    };
    // Coins are worth 100 gold each: a reward of 1000 flies as 10 coins, while 250 flies as 2 and
    // pays 200.
    const Row rows[] = {
        {50, 1000, 60, 10, 1000, 10},
        {50, 250, 50, 0, 200, 2},    // the remainder below a coin is not paid
        {49.9f, 100, 49, 0, 100, 1}, // the fraction of the price is dropped
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.price);
        // Gold is reset to zero for each row, so the expected gold is the whole balance and not a
        // difference.
        SetWallet(0, r.gems);
        // The event log and the sound log keep growing over the rows, so each row compares against
        // its own starting counts.
        const std::size_t before = Analytics::Events("resource").size();
        const int purchases = Played("Purchese");
        PurchasesButton& b = Offer(r.price, r.reward);
        EXPECT_EQ(b._txtPrice->text(), NumberText(r.price));
        Click(b);
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), r.gemsLeft);
        // Checked before time advances: the gems are charged by the click itself, while the gold
        // arrives only as the coins land.
        EXPECT_EQ(static_cast<int>(money->flyingCoins()), r.coins);
        Engine::StepSeconds(3);
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), r.gold);
        const auto events = Analytics::Events("resource");
        ASSERT_EQ(events.size(), before + 2);
        EXPECT_EQ(events[before]["flow"], "Source");
        // Analytics gets the offer's own figures rather than the amounts moved: the second row
        // reports 250 though 200 is paid.
        EXPECT_EQ(events[before]["amount"], r.reward);
        EXPECT_EQ(events[before + 1]["currency"], "Gem");
        // The reported price keeps its fraction, 49.9 where 49 gems are charged. The tolerance is
        // needed because the price is a float and 49.9 has no exact float value.
        EXPECT_NEAR(events[before + 1]["amount"].get<double>(), r.price, 1e-4);
        EXPECT_EQ(Played("Purchese"), purchases + 2) << "the offer's and the transaction's";
    }
    // With 10 gems against a price of 50 the click shows the insufficient-money panel and launches
    // no coins.
    SetWallet(0, 10);
    PurchasesButton& b = Offer(50, 1000);
    Click(b);
    EXPECT_TRUE(insufficient->activeSelf());
    EXPECT_EQ(money->flyingCoins(), 0u);
}

TEST_F(ShopTest, ChestButtonsBuyByIndex) {
    auto& shop = GameObject::Create("Shop").AddComponent<ShopController>();
    // Prices come from the game's own shop data and the expected balance is computed from them, so
    // a price change there does not break this test.
    auto data = Resources::Load<ShopData>("Shop/Shop");
    ASSERT_TRUE(data);
    shop._chestData = data->chests;
    SetWallet(0, 1000);
    shop.OnClickBuyChest(2);
    EXPECT_EQ(player().allChest[2], 1);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 1000 - data->chests[2]->price);
    LogCapture log;
    // One past the last chest and one below the first: each logs a line and leaves the chest
    // counts as they were.
    shop.OnClickBuyChest(3);
    shop.OnClickBuyChest(-1);
    EXPECT_EQ(log.Count("no chest at button index"), 2);
    EXPECT_EQ(player().allChest, (std::array<std::int32_t, 3>{0, 0, 1}));
}

TEST_F(ShopTest, APackButtonShowsItsPriceAndTheLastPressedShowsTheFlight) {
    GameObject::Create("Store").AddComponent<IAPManager>();
    PurchasesButton& small = Offer(0.99f, 200, true, EPurchaseType::pack_1);
    PurchasesButton& large = Offer(49.99f, 10000, true, EPurchaseType::pack_6);
    EXPECT_EQ(small._txtPrice->text(), "US $ 0.99");
    EXPECT_EQ(small._txtReward->text(), "200");
    // The store manager has room for one success callback. Both buttons set it when pressed, so
    // the second click replaces the first and the small pack's button ends up as owner.
    Click(large);
    Click(small);
    IAPManager& store = *IAPManager::instance;
    EXPECT_EQ(store.SuccesPurches.owner.get(), &small);
    EXPECT_EQ(Played("Click"), 2);
    Engine::StepSeconds(3); // the store delivers both packs: credited by the store manager
    // Clears what the two real deliveries credited, so that any gem found at the end could only
    // come from the flight.
    SetWallet(0, 0);
    // Calls the callback by hand with the large pack's amount although the small pack's button
    // owns it. At 50 gems a coin that would be 200 coins, but the flight is held to the pool's 20.
    store.SuccesPurches.fn(10000); // whichever pack the store reports
    EXPECT_EQ(money->flyingCoins(), 20u) << "as many as the pool holds";
    Engine::StepSeconds(3);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0) << "a display flight adds nothing";
}

TEST_F(ShopTest, ShopDataIsCheckedAtLoad) {
    test::TempFolder root;
    std::filesystem::create_directories(root / "Shop");
    Resources::SetRoot(root.Path());
    struct Row {
        const char* json;
        const char* error;
    };
    // Each row breaks one rule: two sections instead of three, a section position above 1, a gold
    // reward that does not divide into coins of 100, a gem reward that does not divide into coins
    // of 50, and an unknown pack type. The 250 offer in the gold test is set on the button
    // directly, so it does not pass through this check.
    const Row rows[] = {
        {R"({"sections": [0, 0.5]})", "three sections"},
        {R"({"sections": [0, 0.5, 1.5]})", "sections[2]"},
        {R"({"sections": [0, 0.5, 1], "offers": [{"price": 50, "reward": 250}]})", "multiple of 100"},
        {R"({"sections": [0, 0.5, 1], "packs": [{"type": "pack_1", "price": 1, "reward": 120}]})",
         "multiple of 50"},
        {R"({"sections": [0, 0.5, 1], "packs": [{"type": "pack_7", "price": 1, "reward": 100}]})", "type"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFileAtomic(root / "Shop/Bad.json", r.json));
        // The rows reuse one file name, so without this a load could be answered from the cache
        // instead of the new text.
        Resources::ClearCache();
        LogCapture log;
        EXPECT_FALSE(Resources::Load<ShopData>("Shop/Bad")) << r.json;
        EXPECT_TRUE(log.Contains(r.error)) << r.json;
    }
}

} // namespace
