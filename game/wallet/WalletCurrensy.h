// Gold and gem amounts as the profile stores them; the wallet rebuilds itself from this record at start-up.
#pragma once

#include <cstdint>

namespace Assets::Scripts::Wallet {

// A value record: a copy must be written back into the profile for a change to reach the file.
struct WalletCurrensy {
    WalletCurrensy() = default;
    WalletCurrensy(std::int32_t gold, std::int32_t gems) : goldAmount(gold), gemAmount(gems) {}

    std::int32_t goldAmount = 0;
    std::int32_t gemAmount = 0;

    friend bool operator==(const WalletCurrensy&, const WalletCurrensy&) = default;
};

} // namespace Assets::Scripts::Wallet
