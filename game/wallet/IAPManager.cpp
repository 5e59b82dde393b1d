/*
 * Takes a gem purchase from the shop button to a saved credit. A buy call hands the product to the
 * store client, whose answer comes back through the forwarder to ProcessPurchase; that checks the
 * receipt, asks the ledger and credits through AddGem, or queues the purchase until the wallet is
 * ready. A purchase that passes the checks stays Pending until its gems are saved. The store
 * pointers are static, while the ledger and the queue belong to the instance.
 */
#include "game/wallet/IAPManager.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/store/Receipts.h"

#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

using namespace tumblix;
using namespace tumblix::store;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletCurrensy;
using Assets::Scripts::Wallet::WalletManager;

namespace {

// In the order of gemPack1 to gemPack6: GemsOf pairs the two lists by index, so the fourth id
// gives 1600. Reordering one list alone changes what a pack gives.
constexpr int kPackGems[] = {200, 450, 1000, 1600, 3100, 10000};

// Forwards the client's calls to the store manager while it lives; a purchase that finds it gone stays
// pending for the next start.
class Forwarder : public IStoreListener {
public:
    explicit Forwarder(Ref<IAPManager> target) : target_(target) {}
    void OnInitializeFailed(InitializationFailureReason reason) override {
        if (auto* t = target_.get()) t->OnInitializeFailed(reason);
    }
    PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) override {
        auto* t = target_.get();
        return t ? t->ProcessPurchase(args) : PurchaseProcessingResult::Pending;
    }
    void OnPurchaseFailed(Product& product, PurchaseFailureReason reason) override {
        if (auto* t = target_.get()) t->OnPurchaseFailed(product, reason);
    }
    void OnInitialized(StoreController& controller, ExtensionProvider& extensions) override {
        if (auto* t = target_.get()) t->OnInitialized(controller, extensions);
    }

private:
    Ref<IAPManager> target_;
};

// Reads a record's string fields from JSON text: absent keys keep their defaults. Throws on text that is not
// a JSON object or a field of another type.
template <class R>
R ReadRecord(const std::string& text,
             std::initializer_list<std::pair<const char*, std::string R::*>> fields) {
    const auto json = nlohmann::json::parse(text);
    if (!json.is_object()) throw std::runtime_error("not a JSON object");
    R record;
    for (const auto& [key, member] : fields)
        if (auto it = json.find(key); it != json.end()) record.*member = it->template get<std::string>();
    return record;
}

IAPManager::Receipt ReadReceipt(const std::string& text) {
    return ReadRecord<IAPManager::Receipt>(text, {{"Store", &IAPManager::Receipt::Store},
                                                  {"TransactionID", &IAPManager::Receipt::TransactionID},
                                                  {"Payload", &IAPManager::Receipt::Payload}});
}

// The payload is JSON held as text inside the receipt, hence a second parse. Its json field stays
// text because the signature is checked over exactly that string.
IAPManager::PayloadAndroid ReadPayload(const std::string& text) {
    return ReadRecord<IAPManager::PayloadAndroid>(
        text,
        {{"json", &IAPManager::PayloadAndroid::json}, {"signature", &IAPManager::PayloadAndroid::signature}});
}

const bool kResetHooked = [] {
    Engine::onReset().Add([] { IAPManager::Reset(); });
    return true;
}();

} // namespace

// The pointers are static and outlast an instance, so a new run must clear them; Start then finds
// no controller and asks the store again.
void IAPManager::Reset() {
    m_StoreController = nullptr;
    m_StoreExtensionProvider = nullptr;
}

void IAPManager::Awake() {
    (void)kResetHooked;
    // A second manager gives way here, before it loads the ledger or subscribes to the wallet.
    if (IAPManager* living = instance.get(); living && living != this) {
        Destroy(&gameObject());
        return;
    }
    instance = this;
    transform().SetParent(nullptr);
    SceneManager::DontDestroyOnLoad(gameObject());

    // Before anything can save: a credit cut short by a stop is settled against what the profile file holds.
    ledger_.Load();
    // AddGem gives the ledger a digest of the profile it is about to save; the file's bytes are
    // what that entry is settled against.
    ledger_.Settle(ReadFile(SaveUtility::MSave::PathOf("playerData")));
    walletReady_ = WalletManager::OnFirstInitialize.Add([this] { CreditWaiting(); });
}

void IAPManager::Start() {
    if (instance.get() != this) return;
    if (!m_StoreController) InitializePurchasing();
}

void IAPManager::OnDestroy() {
    // The callback holds a plain pointer to this object, so it must not stay registered once the
    // object is gone.
    WalletManager::OnFirstInitialize.Remove(walletReady_);
}

bool IAPManager::IsInitialized() const {
    return m_StoreController && m_StoreExtensionProvider;
}

void IAPManager::InitializePurchasing() {
    if (IsInitialized()) return;
    ConfigurationBuilder builder;
    for (const std::string* id : {&gemPack1, &gemPack2, &gemPack3, &gemPack4, &gemPack5, &gemPack6})
        builder.AddProduct(*id, ProductType::Consumable);
    // The client is given the forwarder, not this object, so that a late answer does not reach a
    // destroyed manager. The store pointers are set later, in OnInitialized.
    Purchasing::Initialize(std::make_shared<Forwarder>(this), builder);
}

