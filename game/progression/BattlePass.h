// The battle pass: one piece per level on a free or a premium track, granted when the player reaches its
// level (premium pieces only with the premium track, which also grants the premium pieces already reached),
// the screen that shows the track and previews a piece's costume element, and the small level bar.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/DesignerEvent.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "game/customization/ERarityType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BaseBody;
class CharacterCreator;

namespace tumblix {
class Button;
class GameObject;
class RichText;
class Slider;
} // namespace tumblix

namespace Assets::BattlePass {
class PlayerExperience;
}

// One level's reward (designer data).
struct BattlePiece {
    std::string icon;
    bool isFree = true;
    ERarityType rarity = ERarityType::Standart;
    std::string amount; // the slot's label
    // The costume element shown and equipped from this piece; may be unset.
    std::shared_ptr<const BaseBody> body;
    tumblix::DesignerEvent RewardFunction;

    static BattlePiece FromJson(const tumblix::ResourceReader& in);
};

// The piece list, "Menu/BattlePass": entry i is level i.
struct BattlePieces {
    std::vector<BattlePiece> pieces;
    static BattlePieces FromJson(const tumblix::ResourceReader& in);
};

class BattlePass : public tumblix::Component {
public:
    static constexpr int kPremiumPrice = 450; // gems

    // Designer data, set before the creation step.
    std::vector<BattlePiece> _reward;
    tumblix::Ref<tumblix::GameObject> _buyBtn;
    tumblix::Ref<tumblix::GameObject> _slotContent;
    tumblix::Ref<tumblix::GameObject> _countContent;
    // Template names. Slot children: 0 highlight, 1 rarity frames (one per rarity), 3 lock, 4 icon,
    // 5 amount label, 6 free mark. Marker children: 1 reached mark, 2 level number.
    std::string _slotPref;
    std::string _countPref;
    tumblix::Ref<tumblix::Button> _btnSelect;
    tumblix::Ref<tumblix::Button> _btnBuyGold;
    tumblix::Ref<tumblix::Slider> _slider;
    // Slots and markers are laid out in rows of `_columns` cells centred on their parent.
    int _columns = 13;
    tumblix::Vector2 _cell{140, 160};

    tumblix::Ref<CharacterCreator> character;
    int _currentLevel = -1;
    int totalXP = 0;
    int _avertageXpPerLvl = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Grants piece i if it is free or the premium track is owned.
    void GetReward(int i);
    void BuyBattlePass();
    // Grants every premium piece from level 0 to the current level.
    void UnlockGoldReward();
    bool IsAccesible(int index) const;
    void EquipBody(std::shared_ptr<const BaseBody> body);
    void DebugAddXP();
    void UpdateUI();
    void SetLevel();
    void UpdateSlider();
    void Generate();
    void DrawPiece(int index);
    void InstantiatePiece(int index);

    // Offers designer data the costume grants "Body.GetFree" and "FullCharacter.GetFree" (on the element
    // asset named by the call).
    static void RegisterDesignerCalls();

    // The slot of piece i and its level marker, once generated (tests, the autopilot).
    tumblix::GameObject* Slot(int i) const;
    tumblix::GameObject* Marker(int i) const;
    void OnClickBattlePiece(int index, tumblix::GameObject& slot);

private:
    void OnBattlePassPaid();
    Assets::BattlePass::PlayerExperience* Experience() const;
    std::vector<tumblix::Ref<tumblix::GameObject>> slots_;
    std::vector<tumblix::Ref<tumblix::GameObject>> markers_;
    tumblix::Ref<tumblix::GameObject> _currentActivi;
};

namespace Assets::BattlePass {

// The level bar: experience inside the current level, and the level.
class BattleSlider : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Slider> _sliderLevel;
    tumblix::Ref<tumblix::RichText> _experienceGUI; // may be unset
    tumblix::Ref<tumblix::RichText> _levelGUI;
    int _currentLevel = -1;
    int _currentXP = 0;

    void OnEnable() override;
    void SetLevel();
    void UpdateSlider();
};

} // namespace Assets::BattlePass
