/*
 * Converts between pointer positions, values and the fill rectangle's anchors. A pointer becomes a
 * 0..1 fraction, the fraction a value, and Set clamps and stores it, refreshes the fill and then
 * tells listeners. Changes to the range or the rounding mode pass the current value through Set
 * again.
 */
#include "engine/ui/Slider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

float NormalizedAlong(const Component& widget, const Vector2& pointer, SliderDirection direction) {
    auto* rt = widget.GetComponent<RectTransform>();
    if (!rt) return NAN;
    // The pointer has no depth of its own, so it takes the widget's before going into local space.
    const Vector3 local =
        rt->transform().InverseTransformPoint({pointer.x, pointer.y, rt->transform().position().z});
    const Rect r = rt->rect();
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const float length = horizontal ? r.width : r.height;
    // NaN tells callers that no fraction exists, so they leave the value alone.
    if (length <= 0) return NAN;
    float t = std::clamp(horizontal ? (local.x - r.x) / length : (local.y - r.y) / length, 0.0f, 1.0f);
    // The fraction was measured from the left or bottom edge; these two directions start at the
    // opposite one.
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    return t;
}

void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) {
        Debug::LogError("Slider '" + gameObject().name() + "': NaN value refused");
        return;
    }
    // std::clamp needs its bounds in order, and the minimum may lie above the maximum, for
    // instance between two range setters.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (wholeNumbers_) v = std::nearbyint(v);
    if (v == value_) {
        UpdateVisuals(); // the range may have moved under the same value
        return;
    }
    value_ = v;
    // The fill is updated first, so listeners find it matching the new value.
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

void Slider::SetFillRect(RectTransform* fill) {
    fillRect_ = fill;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    RectTransform* fill = fillRect_.get();
    if (!fill) return;
    const float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    // The anchors begin spanning the whole slider and one edge is pulled in: at 0.3, LeftToRight
    // spans 0 to 0.3 and RightToLeft 0.7 to 1.
    Vector2 from{0, 0}, to{1, 1};
    switch (direction_) {
    case SliderDirection::LeftToRight:
        to.x = t;
        break;
    case SliderDirection::RightToLeft:
        from.x = 1 - t;
        break;
    case SliderDirection::BottomToTop:
        to.y = t;
        break;
    case SliderDirection::TopToBottom:
        from.y = 1 - t;
        break;
    }
    fill->SetAnchorMin(from);
    fill->SetAnchorMax(to);
    // The anchor setters keep the old offset and size delta; zeroing both makes the fill coincide
    // with its anchors.
    fill->SetSizeDelta({0, 0});
    fill->SetAnchoredPosition({0, 0});
}

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide zero by zero, so it counts as the start.
    return min_ == max_ ? 0.0f : (value_ - min_) / (max_ - min_);
}

void Slider::SetNormalizedValue(float t) {
    // On a range of 10 to 20, a fraction of 0.25 sets 12.5.
    SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::FromPointer(const PointerEventData& data) {
    if (!IsActive() || !IsInteractable()) return;
    const float t = NormalizedAlong(*this, data.position, direction_);
    if (!std::isnan(t)) SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    FromPointer(data);
}
void Slider::OnDrag(PointerEventData& data) {
    FromPointer(data);
}

} // namespace tumblix
