/*
 * Takes payment for a purchase and runs its action only if the wallet could pay. StartCurrent
 * finds the scene's handler and passes the call to StartTransiction.
 */
#include "game/wallet/TransactionHandler.h"

#include "engine/core/Log.h"
#include "game/sound/SoundMaster.h"
#include "game/wallet/WalletManager.h"

#include <string>

using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;

void TransactionHandler::StartTransiction(std::function<void()> action, int money, TypeOfCurrensy currensy) {
    // Caught here because DecreasesMoney would also return false, and the player would then see
    // the insufficient-money panel for a bad price.
    if (money < 0) {
        tumblix::Debug::LogError("TransactionHandler: a negative price of " + std::to_string(money) +
                                 " is refused");
        return;
    }
    // Also false for an uninitialized wallet or an unknown currency, so those end at the same
    // panel. A price of 0 passes.
    if (!WalletManager::DecreasesMoney(money, currensy)) {
        InsufucientMoney();
        return;
    }
    // The money is already gone when the action runs. The test matters because calling an empty
    // std::function throws.
    if (action) action();
    Sound::SoundMaster::Instance().PlaySound("Purchese");
}

void TransactionHandler::InsufucientMoney() {
    if (auto* panel = _insufficientMoney.get()) panel->SetActive(true);
    Sound::SoundMaster::Instance().PlaySound("Error");
}

void TransactionHandler::StartCurrent(std::function<void()> action, int money, TypeOfCurrensy currensy) {
    TransactionHandler* handler = Assets::Scripts::GameManager::UWorld::transaction.get();
    if (!handler) {
        tumblix::Debug::LogError(
            "TransactionHandler: no handler is registered in this scene; nothing is charged");
        return;
    }
    handler->StartTransiction(std::move(action), money, currensy);
}
