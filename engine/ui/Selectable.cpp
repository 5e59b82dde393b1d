/*
 * Works out a widget's state on request, from its own flag, the canvas groups and the pointer
 * state held by UiDriver, so there is no stored tint to refresh.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiDriver.h"

#include <algorithm>

namespace tumblix {

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

namespace {
// Climbs from the object to the root, so a pointer on a widget's child counts as on the widget. A
// null object is within nothing.
bool Within(const GameObject* go, const GameObject& root) {
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}
} // namespace

Color Selectable::CurrentTint() const {
    Color c = colors.normalColor;
    // The first matching state wins: a disabled widget shows no press or hover.
    if (!IsInteractable())
        c = colors.disabledColor;
    else if (UiDriver::pressed() && Within(UiDriver::pressedObject(), gameObject()))
        c = colors.pressedColor;
    else if (Within(UiDriver::hoveredObject(), gameObject()))
        c = colors.highlightedColor;
    const float m = colors.colorMultiplier;
    return {std::min(c.r * m, 1.0f), std::min(c.g * m, 1.0f), std::min(c.b * m, 1.0f),
            std::min(c.a * m, 1.0f)};
}

} // namespace tumblix
