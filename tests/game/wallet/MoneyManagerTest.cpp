// The wallet display: labels, the coin pool, rewarding and display flights, and coins in the air when the
// display goes away.
#include "game/wallet/MoneyManager.h"

#include "WalletFixture.h"

namespace wallet_test {
namespace {

using tumblix::GameObject;
using tumblix::Vector3;

// Each test gets a display assembled by hand on an inactive object, with a profile of 1000 gold
// and 500 gems. Nothing is shown until the test calls Enable with its pool size. The wallet is not
// initialized by this class or by the tests themselves, so the balances must be in the profile
// before that call.
class MoneyManagerTest : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        // The child order matters: child 0 is the gold face and child 1 the gem face, and the
        // tests read them by index. Both start off so that a coin in flight shows just the face of
        // its currency.
        tumblix::Templates::Register("TestCoin", [](GameObject& root) {
            root.CreateChild("Gold").SetActive(false);
            root.CreateChild("Gem").SetActive(false);
        });
        UWorld::playerSaveData->walletData = {1000, 500};
        auto& root = GameObject::Create("Wallet");
        // Kept inactive while the fields are filled in, because enabling is what reads the labels,
        // targets and pool size.
        root.SetActive(false);
        gold = &root.CreateChild("Gold").AddComponent<tumblix::RichText>();
        gem = &root.CreateChild("Gem").AddComponent<tumblix::RichText>();
        auto& goldTarget = root.CreateChild("GoldTarget");
        goldTarget.transform().SetPosition({100, 200, 0});
        auto& gemTarget = root.CreateChild("GemTarget");
        gemTarget.transform().SetPosition({300, 200, 0});
        display = &root.AddComponent<MoneyManager>();
        display->_goldAmount = gold;
        display->_gemAmount = gem;
        display->_animCoinPref = "TestCoin";
        // Gold target first and gem target second, the same order as the faces of the coin
        // template.
        display->_target = {&goldTarget, &gemTarget};
        display->_maxCoin = 10;
    }
    // The pool size has to be set before activation; afterwards the tests expect exactly this many
    // coins between the free and the flying ones.
    void Enable(int pool) {
        display->_maxCoin = pool;
        display->gameObject().SetActive(true);
    }
    // Three seconds of engine time outlast every flight launched here, so afterwards no coin is
    // left in the air.
    void Fly() { tumblix::Engine::StepSeconds(3); }

    tumblix::RichText* gold = nullptr;
    tumblix::RichText* gem = nullptr;
    MoneyManager* display = nullptr;
};

TEST_F(MoneyManagerTest, EnablingShowsTheBalancesAndRegistersOnce) {
    Enable(10);
    EXPECT_EQ(gold->text(), "1000");
    EXPECT_EQ(gem->text(), "500");
    // Switching the display off and on must not leave a second listener behind; one would bring
    // the count below to 3.
    display->gameObject().SetActive(false);
    display->gameObject().SetActive(true);
    EXPECT_EQ(WalletManager::OnChangeMoneyAmount.size(), 2u); // the display and the fixture
    WalletManager::AddMoney(5, TypeOfCurrensy::Gold);
    EXPECT_EQ(gold->text(), "1005");
}

