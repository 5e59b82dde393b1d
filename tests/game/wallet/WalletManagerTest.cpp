// The wallet and the transaction handler: charges, credits, what they log, raise and copy into the record.
#include "game/wallet/TransactionHandler.h"

#include "WalletFixture.h"
#include "engine/core/GameObject.h"

#include <limits>

namespace wallet_test {
namespace {

using tumblix::LogCapture;
using tumblix::LogLevel;

using WalletManagerTest = WalletFixture;

TEST_F(WalletManagerTest, TransactionTable) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        int balance;
        int price;
        bool bought;     // the action ran, "Purchese" played
        bool panel;      // the panel showed, "Error" played
        int after;       // the gold balance, in the wallet and the record
        // Successful charges are logged at error level too, so running short of money is the one
        // outcome here that leaves no line.
        const char* log; // the one error line, or none
        int events;      // change events raised by the charge
    };
    // A price of 0 is still a full purchase, with action, sound and change event. A negative price
    // is refused without the panel, unlike a shortage: 99 against 100 shows it. In the last case
    // the largest balance is spent to exactly 0.
    const Case cases[] = {
        {"exact balance", 100, 100, true, false, 0, "Decrase 100", 1},
        {"one short", 99, 100, false, true, 99, nullptr, 0},
        {"free", 7, 0, true, false, 7, "Decrase 0", 1},
        {"negative price refused", 7, -5, false, false, 7, "negative price of -5 is refused", 0},
        {"top of the range", kMax, kMax, true, false, 0, "Decrase 2147483647", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tumblix::AudioLog::Clear();
        UWorld::playerSaveData->walletData = {c.balance, 3};
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        // Initialize raises a change event of its own, which must not be counted as the charge's.
        events.clear();
        auto& object = tumblix::GameObject::Create("Menu");
        auto& panel = object.CreateChild("Panel");
        panel.SetActive(false);
        // Adding the component is enough for the static StartCurrent below to find this handler.
        auto& handler = object.AddComponent<TransactionHandler>();
        handler._insufficientMoney = &panel;

        LogCapture log;
        int ran = 0;
        TransactionHandler::StartCurrent([&] { ++ran; }, c.price, TypeOfCurrensy::Gold);

        EXPECT_EQ(ran, c.bought ? 1 : 0);
        EXPECT_EQ(Played("Purchese"), c.bought ? 1 : 0);
        EXPECT_EQ(panel.activeSelf(), c.panel);
        EXPECT_EQ(Played("Error"), c.panel ? 1 : 0);
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), c.after);
        // The 3 gems must come through untouched, since the charge is in gold.
        EXPECT_EQ(UWorld::playerSaveData->walletData, (WalletCurrensy{c.after, 3}));
        EXPECT_EQ(log.Count(LogLevel::Error), c.log ? 1 : 0);
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log));
        }
        EXPECT_EQ(static_cast<int>(events.size()), c.events);
        // The handler has to be gone before the next case creates its own; the step lets the
        // destruction finish.
        tumblix::Destroy(&object);
        tumblix::Engine::Step();
    }
}

TEST_F(WalletManagerTest, ActionSeesTheChargeInTheRecordAndRunsBeforeTheSound) {
    // The wallet gets 500 while the record still holds its default 50, so seeing 300 inside the
    // action proves that the charge was copied into the record first.
    WalletManager::Initialize({500, 0});
    auto& handler = tumblix::GameObject::Create("Menu").AddComponent<TransactionHandler>();
    // Starting from -1 keeps an action that never ran apart from one that saw zero.
    int goldSeen = -1, soundsSeen = -1;
    handler.StartTransiction(
        [&] {
            goldSeen = UWorld::playerSaveData->walletData.goldAmount;
            soundsSeen = Played("Purchese");
        },
        200, TypeOfCurrensy::Gold);
    EXPECT_EQ(goldSeen, 300);
    EXPECT_EQ(soundsSeen, 0);
    EXPECT_EQ(Played("Purchese"), 1);
}

