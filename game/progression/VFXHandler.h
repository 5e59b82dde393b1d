// The chest result popup: the found element's picture (or the gold's), its text, and the particle effect in
// the colour of the element's rarity. Closing it is the screen's own control.
#pragma once

#include "engine/av/ParticleSystem.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

#include <array>
#include <string>

namespace Assets::Chest {

class VFXHandler : public tumblix::Component {
public:
    tumblix::Ref<tumblix::ParticleSystem> _particleSystem;
    tumblix::Ref<tumblix::Image> _img;
    tumblix::Ref<tumblix::RichText> _itemName;
    // By rarity: Standart grey, Rare blue, Epic purple.
    std::array<tumblix::Color, 3> _colors{tumblix::Color{0.3f, 0.3f, 0.3f, 1},
                                          tumblix::Color{0.135f, 0.467f, 1, 1},
                                          tumblix::Color{0.646f, 0.046f, 0.764f, 1}};

    void Initialize(int rarity, const std::string& sprite, const std::string& text);
};

} // namespace Assets::Chest
