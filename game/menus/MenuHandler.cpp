/*
 * Start works in a fixed order: it hooks the level-up callback, settles battle points between the
 * preference and the profile, then prepares the panels and opens the first. A panel and the
 * controller call each other: Menu::OpenMenu hands the panel to MenuHandler::OpenMenu, which
 * pushes it and hides the stack, and then the panel shows itself. OnBack undoes one such step. The
 * depth is held twice, in head_ and in the size of _menuList, and both must change together.
 * UWorld::playerSaveData may be null, and the menu then still opens.
 */
#include "game/menus/MenuHandler.h"

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "game/menus/RateUsMenu.h"
#include "game/profile/GameSettings.h"
#include "game/profile/UWorld.h"
#include "game/progression/BattlePass.h"
#include "game/services/AdsManager.h"
#include "game/sound/SoundMaster.h"
#include "game/wallet/WalletManager.h"

using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Menu::Menu;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;
using tumblix::Prefs;

namespace Assets::Scripts::Menu {

void Menu::Initialized(MenuHandler& parent) {
    auto bind = [this](tumblix::Button* button) {
        if (button) button->onClick.AddPersistentCall(*this, &Menu::OpenMenu, "OpenMenu");
    };
    bind(_openButton.get());
    for (const auto& extra : _extraButton)
        bind(extra.get());
    _menuHandler = &parent;
    gameObject().SetActive(false);
}

void Menu::OpenMenu() {
    // The controller pushes this panel before it hides the whole stack, so this panel is hidden as
    // well. Showing it has to come after the call.
    if (MenuHandler* parent = _menuHandler.get()) parent->OpenMenu(*this);
    gameObject().SetActive(true);
    Sound::SoundMaster::Instance().PlaySound("Click");
}

void Menu::CloseMenu() {
    gameObject().SetActive(false);
}

} // namespace Assets::Scripts::Menu

void MenuHandler::Start() {
    // Hooked before the credit below, so that a level gained from these points gets its
    // battle-pass reward. The lambda holds a Ref, not a bare this, and does nothing once the
    // handler is gone.
    levelHook_ = UWorld::OnLevelPassed.Add([ref = tumblix::Ref<MenuHandler>(this)](int level) {
        if (MenuHandler* self = ref.get()) self->GrantLevelReward(level);
    });
    int points = Prefs::GetInt("BattlePoint");
    if (points > kInterstitialPoints) AdsManager::Instance().ShowInterstitialAd(INTEST::INT_EXIT);
    Player* player = UWorld::playerSaveData.get();
    if (player && player->creditedBattlePoint != 0) {
        // A credit cut short after its save: the experience is in the file already.
        if (points == player->creditedBattlePoint) {
            // With 12 in both the note and the preference, the 12 points are already in the saved
            // experience and are dropped here. A preference of 0 beside a note of 12 means the
            // reset went through, and just the note is cleared.
            Prefs::SetInt("BattlePoint", 0);
            points = 0;
        }
        player->creditedBattlePoint = 0;
        UWorld::AutoSave();
    }
    const bool noted = CreditBattlePoints(points);
    if (player) {
        const auto& xp = player->experience;
        tumblix::EventLog::Write(
            "menu-credit",
            {{"battlePoints", points}, {"level", xp.lvl}, {"experience", xp.battleExperience}});
    }
    // CreditBattlePoints returns true only with a profile present, so player needs no check here.
    // This second save removes the note.
    if (noted) {
        player->creditedBattlePoint = 0;
        UWorld::AutoSave();
    }

    _menuList.clear();
    head_ = 0;
    for (const auto& menu : _allMenu)
        if (Menu* m = menu.get()) m->Initialized(*this);
    if (!_allMenu.empty())
        if (Menu* root = _allMenu.front().get()) root->OpenMenu();
    if (tumblix::Button* back = _backButton.get())
        back->onClick.AddPersistentCall(*this, &MenuHandler::OnBack, "OnBack");
    // Opening the root panel leaves the top bar alone, since the depth is then 1, so the bar gets
    // its first state here.
    if (tumblix::GameObject* lvl = _lvlObj.get()) TopBarActiveItem(lvl->name());

    const std::string name = UWorld::playerSaveData ? UWorld::playerSaveData->name : std::string();
    if (tumblix::RichText* label = _name.get()) label->SetText(PlainName(name));
    if (tumblix::InputField* field = _nameField.get()) {
        field->SetCharacterLimit(kNameLimit);
        field->SetTextWithoutNotify(name);
    }
    tumblix::Debug::LogError(name);

    if (Prefs::GetInt("ShowRateUS") == 1 && Prefs::GetInt("RateUs") == 0)
        if (RateUsMenu* rate = _rateUs.get()) rate->StartRateUs();
}