std::optional<int> IAPManager::GemsOf(const std::string& productId) const {
    const std::string* ids[] = {&gemPack1, &gemPack2, &gemPack3, &gemPack4, &gemPack5, &gemPack6};
    for (int i = 0; i < 6; ++i)
        if (productId == *ids[i]) return kPackGems[i];
    return std::nullopt;
}

// Reads whole digits, then an optional point that must have a digit after it. "12.5" goes from 12
// to 1200 to 1250. From the third decimal on the scale is 0, so "0.999" gives 99.
std::optional<int> IAPManager::Cents(const std::string& text) {
    // Decimal arithmetic on the text itself: a binary double would make 0.99 * 100 come out as 98.
    std::size_t i = 0;
    long long cents = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        cents = cents * 10 + (text[i] - '0');
        // The largest whole amount whose cents can fit an int: 21474836.47 passes, 21474836.48
        // fails the last test. Checking at each digit also keeps a long text from overflowing the
        // sum.
        if (cents > 21474836) return std::nullopt;
    }
    if (i == 0) return std::nullopt;
    cents *= 100;
    if (i < text.size()) {
        if (text[i] != '.' || i + 1 == text.size()) return std::nullopt;
        int scale = 10;
        for (++i; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            cents += scale * (text[i] - '0');
            scale /= 10;
        }
    }
    // The cents of a price just under the whole-unit bound can still pass what an int holds.
    if (cents > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(cents);
}

void IAPManager::BuyProductID(const std::string& productId) {
    if (!m_StoreController || !m_StoreExtensionProvider) {
        Debug::Log("BuyProductID FAIL. Not initialized.");
        return;
    }
    Product* product = m_StoreController->WithID(productId);
    if (!product) {
        Debug::LogError("BuyProductID: unknown product '" + productId + "'");
        return;
    }
    // The event needs a receipt the product already holds. A throw in this block only skips the
    // event; the purchase below is still tried.
    try {
        if (!product->hasReceipt()) throw std::runtime_error("no receipt for " + productId + " yet");
        const auto cents = Cents(product->metadata.localizedPrice);
        if (!cents)
            throw std::runtime_error("price \"" + product->metadata.localizedPrice + "\" is not decimal");
        const Receipt receipt = ReadReceipt(product->receipt);
        const PayloadAndroid payload = ReadPayload(receipt.Payload);
        Analytics::NewBusinessEventGooglePlay(product->metadata.isoCurrencyCode, *cents,
                                              product->definition.id, productId, "IAP_SHOP", payload.json,
                                              payload.signature);
    } catch (const std::exception& e) {
        std::cout << "Business event not sent: " << e.what() << std::endl;
    }
    if (product->availableToPurchase) {
        Debug::Log("Purchasing product asychronously: '" + product->definition.id + "'");
        // This only starts the purchase; the outcome arrives in ProcessPurchase or
        // OnPurchaseFailed.
        m_StoreController->InitiatePurchase(*product);
    } else {
        Debug::Log("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for "
                   "purchase");
    }
}

// Compares the receipt's outer fields first, then the signature, and only then reads product and
// order from the signed text. A parse error or a field of the wrong type throws and becomes a
// reason for refusal.
std::string IAPManager::CheckReceipt(const Product& product) const {
    try {
        const Receipt receipt = ReadReceipt(product.receipt);
        if (receipt.Store != expectedStore) return "the receipt names the store \"" + receipt.Store + "\"";
        if (receipt.TransactionID.empty() || receipt.TransactionID != product.transactionID)
            return "the receipt is for another transaction";
        const PayloadAndroid payload = ReadPayload(receipt.Payload);
        if (payload.signature.empty()) return "the receipt is not signed";
        if (!Verify(ReceiptKey(), payload.json, payload.signature))
            return "the receipt's signature does not hold";
        const auto data = nlohmann::json::parse(payload.json);
        if (!data.is_object() || data.value("productId", "") != product.definition.id)
            return "the receipt is for another product";
        // The signature covers the payload alone, so this ties the signed order to the transaction
        // id checked above. A missing orderId reads as empty and fails, since that id is not
        // empty.
        if (data.value("orderId", "") != receipt.TransactionID)
            return "the receipt's order is another transaction";
        return {};
    } catch (const std::exception& e) {
        return std::string("the receipt does not parse: ") + e.what();
    }
}

