// The current scene's purchase helper: charges a price, then runs what was bought. It registers itself in
// the data root on creation; the one created last wins.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/profile/UWorld.h"
#include "game/wallet/TypeOfCurrensy.h"

#include <functional>

class TransactionHandler : public tumblix::Component {
public:
    // Designer data: the insufficient-money panel (its own controls hide it).
    tumblix::Ref<tumblix::GameObject> _insufficientMoney;

    // The data root's weak reference clears itself when this handler goes.
    void Awake() override { Assets::Scripts::GameManager::UWorld::transaction = this; }

    // Charge, then act and play "Purchese"; short of money, the panel and "Error" instead.
    void StartTransiction(std::function<void()> action, int money,
                          Assets::Scripts::Wallet::TypeOfCurrensy currensy);
    void InsufucientMoney();

    // StartTransiction on the data root's current handler; with none registered, an error line and nothing
    // else.
    static void StartCurrent(std::function<void()> action, int money,
                             Assets::Scripts::Wallet::TypeOfCurrensy currensy);
};
