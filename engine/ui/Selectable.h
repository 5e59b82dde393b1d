// Base of the widgets a player operates: they answer only while interactable and while no canvas group above
// them forbids interaction.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace tumblix {

class Selectable : public Component {
public:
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
