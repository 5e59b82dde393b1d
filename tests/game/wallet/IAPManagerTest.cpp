// Store purchases over the store stand-in: credit and save before completion, receipts, the business event,
// purchases waiting for the wallet, and the ledger that credits a redelivered purchase once.
#include "game/wallet/IAPManager.h"
#include "game/wallet/TransactionHandler.h"

#include "WalletFixture.h"
#include "engine/core/Application.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "sdk/store/Receipts.h"
#include "tests/support/FileSizeLimit.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace wallet_test {
namespace {

using namespace tumblix;
using namespace tumblix::store;
using SaveUtility::MSave;

// Tests drive the whole purchase path: a manager made by Store or Restart talks to the store,
// credits the wallet, and writes the profile and the purchase ledger in the data folder. The three
// files there (profile, ledger, the store's unfinished list) are the state that survives a
// Restart, so most checks compare them with the balance in memory.
class IAPManagerTest : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        ::setenv("TUMBLIX_STORE_KEY", "test-receipt-key", 1);
        // Purchases are credited only once the wallet is initialized, so it is done here for all
        // tests; the one about waiting leaves it out through Restart(false).
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
    }
    void TearDown() override {
        ::unsetenv("TUMBLIX_STORE_KEY");
        WalletFixture::TearDown();
    }

    // The frames let the store finish its start-up and deliver what its unfinished file lists, so
    // a test that wants a redelivery writes that file before calling this.
    IAPManager& Store() {
        auto& m = GameObject::Create("IAP").AddComponent<IAPManager>();
        Engine::StepFrames(3);
        return m;
    }
    // A new run on the same data folder: the profile read back from its file, a new store manager (which
    // settles the ledger), then the wallet.
    IAPManager& Restart(bool initializeWallet = true) {
        Engine::Reset();
        Analytics::Initialize();
        // Whatever was credited in memory but not saved is lost here, as in a real stop. The
        // profile file must therefore exist: tests call UWorld::AutoSave or complete a purchase
        // before their first Restart.
        UWorld::playerSaveData = std::make_unique<Player>(*MSave::LoadData(Player(), "playerData"));
        auto& m = GameObject::Create("IAP").AddComponent<IAPManager>();
        if (initializeWallet) WalletManager::Initialize(UWorld::playerSaveData->walletData);
        Engine::StepFrames(3);
        return m;
    }
    int GemsInFile() const { return MSave::LoadData(Player(), "playerData")->walletData.gemAmount; }
    // Replaces the store's list of open purchases; the next manager gets them delivered at
    // start-up. ASSERT_TRUE needs a function returning void, and a failure ends only this helper,
    // not the calling test.
    static void Unfinished(const std::vector<UnfinishedPurchase>& list) {
        nlohmann::json json = nlohmann::json::array();
        for (const auto& u : list)
            json.push_back(
                {{"transactionID", u.transactionID}, {"productId", u.productId}, {"receipt", u.receipt}});
        ASSERT_TRUE(WriteFileAtomic(DataFolder::Path() / Purchasing::UnfinishedFileName(), json.dump()));
    }
    static std::filesystem::path PurchaseLedgerPath() {
        return Assets::Scripts::Wallet::PurchaseLedger::DefaultPath();
    }
    std::string Receipt(const std::string& product, const std::string& tx) {
        return Purchasing::MakeReceipt(product, tx);
    }
};

TEST_F(IAPManagerTest, CompletedPurchaseIsCreditedAndSavedBeforeTheStoreHearsOfIt) {
    auto& iap = Store();
    auto& button = GameObject::Create("Button").AddComponent<TransactionHandler>();
    int shown = 0;
    // The callback runs in the middle of the purchase, which is the only moment when credit and
    // save are done but the completion is not. Its checks would be skipped without notice if it
    // were never called, so the test also looks at shown afterwards.
    iap.SuccesPurches = {&button, [&](int gems) {
                             shown = gems;
                             // The profile file already holds the gems, and the store still counts it open.
                             EXPECT_EQ(GemsInFile(), 1600);
                             EXPECT_EQ(Purchasing::Unfinished().size(), 1u);
                             EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 1600);
                         }};
    iap.BuyGemPack_4();
    Engine::StepFrames(3);
    EXPECT_EQ(shown, 1600);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 1600);
    // The store drops the purchase only after the manager has answered, so the list is empty now
    // though it held one entry inside the callback.
    EXPECT_TRUE(Purchasing::Unfinished().empty());
    EXPECT_EQ(events.back(), (WalletCurrensy{50, 1600}));
}

