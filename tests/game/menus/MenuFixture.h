// The menu scene on a fresh profile with a wallet and the game's sound player; a visit sets what the last
// match left and runs the scene up to its first frame.
#pragma once

#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiDriver.h"
#include "game/menus/MenuHandler.h"
#include "game/scenes/GameScenes.h"
#include "net/service/NetworkService.h"
#include "sdk/ads/MobileAds.h"
#include "tests/game/wallet/WalletFixture.h"

namespace menu_test {

using namespace wallet_test;

class MenuFixture : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        tumblix::Prefs::DeleteAll();
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        tumblix::NetworkService::Configure({}, [](const tumblix::NetworkSettings&) { return nullptr; });
        tumblix::ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
        tumblix::game::RegisterMenuScene();
    }
    MenuHandler& Visit(int battlePoints = 0) {
        tumblix::Prefs::SetInt("BattlePoint", battlePoints);
        tumblix::SceneManager::LoadScene(tumblix::game::kMenuScene);
        tumblix::Engine::Step();
        return *tumblix::FindObjectOfType<MenuHandler>();
    }
    static bool Shown(const std::string& name) {
        tumblix::GameObject* go = tumblix::UiDriver::Find(name);
        return go && go->activeInHierarchy();
    }
    static int Gold() { return WalletManager::Balance(TypeOfCurrensy::Gold); }
    static int Gems() { return WalletManager::Balance(TypeOfCurrensy::Gem); }
    Player& player() { return *UWorld::playerSaveData; }
};

} // namespace menu_test
