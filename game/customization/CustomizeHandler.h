// The customization screen: a tab shows the complete costumes or one slot's elements as a grid of tiles;
// selecting a tile previews it on the menu's preview character with its price or ad progress, a buy button
// while it is not owned and an equip button once it is.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/customization/BaseBody.h"
#include "game/customization/CharacterCreator.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One tile of the grid.
class CustomizeElement : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Image> _icon;
    tumblix::Ref<tumblix::GameObject> _selected;           // the selection frame
    std::vector<tumblix::Ref<tumblix::GameObject>> rarity; // badges, by ERarityType
    tumblix::Ref<tumblix::GameObject> _free;               // the ad badge
    tumblix::Ref<tumblix::GameObject> _lockIcon;           // while not owned
    std::function<void(std::shared_ptr<const BaseBody>, CustomizeElement&)> OnSelect;
    tumblix::Ref<tumblix::Button> _btnSelect;
    std::shared_ptr<const BaseBody> _currentData;

    void Awake() override { _btnSelect = GetComponent<tumblix::Button>(); }

    void SetInfo(std::shared_ptr<const BaseBody> data);
    void OnDiselect();
    void OnClickSelect();
};

class CustomizeHandler : public tumblix::Component {
public:
    static constexpr int kTiles = 25;

    tumblix::Ref<tumblix::GameObject> _content;
    std::string _prefabElement;                 // tile template with a CustomizeElement on its root
    tumblix::Ref<tumblix::Button> _btnInteract; // buy or unlock
    tumblix::Ref<tumblix::Button> _btnSelect;   // equip
    tumblix::Ref<tumblix::RichText> _price;
    tumblix::Ref<tumblix::GameObject> _iconGem, _iconGold, _iconAds;
    tumblix::Ref<CharacterCreator> character;
    bool _FullCharacter = false;
    std::array<tumblix::Ref<CustomizeElement>, kTiles> _listObj;
    tumblix::Ref<CustomizeElement> _lastElement;

    void Start() override;
    void OnDisable() override;

    // The complete-costume tab.
    void OnSelectedCharacter();
    // A slot tab: the elements under "Costumize/<path>"; the slot is the folder name's first digits.
    void OnSelectBody(const std::string& path);

private:
    void DesactiveUnusedElement(int count);
    void CreateElementList(std::vector<std::shared_ptr<const BaseBody>> elements, int slot);
    void SelectAction(const std::shared_ptr<const BaseBody>& data, CustomizeElement& tile);
    void OnClickInteract(const std::shared_ptr<const BaseBody>& data, CustomizeElement& tile);
    void OnElementBought(const std::shared_ptr<const BaseBody>& data, CustomizeElement& tile);
    void OnClickEquip(const std::shared_ptr<const BaseBody>& data);
};

// The screen's tabs, "Costumize/Tabs": a label and a slot folder each; every folder names its slot 0 to 6 by
// its first digits and holds at most 25 elements, as does the complete-costume folder.
struct CustomizeTabs {
    struct Tab {
        std::string label;
        std::string folder;
    };
    std::vector<Tab> tabs;
    static CustomizeTabs FromJson(const tumblix::ResourceReader& in);
};
