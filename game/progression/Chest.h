// Chests: a chest kind as designer data (its rarity, gem price and the odds of the rarity of the element
// found in it), bought in the shop, granted by reward hooks and opened in the inventory; and the pool of
// costume elements every chest draws from.
#pragma once

#include "engine/core/Resources.h"
#include "game/customization/Body.h"
#include "game/customization/ERarityType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Assets::Chest {

class Chest {
public:
    std::string elementIcon;
    // Gems for a Rare or Epic chest; a Standart chest is paid with a rewarded ad.
    std::int32_t price = 0;
    ERarityType rarity = ERarityType::Standart;
    // Percent odds of the element's rarity. Only whole parts bound the rolls, Standart's from 0 up: with
    // 70/25/5 a roll 0..99 is Standart for 0..70, Rare for 71..95, Epic for 96..99.
    float standartElement = 0;
    float rareElement = 0;
    float epicElement = 0;

    // Standart: a rewarded ad ("REW_CHEST") adds one; otherwise `price` gems through the transaction handler.
    void BuyChest() const;
    // One more chest of this kind, saved.
    void GetFreeChest() const;
    // One fewer, in memory only.
    void OpenChest() const;

    // The rarity a roll 0..99 finds, none when the odds leave it uncovered.
    std::optional<ERarityType> RarityOfRoll(int roll) const;
    // Whether some roll finds the rarity.
    bool CanRoll(ERarityType type) const;

    // An asset of "Chests/": odds at least 0 whose whole parts add up to at least 99, a price at least 0.
    static Chest FromJson(const tumblix::ResourceReader& in);
    // "Chest.GetFreeChest" for reward hooks: {"call": "Chest.GetFreeChest", "asset": "Chests/Rare"}.
    static void RegisterDesignerCalls();
};

// The chests the game sells and the elements they hold, "Chests/ChestPool".
struct ChestPool {
    std::vector<std::shared_ptr<const Chest>> chests;
    std::vector<std::shared_ptr<const Body>> elements;

    // Slot elements only, and for every rarity a listed chest can roll at least one element.
    static ChestPool FromJson(const tumblix::ResourceReader& in);
};

// A whole number drawn uniformly from minValue to maxValue, both included.
class RandomProbability {
public:
    std::int32_t minValue = 0;
    std::int32_t maxValue = 0;
    float probability = 0;

    RandomProbability(std::int32_t min, std::int32_t max, float p)
        : minValue(min), maxValue(max), probability(p) {}
    int GetValue() const;
};

} // namespace Assets::Chest
