// Gold and gem amounts as the profile stores them; the wallet rebuilds itself from this record at start-up.
#pragma once

#include "game/wallet/TypeOfCurrensy.h"

#include <cstdint>

namespace Assets::Scripts::Wallet {

// A value record: a copy must be written back into the profile for a change to reach the file.
struct WalletCurrensy {
    WalletCurrensy() = default;
    WalletCurrensy(std::int32_t gold, std::int32_t gems) : goldAmount(gold), gemAmount(gems) {}

    std::int32_t goldAmount = 0;
    std::int32_t gemAmount = 0;

    // A new dictionary with exactly the two entries.
    void ConvertToDictionary(CurrensyDictionary& dictionary) const {
        dictionary = {{TypeOfCurrensy::Gold, goldAmount}, {TypeOfCurrensy::Gem, gemAmount}};
    }
    // A missing entry reads as 0.
    static WalletCurrensy ToStructWallet(const CurrensyDictionary& dictionary) {
        auto get = [&](TypeOfCurrensy t) {
            auto it = dictionary.find(t);
            return it == dictionary.end() ? 0 : it->second;
        };
        return {get(TypeOfCurrensy::Gold), get(TypeOfCurrensy::Gem)};
    }

    friend bool operator==(const WalletCurrensy&, const WalletCurrensy&) = default;
};

} // namespace Assets::Scripts::Wallet
