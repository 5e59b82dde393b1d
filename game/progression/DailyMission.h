// The daily chest: a widget of the menu that fills with the day's daily-chest points and, once they reach
// the need, opens one chest a day; clicked too early or again, it shows why, with a countdown from the
// opening. `DailyData` holds the two designer numbers.
#pragma once

#include "engine/av/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "game/customization/ERarityType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DailyData {
public:
    // "_DataStorage/DailyData", loaded once a run; none when it does not load.
    static std::shared_ptr<const DailyData> Instance();

    std::int32_t chestCooldown = 24;   // hours of the countdown after an opening
    std::int32_t needChestPoint = 100; // above 0

    static DailyData FromJson(const tumblix::ResourceReader& in);
    // Loads again at the next Instance (a new run does it too).
    static void Forget() {
        _instance.reset();
        _tried = false;
    }

private:
    static inline std::shared_ptr<const DailyData> _instance;
    static inline bool _tried = false;
};

namespace Assets::RewardSystem {

// The daily chest's info popup: the not-enough-points or the already-opened message, and the countdown.
class PopUpRewards : public tumblix::Component {
public:
    tumblix::Ref<tumblix::GameObject> _insufficientPoint;
    tumblix::Ref<tumblix::GameObject> _notAvailable;
    tumblix::Ref<tumblix::RichText> _timetText;

    void OpenPopUp();
    void ClosePopUp();
    void SetTimer(const std::string& time);
};

} // namespace Assets::RewardSystem

class DailyMission : public tumblix::Component {
public:
    ERarityType _chestRarity = ERarityType::Standart;
    tumblix::Ref<Assets::RewardSystem::PopUpRewards> _infoPopUP;
    tumblix::Ref<tumblix::GameObject> _aviableChest;
    tumblix::Ref<tumblix::Slider> _slider;
    tumblix::Ref<tumblix::RichText> _currentpoint;
    tumblix::Ref<tumblix::Button> _interactBtn;
    // Local wall-clock ticks of this widget's last opening; 0 until then (not kept in the profile).
    std::int64_t _lastChestOpen = 0;
    std::int32_t _chestPoint = 0;
    std::function<void()> OnOpenChest;
    tumblix::Ref<tumblix::Animator> _animator;
    bool _isOpened = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { SetDisplayData(); }

    void ChestClick();
    void OpenChest();
    void InfoPopUp();
    void ClosePopUp();
    void SetDisplayData();
    void DebugFunction();

    // The countdown text of a span: hours, minutes and seconds left, days dropped ("2h :5 m:9s").
    static std::string CountdownText(std::int64_t spanTicks);

private:
    tumblix::Routine DisplayTime();
    std::vector<tumblix::RoutineHandle> countdowns_;
    tumblix::CallbackToken click_;
};
