// The element pool of the chest inventory: every costume element a chest can hold, split by rarity before
// the first frame; a chest's odds pick the rarity, then an element of it at random.
#pragma once

#include "engine/core/Component.h"
#include "game/customization/Body.h"
#include "game/progression/Chest.h"

#include <memory>
#include <vector>

namespace Assets::Chest {

class RandomElement : public tumblix::Component {
public:
    // Designer data.
    std::vector<std::shared_ptr<const Body>> currentList;
    // Built from currentList, each in its order.
    std::vector<std::shared_ptr<const Body>> standart, rare, epic;

    void Start() override;

    // An element for the chest's odds: the roll is the engine's 0..99; none when the roll finds no rarity or
    // the rarity has no element.
    std::shared_ptr<const Body> GetRandom(const Chest& data);
    std::shared_ptr<const Body> GetRandom(const Chest& data, int roll);

private:
    void Split();
    bool split_ = false;
};

} // namespace Assets::Chest
