// The in-memory wallet for the whole run: every earning and spending goes through it, and every change is
// copied at once into the profile record (the file follows with the next profile save).
#pragma once

#include "engine/core/CallbackList.h"
#include "game/wallet/TypeOfCurrensy.h"
#include "game/wallet/WalletCurrensy.h"

#include <optional>

namespace Assets::Scripts::Wallet {

class WalletManager {
public:
    WalletManager() = delete;

    // Raised after every change and by Initialize, with the wallet's own balances.
    static inline tumblix::CallbackList<const CurrensyDictionary&> OnChangeMoneyAmount;
    // Raised once, after the first Initialize of the run (purchases delivered earlier wait for it).
    static inline tumblix::CallbackList<> OnFirstInitialize;

    // Rebuilds the balances from the record and raises the change event; the profile is not touched.
    static void Initialize(const WalletCurrensy& walletData);
    // Below 1: nothing at all. Otherwise credits, saturating at the 32-bit maximum.
    static void AddMoney(int amount, TypeOfCurrensy type);
    // False, changing nothing, when the balance is short or the amount is negative (the latter with an
    // error line).
    static bool DecreasesMoney(int amount, TypeOfCurrensy type);

    static bool IsInitialized() { return _currensys.has_value(); }
    // 0 before Initialize.
    static std::int32_t Balance(TypeOfCurrensy type);
    // Forgets the balances (the engine's Reset: a new run).
    static void Reset();

private:
    static void UpdatePlayerData();
    // Error line when the wallet cannot take the call.
    static bool Usable(TypeOfCurrensy type, const char* operation);

    static inline std::optional<CurrensyDictionary> _currensys;
};

} // namespace Assets::Scripts::Wallet
