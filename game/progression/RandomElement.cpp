/*
 * Sorts the pool's elements into one list per rarity, then answers a draw in two steps: the chest
 * turns a roll into a rarity, and an even pick takes one element of that list. The pick needs the
 * split, so a draw that comes before Start makes it first.
 */
#include "game/progression/RandomElement.h"

#include "engine/core/Random.h"

namespace Assets::Chest {

void RandomElement::Start() {
    Split();
}

void RandomElement::Split() {
    // Start splits again after an early draw, so the lists are emptied first; otherwise each
    // element would be in twice.
    standart.clear();
    rare.clear();
    epic.clear();
    for (const auto& element : currentList) {
        if (!element) continue;
        switch (element->rarity) {
        case ERarityType::Standart:
            standart.push_back(element);
            break;
        case ERarityType::Rare:
            rare.push_back(element);
            break;
        case ERarityType::Epic:
            epic.push_back(element);
            break;
        }
    }
    split_ = true;
}

std::shared_ptr<const Body> RandomElement::GetRandom(const Chest& data) {
    return GetRandom(data, tumblix::Random::Range(0, 100));
}

std::shared_ptr<const Body> RandomElement::GetRandom(const Chest& data, int roll) {
    if (!split_) Split(); // opened before the pool's first frame
    const std::optional<ERarityType> type = data.RarityOfRoll(roll);
    if (!type) return nullptr;
    const auto& list = *type == ERarityType::Standart ? standart : *type == ERarityType::Rare ? rare : epic;
    if (list.empty()) return nullptr;
    return list[static_cast<std::size_t>(tumblix::Random::Range(0, static_cast<int>(list.size())))];
}

} // namespace Assets::Chest
