/*
 * Keeps the last drag's movement for callers that poll, and hands the same movement to onDrag's
 * listeners as it arrives.
 */
#include "engine/ui/LookPad.h"

namespace tumblix {

void LookPad::OnDrag(PointerEventData& data) {
    dragging_ = true;
    delta_ = data.delta;
    onDrag.Invoke(data.delta);
}

void LookPad::OnPointerUp(PointerEventData&) {
    dragging_ = false;
    delta_ = {0, 0};
}

void LookPad::OnDisable() {
    dragging_ = false;
    delta_ = {0, 0};
}

} // namespace tumblix
