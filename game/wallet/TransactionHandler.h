// The current scene's purchase helper. For now only its registration in the data root on creation.
#pragma once

#include "engine/core/Component.h"
#include "game/profile/UWorld.h"

class TransactionHandler : public tumblix::Component {
public:
    // The one created last wins; the data root's weak reference clears itself when this handler goes.
    void Awake() override { Assets::Scripts::GameManager::UWorld::transaction = this; }
};
