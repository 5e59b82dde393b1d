/*
 * Plays the store's side of a purchase inside the game process. Requests are queued through Answer
 * and reach the listener later, after the configured delay; by then they read the current state,
 * not the state at the time of the call. All functions share one State object, while purchases not
 * yet finished live in a JSON file that is read afresh each time it is needed. An approved
 * purchase is written to that file, handed to the listener, and removed by Finish once the game
 * completes it. Initialize has to come first, since answers without a listener are dropped.
 */
#include "sdk/store/Store.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/tween/Tween.h"
#include "sdk/store/Receipts.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <random>
#include <regex>

namespace tumblix::store {

// The designer's listing of the store's products.
struct ProductListing {
    struct Entry {
        std::string id;
        std::string price;
        std::string currency;
        std::string title;
    };
    std::vector<Entry> products;

    static ProductListing FromJson(const ResourceReader& in) {
        // regex_match has to cover the whole text: "5" and "0.99" pass, while ".99", "1." and "-1"
        // fail.
        static const std::regex decimal(R"([0-9]+(\.[0-9]+)?)");
        static const std::regex iso(R"([A-Z]{3})");
        ProductListing out;
        for (const ResourceReader& p : in.Array("products")) {
            Entry e{p.String("id", false), p.String("price", false), p.String("currency", false),
                    p.StringOr("title", "")};
            if (!std::regex_match(e.price, decimal)) p.Field("price").Fail("not a decimal price");
            if (!std::regex_match(e.currency, iso)) p.Field("currency").Fail("not an ISO currency code");
            out.products.push_back(std::move(e));
        }
        return out;
    }
};

// The header shows the product list as const only; this friend lets the free functions and
// Purchasing below rebuild and clear it.
struct StoreAccess {
    static std::vector<Product>& Products(StoreController& c) { return c.products_; }
};

namespace {

struct State {
    StoreConfig config;
    std::shared_ptr<IStoreListener> listener;
    StoreController controller;
    ExtensionProvider extensions;
    std::deque<PurchaseScript> scripts;
    // Transaction ids whose completion came while holdCompletions was on, in order of arrival;
    // their purchases are still in the file.
    std::vector<std::string> held;
    int restores = 0;
    std::uint64_t generation = 0; // answers scheduled before a Reset are dropped
};

State& S() {
    static State s;
    // A function-local static, so the reset hook is added once, on first use. The state is built
    // before it, so the handler finds it ready.
    static const bool hooked = [] {
        Engine::onReset().Add([] { Purchasing::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

std::filesystem::path UnfinishedPath() {
    return DataFolder::Path() / Purchasing::UnfinishedFileName();
}

std::vector<UnfinishedPurchase> ReadUnfinished() {
    std::vector<UnfinishedPurchase> out;
    auto bytes = ReadFile(UnfinishedPath());
    if (!bytes) return out;
    // With exceptions off, text that does not parse yields a discarded value. That is not an array
    // either, so the check below catches both broken JSON and JSON of the wrong shape. A file that
    // can't be read has already returned an empty list.
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (!json.is_array()) {
        // Kept aside, never overwritten by the next write: it may still name purchases that were paid for.
        std::string error;
        const auto aside = KeepAside(UnfinishedPath(), &error);
        Debug::LogError("Store: " + UnfinishedPath().string() + " is damaged; " +
                        (aside ? "kept aside as " + aside->string() : error) + "; starting an empty one");
        return out;
    }
    for (const auto& e : json)
        if (e.is_object())
            out.push_back({e.value("transactionID", ""), e.value("productId", ""), e.value("receipt", "")});
    return out;
}

bool WriteUnfinished(const std::vector<UnfinishedPurchase>& list) {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& u : list)
        json.push_back(
            {{"transactionID", u.transactionID}, {"productId", u.productId}, {"receipt", u.receipt}});
    std::string error;
    if (WriteFileAtomic(UnfinishedPath(), json.dump(), &error)) return true;
    Debug::LogError("Store: unfinished purchases not kept: " + error);
    return false;
}

// Serves both a Complete answer and a later confirmation. An id that is not in the file removes
// nothing, so finishing twice does no harm to the other entries.
void Finish(const std::string& transactionID) {
    auto& s = S();
    if (s.config.holdCompletions) {
        s.held.push_back(transactionID);
        return;
    }
    auto list = ReadUnfinished();
    std::erase_if(list, [&](const UnfinishedPurchase& u) { return u.transactionID == transactionID; });
    WriteUnfinished(list);
}

// Runs fn on the main thread after the answer delay, unless the store was reset meanwhile.
void Answer(std::function<void()> fn) {
    auto& s = S();
    Tween::DelayedCall(s.config.answerDelay, [gen = s.generation, fn = std::move(fn)] {
        // The listener check alone is not enough, because an Initialize after the Reset may have
        // set a new one. An answer scheduled at generation 4 is dropped once a Reset has made it
        // 5.
        if (S().generation == gen && S().listener) fn();
    });
}

// Expects the purchase to be in the file already. A Pending answer leaves it there, and so does a
// process that ends inside ProcessPurchase, so the next Initialize can deliver it again.
void Deliver(Product& product, const UnfinishedPurchase& purchase) {
    auto& s = S();
    product.receipt = purchase.receipt;
    product.transactionID = purchase.transactionID;
    // This copy keeps the listener alive through the call, even if the game resets the store from
    // inside it.
    auto listener = s.listener;
    if (listener->ProcessPurchase({product}) == PurchaseProcessingResult::Complete)
        Finish(purchase.transactionID);
}

std::string NewTransactionID() {
    std::random_device rd;
    std::uniform_int_distribution<std::uint64_t> d;
    char buf[40];
    // Zero-padded to 16 digits, so ids have one length: 255 gives "GPA.00000000000000ff", 20
    // characters.
    std::snprintf(buf, sizeof buf, "GPA.%016llx", static_cast<unsigned long long>(d(rd)));
    return buf;
}

} // namespace

const char* ToString(InitializationFailureReason reason) {
    switch (reason) {
    case InitializationFailureReason::PurchasingUnavailable:
        return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable:
        return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown:
        return "AppNotKnown";
    }
    return "Unknown";
}

const char* ToString(PurchaseFailureReason reason) {
    switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable:
        return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending:
        return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable:
        return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid:
        return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled:
        return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined:
        return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction:
        return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

// The pointer goes into products_, so it is good only until the next Initialize answer or Reset,
// both of which clear the list.
Product* StoreController::WithID(const std::string& id) {
    for (auto& p : products_)
        if (p.definition.id == id) return &p;
    return nullptr;
}

void StoreController::InitiatePurchase(Product& product) {
    // The id is copied and looked up again in the answer, because the list may be rebuilt during
    // the delay and leave the Product reference dangling.
    const std::string id = product.definition.id;
    Answer([id] {
        auto& s = S();
        Product* p = s.controller.WithID(id);
        if (!p) return;
        auto listener = s.listener;
        if (!p->availableToPurchase)
            return listener->OnPurchaseFailed(*p, PurchaseFailureReason::ProductUnavailable);
        // One open purchase per product. This and the availability check come before a script is
        // taken, so a refused attempt does not use one up: with Cancel queued, it is still there
        // for the next attempt that gets this far.
        for (const auto& u : ReadUnfinished())
            if (u.productId == id)
                return listener->OnPurchaseFailed(*p, PurchaseFailureReason::ExistingPurchasePending);
        PurchaseScript outcome = PurchaseScript::Approve;
        if (!s.scripts.empty()) {
            outcome = s.scripts.front();
            s.scripts.pop_front();
        }
        if (outcome == PurchaseScript::Fail)
            return listener->OnPurchaseFailed(*p, PurchaseFailureReason::PaymentDeclined);
        if (outcome == PurchaseScript::Cancel)
            return listener->OnPurchaseFailed(*p, PurchaseFailureReason::UserCancelled);
        const std::string tx = NewTransactionID();
        UnfinishedPurchase purchase{tx, id, Purchasing::MakeReceipt(id, tx)};
        auto list = ReadUnfinished();
        list.push_back(purchase);
        // The store's own record comes first: a purchase it cannot keep is not charged.
        if (!WriteUnfinished(list)) return listener->OnPurchaseFailed(*p, PurchaseFailureReason::Unknown);
        Deliver(*p, purchase);
    });
}

void StoreController::ConfirmPendingPurchase(const std::string& transactionID) {
    Finish(transactionID);
}

void AppleExtensions::RestoreTransactions(std::function<void(bool)> callback) {
    // Counted at the call, not at the answer, so a request shows in restoreRequests even if its
    // answer is dropped or its callback is empty.
    ++S().restores;
    Answer([callback = std::move(callback)] {
        if (callback) callback(true);
    });
}

void Purchasing::Initialize(std::shared_ptr<IStoreListener> listener, const ConfigurationBuilder& builder) {
    auto& s = S();
    s.listener = std::move(listener);
    // Copied because the builder may be gone when the answer runs.
    std::vector<std::pair<std::string, ProductType>> wanted = builder.products();
    Answer([wanted] {
        auto& s = S();
        auto listener = s.listener;
        if (s.config.failInitialize) return listener->OnInitializeFailed(s.config.initializeFailure);
        auto listing = Resources::Load<ProductListing>(s.config.listing);
        auto& products = StoreAccess::Products(s.controller);
        products.clear();
        for (const auto& [id, type] : wanted) {
            Product p;
            p.definition = {id, id, type};
            if (listing)
                for (const auto& e : listing->products)
                    if (e.id == id) {
                        // The last matching entry wins if the listing repeats an id. A price of
                        // "0.99" in "USD" gives the display string "0.99 USD".
                        p.metadata = {e.price, e.price + " " + e.currency, e.currency, e.title};
                        p.availableToPurchase = true;
                    }
            // A product the listing lacks is added too, marked unavailable, so WithID finds it and
            // buying it fails with ProductUnavailable.
            products.push_back(std::move(p));
        }
        // none_of is true for an empty list, so a builder without products ends here as well.
        if (std::none_of(products.begin(), products.end(),
                         [](const Product& p) { return p.availableToPurchase; }))
            return listener->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
        // The listener gets the controller before any purchase is delivered again. The loop below
        // walks a list read once, so Finish can rewrite the file meanwhile; entries for products
        // not set up this time stay in it.
        listener->OnInitialized(s.controller, s.extensions);
        // Purchases not completed before are delivered again.
        for (const auto& u : ReadUnfinished())
            if (Product* p = s.controller.WithID(u.productId)) Deliver(*p, u);
    });
}

void Purchasing::Configure(const StoreConfig& config) {
    // Answers already scheduled keep their old delay but see the new settings when they run.
    S().config = config;
}

void Purchasing::ScriptPurchases(std::vector<PurchaseScript> outcomes) {
    auto& s = S();
    s.scripts.insert(s.scripts.end(), outcomes.begin(), outcomes.end());
}

void Purchasing::ReleaseHeldCompletions() {
    auto& s = S();
    auto held = std::exchange(s.held, {});
    // Holding has to be off during the loop, or Finish would put each id straight back into held.
    // The earlier setting returns afterwards.
    const bool hold = std::exchange(s.config.holdCompletions, false);
    for (const auto& tx : held)
        Finish(tx);
    s.config.holdCompletions = hold;
}

std::vector<UnfinishedPurchase> Purchasing::Unfinished() {
    return ReadUnfinished();
}

std::string Purchasing::MakeReceipt(const std::string& productId, const std::string& transactionID) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const nlohmann::json data = {
        {"orderId", transactionID},
        {"packageName", "com.tumblix.game"},
        {"productId", productId},
        {"purchaseTime", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()},
        {"purchaseState", 0},
        {"purchaseToken", Sha256Hex(transactionID)}};
    // The signature covers exactly this text, so it travels as a string inside the payload, which
    // is itself a string inside the receipt. A reader has to verify the text as carried; dumping
    // the parsed object again could change its bytes.
    const std::string json = data.dump();
    const nlohmann::json payload = {{"json", json}, {"signature", Sign(ReceiptKey(), json)}};
    const nlohmann::json receipt = {
        {"Store", S().config.storeName}, {"TransactionID", transactionID}, {"Payload", payload.dump()}};
    return receipt.dump();
}

int Purchasing::restoreRequests() {
    return S().restores;
}

void Purchasing::Reset() {
    auto& s = S();
    s.config = {};
    s.listener.reset();
    StoreAccess::Products(s.controller).clear();
    s.scripts.clear();
    s.held.clear();
    s.restores = 0;
    // Counts up and is not cleared with the rest, so a number held by a waiting answer does not
    // come round again.
    ++s.generation;
}

} // namespace tumblix::store
