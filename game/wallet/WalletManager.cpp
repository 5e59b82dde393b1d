/*
 * Holds the running balances in _currensys, which stays empty until Initialize fills it from the
 * profile's record. AddMoney and DecreasesMoney follow the same path: check with Usable, change
 * the balance, raise OnChangeMoneyAmount, then copy the result into the profile record.
 */
#include "game/wallet/WalletManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/profile/UWorld.h"

#include <limits>
#include <string>

namespace Assets::Scripts::Wallet {
namespace {

using tumblix::Debug;

// The initializer runs once and exists for its side effect: it ties Reset to the engine's reset
// event.
const bool kResetHooked = [] {
    tumblix::Engine::onReset().Add([] { WalletManager::Reset(); });
    return true;
}();

} // namespace

const char* ToString(TypeOfCurrensy type) {
    switch (type) {
    case TypeOfCurrensy::Gold:
        return "Gold";
    case TypeOfCurrensy::Gem:
        return "Gem";
    }
    // The text lives in a per-thread buffer that the next unknown value on that thread overwrites,
    // so copy it if it must last.
    static thread_local std::string number;
    number = std::to_string(static_cast<int>(type));
    return number.c_str();
}

bool IsCurrency(TypeOfCurrensy type) {
    return type == TypeOfCurrensy::Gold || type == TypeOfCurrensy::Gem;
}

void WalletManager::Initialize(const WalletCurrensy& walletData) {
    (void)kResetHooked;
    // Read before the assignment below fills _currensys. Later calls replace the balances and
    // raise the change event again, but not OnFirstInitialize.
    const bool first = !_currensys;
    CurrensyDictionary d;
    walletData.ConvertToDictionary(d);
    _currensys = std::move(d);
    if (!OnChangeMoneyAmount.empty()) OnChangeMoneyAmount.Invoke(*_currensys);
    if (first && !OnFirstInitialize.empty()) OnFirstInitialize.Invoke();
}

bool WalletManager::Usable(TypeOfCurrensy type, const char* operation) {
    if (!_currensys) {
        Debug::LogError(std::string("WalletManager.") + operation + ": the wallet is not initialized");
        return false;
    }
    if (!IsCurrency(type)) {
        Debug::LogError(std::string("WalletManager.") + operation + ": unknown currency " + ToString(type));
        return false;
    }
    return true;
}

void WalletManager::AddMoney(int amount, TypeOfCurrensy type) {
    if (amount < 1) return;
    if (!Usable(type, "AddMoney")) return;
    std::int32_t& balance = (*_currensys)[type];
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Stops at the maximum without ever computing an overflowing sum: with a balance of 2147483600
    // and 100 to add, the limit is 2147483547, so the balance becomes 2147483647.
    balance = balance > kMax - amount ? kMax : balance + amount;
    // Listeners run before the profile copy, so they must take the new balance from the dictionary
    // they are given.
    if (!OnChangeMoneyAmount.empty()) OnChangeMoneyAmount.Invoke(*_currensys);
    UpdatePlayerData();
}

bool WalletManager::DecreasesMoney(int amount, TypeOfCurrensy type) {
    if (amount < 0) {
        Debug::LogError("WalletManager.DecreasesMoney: a negative charge of " + std::to_string(amount) +
                        " is refused");
        return false;
    }
    if (!Usable(type, "DecreasesMoney")) return false;
    std::int32_t& balance = (*_currensys)[type];
    // All or nothing: 80 gems against a price of 100 changes nothing and raises no event, while an
    // exact match leaves 0.
    if (balance < amount) return false;
    Debug::LogError("Decrase " + std::to_string(amount));
    balance -= amount;
    if (!OnChangeMoneyAmount.empty()) OnChangeMoneyAmount.Invoke(*_currensys);
    UpdatePlayerData();
    return true;
}

std::int32_t WalletManager::Balance(TypeOfCurrensy type) {
    if (!_currensys) return 0;
    auto it = _currensys->find(type);
    return it == _currensys->end() ? 0 : it->second;
}

// Raises no event and keeps the listeners; the next Initialize counts as the first again.
void WalletManager::Reset() {
    _currensys.reset();
}

// Callers must have passed Usable, since _currensys is dereferenced unchecked. Only the record in
// memory changes; saving is left to callers such as MoneyManager::Credit.
void WalletManager::UpdatePlayerData() {
    auto& profile = GameManager::UWorld::playerSaveData;
    if (!profile) {
        Debug::LogError("WalletManager: no profile record to copy the wallet into");
        return;
    }
    profile->walletData = WalletCurrensy::ToStructWallet(*_currensys);
}

} // namespace Assets::Scripts::Wallet
