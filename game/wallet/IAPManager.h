// The store manager: sells the six gem packs through the purchasing client, kept for the whole run. A
// completed purchase is checked (receipt and signature), credited once (the purchase ledger) and saved before
// the store hears that it is complete; then the shop button that asked is told.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "game/wallet/PurchaseLedger.h"
#include "sdk/store/Store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IAPManager : public tumblix::Component, public tumblix::store::IStoreListener {
public:
    struct Receipt {
        Receipt() = default;
        Receipt(std::string store, std::string transactionID, std::string payload)
            : Store(std::move(store)), TransactionID(std::move(transactionID)), Payload(std::move(payload)) {}
        std::string Store;
        std::string TransactionID;
        std::string Payload;
    };
    struct PayloadAndroid {
        PayloadAndroid() = default;
        PayloadAndroid(std::string j, std::string s) : json(std::move(j)), signature(std::move(s)) {}
        std::string json;
        std::string signature;
    };
    // The shop button's callback, with the button: a button gone with its scene is not called.
    struct PurchaseCallback {
        tumblix::Ref<tumblix::Component> owner;
        std::function<void(int)> fn;
    };

    // The store the receipts must name.
    static inline std::string expectedStore = "GooglePlay";

    static inline tumblix::Ref<IAPManager> instance;
    PurchaseCallback SuccesPurches;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The store-listener interface.
    void OnInitializeFailed(tumblix::store::InitializationFailureReason reason) override;
    tumblix::store::PurchaseProcessingResult
    ProcessPurchase(const tumblix::store::PurchaseEventArgs& args) override;
    void OnPurchaseFailed(tumblix::store::Product& product,
                          tumblix::store::PurchaseFailureReason reason) override;
    void OnInitialized(tumblix::store::StoreController& controller,
                       tumblix::store::ExtensionProvider& extensions) override;

    void InitializePurchasing();
    void BuyGemPack_1() { BuyProductID(gemPack1); }
    void BuyGemPack_2() { BuyProductID(gemPack2); }
    void BuyGemPack_3() { BuyProductID(gemPack3); }
    void BuyGemPack_4() { BuyProductID(gemPack4); }
    void BuyGemPack_5() { BuyProductID(gemPack5); }
    void BuyGemPack_6() { BuyProductID(gemPack6); }
    void RestorePurchases();

    // The gems a product id gives; none for an id outside the six.
    std::optional<int> GemsOf(const std::string& productId) const;
    // The price in cents from its decimal text ("0.99" gives 99); none when the text is not a price.
    static std::optional<int> Cents(const std::string& decimalPrice);
    // The store's answers are dropped (the engine's Reset, a new run).
    static void Reset();

private:
    bool IsInitialized() const;
    void BuyProductID(const std::string& productId);
    // Credits one checked purchase and saves; false (the credit taken back) when the ledger or the profile
    // could not be written.
    bool AddGem(int amount, const std::string& transactionID);
    // Empty when the receipt belongs to this purchase and its signature holds; else why not.
    std::string CheckReceipt(const tumblix::store::Product& product) const;
    void CreditWaiting();

    static inline tumblix::store::StoreController* m_StoreController = nullptr;
    static inline tumblix::store::ExtensionProvider* m_StoreExtensionProvider = nullptr;

    std::string gemPack1 = "pack_1";
    std::string gemPack2 = "pack_2";
    std::string gemPack3 = "pack_3";
    std::string gemPack4 = "pack_4";
    std::string gemPack5 = "pack_5";
    std::string gemPack6 = "pack_6";

    Assets::Scripts::Wallet::PurchaseLedger ledger_;
    // Purchases delivered before the wallet's first Initialize: transaction id and product id.
    std::vector<std::pair<std::string, std::string>> waiting_;
    tumblix::CallbackToken walletReady_;
};
