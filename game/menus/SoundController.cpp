/*
 * The panel edits a working copy, setting, taken from the profile in Start. The setters pass each
 * change to SoundMaster straight away, and ClosePanel writes the copy back. SwichToggle finds its
 * SoundController among its parents and reports the vibration state to it, so the switch itself
 * stores nothing. RateUsMenu calls ResetUI after a rating.
 */
#include "game/menus/SoundController.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"

using Assets::Scripts::GameManager::UWorld;
using Sound::SoundMaster;

void SoundController::Start() {
    if (UWorld::playerSaveData) setting = UWorld::playerSaveData->setting;
    if (tumblix::Slider* s = efectSlider.get()) s->SetValue(setting.UISound);
    if (tumblix::Slider* s = musicSlider.get()) s->SetValue(setting.MusicSound);
    // Both setters read the slider back, so the sound player gets the value the slider really
    // holds; without a slider the stored value is applied.
    SetUIVolume();
    SetMusicVolume();
}

void SoundController::SetUIVolume() {
    if (tumblix::Slider* s = efectSlider.get()) setting.UISound = s->value();
    SoundMaster::Instance().SetUIVolume(setting.UISound);
}

void SoundController::SetMusicVolume() {
    if (tumblix::Slider* s = musicSlider.get()) setting.MusicSound = s->value();
    SoundMaster::Instance().SetMusicVolume(setting.MusicSound);
}

void SoundController::SetVibration(bool on) {
    setting.vibration = on;
    SoundMaster::Instance().SetVibration(on);
}

void SoundController::ResetUI() {
    if (tumblix::GameObject* badge = _freeGem.get()) badge->SetActive(tumblix::Prefs::GetInt("RateUs") == 0);
}

void SoundController::ClosePanel() {
    gameObject().SetActive(false);
    // Without a profile the changes live on only in the working copy and the sound player.
    if (!UWorld::playerSaveData) return;
    UWorld::playerSaveData->setting = setting;
    UWorld::AutoSave();
}

void SoundController::OpenInstagram() {
    // The link goes to the browser as a link, never through a shell, and only over https.
    if (!socialLink.starts_with("https://")) {
        tumblix::Debug::LogError("Settings: the social page link is not an https link; not opened");
        return;
    }
    tumblix::Application::OpenURL(socialLink);
}

namespace Assets::Scripts::Utility {

void SwichToggle::Awake() {
    _toggle = GetComponent<tumblix::Toggle>();
    if (tumblix::RectTransform* handle = _uiHandleRectTransform.get()) {
        // Position and colour are taken before any tween has moved them, because they define the
        // off state for the life of the switch.
        handlePositioin = handle->anchoredPosition();
        if (tumblix::Transform* parent = handle->transform().parent()) {
            _backImage = parent->gameObject().GetComponent<tumblix::Image>();
            if (tumblix::Image* back = _backImage.get()) _backgroundDefaultColor = back->color();
        }
    }
    control = GetComponentInParent<SoundController>(true);
    tumblix::Toggle* toggle = _toggle.get();
    if (!toggle) return;
    // Set before the listener is added, so loading the stored value does not run OnSwitch. A
    // switch that is on gets one explicit call below; one that is off already has its off place
    // and colour.
    if (UWorld::playerSaveData) toggle->SetIsOn(UWorld::playerSaveData->setting.vibration);
    listener_ = toggle->onValueChanged.AddListener(*this, [this](bool on) { OnSwitch(on); });
    if (toggle->isOn()) OnSwitch(true);
}

void SwichToggle::OnDestroy() {
    if (tumblix::Toggle* toggle = _toggle.get()) toggle->onValueChanged.RemoveListener(listener_);
}

void SwichToggle::OnSwitch(bool on) {
    // The on position is the off position mirrored through the anchor: a handle resting at (-20,
    // 0) slides to (20, 0). Both axes are negated, so a resting y other than 0 flips too.
    if (tumblix::RectTransform* handle = _uiHandleRectTransform.get())
        tumblix::Tween::AnchorPos(*handle, on ? -handlePositioin : handlePositioin, kHandleSeconds)
            .SetEase(tumblix::Ease::InOutBack);
    if (tumblix::Image* back = _backImage.get())
        tumblix::Tween::ColorTo(*back, on ? _backgroundActiveColor : _backgroundDefaultColor, kColourSeconds);
    if (SoundController* c = control.get()) c->SetVibration(on);
}

} // namespace Assets::Scripts::Utility

void Infower::OnTriggerInfo() {
    if (tumblix::GameObject* panel = InfoPanel.get()) panel->SetActive(!panel->activeSelf());
}

void Infower::OnDisable() {
    // Closed along with its owner, so the information panel is not found open the next time.
    if (tumblix::GameObject* panel = InfoPanel.get()) panel->SetActive(false);
}
