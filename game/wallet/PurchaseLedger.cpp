/*
 * Keeps the list of store transactions as a JSON array on disk, mirrored in entries_. Every change
 * is made on a copy, which Write saves and only then adopts, so memory does not run ahead of the
 * file. Load comes first and Settle clears up what was left pending; after that each purchase goes
 * through Begin, then MarkCredited or Drop.
 */
#include "game/wallet/PurchaseLedger.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "sdk/store/Receipts.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace Assets::Scripts::Wallet {

using tumblix::Debug;

std::filesystem::path PurchaseLedger::DefaultPath() {
    return tumblix::DataFolder::Path() / "purchases.ledger";
}

PurchaseLedger::PurchaseLedger(std::filesystem::path file) : file_(std::move(file)) {}

void PurchaseLedger::Load() {
    entries_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::string error;
    auto bytes = tumblix::ReadFile(file_, &error);
    // Parsing with exceptions off gives a discarded value for bad text, and an unreadable file
    // gives null. Neither is an array, so both end in the damaged branch.
    auto json = bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
    bool ok = json.is_array();
    std::vector<Entry> read;
    for (const auto& e : ok ? json : nlohmann::json::array()) {
        // One entry without a text id or a whole number of gems rejects the whole file, and
        // nothing read so far is kept. A missing profileHash or credited flag only falls back to
        // its default.
        if (!e.is_object() || !e.contains("transactionID") || !e["transactionID"].is_string() ||
            !e.contains("gems") || !e["gems"].is_number_integer()) {
            ok = false;
            break;
        }
        read.push_back(
            {e["transactionID"], e["gems"], e.value("profileHash", ""), e.value("credited", false)});
    }
    if (ok) {
        entries_ = std::move(read);
        return;
    }
    auto aside = tumblix::KeepAside(file_, &error);
    Debug::LogError("Purchase ledger " + file_.string() + " is damaged; " +
                    (aside ? "kept aside as " + aside->string() : error) + "; starting an empty one");
}

// A pending entry does not count: its purchase may not have reached the profile.
bool PurchaseLedger::IsCredited(const std::string& transactionID) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.credited && e.transactionID == transactionID; });
}

bool PurchaseLedger::Write(const std::vector<Entry>& entries) {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& e : entries)
        json.push_back({{"transactionID", e.transactionID},
                        {"gems", e.gems},
                        {"profileHash", e.profileHash},
                        {"credited", e.credited}});
    std::string error;
    if (tumblix::WriteFileAtomic(file_, json.dump(), &error)) {
        entries_ = entries;
        return true;
    }
    Debug::LogError("Purchase ledger not written: " + error);
    return false;
}

bool PurchaseLedger::Begin(const std::string& transactionID, int gems, const std::string& profileHash) {
    auto next = entries_;
    // Any earlier entry for the same id goes first, so an id appears once and the new entry sits
    // at the end as the newest.
    std::erase_if(next, [&](const Entry& e) { return e.transactionID == transactionID; });
    next.push_back({transactionID, gems, profileHash, false});
    return Write(next);
}

bool PurchaseLedger::MarkCredited(const std::string& transactionID) {
    auto next = entries_;
    for (auto& e : next)
        if (e.transactionID == transactionID) e.credited = true;
    std::size_t credited = std::count_if(next.begin(), next.end(), [](const Entry& e) { return e.credited; });
    // Begin appends, so walking from the front removes the oldest credited entries first. With 257
    // credited, one is erased and 256 stay; pending entries are stepped over and not counted,
    // since Settle still needs them.
    for (auto it = next.begin(); credited > kKeep && it != next.end();)
        if (it->credited) {
            it = next.erase(it);
            --credited;
        } else {
            ++it;
        }
    return Write(next);
}

bool PurchaseLedger::Drop(const std::string& transactionID) {
    auto next = entries_;
    std::erase_if(next, [&](const Entry& e) { return e.transactionID == transactionID; });
    return Write(next);
}

int PurchaseLedger::Settle(const std::optional<std::string>& profileBytes) {
    const std::string hash = profileBytes ? tumblix::store::Sha256Hex(*profileBytes) : std::string();
    auto next = entries_;
    int pending = 0;
    for (auto it = next.begin(); it != next.end();) {
        if (it->credited) {
            ++it;
            continue;
        }
        ++pending;
        // Without a profile the hash is empty and must match nothing, not even an entry that was
        // stored without a hash.
        if (!hash.empty() && it->profileHash == hash) {
            Debug::Log("Purchase " + it->transactionID + " was saved before the last stop: credited");
            it->credited = true;
            ++it;
        } else {
            Debug::Log("Purchase " + it->transactionID + " was not saved before the last stop: dropped");
            it = next.erase(it);
        }
    }
    // With nothing pending the list is unchanged, so the file is not rewritten.
    if (pending) Write(next);
    return pending;
}

} // namespace Assets::Scripts::Wallet
