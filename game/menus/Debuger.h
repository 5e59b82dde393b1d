// Developer overlays that designers may drop in any scene: F1 restarts from the boot scene, a text that
// reports one label's layout values, four tuning sliders, and a debug switch that is always off.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/profile/Singleton.h"

namespace tumblix {
class GameObject;
class RichText;
class Slider;
class Text;
} // namespace tumblix

class BuildManager : public tumblix::Component {
public:
    tumblix::Ref<tumblix::GameObject> WebGLCanvas; // nothing reads them
    tumblix::Ref<tumblix::GameObject> WarningPanel;

    void Update() override;
};

class TextDebuger : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Text> debugText;
    tumblix::Ref<tumblix::RichText> text;

    void Update() override;
};

class OptionsDev : public Singleton<OptionsDev> {
public:
    tumblix::Ref<tumblix::Slider> Slider1, Slider2, Slider3, Slider4; // nothing reads them
};

class Debuger : public Singleton<Debuger> {
public:
    bool debug = false;
    // Always off, whatever `debug` holds.
    bool Debug() const { return false; }
};