TEST_F(MoneyManagerTest, FlightsTable) {
    struct Case {
        const char* name;
        int pool;
        int coins;
        TypeOfCurrensy type;
        MoneyManager::Flight flight;
        // Not zero only when more coins are asked for than the pool holds: the coins that cannot
        // fly are credited immediately.
        int creditedAtOnce; // of the currency, before any coin lands
        int creditedInAll;
        int sounds;
    };
    // A gold coin is worth 100 and a gem coin 50. In the second case 4 gem coins meet a pool of 2:
    // two cannot fly and credit 2 x 50 = 100 at once, the other two add 100 on landing, which
    // makes 200 in all and two landing sounds.
    const Case cases[] = {
        {"3 gold coins of 10", 10, 3, TypeOfCurrensy::Gold, MoneyManager::Flight::Rewarding, 0, 300, 3},
        {"4 gem coins of 2", 2, 4, TypeOfCurrensy::Gem, MoneyManager::Flight::Rewarding, 100, 200, 2},
        {"display flight adds nothing", 10, 20, TypeOfCurrensy::Gem, MoneyManager::Flight::Display, 0, 0, 10},
        {"no coins", 10, 0, TypeOfCurrensy::Gold, MoneyManager::Flight::Rewarding, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass undoes the framework's own SetUp, and the SetUp of the last pass is
        // matched by the framework's TearDown, so the calls stay paired.
        TearDown(); // a fresh display per case
        SetUp();
        Enable(c.pool);
        // Read after Enable, so the differences below hold just what the flight credits.
        const int before = WalletManager::Balance(c.type);
        display->Animate({0, 0, 0}, c.coins, c.type, c.flight);
        EXPECT_EQ(WalletManager::Balance(c.type) - before, c.creditedAtOnce);
        EXPECT_EQ(display->flyingCoins(), static_cast<std::size_t>(std::min(c.coins, c.pool)));
        Fly();
        EXPECT_EQ(WalletManager::Balance(c.type) - before, c.creditedInAll);
        EXPECT_EQ(Played("AddCoin"), c.sounds);
        EXPECT_EQ(display->freeCoins(), static_cast<std::size_t>(c.pool));
        EXPECT_EQ(display->flyingCoins(), 0u);
    }
}

TEST_F(MoneyManagerTest, CoinsFlyToTheirLabelAndLogTheCall) {
    Enable(10);
    tumblix::LogCapture log;
    display->AddCoin({0, 0, 0}, 2);
    display->AddGem({0, 0, 0}, 1);
    EXPECT_TRUE(log.Contains("Call: 2"));
    // Two calls leave one error line between them, so an extra error-level line from either call
    // fails here.
    EXPECT_EQ(log.Count(tumblix::LogLevel::Error), 1);
    int activeGold = 0, activeGem = 0;
    for (auto* child : display->transform().children()) {
        auto& coin = child->gameObject();
        // The labels and targets are children of the display too, hence the filter by name; of the
        // ten pooled coins, the seven not in use are inactive and skipped.
        if (coin.name().find("TestCoin") == std::string::npos || !coin.activeSelf()) continue;
        activeGold += coin.transform().GetChild(0)->gameObject().activeSelf();
        activeGem += coin.transform().GetChild(1)->gameObject().activeSelf();
    }
    EXPECT_EQ(activeGold, 2);
    EXPECT_EQ(activeGem, 1);
    Fly();
    // 1000 + 2 x 100 gold, and below 500 + 1 x 50 gems.
    EXPECT_EQ(gold->text(), "1200");
    EXPECT_EQ(gem->text(), "550");
    for (auto* child : display->transform().children())
        if (child->gameObject().name().find("TestCoin") != std::string::npos) {
            // Landed coins return to the pool switched off, gold face included, so a coin reused
            // for gems does not show both faces.
            EXPECT_FALSE(child->gameObject().activeSelf());
            EXPECT_FALSE(child->GetChild(0)->gameObject().activeSelf());
        }
}

TEST_F(MoneyManagerTest, RewardingCoinsInTheAirAreCreditedWhenTheDisplayGoes) {
    Enable(10);
    display->AddCoin({0, 0, 0}, 3);
    display->Animate({0, 0, 0}, 4, TypeOfCurrensy::Gem, MoneyManager::Flight::Display);
    // Short enough that no coin has landed, which the zero sound count at the end confirms.
    tumblix::Engine::StepSeconds(0.1);
    // Disabling settles the flights: the three gold coins pay 300 at once, the four display gems
    // pay nothing, and all coins return to the pool.
    display->gameObject().SetActive(false);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 1300);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 500);
    EXPECT_EQ(display->freeCoins(), 10u);
    // Runs past the time the coins would have landed, to show that an interrupted flight neither
    // credits a second time nor plays its sound.
    Fly();
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 1300);
    EXPECT_EQ(Played("AddCoin"), 0);
}

} // namespace
} // namespace wallet_test
