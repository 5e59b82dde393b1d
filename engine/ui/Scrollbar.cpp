/*
 * Turns a pointer position or a set value into a clamped, stepped scroll position; Set is the one
 * place that stores it and decides whether listeners hear of it.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

void Scrollbar::Set(float v, bool notify) {
    if (std::isnan(v)) {
        Debug::LogError("Scrollbar '" + gameObject().name() + "': NaN value refused");
        return;
    }
    v = std::clamp(v, 0.0f, 1.0f);
    // With 5 steps the stops are 0.25 apart, so 0.3 becomes 0.25. A single step would divide by
    // zero and is treated as no steps.
    if (steps_ > 1) v = std::round(v * (steps_ - 1)) / (steps_ - 1);
    if (v == value_) return;
    value_ = v;
    if (notify) onValueChanged.Invoke(v);
}

void Scrollbar::SetSize(float s) {
    if (!std::isnan(s)) size_ = std::clamp(s, 0.0f, 1.0f);
}

void Scrollbar::SetNumberOfSteps(int n) {
    steps_ = std::max(0, n);
    // Snaps the current value to the new stops, telling listeners if it moves.
    Set(value_, true);
}

void Scrollbar::FromPointer(const PointerEventData& data) {
    if (!IsActive() || !IsInteractable()) return;
    const float t = NormalizedAlong(*this, data.position, direction_);
    if (std::isnan(t)) return;
    // The handle's centre follows the pointer; it can travel the length less its own size.
    const float travel = 1 - size_;
    // With size 0.2, a pointer at 0.3 gives (0.3 - 0.1) / 0.8 = 0.25. A handle filling the bar has
    // nowhere to go and gives 0.
    SetValue(travel <= 0 ? 0.0f : (t - size_ / 2) / travel);
}

void Scrollbar::OnPointerDown(PointerEventData& data) {
    FromPointer(data);
}
void Scrollbar::OnDrag(PointerEventData& data) {
    FromPointer(data);
}

} // namespace tumblix
