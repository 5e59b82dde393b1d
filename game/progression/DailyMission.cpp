/*
 * Runs the daily chest from the profile's points to the granted chest. The widget copies the
 * points and the opened flag when enabled, redraws from those copies every frame, and on a click
 * either opens the chest or shows the popup with a countdown. Opening writes the flag to the
 * profile at once, and disabling writes it again and saves. The cooldown feeds only the countdown
 * text; whether a click opens the chest depends on the points and the flag.
 */
#include "game/progression/DailyMission.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/WallClock.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"

using Assets::Scripts::GameManager::UWorld;
using tumblix::TimeSpan;

std::shared_ptr<const DailyData> DailyData::Instance() {
    // One load per run, also when it fails (the widget asks every frame); a new run loads again.
    static tumblix::CallbackToken forget = tumblix::Engine::onReset().Add(&DailyData::Forget);
    (void)forget;
    if (!_tried) {
        _tried = true;
        _instance = tumblix::Resources::Load<DailyData>("_DataStorage/DailyData");
    }
    return _instance;
}

DailyData DailyData::FromJson(const tumblix::ResourceReader& in) {
    DailyData d;
    d.chestCooldown = in.Int("chestCooldown", 0);
    // The minimum of 1 keeps SetDisplayData from dividing by zero.
    d.needChestPoint = in.Int("needChestPoint", 1);
    return d;
}

namespace Assets::RewardSystem {

void PopUpRewards::OpenPopUp() {
    gameObject().SetActive(true);
    Sound::SoundMaster::Instance().PlaySound("info");
    // Read from the profile, not the widget: OpenChest sets both flags, so a click right after an
    // opening already gets the right message.
    const bool opened = UWorld::playerSaveData->rewards.isOpened;
    tumblix::Debug::LogError(opened ? "False" : "True");
    if (auto* o = _insufficientPoint.get()) o->SetActive(!opened);
    if (auto* o = _notAvailable.get()) o->SetActive(opened);
}

// Hides the popup only; the countdown routines belong to DailyMission, whose own ClosePopUp stops
// them.
void PopUpRewards::ClosePopUp() {
    gameObject().SetActive(false);
}

void PopUpRewards::SetTimer(const std::string& time) {
    if (auto* t = _timetText.get()) t->SetText(time);
}

} // namespace Assets::RewardSystem

void DailyMission::Awake() {
    auto& button = gameObject().AddComponent<tumblix::Button>();
    _interactBtn = &button;
    click_ = button.onClick.AddListener(*this, [this] { ChestClick(); });
    _animator = GetComponent<tumblix::Animator>();
}

void DailyMission::OnEnable() {
    if (!UWorld::playerSaveData) return;
    _chestPoint = UWorld::playerSaveData->rewards.dailyChestPoint;
    _isOpened = UWorld::playerSaveData->rewards.isOpened;
}

void DailyMission::OnDisable() {
    // Comes before the early return, so the countdowns stop even without a profile or at the end
    // of a run.
    ClosePopUp();
    // The end of the run saves nothing; a scene change or a hidden menu does.
    if (!UWorld::playerSaveData || tumblix::Engine::resetting()) return;
    UWorld::playerSaveData->rewards.isOpened = _isOpened;
    UWorld::AutoSave();
}

void DailyMission::SetDisplayData() {
    const auto data = DailyData::Instance();
    if (!data) {
        return; // the failed load said why, once
    }
    const int need = data->needChestPoint;
    // Taken before the cap below: 120 points of 100 give 1.2 on the first frame, then _chestPoint
    // becomes 100 and x is 1. The cap touches only the widget's copy, not the profile's points.
    const float x = static_cast<float>(_chestPoint) / static_cast<float>(need);
    if (auto* marker = _aviableChest.get()) marker->SetActive(x >= 1 && !_isOpened);
    if (auto* slider = _slider.get()) slider->SetValue(x);
    if (_chestPoint > need) _chestPoint = need;
    if (auto* label = _currentpoint.get())
        label->SetText(std::to_string(_chestPoint) + " / " + std::to_string(need));
}

void DailyMission::ChestClick() {
    const auto data = DailyData::Instance();
    if (!data) return;
    if (_chestPoint < data->needChestPoint || _isOpened)
        OnOpenChest = [this] { InfoPopUp(); };
    else
        OnOpenChest = [this] { OpenChest(); };
    OnOpenChest();
}

void DailyMission::OpenChest() {
    _lastChestOpen = tumblix::WallClock::NowTicks();
    _isOpened = true;
    if (auto* a = _animator.get()) a->SetTrigger("isGet");
    // Set before AddChest, which saves, so the save that holds the new chest also holds the used
    // daily opening.
    UWorld::playerSaveData->rewards.isOpened = true;
    UWorld::AddChest(_chestRarity, 1);
}

void DailyMission::InfoPopUp() {
    if (auto* popup = _infoPopUP.get()) popup->OpenPopUp();
    // Each click starts another routine, so every handle is kept for ClosePopUp to stop.
    countdowns_.push_back(StartCoroutine(DisplayTime()));
}

void DailyMission::ClosePopUp() {
    if (auto* popup = _infoPopUP.get()) popup->ClosePopUp();
    for (const tumblix::RoutineHandle& h : countdowns_)
        StopCoroutine(h);
    countdowns_.clear();
}

std::string DailyMission::CountdownText(std::int64_t spanTicks) {
    // The span is negative while time is left, hence the minus signs: 21 h 54 m 51 s after an
    // opening with a 24 h cooldown it is -2:05:09, shown as "2h :5 m:9s".
    const TimeSpan span{spanTicks};
    return std::to_string(-span.Hours()) + "h :" + std::to_string(-span.Minutes()) +
           " m:" + std::to_string(-span.Seconds()) + "s";
}

tumblix::Routine DailyMission::DisplayTime() {
    while (true) {
        const auto data = DailyData::Instance();
        const TimeSpan target = TimeSpan::FromHours(data ? data->chestCooldown : 0);
        // Waiting before the checks means that neither `continue` can spin without suspending; the
        // first text therefore comes a second after the click.
        co_await tumblix::WaitForSeconds(1);
        auto* popup = _infoPopUP.get();
        if (!popup) continue;
        // Opened before this widget existed (an earlier menu visit or run): no start to count from.
        if (_lastChestOpen == 0) {
            popup->SetTimer("");
            continue;
        }
        popup->SetTimer(CountdownText(tumblix::WallClock::NowTicks() - _lastChestOpen - target.ticks));
    }
}

void DailyMission::DebugFunction() {
    UWorld::AddDailyChestPoint(10);
    // AddDailyChestPoint changes the profile, so the widget's copy must be read again.
    _chestPoint = UWorld::playerSaveData->rewards.dailyChestPoint;
}
