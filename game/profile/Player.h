// The whole persistent state of the local player. One record is the profile for the run; it is changed in
// place and never copied, so it is move-only.
#pragma once

#include "game/profile/AdsSave.h"
#include "game/profile/Matrix.h"
#include "game/profile/RewardSave.h"
#include "game/progression/PlayerExperience.h"
#include "game/sound/SettingSave.h"
#include "game/wallet/WalletCurrensy.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Declaration order is the key order of the profile file.
class Player {
public:
    static constexpr int kCostumeSlots = 7;
    static constexpr int kRarities = 3;
    static constexpr int kOwnershipRows = 10;
    static constexpr int kOwnershipColumns = 20;

    // A new record; draws the name's number from the engine's random generator.
    Player();
    Player(Player&&) = default;
    Player& operator=(Player&&) = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    std::string name;
    Assets::Scripts::Wallet::WalletCurrensy walletData{50, 0};
    std::array<std::int32_t, kCostumeSlots> custumiseData{}; // element id per slot, by EBodyPart
    std::vector<std::int32_t> ownedCharacters;               // full characters, in the order gained
    std::array<std::int32_t, kRarities> allChest{};          // unopened chests, by ERarityType
    std::int32_t newChest = 0;
    SaveUtility::Matrix<bool> ownedBodyElement{kOwnershipRows, kOwnershipColumns}; // [slot, element id]
    Assets::RewardSystem::RewardSave rewards;
    AdsSave ads;
    Sound::SettingSave setting{0.8f, 0.8f};
    std::int32_t spinPoint = 0;
    Assets::BattlePass::PlayerExperience experience;
    // The battle points of the last match once they are in `experience`, until the preference that held
    // them reads 0: a start that finds both credits nothing again.
    std::int32_t creditedBattlePoint = 0;
    // The first rating's gems are in the wallet, whatever the preference "RateUs" says yet.
    bool rateUsPaid = false;

    friend bool operator==(const Player&, const Player&) = default;
};
