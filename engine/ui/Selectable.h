// Base of the widgets a player operates: they answer only while interactable and while no canvas group above
// them forbids interaction.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace tumblix {

// The tints a widget's target graphic takes in each state, multiplied with the graphic's own colour.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1}; // a pointer over it
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};     // held down by a pointer
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f}; // not interactable
    float colorMultiplier = 1;
};

class Selectable : public Component {
public:
    ColorBlock colors;
    // The tint for the state the UI's pointer leaves the widget in (pressed over hovered over normal).
    Color CurrentTint() const;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool IsInteractable() const;
    // Active and enabled.
    bool IsActive() const { return isActiveAndEnabled(); }

    Ref<Graphic> targetGraphic;

private:
    bool interactable_ = true;
};

} // namespace tumblix
