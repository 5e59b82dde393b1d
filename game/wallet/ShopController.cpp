/*
 * Ties the shop's scroll strip to its section markers and passes chest clicks on to the chest at
 * that index. Start subscribes ChangeValue to the scroll event, so SetScroll moves the strip
 * without touching the markers itself.
 */
#include "game/wallet/ShopController.h"

#include "engine/core/Log.h"
#include "game/progression/Chest.h"

void ShopController::Start() {
    if (tumblix::ScrollRect* scroll = _scroll.get())
        scrolled_ = scroll->onValueChanged.AddListener(*this, [this](tumblix::Vector2 v) { ChangeValue(v); });
}

void ShopController::SetScroll(float value) {
    tumblix::ScrollRect* scroll = _scroll.get();
    if (!scroll) return;
    if (tumblix::Scrollbar* bar = scroll->horizontalScrollbar())
        bar->SetValue(value);
    else
        scroll->SetHorizontalNormalizedPosition(value);
}

void ShopController::OnClickBuyChest(int i) {
    // The sign is tested before the cast, as -1 would turn into a huge index. An empty slot is
    // refused like a missing one.
    if (i < 0 || i >= static_cast<int>(_chestData.size()) || !_chestData[static_cast<std::size_t>(i)]) {
        tumblix::Debug::LogError("ShopController: no chest at button index " + std::to_string(i) +
                                 " (the shop sells " + std::to_string(_chestData.size()) + ")");
        return;
    }
    _chestData[static_cast<std::size_t>(i)]->BuyChest();
}

void ShopController::ChangeValue(tumblix::Vector2 vector) {
    for (auto& marker : _currentSelect)
        if (auto* m = marker.get()) m->SetActive(false);
    // Both borders belong to the middle section: 0.4 and 0.7 give marker 1, 0.39 gives 0 and 0.71
    // gives 2.
    const std::size_t shown = vector.x < 0.4f ? 0 : vector.x <= 0.7f ? 1 : 2;
    if (auto* m = _currentSelect[shown].get()) m->SetActive(true);
}
