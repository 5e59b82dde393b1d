/*
 * Fills in the result popup and then shows it; a rarity without a colour is logged and the popup
 * stays as it was.
 */
#include "game/progression/VFXHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Assets::Chest {

void VFXHandler::Initialize(int rarity, const std::string& sprite, const std::string& text) {
    // The three colours allow rarities 0 to 2.
    if (rarity < 0 || rarity >= static_cast<int>(_colors.size())) {
        tumblix::Debug::LogError("VFXHandler: no colour for rarity " + std::to_string(rarity));
        return;
    }
    if (auto* p = _particleSystem.get()) p->SetStartColor(_colors[static_cast<std::size_t>(rarity)]);
    if (auto* img = _img.get()) img->SetSprite(sprite);
    if (auto* name = _itemName.get()) name->SetText(text);
    gameObject().SetActive(true);
}

} // namespace Assets::Chest