// Complete ends the transaction, with or without gems; Pending leaves it open. An unknown product,
// a refused receipt and a purchase already credited are completed without gems.
PurchaseProcessingResult IAPManager::ProcessPurchase(const PurchaseEventArgs& args) {
    const Product& product = args.purchasedProduct;
    const std::optional<int> gems = GemsOf(product.definition.id);
    if (!gems) {
        Debug::Log("Purchase Failed");
        return PurchaseProcessingResult::Complete;
    }
    if (std::string why = CheckReceipt(product); !why.empty()) {
        Debug::Log("Purchase Failed");
        Debug::LogError("Purchase " + product.transactionID + " of " + product.definition.id +
                        " refused: " + why);
        return PurchaseProcessingResult::Complete;
    }
    // Asked before the wallet test, so that a repeated delivery can be completed while the wallet
    // is not ready.
    if (ledger_.IsCredited(product.transactionID)) {
        Debug::Log("Purchase " + product.transactionID + " was credited before; completed without credit");
        return PurchaseProcessingResult::Complete;
    }
    if (!WalletManager::IsInitialized()) {
        Debug::Log("Purchase " + product.transactionID + " waits for the wallet");
        // The receipt has passed by now, so CreditWaiting needs only the two ids and no second
        // check.
        waiting_.emplace_back(product.transactionID, product.definition.id);
        return PurchaseProcessingResult::Pending;
    }
    return AddGem(*gems, product.transactionID) ? PurchaseProcessingResult::Complete
                                                : PurchaseProcessingResult::Pending;
}

// The order matters: gems added in memory, the ledger entry begun with the digest of that profile,
// the file saved, the entry marked credited. A stop between entry and mark leaves something for
// the next Awake to settle; without the entry, a stop just after the save could bring a second
// credit when the purchase is delivered again.
bool IAPManager::AddGem(int amount, const std::string& transactionID) {
    auto& profile = UWorld::playerSaveData;
    if (!profile) {
        Debug::LogError("Purchase " + transactionID + " not credited: no profile is loaded");
        return false;
    }
    const WalletCurrensy before = profile->walletData;
    // Puts back both the profile's record and the wallet manager's state: with 300 gems and a pack
    // of 450, a failed save goes from 750 back to 300.
    auto takeBack = [&] {
        profile->walletData = before;
        WalletManager::Initialize(before);
    };
    WalletManager::AddMoney(amount, TypeOfCurrensy::Gem);
    if (!ledger_.Begin(transactionID, amount, Sha256Hex(SaveUtility::MSave::Bytes(*profile)))) {
        takeBack();
        return false;
    }
    if (!UWorld::AutoSave()) {
        takeBack();
        // The save failed and the gems are taken back, so the entry begun above must not remain
        // either.
        ledger_.Drop(transactionID);
        return false;
    }
    // A mark that cannot be written is settled from the saved profile at the next start.
    ledger_.MarkCredited(transactionID);
    if (SuccesPurches.fn && SuccesPurches.owner) SuccesPurches.fn(amount);
    return true;
}

void IAPManager::CreditWaiting() {
    // Emptied before the loop, so that a purchase queued meanwhile does not alter the list being
    // walked.
    auto waiting = std::exchange(waiting_, {});
    for (const auto& [tx, productId] : waiting) {
        // An id queued twice is credited the first time and only confirmed the second. GemsOf has
        // a value here because ProcessPurchase queues only ids that have gems. If AddGem fails,
        // the purchase is not confirmed and stays pending.
        if (ledger_.IsCredited(tx) || AddGem(*GemsOf(productId), tx)) {
            // Without a controller the credit stands unconfirmed; a later delivery finds it in the
            // ledger and is completed.
            if (m_StoreController) m_StoreController->ConfirmPendingPurchase(tx);
        }
    }
}

// There is nothing to take back: gems are added only in AddGem, for a purchase the store has
// delivered.
void IAPManager::OnPurchaseFailed(Product& product, PurchaseFailureReason reason) {
    Debug::Log("OnPurchaseFailed: FAIL. Product: '" + product.definition.storeSpecificId +
               "', PurchaseFailureReason: " + ToString(reason));
}

// Sets no store pointers; while they are null, BuyProductID and RestorePurchases return early with
// a log line.
void IAPManager::OnInitializeFailed(InitializationFailureReason reason) {
    Debug::Log(std::string("OnInitializeFailed InitializationFailureReason:") + ToString(reason));
}

void IAPManager::OnInitialized(StoreController& controller, ExtensionProvider& extensions) {
    Debug::Log("OnInitialized: PASS");
    m_StoreController = &controller;
    m_StoreExtensionProvider = &extensions;
}

void IAPManager::RestorePurchases() {
    if (!IsInitialized()) {
        Debug::Log("RestorePurchases FAIL. Not initialized.");
        return;
    }
    const RuntimePlatform platform = Application::platform();
    if (platform != RuntimePlatform::IPhonePlayer && platform != RuntimePlatform::OSXPlayer) {
        Debug::Log(std::string("RestorePurchases FAIL. Not supported on this platform. Current = ") +
                   ToString(platform));
        return;
    }
    Debug::Log("RestorePurchases started ...");
    // The callback captures nothing, so it does not depend on this manager still being there when
    // the answer comes.
    m_StoreExtensionProvider->GetAppleExtensions().RestoreTransactions([](bool result) {
        Debug::Log(std::string("RestorePurchases continuing: ") + (result ? "True" : "False") +
                   ". If no further messages, no purchases available to restore.");
    });
}