// Exactly once across a kill anywhere: the profile is saved with the experience and a note of the points it
// holds before the preference is reset; true when the note is to go now that the preference reads 0.
bool MenuHandler::CreditBattlePoints(int points) {
    Player* player = UWorld::playerSaveData.get();
    if (!player) {
        tumblix::Debug::LogError("Add EXP " + std::to_string(points));
        Prefs::SetInt("BattlePoint", 0);
        return false;
    }
    const int level = player->experience.lvl;
    const int experience = player->experience.battleExperience;
    // Before the credit: a level's reward saves the profile from inside it.
    player->creditedBattlePoint = points;
    player->experience.Credit(points);
    tumblix::Debug::LogError("Add EXP " + std::to_string(points));
    // Zero points may still leave a changed level or experience after Credit, and that has to be
    // saved; with nothing changed the write is skipped.
    if (points == 0 && player->experience.lvl == level && player->experience.battleExperience == experience)
        return false;
    // Unsaved, the points stay in the preference too: a later save carries the note with the experience.
    if (!UWorld::AutoSave()) return false;
    // The reset follows the save. In the reverse order a kill between the two would lose the
    // points.
    Prefs::SetInt("BattlePoint", 0);
    return points != 0;
}

void MenuHandler::OnDestroy() {
    // OnLevelPassed is a static of UWorld and outlives this component, so the hook is taken out by
    // its token.
    UWorld::OnLevelPassed.Remove(levelHook_);
}

void MenuHandler::GrantLevelReward(int level) {
    if (BattlePass* pass = _battlePass.get()) pass->GetReward(level);
}

void MenuHandler::OpenMenu(Menu& menu) {
    head_ += 1;
    _menuList.emplace_back(&menu);
    CloseAll();
    // The root alone (depth 1) keeps the level item in the bar; from depth 2 on, the back button
    // and the panel's name replace it.
    if (head_ > 1) {
        if (tumblix::Button* back = _backButton.get()) TopBarActiveItem(back->gameObject().name());
        if (tumblix::RichText* title = _menuName.get()) title->SetText(menu.gameObject().name());
    }
}

void MenuHandler::OnBack() {
    // The root panel stays: there is nothing under it to go back to.
    if (head_ <= 1) return;
    if (Menu* top = _menuList.back().get()) top->CloseMenu();
    _menuList.pop_back();
    head_ -= 1;
    // Shown directly and not through Menu::OpenMenu, which would push the panel a second time. At
    // least one entry is left, because a depth of 1 returned above.
    if (Menu* now = _menuList.back().get()) now->gameObject().SetActive(true);
    Sound::SoundMaster::Instance().PlaySound("ClickBack");
    if (head_ == 1)
        if (tumblix::GameObject* lvl = _lvlObj.get()) TopBarActiveItem(lvl->name());
}

void MenuHandler::CloseAll() {
    for (const auto& menu : _menuList)
        if (Menu* m = menu.get()) m->CloseMenu();
}

// Shows whichever of the two bar items has this name and hides the other; a name that matches
// neither hides both.
void MenuHandler::TopBarActiveItem(const std::string& name) {
    if (tumblix::GameObject* lvl = _lvlObj.get()) lvl->SetActive(lvl->name() == name);
    if (tumblix::Button* back = _backButton.get())
        back->gameObject().SetActive(back->gameObject().name() == name);
}

void MenuHandler::ChangeName(std::string name) {
    // Cut before the comparison and the store, so both see at most kNameLimit characters.
    name = tumblix::Utf8Prefix(name, kNameLimit);
    const std::string& cheat = GameSettings::Current().cheatName;
    if (!cheat.empty() && name == cheat) {
        WalletManager::AddMoney(1000, TypeOfCurrensy::Gold);
        WalletManager::AddMoney(200, TypeOfCurrensy::Gem);
    }
    if (!UWorld::playerSaveData) return;
    UWorld::playerSaveData->name = std::move(name);
    UWorld::AutoSave();
}

// Working byte by byte is enough: in UTF-8 the two angle brackets never occur inside a longer
// character, so other letters pass through whole. The profile and the entry field keep the name as
// typed; only the label gets this form.
std::string MenuHandler::PlainName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '<')
            out += "\u2039";
        else if (c == '>')
            out += "\u203A";
        else
            out += c;
    }
    return out;
}
