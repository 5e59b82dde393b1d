// The store purchases whose gems were credited, kept in their own file so that a purchase the store delivers
// again is never credited twice. Before the profile save that credits a purchase, the entry is written
// pending with a SHA-256 of the exact profile bytes about to be saved; after the save it is marked credited.
// At start-up a pending entry is settled against the profile file: the same bytes mean the save happened.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Assets::Scripts::Wallet {

class PurchaseLedger {
public:
    struct Entry {
        std::string transactionID;
        int gems = 0;
        std::string profileHash; // lower-case hex SHA-256
        bool credited = false;

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // Credited entries kept; older ones go.
    static constexpr std::size_t kKeep = 256;

    // "purchases.ledger" in the data folder.
    static std::filesystem::path DefaultPath();

    explicit PurchaseLedger(std::filesystem::path file = DefaultPath());

    // Reads the file; a missing one is empty, a damaged one is kept aside (error line) and starts empty.
    void Load();
    bool IsCredited(const std::string& transactionID) const;
    // Each write replaces the file atomically; false (error line, the entry not kept) when it failed.
    bool Begin(const std::string& transactionID, int gems, const std::string& profileHash);
    bool MarkCredited(const std::string& transactionID);
    bool Drop(const std::string& transactionID);
    // Pending entries whose hash matches the profile's bytes become credited, the others are dropped (no
    // profile: all dropped). Returns how many were pending.
    int Settle(const std::optional<std::string>& profileBytes);

    const std::vector<Entry>& entries() const { return entries_; }

private:
    bool Write(const std::vector<Entry>& entries);

    std::filesystem::path file_;
    std::vector<Entry> entries_;
};

} // namespace Assets::Scripts::Wallet
