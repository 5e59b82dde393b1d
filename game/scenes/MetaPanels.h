// The menu's meta-game panels: the customization screen, the shop, the chest inventory, the spin wheel and
// the daily chest, each built into a panel of the menu's stack.
#pragma once

#include "engine/core/GameObject.h"
#include "game/menus/MenuData.h"

class MoneyManager;

namespace tumblix::game {

// Templates of the panels and the designer calls their data names; before the menu's data loads.
void RegisterMetaPanels();

void BuildCustomizePanel(GameObject& panel, const MenuData& d);
void BuildShopPanel(GameObject& panel, const MenuData& d);
void BuildInventoryPanel(GameObject& panel, const MenuData& d);
void BuildSpinPanel(GameObject& panel, MoneyManager& money, const MenuData& d);
// The daily chest widget on its panel, its info popup over the whole canvas.
void BuildDailyChest(GameObject& panel, GameObject& canvas, const MenuData& d);
// The new-chest badge on the button that opens the inventory.
void AddChestBadge(GameObject& button);

} // namespace tumblix::game
