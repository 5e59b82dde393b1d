// The chest inventory screen: one tile per chest kind with its unopened count, a detail panel for the
// selected kind (its odds, count and badge) and the button that opens one chest of it; and the new-chest
// badge of the button that leads here.
#pragma once

#include "engine/av/Animator.h"
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/progression/Chest.h"
#include "game/progression/RandomElement.h"
#include "game/progression/VFXHandler.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One tile of the inventory: a chest kind and its count.
class ChestElement : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Image> _icon;
    tumblix::Ref<tumblix::GameObject> obj;
    std::array<tumblix::Ref<tumblix::GameObject>, 3> rarity; // badges, by ERarityType
    tumblix::Ref<tumblix::RichText> amount;
    std::shared_ptr<const Assets::Chest::Chest> data;
    tumblix::Ref<tumblix::Button> _btnInteract;
    std::function<void(std::shared_ptr<const Assets::Chest::Chest>)> OnSelected;

    void Awake() override;
    void UpdateChestData();
    void OnSelect();

private:
    tumblix::CallbackToken click_;
};

class InventoryHandler : public tumblix::Component {
public:
    static inline tumblix::CallbackList<> OnAddChest;

    std::vector<tumblix::Ref<ChestElement>> _chests;
    tumblix::Ref<tumblix::GameObject> _rightMenu;
    tumblix::Ref<tumblix::RichText> _standartProcent, _rareProcent, _epicProcent;
    tumblix::Ref<tumblix::RichText> _chestName;
    tumblix::Ref<tumblix::RichText> _chestCountLabel;
    std::string _moneySprite; // shown when gold is paid for an owned element
    tumblix::Ref<tumblix::Image> _chestIcon;
    std::array<tumblix::Ref<tumblix::GameObject>, 3> rarity; // the detail panel's badges, by ERarityType
    tumblix::Ref<tumblix::Button> openButton;
    tumblix::Ref<Assets::Chest::RandomElement> _ramdom;
    tumblix::Ref<Assets::Chest::VFXHandler> _vfx;
    tumblix::Ref<tumblix::Animator> _animator;
    int _chestCount = 0;
    std::shared_ptr<const Assets::Chest::Chest> _selectedChest;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void UpdateInventory();
    void SetChest(std::shared_ptr<const Assets::Chest::Chest> chest);

    // Gold paid for an element already owned: 100, 200 or 300 by the element's rarity.
    static int DuplicateGold(ERarityType type) { return 100 * static_cast<int>(type) + 100; }

private:
    void OnClickOpenChest(const std::shared_ptr<const Assets::Chest::Chest>& chest);
    tumblix::CallbackToken open_;
};

// The new-chest badge on the inventory's button: shown while chests were gained since the inventory opened.
class ButtonInventory : public tumblix::Component {
public:
    tumblix::Ref<tumblix::RichText> _chestCount; // its parent is the badge

    void OnEnable() override;
    void OnDisable() override;
    void UpdateChestCount();

private:
    tumblix::CallbackToken listener_;
};
