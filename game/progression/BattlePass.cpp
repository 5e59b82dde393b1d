/*
 * Runs the battle-pass screen and the level slider, and grants the pass's rewards. Awake builds a
 * marker and a slot for each piece, and OnEnable repaints them from the level and premium state in
 * the profile. A click on a slot previews its costume and ties the select button to it. A purchase
 * goes through the transaction handler, whose callback turns premium on, grants the gold pieces
 * reached so far and saves. Piece index and level are the same number throughout: piece i belongs
 * to level i.
 */
#include "game/progression/BattlePass.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/customization/Body.h"
#include "game/customization/CharacterCreator.h"
#include "game/customization/Costumes.h"
#include "game/customization/FullCharacter.h"
#include "game/profile/UWorld.h"
#include "game/progression/PlayerExperience.h"
#include "game/wallet/TransactionHandler.h"

#include <algorithm>

using Assets::BattlePass::PlayerExperience;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using tumblix::GameObject;

namespace {

// A piece that names no rarity counts as Standart.
ERarityType ReadRarity(const tumblix::ResourceReader& in) {
    return in.Has("rarity") ? in.Enum<ERarityType>("rarity", {{"Standart", ERarityType::Standart},
                                                              {"Rare", ERarityType::Rare},
                                                              {"Epic", ERarityType::Epic}})
                            : ERarityType::Standart;
}

// A complete costume lives under the characters' folder; anything else is one slot's element.
std::shared_ptr<const BaseBody> ReadBody(const tumblix::ResourceReader& in) {
    if (!in.Has("body")) return nullptr;
    const std::string path = in.String("body", false);
    // The folder in the path decides which asset type is loaded, so a complete costume kept
    // elsewhere would be read as a single element.
    if (path.starts_with(Costumes::kCharacterPath)) return in.Reference<FullCharacter>("body");
    return in.Reference<Body>("body");
}

// Accepts a null parent and an index past the end, giving null for both, so lookups can be nested
// without checks between them. The index must not be negative.
GameObject* Child(GameObject* parent, int index) {
    if (!parent || index >= parent->transform().childCount()) return nullptr;
    tumblix::Transform* child = parent->transform().GetChild(index);
    return child ? &child->gameObject() : nullptr;
}

void Show(GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

} // namespace

// Absent fields get defaults: a piece with no data is free, Standart and without a body. Without a
// body it can be neither previewed nor selected, but GetReward can still invoke its reward.
BattlePiece BattlePiece::FromJson(const tumblix::ResourceReader& in) {
    BattlePiece p;
    p.icon = in.StringOr("icon", "");
    p.isFree = in.BoolOr("isFree", true);
    p.rarity = ReadRarity(in);
    p.amount = in.StringOr("amount", "");
    p.body = ReadBody(in);
    if (in.Has("onReward")) p.RewardFunction = tumblix::DesignerEvent::FromJson(in.Field("onReward"));
    return p;
}

// The order of the array is the order of the levels, so inserting a piece moves each later one up
// a level.
BattlePieces BattlePieces::FromJson(const tumblix::ResourceReader& in) {
    BattlePieces list;
    for (const tumblix::ResourceReader& p : in.Array("pieces"))
        list.pieces.push_back(BattlePiece::FromJson(p));
    return list;
}

// Looked up on each call and not stored, so it follows the current record. It is null while there
// is no profile, which the screen treats as level 0 without premium.
PlayerExperience* BattlePass::Experience() const {
    return UWorld::playerSaveData ? &UWorld::playerSaveData->experience : nullptr;
}

void BattlePass::Awake() {
    Generate();
    character = tumblix::FindObjectOfType<CharacterCreator>(true);
}

void BattlePass::OnEnable() {
    UpdateUI();
    const PlayerExperience* xp = Experience();
    if (GameObject* buy = _buyBtn.get()) buy->SetActive(!(xp && xp->isPremium));
}

void BattlePass::OnDisable() {
    // A preview never outlives the screen.
    if (CharacterCreator* c = character.get()) c->RefreshCharacter();
}

void BattlePass::Generate() {
    for (int i = 0; i < static_cast<int>(_reward.size()); ++i)
        DrawPiece(i);
}

void BattlePass::DrawPiece(int index) {
    InstantiatePiece(index);
    // The click handler takes the index by value and the slot through a Ref that it checks when
    // clicked, so it does nothing once the slot is gone.
    if (GameObject* slot = Slot(index))
        if (auto* button = slot->GetComponent<tumblix::Button>())
            button->onClick.AddListener(*this, [this, index, ref = tumblix::Ref<GameObject>(slot)] {
                if (GameObject* s = ref.get()) OnClickBattlePiece(index, *s);
            });
}

void BattlePass::InstantiatePiece(int index) {
    const auto at = static_cast<std::size_t>(index);
    // Both lists grow to cover the index, so entry i belongs to piece i. If a content parent is
    // not set, its entry stays empty and the lookups below return null.
    if (markers_.size() <= at) markers_.resize(at + 1);
    if (slots_.size() <= at) slots_.resize(at + 1);
    if (GameObject* parent = _countContent.get())
        markers_[at] = tumblix::Templates::Instantiate(_countPref, &parent->transform());
    if (GameObject* parent = _slotContent.get())
        slots_[at] = tumblix::Templates::Instantiate(_slotPref, &parent->transform());
    // At least one column, because the count is used as a divisor below.
    const int columns = std::max(_columns, 1);
    // Rounds up so that a partly filled last row counts: 23 pieces in 5 columns give (23 + 4) / 5
    // = 5 rows.
    const int rows = (static_cast<int>(_reward.size()) + columns - 1) / columns;
    // Centres the grid on the parent's anchor. With 5 columns the x factors run from -2 to 2, and
    // with 4 from -1.5 to 1.5, which is why the halves are taken in float. Row 0 gets the largest
    // y factor, 2 for 5 rows.
    const tumblix::Vector2 cell{
        (static_cast<float>(index % columns) - static_cast<float>(columns - 1) / 2) * _cell.x,
        (static_cast<float>(rows - 1) / 2 - static_cast<float>(index / columns)) * _cell.y};
    for (GameObject* made : {markers_[at].get(), slots_[at].get()})
        if (auto* rect = made ? made->GetComponent<tumblix::RectTransform>() : nullptr)
            rect->SetAnchoredPosition(cell);
}

// Null for an index outside the list as well as for a slot that was not made or no longer exists.
GameObject* BattlePass::Slot(int i) const {
    return i >= 0 && i < static_cast<int>(slots_.size()) ? slots_[static_cast<std::size_t>(i)].get()
                                                         : nullptr;
}

GameObject* BattlePass::Marker(int i) const {
    return i >= 0 && i < static_cast<int>(markers_.size()) ? markers_[static_cast<std::size_t>(i)].get()
                                                           : nullptr;
}

// Caches the level and totals that UpdateUI, UpdateSlider and IsAccesible work from, so it must
// run again after the experience changes. The average is an integer division: 1000 points over 30
// pieces give 33.
void BattlePass::SetLevel() {
    const PlayerExperience* xp = Experience();
    _currentLevel = xp ? xp->lvl : 0;
    totalXP = xp ? xp->GetTotalXP() : 0;
    _avertageXpPerLvl = _reward.empty() ? 0 : totalXP / static_cast<int>(_reward.size());
}

void BattlePass::UpdateUI() {
    SetLevel();
    const PlayerExperience* xp = Experience();
    const bool premium = xp && xp->isPremium;
    // A marker without its piece (or a piece without its marker) is left as it is.
    const int markers = _countContent ? _countContent->transform().childCount() : 0;
    const int count = std::min(markers, static_cast<int>(_reward.size()));
    // The child numbers used here are a contract with the two templates. In a marker, 1 is shown
    // for a reached level and 2 is the number. In a slot, 1 holds the rarity frames, 3 shows on
    // gold pieces without premium, 4 is the icon, 5 the amount and 6 shows on free pieces.
    // Reordering a template's children means changing these numbers.
    for (int i = 0; i < count; ++i) {
        GameObject* marker = Child(_countContent.get(), i);
        if (auto* number = Child(marker, 2) ? Child(marker, 2)->GetComponent<tumblix::Text>() : nullptr)
            number->SetText(std::to_string(i));
        // Inclusive, so at level 3 the markers 0 to 3 are on, and at level 0 the first one already
        // is.
        Show(Child(marker, 1), i <= _currentLevel);

        const BattlePiece& piece = _reward[static_cast<std::size_t>(i)];
        GameObject* slot = Slot(i);
        if (!slot) continue;
        // Turns on the one frame whose position equals the rarity's value, so the frames must
        // stand in ERarityType order.
        if (GameObject* frames = Child(slot, 1))
            for (int r = 0; r < frames->transform().childCount(); ++r)
                Show(Child(frames, r), r == static_cast<int>(piece.rarity));
        Show(Child(slot, 3), !piece.isFree && !premium);
        if (GameObject* icon = Child(slot, 4))
            if (auto* image = icon->GetComponent<tumblix::Image>()) image->SetSprite(piece.icon);
        if (GameObject* label = Child(slot, 5))
            if (auto* text = label->GetComponent<tumblix::Text>()) text->SetText(piece.amount);
        Show(Child(slot, 6), piece.isFree);
    }
    UpdateSlider();
}

void BattlePass::UpdateSlider() {
    if (tumblix::Slider* slider = _slider.get()) {
        slider->SetMaxValue(static_cast<float>(totalXP));
        slider->SetValue(static_cast<float>(_currentLevel) * 100.0f +
                         static_cast<float>(_currentLevel * _avertageXpPerLvl));
    }
    const PlayerExperience* xp = Experience();
    tumblix::Debug::LogError("Level " + std::to_string(_currentLevel));
    tumblix::Debug::LogError("XP next Level " + std::to_string(xp ? xp->GNeedXP() : 0));
}

void BattlePass::OnClickBattlePiece(int index, GameObject& slot) {
    if (index < 0 || index >= static_cast<int>(_reward.size())) return;
    const BattlePiece& piece = _reward[static_cast<std::size_t>(index)];
    // Drops the preview of the piece clicked before, so that a piece without a body does not leave
    // it on show.
    if (CharacterCreator* c = character.get()) c->RefreshCharacter();
    const PlayerExperience* xp = Experience();
    const bool premium = xp && xp->isPremium;
    if (tumblix::Button* select = _btnSelect.get()) select->gameObject().SetActive(IsAccesible(index));
    if (tumblix::Button* buy = _btnBuyGold.get()) buy->gameObject().SetActive(!premium && !piece.isFree);
    // A piece without a body leaves the select button's earlier listener in place, but the button
    // is hidden then, because IsAccesible requires a body.
    if (piece.body) EquipBody(piece.body);
    // The old highlight goes off before the new one comes on; in this order a second click on the
    // same slot leaves it lit.
    Show(_currentActivi.get(), false);
    _currentActivi = Child(&slot, 0);
    Show(_currentActivi.get(), true);
}

// Premium is read from the profile now, but the level is the one cached by the last SetLevel. A
// gold piece at index 5 needs premium, a body and a cached level of at least 5.
bool BattlePass::IsAccesible(int index) const {
    if (index < 0 || index >= static_cast<int>(_reward.size())) return false;
    const BattlePiece& piece = _reward[static_cast<std::size_t>(index)];
    const PlayerExperience* xp = Experience();
    return (piece.isFree || (xp && xp->isPremium)) && piece.body && _currentLevel >= index;
}

void BattlePass::EquipBody(std::shared_ptr<const BaseBody> body) {
    if (!body) return;
    if (CharacterCreator* c = character.get()) {
        // A complete costume previews all of its elements, one slot's element only its own.
        if (const auto* full = dynamic_cast<const FullCharacter*>(body.get()))
            c->CreateCharacter(full->BodyComponentToArray());
        else
            c->CreateCharacter(static_cast<int>(body->bodyType), body->id);
    }
    if (tumblix::Button* select = _btnSelect.get()) {
        // Without this, each costume previewed earlier would keep its listener and one press would
        // select them all.
        select->onClick.RemoveAllListeners();
        // The listener shares ownership of the body, so the costume stays loaded while the button
        // can still select it.
        select->onClick.AddListener(*this, [this, body] {
            body->SelectElement();
            if (CharacterCreator* c = character.get()) c->RefreshCharacter();
        });
    }
}

// Invokes the reward of piece i if it is free or the pass is owned; a gold piece without the pass
// is skipped silently. The level is not compared here and no grant is recorded, so the caller must
// pass a level that was reached and call once for each grant.
void BattlePass::GetReward(int i) {
    if (i < 0 || i >= static_cast<int>(_reward.size())) {
        tumblix::Debug::LogError("BattlePass: no piece for level " + std::to_string(i) + " (" +
                                 std::to_string(_reward.size()) + " pieces)");
        return;
    }
    const PlayerExperience* xp = Experience();
    const BattlePiece& piece = _reward[static_cast<std::size_t>(i)];
    if (piece.isFree || (xp && xp->isPremium)) piece.RewardFunction.Invoke();
}

void BattlePass::BuyBattlePass() {
    // Bought once: a second purchase would charge again for pieces already granted.
    if (const PlayerExperience* xp = Experience(); xp && xp->isPremium) return;
    // Nothing is unlocked at this point; premium and its rewards wait for OnBattlePassPaid, which
    // is handed over as the callback.
    TransactionHandler::StartCurrent(
        [ref = tumblix::Ref<BattlePass>(this)] {
            if (BattlePass* self = ref.get()) self->OnBattlePassPaid();
        },
        kPremiumPrice, TypeOfCurrensy::Gem);
}

void BattlePass::OnBattlePassPaid() {
    PlayerExperience* xp = Experience();
    if (!xp) return;
    // Must be set before UnlockGoldReward, because GetReward passes over gold pieces while premium
    // is off.
    xp->isPremium = true;
    Show(_buyBtn.get(), false);
    if (tumblix::Button* buy = _btnBuyGold.get()) buy->gameObject().SetActive(false);
    UnlockGoldReward();
    UWorld::AutoSave(); // the charge, the pass and its rewards, together
}

void BattlePass::UnlockGoldReward() {
    const PlayerExperience* xp = Experience();
    if (!xp) return;
    // Read once: a granted piece that credits experience does not stretch this grant.
    const int top = xp->lvl;
    // Includes the current level: at level 3 the gold pieces among 0 to 3 are granted. Free pieces
    // are left out because they do not depend on the pass. The size test lets a level beyond the
    // last piece pass without GetReward's error line.
    for (int index = 0; index <= top; ++index)
        if (index < static_cast<int>(_reward.size()) && !_reward[static_cast<std::size_t>(index)].isFree)
            GetReward(index);
}

void BattlePass::DebugAddXP() {
    if (PlayerExperience* xp = Experience()) xp->AddExperience(100);
    UpdateUI();
}

// The strings are the names the calls are registered under, separate from the method names, so
// data that uses them is unaffected when a method is renamed.
void BattlePass::RegisterDesignerCalls() {
    using tumblix::DesignerArg;
    using tumblix::DesignerCall;
    tumblix::DesignerCalls::Asset<Body>("Body.GetFree", DesignerArg::None,
                                        [](const Body& b, const DesignerCall&) { b.GetFree(); });
    tumblix::DesignerCalls::Asset<FullCharacter>(
        "FullCharacter.GetFree", DesignerArg::None,
        [](const FullCharacter& b, const DesignerCall&) { b.GetFree(); });
}

namespace Assets::BattlePass {

// SetLevel comes first because UpdateSlider shows the level and experience it caches.
void BattleSlider::OnEnable() {
    SetLevel();
    UpdateSlider();
}

void BattleSlider::SetLevel() {
    const PlayerExperience* xp = UWorld::playerSaveData ? &UWorld::playerSaveData->experience : nullptr;
    _currentLevel = xp ? xp->lvl : 0;
    _currentXP = xp ? xp->battleExperience : 0;
}

// The points needed are read afresh while level and experience come from the cache: 40 points of
// 100 show as "40/100". With no profile, a fresh SetLevel makes it "0/0" at level 0.
void BattleSlider::UpdateSlider() {
    const PlayerExperience* xp = UWorld::playerSaveData ? &UWorld::playerSaveData->experience : nullptr;
    const int need = xp ? xp->GNeedXP() : 0;
    if (tumblix::Slider* slider = _sliderLevel.get()) {
        slider->SetMaxValue(static_cast<float>(need));
        slider->SetValue(static_cast<float>(_currentXP));
    }
    if (tumblix::RichText* text = _experienceGUI.get())
        text->SetText(std::to_string(_currentXP) + "/" + std::to_string(need));
    if (tumblix::RichText* text = _levelGUI.get()) text->SetText(std::to_string(_currentLevel));
}

} // namespace Assets::BattlePass
