// A profile, the game's sound player and a wallet built from the profile; the data root forgotten after.
#pragma once

#include "engine/av/AudioSource.h"
#include "engine/core/Scene.h"
#include "game/profile/UWorld.h"
#include "game/scenes/GameScenes.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"
#include "tests/support/EngineTest.h"

#include <algorithm>

namespace wallet_test {

using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::CurrensyDictionary;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletCurrensy;
using Assets::Scripts::Wallet::WalletManager;

// The profile starts with the default record of 50 gold and no gems. The wallet itself is left
// uninitialized, so a test that needs balances must initialize it or have something do so.
class WalletFixture : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        tumblix::Analytics::Initialize();
        UWorld::playerSaveData = std::make_unique<Player>();
        tumblix::game::RegisterSoundPlayer();
        tumblix::Templates::Instantiate(tumblix::game::kSoundPlayerTemplate);
        // This listener counts as one of the wallet's subscribers, which tests that check the
        // number of listeners have to include.
        changes = WalletManager::OnChangeMoneyAmount.Add(
            [this](const CurrensyDictionary& d) { events.push_back(WalletCurrensy::ToStructWallet(d)); });
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        WalletManager::OnChangeMoneyAmount.Remove(changes);
        UWorld::playerSaveData.reset();
        EngineTest::TearDown();
    }
    // Counts over the whole audio log, matching by object name; a test that loops over cases must
    // clear the log or compare with an earlier count.
    static int Played(const std::string& name) {
        const auto& plays = tumblix::AudioLog::plays();
        return static_cast<int>(
            std::count_if(plays.begin(), plays.end(), [&](const auto& p) { return p.object == name; }));
    }

    tumblix::CallbackToken changes;
    // One snapshot of both balances per change raised, in order.
    std::vector<WalletCurrensy> events;
};

} // namespace wallet_test
