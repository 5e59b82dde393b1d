// Stand-in for the in-app purchasing client. The product listing (id, localized price as decimal text, ISO
// currency code) is designer data; the client answers on the main thread, after a configurable delay of game
// time. An approved purchase gets a transaction id and a receipt whose payload is signed with HMAC-SHA256
// under the receipt key. Purchases the game has not completed are kept in a file in the data folder and
// delivered again after the next start; ProcessPurchase answers complete or pending, and a pending purchase
// is finished later with ConfirmPendingPurchase.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tumblix::store {

enum class ProductType { Consumable, NonConsumable, Subscription };
enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown
};
enum class PurchaseProcessingResult { Complete, Pending };

const char* ToString(InitializationFailureReason reason);
const char* ToString(PurchaseFailureReason reason);

struct ProductDefinition {
    std::string id;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
    std::string localizedPrice; // decimal text, "0.99"
    std::string localizedPriceString;
    std::string isoCurrencyCode;
    std::string localizedTitle;
};

struct Product {
    ProductDefinition definition;
    ProductMetadata metadata;
    bool availableToPurchase = false;
    // The unified receipt of the latest purchase in this run; empty until then.
    std::string receipt;
    std::string transactionID;
    bool hasReceipt() const { return !receipt.empty(); }
};

struct PurchaseEventArgs {
    Product& purchasedProduct;
};

class StoreController;
class ExtensionProvider;

class IStoreListener {
public:
    virtual ~IStoreListener() = default;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) = 0;
    virtual void OnPurchaseFailed(Product& product, PurchaseFailureReason reason) = 0;
    virtual void OnInitialized(StoreController& controller, ExtensionProvider& extensions) = 0;
};

class StoreController {
public:
    // None for an id the client was not set up with.
    Product* WithID(const std::string& id);
    const std::vector<Product>& all() const { return products_; }
    void InitiatePurchase(Product& product);
    // Finishes a purchase the game answered pending.
    void ConfirmPendingPurchase(const std::string& transactionID);

private:
    friend struct StoreAccess;
    std::vector<Product> products_;
};

class AppleExtensions {
public:
    void RestoreTransactions(std::function<void(bool)> callback);
};

class ExtensionProvider {
public:
    AppleExtensions& GetAppleExtensions() { return apple_; }

private:
    AppleExtensions apple_;
};

class ConfigurationBuilder {
public:
    ConfigurationBuilder& AddProduct(std::string id, ProductType type) {
        products_.emplace_back(std::move(id), type);
        return *this;
    }
    const std::vector<std::pair<std::string, ProductType>>& products() const { return products_; }

private:
    std::vector<std::pair<std::string, ProductType>> products_;
};

enum class PurchaseScript { Approve, Fail, Cancel };

struct StoreConfig {
    // The listing asset.
    std::string listing = "Store/Products";
    std::string storeName = "GooglePlay";
    bool failInitialize = false;
    InitializationFailureReason initializeFailure = InitializationFailureReason::PurchasingUnavailable;
    // Game seconds before each answer; 0 answers at the next frame.
    float answerDelay = 0;
    // A completed purchase stays unfinished in the file until ReleaseHeldCompletions (a kill in between).
    bool holdCompletions = false;
};

struct UnfinishedPurchase {
    std::string transactionID;
    std::string productId;
    std::string receipt;
};

class Purchasing {
public:
    // The client keeps the listener; answers come through it on the main thread.
    static void Initialize(std::shared_ptr<IStoreListener> listener, const ConfigurationBuilder& builder);

    // Test set-up, kept until the engine's Reset.
    static void Configure(const StoreConfig& config);
    // Outcomes of the next purchases, in order; then every purchase is approved.
    static void ScriptPurchases(std::vector<PurchaseScript> outcomes);
    static void ReleaseHeldCompletions();
    static std::vector<UnfinishedPurchase> Unfinished();
    static std::string UnfinishedFileName() { return "store-unfinished.json"; }
    // A receipt as the store signs it (tests make good and forged ones from it).
    static std::string MakeReceipt(const std::string& productId, const std::string& transactionID);
    static int restoreRequests();

    // Drops the listener and the answers not yet given; the unfinished purchases stay in their file.
    static void Reset();
};

} // namespace tumblix::store
