// A push button: a player's click raises onClick while the button is interactable.
#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace tumblix {

class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;

    // What a click does; code that means "as if pressed" calls this, code that just fires calls
    // onClick.Invoke().
    void Press();
    void OnPointerClick(PointerEventData& data) override;
};

} // namespace tumblix
