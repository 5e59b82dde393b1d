// The shop screen: a horizontal strip in three sections whose markers follow the scroll position, section
// buttons that jump to a position, and the chest buttons. It also owns the static chest-count event that the
// data root raises when chests are added.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/math/Types.h"
#include "engine/ui/ScrollRect.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Assets::Chest {
class Chest;
}

class ShopController : public tumblix::Component {
public:
    // Kept inline so that the data root raises it without linking the shop.
    static inline tumblix::CallbackList<> ChangeChestCount;

    std::array<tumblix::Ref<tumblix::GameObject>, 3> _currentSelect; // section markers, in strip order
    tumblix::Ref<tumblix::ScrollRect> _scroll;
    std::vector<std::shared_ptr<const Assets::Chest::Chest>> _chestData; // by chest button index

    void Start() override;

    // The strip's horizontal scrollbar to value (the markers follow).
    void SetScroll(float value);
    void OnClickBuyChest(int i);
    // Marker 0 below 0.4, marker 1 from 0.4 to 0.7, marker 2 above 0.7.
    void ChangeValue(tumblix::Vector2 vector);

private:
    tumblix::CallbackToken scrolled_;
};