TEST_F(IAPManagerTest, BusinessEventCarriesTheEarlierReceiptAndTheExactCents) {
    auto& iap = Store();
    ::testing::internal::CaptureStdout();
    // The event is reported at the moment of the call, before the new purchase is delivered, so it
    // can only carry the receipt of an earlier purchase of the same pack. The first call has none
    // and sends no event; after the frames deliver it, the second call does.
    iap.BuyGemPack_1();
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr("no receipt for pack_1"));
    EXPECT_TRUE(Analytics::Events("business").empty());
    Engine::StepFrames(3);
    iap.BuyGemPack_1();
    const auto business = Analytics::Events("business");
    ASSERT_EQ(business.size(), 1u);
    EXPECT_EQ(business[0]["amount"], 99);
    EXPECT_EQ(business[0]["currency"], "USD");
    EXPECT_EQ(business[0]["itemId"], "pack_1");
    EXPECT_EQ(business[0]["cartType"], "IAP_SHOP");
    EXPECT_NE(business[0]["receipt"].get<std::string>().find("\"productId\":\"pack_1\""), std::string::npos);
    EXPECT_FALSE(business[0]["signature"].get<std::string>().empty());

    struct Case {
        const char* text;
        std::optional<int> cents;
    };
    // Digits after the second decimal are cut, not rounded, so 1.999 gives 199. A point needs
    // digits on both sides, and a comma is refused. 21474836.47 is the largest amount whose cents
    // fit a 32-bit int; one cent more gives no value instead of overflowing.
    const Case cases[] = {{"0.99", 99},
                          {"49.99", 4999},
                          {"1.5", 150},
                          {"7", 700},
                          {"1.999", 199},
                          {"", std::nullopt},
                          {"1,99", std::nullopt},
                          {".5", std::nullopt},
                          {"1.", std::nullopt},
                          {"21474836.47", 2147483647},
                          {"21474836.48", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(IAPManager::Cents(c.text), c.cents) << c.text;
}

TEST_F(IAPManagerTest, BadReceiptsAndUnknownProductsCreditNothingAndAreCompleted) {
    const std::string good = Receipt("pack_2", "T1");
    auto receipt = nlohmann::json::parse(good);
    auto payload = nlohmann::json::parse(receipt["Payload"].get<std::string>());
    // The payload is JSON held as a string inside the receipt's JSON, so it is parsed, edited and
    // dumped back separately. The edit works on copies, which keeps each case to its one change.
    auto with = [&](auto edit) {
        auto r = receipt;
        auto p = payload;
        edit(r, p);
        r["Payload"] = p.dump();
        return r.dump();
    };
    struct Case {
        const char* name;
        std::string product;
        std::string receipt;
    };
    const Case cases[] = {
        {"forged signature", "pack_2", with([](auto&, auto& p) {
             // A well-formed signature over the genuine data, made with a different key, so only
             // the comparison with the right key can refuse it.
             p["signature"] = store::Sign("another key", p["json"].template get<std::string>());
         })},
        {"unsigned", "pack_2", with([](auto&, auto& p) { p.erase("signature"); })},
        {"altered purchase data", "pack_2", with([](auto&, auto& p) {
             // The purchase data changes but the signature stays that of the old text, so the two
             // no longer belong together.
             std::string j = p["json"];
             p["json"] = j.replace(j.find("pack_2"), 6, "pack_6");
         })},
        {"another product's receipt", "pack_6", good},
        {"another transaction", "pack_2", with([](auto& r, auto&) { r["TransactionID"] = "T2"; })},
        {"another store", "pack_2", with([](auto& r, auto&) { r["Store"] = "AppleAppStore"; })},
        {"not JSON", "pack_2", "{receipt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        Analytics::Initialize();
        UWorld::playerSaveData = std::make_unique<Player>();
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        // Written before Store creates the manager, so the purchase arrives at start-up under the
        // ID T1 whatever the receipt itself says.
        Unfinished({{"T1", c.product, c.receipt}});
        LogCapture log;
        Store();
        EXPECT_TRUE(log.Contains("Purchase Failed"));
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
        // Nothing in this test saves the profile, so a file here would mean that a refused
        // purchase had got as far as the save.
        EXPECT_FALSE(MSave::Exist());
        // A refused purchase is still completed; left open, it would come back at every start.
        EXPECT_TRUE(Purchasing::Unfinished().empty());
    }
    // Carries a genuine receipt, but for a pack ID the game does not sell. It is passed straight
    // to ProcessPurchase on the manager left by the last case, to see the answer itself.
    Product unknown{{"pack_9", "pack_9", ProductType::Consumable}, {}, true, good, "T1"};
    LogCapture log;
    EXPECT_EQ(IAPManager::instance->ProcessPurchase({unknown}), PurchaseProcessingResult::Complete);
    EXPECT_TRUE(log.Contains("Purchase Failed"));
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
}

TEST_F(IAPManagerTest, RedeliveryAtStartUpIsCreditedOnceAndWaitsForTheWallet) {
    Unfinished({{"T7", "pack_6", Receipt("pack_6", "T7")}});
    // Puts a profile with no gems on disk, which Restart then reads back.
    ASSERT_TRUE(UWorld::AutoSave());
    Restart(/*initializeWallet=*/false);
    EXPECT_EQ(Purchasing::Unfinished().size(), 1u); // pending: no wallet yet
    EXPECT_EQ(GemsInFile(), 0);
    // The waiting purchase is taken up in the frames after the wallet appears, without a new
    // start: 10000 gems for pack_6, saved and then completed.
    WalletManager::Initialize(UWorld::playerSaveData->walletData);
    Engine::StepFrames(2);
    EXPECT_EQ(GemsInFile(), 10000);
    EXPECT_TRUE(Purchasing::Unfinished().empty());

    // The same purchase delivered again: completed without credit.
    Unfinished({{"T7", "pack_6", Receipt("pack_6", "T7")}});
    LogCapture log;
    Restart();
    // The ledger recognizes the transaction ID T7 from the earlier run. The purchase is completed
    // all the same, or it would be delivered for ever.
    EXPECT_TRUE(log.Contains("was credited before"));
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 10000);
    EXPECT_EQ(GemsInFile(), 10000);
    EXPECT_TRUE(Purchasing::Unfinished().empty());
}

TEST_F(IAPManagerTest, CrashTableTheGemsAreInTheFileOnce) {
    // One real purchase, its completion held: the files as a stop right after each write leaves them.
    ASSERT_TRUE(UWorld::AutoSave());
    const std::string profileBefore = *ReadFile(MSave::PathOf("playerData"));
    // With completions held, the purchase stays in the unfinished list after the credit, the save
    // and the ledger mark, which gives the test a real entry to deliver again in each case.
    Purchasing::Configure({.holdCompletions = true});
    auto& iap = Store();
    iap.BuyGemPack_3();
    Engine::StepFrames(3);
    const std::string profileAfter = *ReadFile(MSave::PathOf("playerData"));
    const std::string ledgerMarked = *ReadFile(PurchaseLedgerPath());
    const auto unfinished = Purchasing::Unfinished();
    ASSERT_EQ(unfinished.size(), 1u);
    Assets::Scripts::Wallet::PurchaseLedger pending;
    pending.Load();
    ASSERT_TRUE(pending.IsCredited(unfinished[0].transactionID));
    // Turns the finished ledger back into the state it has between its first write and the mark:
    // an entry for 1000 gems with the hash of the profile that already contains them. That hash is
    // what can tell whether the save took place before the stop.
    ASSERT_TRUE(pending.Drop(unfinished[0].transactionID));
    ASSERT_TRUE(pending.Begin(unfinished[0].transactionID, 1000, store::Sha256Hex(profileAfter)));
    const std::string ledgerPending = *ReadFile(PurchaseLedgerPath());

    struct Case {
        const char* cut;
        // References to the strings above, which outlive the table.
        const std::string& profile;
        const std::string& ledger;
    };
    // Write order is ledger, profile, mark. In the first case the profile does not match the
    // pending hash, so the gems are still owed; in the second it matches, so they must not be
    // added again; in the third the mark settles it. Each ends at 1000, never 0 or 2000.
    const Case cases[] = {
        {"after the ledger write", profileBefore, ledgerPending},
        {"after the save", profileAfter, ledgerPending},
        {"after the mark", profileAfter, ledgerMarked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        ASSERT_TRUE(WriteFileAtomic(MSave::PathOf("playerData"), c.profile));
        ASSERT_TRUE(WriteFileAtomic(PurchaseLedgerPath(), c.ledger));
        // Needed for each case, since the one before ended with the list empty.
        Unfinished(unfinished);
        Restart();
        EXPECT_EQ(GemsInFile(), 1000);
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 1000);
        EXPECT_TRUE(Purchasing::Unfinished().empty());
        Restart(); // and nothing more on the run after
        EXPECT_EQ(GemsInFile(), 1000);
    }
}

TEST_F(IAPManagerTest, FailedSaveOrLedgerWriteAnswersPendingAndTakesTheCreditBack) {
    ASSERT_TRUE(UWorld::AutoSave());
    {
        SCOPED_TRACE("ledger cannot be written");
        auto& iap = Store();
        // A directory with something in it stands where the ledger file belongs, so writing the
        // ledger must fail. It is made after Store, so the manager has already started normally.
        std::filesystem::create_directories(PurchaseLedgerPath() / "blocked");
        iap.BuyGemPack_2();
        LogCapture log;
        Engine::StepFrames(3);
        EXPECT_TRUE(log.Contains("Purchase ledger not written"));
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
        // The credit is taken back in the profile as well as in the balance; otherwise a later
        // save would store gems for a purchase that is still open.
        EXPECT_EQ(UWorld::playerSaveData->walletData.gemAmount, 0);
        EXPECT_EQ(GemsInFile(), 0);
        EXPECT_EQ(Purchasing::Unfinished().size(), 1u);
        // Clears the way so that in the next block the ledger write works and only the save fails.
        std::filesystem::remove_all(PurchaseLedgerPath());
    }
    {
        SCOPED_TRACE("profile cannot be written");
        IAPManager::instance->BuyGemPack_1();
        // The file-size limit lets the store's and the ledger's small files through and stops the (long)
        // profile part-way.
        UWorld::playerSaveData->name = std::string(6000, 'n');
        LogCapture log;
        {
            // Lives only for the inner block, so the limit is lifted before the checks and before
            // Restart has to save.
            tumblix::testing::FileSizeLimit limit(4000);
            ASSERT_TRUE(limit.ok());
            Engine::StepFrames(3);
        }
        EXPECT_TRUE(log.Contains("Profile not saved"));
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
        EXPECT_EQ(GemsInFile(), 0);
        // The pack_2 purchase from the first block is still open beside the new pack_1.
        EXPECT_EQ(Purchasing::Unfinished().size(), 2u);
        Assets::Scripts::Wallet::PurchaseLedger ledger;
        ledger.Load();
        // The ledger entry was written before the save failed and has to be withdrawn with the
        // credit, so that the purchase counts as new when it is delivered again.
        EXPECT_TRUE(ledger.entries().empty());
    }
    // The next start delivers both again and credits them.
    Restart();
    // 200 gems for pack_1 and 450 for pack_2, each credited once. The long name was only in memory
    // and is gone with the restart.
    EXPECT_EQ(GemsInFile(), 650);
    EXPECT_TRUE(Purchasing::Unfinished().empty());
}

TEST_F(IAPManagerTest, FailuresOnlyLog) {
    struct Case {
        const char* name;
        PurchaseScript script;
        const char* line;
    };
    const Case cases[] = {
        {"cancelled", PurchaseScript::Cancel,
         "OnPurchaseFailed: FAIL. Product: 'pack_5', PurchaseFailureReason: UserCancelled"},
        {"declined", PurchaseScript::Fail,
         "OnPurchaseFailed: FAIL. Product: 'pack_5', PurchaseFailureReason: PaymentDeclined"},
    };
    auto& iap = Store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the store's answer for the coming purchase, so one manager can serve both cases.
        Purchasing::ScriptPurchases({c.script});
        LogCapture log;
        iap.BuyGemPack_5();
        Engine::StepFrames(3);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
    }
    LogCapture log;
    iap.RestorePurchases();
    EXPECT_TRUE(log.Contains("RestorePurchases FAIL. Not supported on this platform. Current = LinuxPlayer"));
    // Restoring is refused by platform at the time of the call, so the same manager goes on once
    // the platform is iPhone. The result comes back from the store later, hence the frames.
    Application::SetPlatform(RuntimePlatform::IPhonePlayer);
    iap.RestorePurchases();
    Engine::StepFrames(2);
    EXPECT_TRUE(log.Contains("RestorePurchases continuing: True. If no further messages"));
}

