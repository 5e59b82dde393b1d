// The menu scene's controller: at every menu start it settles what the last match left (the exit
// interstitial, the battle points credited as experience, with the battle-pass grant hooked to the level-up),
// opens the root panel, shows the player's name and, after a won match, the rate-us dialog. Afterwards it
// keeps the stack of open panels under the top bar and stores a new player name.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>
#include <vector>

class BattlePass;
class MenuHandler;
class RateUsMenu;

namespace tumblix {
class Button;
class GameObject;
class InputField;
class RichText;
} // namespace tumblix

namespace Assets::Scripts::Menu {

// One panel of the menu scene.
class Menu : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Button> _openButton;               // may be empty
    std::vector<tumblix::Ref<tumblix::Button>> _extraButton; // entries may be empty

    // Binds the open buttons, keeps the controller and hides the panel.
    void Initialized(MenuHandler& parent);
    // Pushes this panel on the stack, shows it and clicks.
    void OpenMenu();
    void CloseMenu();

private:
    tumblix::Ref<MenuHandler> _menuHandler;
};

} // namespace Assets::Scripts::Menu

class MenuHandler : public tumblix::Component {
public:
    // Characters a player name may have.
    static constexpr int kNameLimit = 16;
    // Battle points above this show the exit interstitial.
    static constexpr int kInterstitialPoints = 10;

    // Designer data.
    std::vector<tumblix::Ref<Assets::Scripts::Menu::Menu>> _allMenu; // element 0 is the root panel
    tumblix::Ref<tumblix::RichText> _name;
    tumblix::Ref<tumblix::InputField> _nameField; // the name entry; its end of edit calls ChangeName
    tumblix::Ref<tumblix::Button> _backButton;
    tumblix::Ref<tumblix::GameObject> _lvlObj;
    tumblix::Ref<tumblix::RichText> _menuName;
    tumblix::Ref<RateUsMenu> _rateUs;
    tumblix::Ref<BattlePass> _battlePass;

    std::vector<tumblix::Ref<Assets::Scripts::Menu::Menu>> _menuList; // the stack, bottom first

    void Start() override;
    void OnDestroy() override;

    void OpenMenu(Assets::Scripts::Menu::Menu& menu);
    void OnBack();
    void CloseAll();
    void ChangeName(std::string name);
    int head() const { return head_; }

    // The name as a label shows it: markup characters are shown, not read.
    static std::string PlainName(const std::string& name);

private:
    void TopBarActiveItem(const std::string& name);
    void GrantLevelReward(int level);
    bool CreditBattlePoints(int points);

    int head_ = 0;
    tumblix::CallbackToken levelHook_;
};
