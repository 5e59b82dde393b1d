// The settings panel: effects and music volume sliders and the vibration switch, applied to the sound
// player at once and stored in the profile when the panel is closed; the free-gems badge while the game is
// unrated; the social page link. `SwichToggle` is the animated on/off switch, `Infower` an info pop-up.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/ui/UiEvent.h"
#include "game/sound/SettingSave.h"

#include <string>

namespace tumblix {
class GameObject;
class Image;
class RectTransform;
class Slider;
class Toggle;
} // namespace tumblix

class SoundController : public tumblix::Component {
public:
    // Designer data.
    tumblix::Ref<tumblix::Slider> efectSlider;
    tumblix::Ref<tumblix::Slider> musicSlider;
    tumblix::Ref<tumblix::GameObject> _freeGem;
    // The product's social page; only an https link opens.
    std::string socialLink;

    Sound::SettingSave setting;

    void Start() override;
    void OnEnable() override { ResetUI(); }

    void SetUIVolume();
    void SetMusicVolume();
    void SetVibration(bool on);
    // The free-gems badge shows while the game is unrated.
    void ResetUI();
    // Hides the panel and stores the settings in the profile (the only place they are saved).
    void ClosePanel();
    void OpenInstagram();
};

namespace Assets::Scripts::Utility {

// Callbacks that take the switch's state.
class ToggleEvent : public tumblix::UiEvent<bool> {};

class SwichToggle : public tumblix::Component {
public:
    static constexpr float kHandleSeconds = 0.4f;
    static constexpr float kColourSeconds = 0.6f;

    // Designer data.
    tumblix::Ref<tumblix::RectTransform> _uiHandleRectTransform;
    tumblix::Color _backgroundActiveColor{0.3f, 0.8f, 0.4f, 1};
    ToggleEvent OnSwitchEvent; // for designers; nothing raises it

    void Awake() override;
    void OnDestroy() override;

    tumblix::Vector2 handlePosition() const { return handlePositioin; }

private:
    void OnSwitch(bool on);

    tumblix::Ref<tumblix::Image> _backImage;
    tumblix::Color _backgroundDefaultColor{1, 1, 1, 1};
    tumblix::Ref<tumblix::Toggle> _toggle;
    tumblix::Vector2 handlePositioin{0, 0};
    tumblix::Ref<SoundController> control;
    tumblix::CallbackToken listener_;
};

} // namespace Assets::Scripts::Utility

// Shows or hides an information panel.
class Infower : public tumblix::Component {
public:
    tumblix::Ref<tumblix::GameObject> InfoPanel;

    void OnTriggerInfo();
    void OnDisable() override;
};
