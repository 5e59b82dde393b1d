/*
 * Shows the chest counts and turns an opened chest into an element or gold. A click on a tile
 * passes its chest through OnSelected to SetChest, which fills the detail panel and binds the open
 * button to that chest. Opening rolls an element first, then uses up the chest, then grants the
 * element or pays gold for a duplicate, and finally recounts. The counts live in the profile,
 * which must exist before the screen is enabled; scene references left unset are skipped.
 */
#include "game/progression/InventoryHandler.h"

#include "engine/core/Log.h"
#include "engine/ui/NumberText.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"
#include "game/wallet/ShopController.h"
#include "game/wallet/WalletManager.h"

using Assets::Chest::Chest;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;

namespace {

int ChestsOf(ERarityType type) {
    return UWorld::playerSaveData->allChest.at(static_cast<std::size_t>(type));
}

void Show(const tumblix::Ref<tumblix::GameObject>& object, bool on) {
    if (auto* o = object.get()) o->SetActive(on);
}

void SetText(const tumblix::Ref<tumblix::RichText>& label, const std::string& text) {
    if (auto* l = label.get()) l->SetText(text);
}

void Play(const char* sound) {
    Sound::SoundMaster::Instance().PlaySound(sound);
}

} // namespace

void ChestElement::Awake() {
    if (auto* button = _btnInteract.get())
        click_ = button->onClick.AddListener(*this, [this] { OnSelect(); });
}

void ChestElement::UpdateChestData() {
    if (!data) return;
    if (auto* icon = _icon.get()) icon->SetSprite(data->elementIcon);
    // Turns on one badge and hides none, so a tile is meant to keep the same chest kind.
    Show(rarity.at(static_cast<std::size_t>(data->rarity)), true);
    SetText(amount, tumblix::NumberText(ChestsOf(data->rarity)));
}

// Until UpdateInventory has set OnSelected, a click does nothing.
void ChestElement::OnSelect() {
    if (OnSelected) OnSelected(data);
}

void InventoryHandler::Awake() {
    _animator = GetComponent<tumblix::Animator>();
}

void InventoryHandler::OnEnable() {
    // Opening the screen marks the new chests as seen; ButtonInventory hides its badge at its next
    // update.
    UWorld::playerSaveData->newChest = 0;
    UpdateInventory();
}

void InventoryHandler::OnDisable() {
    if (auto* a = _animator.get()) a->SetBool("Active", false);
}

void InventoryHandler::UpdateInventory() {
    // Refreshes the number that OnClickOpenChest checks, but not its label; callers that change
    // the count write the label themselves.
    if (_selectedChest) _chestCount = ChestsOf(_selectedChest->rarity);
    for (auto& tile : _chests) {
        ChestElement* t = tile.get();
        if (!t) continue;
        t->UpdateChestData();
        t->OnSelected = [this](std::shared_ptr<const Chest> chest) { SetChest(std::move(chest)); };
    }
}

void InventoryHandler::SetChest(std::shared_ptr<const Chest> chest) {
    if (!chest) return;
    if (auto* a = _animator.get()) a->SetBool("Active", true);
    _selectedChest = chest;
    Show(_rightMenu, true);
    _chestCount = ChestsOf(chest->rarity);
    SetText(_standartProcent, tumblix::NumberText(chest->standartElement) + " %");
    SetText(_rareProcent, tumblix::NumberText(chest->rareElement) + " %");
    SetText(_epicProcent, tumblix::NumberText(chest->epicElement) + " %");
    SetText(_chestName, ToString(chest->rarity));
    SetText(_chestCountLabel, tumblix::NumberText(_chestCount));
    if (auto* icon = _chestIcon.get()) icon->SetSprite(chest->elementIcon);
    for (const auto& badge : rarity)
        Show(badge, false);
    Show(rarity.at(static_cast<std::size_t>(chest->rarity)), true);
    if (auto* button = openButton.get()) {
        // Without this, each selection would add a listener, and one click would open a chest of
        // every kind selected so far. The new listener holds its own pointer to the chest, which
        // keeps it alive.
        button->onClick.RemoveAllListeners();
        open_ = button->onClick.AddListener(*this, [this, chest] { OnClickOpenChest(chest); });
    }
}

void InventoryHandler::OnClickOpenChest(const std::shared_ptr<const Chest>& chest) {
    if (_chestCount <= 0) {
        tumblix::Debug::LogError("Error non Chest");
        Play("Error");
        return;
    }
    // An unset pool ends like a roll that finds nothing: error sound, chest kept.
    Assets::Chest::RandomElement* pool = _ramdom.get();
    std::shared_ptr<const Body> element = pool ? pool->GetRandom(*chest) : nullptr;
    if (!element) {
        // The chest stays: a roll that finds nothing must not use it up.
        tumblix::Debug::LogError(std::string("InventoryHandler: the ") + ToString(chest->rarity) +
                                 " chest found no element (odds or pool); the chest is kept");
        Play("Error");
        return;
    }
    chest->OpenChest();
    // Must be asked before GetFree, or a newly granted element would count as a duplicate.
    if (UWorld::ContainElement(*element)) {
        // A rarity value of 1 gives 100 * 1 + 100 = 200, shown as "200 coin".
        const int gold = DuplicateGold(element->rarity);
        if (auto* vfx = _vfx.get())
            vfx->Initialize(static_cast<int>(element->rarity), _moneySprite, std::to_string(gold) + " coin");
        WalletManager::AddMoney(gold, TypeOfCurrensy::Gold);
        UWorld::AutoSave(); // the chest used and its gold, together
    } else {
        element->GetFree();
        if (auto* vfx = _vfx.get())
            vfx->Initialize(static_cast<int>(element->rarity), element->elementIcon, "");
    }
    Play("OpenChest");
    // Must run before the label is written: it reads the lowered count into _chestCount, so
    // opening one of 3 chests shows 2.
    UpdateInventory();
    SetText(_chestCountLabel, tumblix::NumberText(_chestCount));
    tumblix::Debug::LogError(std::string("Open ") + ToString(element->bodyType) + ": " +
                             std::to_string(element->id));
}

void ButtonInventory::OnEnable() {
    listener_ = ShopController::ChangeChestCount.Add([this] { UpdateChestCount(); });
    // Changes made while the button was disabled reached no listener, so the badge is brought up
    // to date at once.
    UpdateChestCount();
}

void ButtonInventory::OnDisable() {
    // Pairs with the Add in OnEnable; otherwise each time the button is shown again would leave
    // one more listener behind.
    ShopController::ChangeChestCount.Remove(listener_);
    tumblix::Debug::LogError("Disamble");
}

void ButtonInventory::UpdateChestCount() {
    tumblix::RichText* label = _chestCount.get();
    if (!label || !UWorld::playerSaveData) return;
    const int fresh = UWorld::playerSaveData->newChest;
    // The whole badge is toggled through the label's parent: 3 new chests show it with "3", 0
    // hides it.
    if (tumblix::Transform* badge = label->transform().parent()) badge->gameObject().SetActive(fresh != 0);
    label->SetText(fresh);
}
