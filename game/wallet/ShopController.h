// The shop screen. For now only its static chest-count event, which the data root raises when chests are
// added.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"

class ShopController : public tumblix::Component {
public:
    // Kept inline so that the data root raises it without linking the shop.
    static inline tumblix::CallbackList<> ChangeChestCount;
};