TEST_F(WalletManagerTest, CreditsTable) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        int start;
        int amount;
        TypeOfCurrensy type;
        int after;
        int events;
        const char* log;
    };
    // Adding 100 to a balance 10 below the limit would overflow; it stops at the limit and still
    // raises one event. Zero and negative amounts are dropped silently, while an unknown currency
    // logs an error.
    const Case cases[] = {
        {"gold credit", 50, 30, TypeOfCurrensy::Gold, 80, 1, nullptr},
        {"zero ignored", 50, 0, TypeOfCurrensy::Gem, 50, 0, nullptr},
        {"negative ignored", 50, -5, TypeOfCurrensy::Gem, 50, 0, nullptr},
        {"saturates", kMax - 10, 100, TypeOfCurrensy::Gem, kMax, 1, nullptr},
        {"unknown currency", 50, 10, static_cast<TypeOfCurrensy>(7), 50, 0, "unknown currency 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UWorld::playerSaveData->walletData = {c.start, c.start};
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        events.clear();
        LogCapture log;
        WalletManager::AddMoney(c.amount, c.type);
        // Currency 7 has no balance to read, so that case checks that the gems did not move.
        const auto type = static_cast<int>(c.type) > 1 ? TypeOfCurrensy::Gem : c.type;
        EXPECT_EQ(WalletManager::Balance(type), c.after);
        const auto& w = UWorld::playerSaveData->walletData;
        EXPECT_EQ(type == TypeOfCurrensy::Gold ? w.goldAmount : w.gemAmount, c.after);
        EXPECT_EQ(static_cast<int>(events.size()), c.events);
        EXPECT_EQ(log.Count(LogLevel::Error), c.log ? 1 : 0);
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log));
        }
    }
}

TEST_F(WalletManagerTest, InitializeRaisesEvenUnchangedAndLeavesTheRecordAndFileAlone) {
    WalletManager::Initialize({50, 0});
    WalletManager::Initialize({50, 0});
    // The second event carries the same balances as the first: listeners are told on every
    // Initialize, not just on a difference.
    EXPECT_EQ(events, (std::vector<WalletCurrensy>{{50, 0}, {50, 0}}));

    WalletManager::Initialize({1, 2});
    // Initialize leaves the record alone, so it still shows the default profile.
    EXPECT_EQ(UWorld::playerSaveData->walletData, (WalletCurrensy{50, 0}));
    WalletManager::AddMoney(30, TypeOfCurrensy::Gold);
    // A credit copies the whole wallet, not just the currency it touched: gold is 1 + 30 = 31, and
    // the 2 gems reach the record along with it.
    EXPECT_EQ(UWorld::playerSaveData->walletData, (WalletCurrensy{31, 2}));
    // Credits change the record in memory only; writing it to disk is left to others.
    EXPECT_FALSE(std::filesystem::exists(dataDir / "playerData.data"));
}

TEST_F(WalletManagerTest, BeforeInitializeAndWithoutAHandlerOnlyAnErrorLine) {
    LogCapture log;
    WalletManager::AddMoney(10, TypeOfCurrensy::Gold);
    EXPECT_FALSE(WalletManager::DecreasesMoney(10, TypeOfCurrensy::Gold));
    int ran = 0;
    // A price of 0 rules out a shortage of money as the reason for the refusal.
    TransactionHandler::StartCurrent([&] { ++ran; }, 0, TypeOfCurrensy::Gold);
    EXPECT_EQ(ran, 0);
    // One line each from the credit, the charge and the transaction.
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains("no handler is registered"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(UWorld::playerSaveData->walletData, (WalletCurrensy{50, 0}));
    EXPECT_EQ(Played("Error"), 0);
}

TEST_F(WalletManagerTest, DictionaryRoundTripAndCurrencyNames) {
    // Starts with an old gem value and no gold entry, so the conversion has to both overwrite and
    // insert.
    CurrensyDictionary d{{TypeOfCurrensy::Gem, 1}};
    WalletCurrensy{7, 9}.ConvertToDictionary(d);
    EXPECT_EQ(d, (CurrensyDictionary{{TypeOfCurrensy::Gold, 7}, {TypeOfCurrensy::Gem, 9}}));
    EXPECT_EQ(WalletCurrensy::ToStructWallet(d), (WalletCurrensy{7, 9}));
    EXPECT_STREQ(ToString(TypeOfCurrensy::Gold), "Gold");
    EXPECT_STREQ(ToString(TypeOfCurrensy::Gem), "Gem");
}

} // namespace
} // namespace wallet_test
