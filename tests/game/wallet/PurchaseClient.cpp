// A client reduced to its store purchases, for the process test: loads the profile from the data folder,
// starts the store manager and the wallet, and either buys one pack with the store holding its completion
// (printing "held" once the credit is saved, then waiting to be killed) or lets the store deliver what was
// left unfinished and prints the gems.
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "game/wallet/IAPManager.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: purchase_client DATA_DIR [--buy-and-hold]\n");
        return 2;
    }
    const bool buy = argc > 2 && std::strcmp(argv[2], "--buy-and-hold") == 0;
    DataFolder::Override(argv[1]);
    Engine::SetClock(std::make_shared<ManualClock>());
    Analytics::Initialize();
    UWorld::playerSaveData = std::make_unique<Player>(*SaveUtility::MSave::LoadData(Player(), "playerData"));
    if (buy) store::Purchasing::Configure({.holdCompletions = true});
    auto& iap = GameObject::Create("IAP").AddComponent<IAPManager>();
    WalletManager::Initialize(UWorld::playerSaveData->walletData);
    bool saved = false;
    iap.SuccesPurches = {&iap, [&](int) { saved = true; }};
    Engine::StepFrames(5);
    if (buy) {
        iap.BuyGemPack_3();
        for (int i = 0; i < 100 && !saved; ++i)
            Engine::Step();
        if (!saved) return 1;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    std::printf("gems %d\n", WalletManager::Balance(TypeOfCurrensy::Gem));
    Engine::Reset();
    return 0;
}
