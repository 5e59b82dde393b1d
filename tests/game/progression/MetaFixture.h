// A profile, the sound player and a wallet, a transaction handler in the scene, an ads manager on the
// instant ads stand-in, and the profile file as the data folder holds it.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/services/AdsManager.h"
#include "game/wallet/ShopController.h"
#include "game/wallet/TransactionHandler.h"
#include "sdk/ads/MobileAds.h"
#include "tests/game/wallet/WalletFixture.h"

#include <filesystem>

namespace meta_test {

using namespace wallet_test;

class MetaFixture : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        auto& panel = tumblix::GameObject::Create("InsufficientMoney");
        panel.SetActive(false);
        tumblix::GameObject::Create("Transactions").AddComponent<TransactionHandler>()._insufficientMoney =
            &panel;
        insufficient = &panel;
        tumblix::ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
        tumblix::GameObject::Create("Ads").AddComponent<AdsManager>();
        tumblix::Engine::Step();
        Pump();
    }
    void TearDown() override {
        ShopController::ChangeChestCount.Clear();
        WalletFixture::TearDown();
    }
    // Lets the ads stand-in's callbacks reach the main thread and run.
    void Pump() {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(tumblix::ads::MobileAds::WaitIdle());
            if (tumblix::MainThreadQueue::Pending() == 0) return;
            tumblix::Engine::Step();
        }
        FAIL() << "the ads callbacks did not settle";
    }
    Player& player() { return *UWorld::playerSaveData; }
    void SetWallet(int gold, int gems) {
        player().walletData = {gold, gems};
        WalletManager::Initialize(player().walletData);
    }
    static std::filesystem::path SaveFile() { return SaveUtility::MSave::PathOf("playerData"); }
    static void ForgetSaves() { std::filesystem::remove(SaveFile()); }
    static bool Saved() { return std::filesystem::exists(SaveFile()); }
    static Player Stored() { return *SaveUtility::MSave::LoadData(Player(), "playerData"); }

    tumblix::GameObject* insufficient = nullptr;
};

} // namespace meta_test