TEST_F(IAPManagerTest, NotInitializedAndASecondManager) {
    // Has to be set before Store creates the manager, whose start-up is what fails. Buying and
    // restoring then only log.
    Purchasing::Configure({.failInitialize = true});
    LogCapture log;
    auto& first = Store();
    EXPECT_TRUE(log.Contains("OnInitializeFailed InitializationFailureReason:PurchasingUnavailable"));
    first.BuyGemPack_1();
    EXPECT_TRUE(log.Contains("BuyProductID FAIL. Not initialized."));
    first.RestorePurchases();
    EXPECT_TRUE(log.Contains("RestorePurchases FAIL. Not initialized."));

    auto& second = GameObject::Create("IAP2").AddComponent<IAPManager>();
    // A Ref turns false once its object is destroyed. It is taken before the step, because the
    // plain reference second must not be used after it.
    auto secondObject = Ref<GameObject>(&second.gameObject());
    Engine::Step();
    EXPECT_FALSE(secondObject);
    // The later manager gives way and removes its own object; the static instance stays with the
    // first.
    EXPECT_EQ(IAPManager::instance.get(), &first);
}

TEST_F(IAPManagerTest, ADamagedUnfinishedFileIsKeptAsideAndPurchasesGoOn) {
    const auto file = DataFolder::Path() / Purchasing::UnfinishedFileName();
    // JSON cut off in the middle, as a broken write would leave it. It must be there before the
    // manager starts, since that is when the store reads it.
    ASSERT_TRUE(WriteFileAtomic(file, "[{\"transactionID\": \"GPA.1\""));
    LogCapture log;
    auto& iap = Store();
    EXPECT_TRUE(log.Contains("is damaged; kept aside as"));
    iap.BuyGemPack_1();
    Engine::StepFrames(3);
    // The damaged list does not stop a new purchase: pack_1 is credited and completed as usual.
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 200);
    EXPECT_TRUE(Purchasing::Unfinished().empty());
    // The kept file's name has an ending the test cannot know, so the folder is searched by
    // prefix; rfind with position 0 tests only the start of the name. Exactly one such file may
    // exist, with the damaged text unchanged.
    std::vector<std::string> asides;
    for (const auto& e : std::filesystem::directory_iterator(DataFolder::Path()))
        if (e.path().filename().string().rfind(Purchasing::UnfinishedFileName() + ".corrupt-", 0) == 0)
            asides.push_back(*ReadFile(e.path()));
    EXPECT_THAT(asides, ::testing::ElementsAre("[{\"transactionID\": \"GPA.1\""));
}

TEST_F(IAPManagerTest, TheKeptReceiptKeyIsOwnerOnlyAndStaysTheSame) {
    ::unsetenv("TUMBLIX_STORE_KEY");
    // Without the environment variable the key is kept in store.key in the data folder. A second
    // call must give the same key, or receipts signed earlier would no longer verify.
    const std::string key = ReceiptKey();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(ReceiptKey(), key);
    struct stat st {};
    ASSERT_EQ(::stat((DataFolder::Path() / "store.key").c_str(), &st), 0);
    // The mask 0777 drops the file-type bits from st_mode, leaving the permissions: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
} // namespace wallet_test
