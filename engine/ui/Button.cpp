/*
 * Lets a click or a direct Press raise onClick, but drops both while the button is inactive or not
 * interactable.
 */
#include "engine/ui/Button.h"

namespace tumblix {

void Button::Press() {
    if (IsActive() && IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

} // namespace tumblix
