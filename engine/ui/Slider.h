// A value between a minimum and a maximum, set by code or by a player's press and drag along its rectangle.
// A set that changes the value raises onValueChanged; SetValueWithoutNotify does not.
#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace tumblix {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// Where a pointer lies along a widget's rectangle, 0..1 in the direction; NaN without a rectangle.
float NormalizedAlong(const Component& widget, const Vector2& pointer, SliderDirection direction);

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    UiEvent<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // The value is clamped again (and listeners told if that changes it).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    SliderDirection direction() const { return direction_; }
    void SetDirection(SliderDirection d) {
        direction_ = d;
        UpdateVisuals();
    }

    float value() const { return value_; }
    // Clamped to the range, rounded in whole-number mode; NaN is an error line and changes nothing.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    // The rectangle that shows the value: stretched over the slider from its start to the value, kept so
    // on every change of the value, the range or the direction.
    void SetFillRect(RectTransform* fill);
    RectTransform* fillRect() const { return fillRect_.get(); }

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void FromPointer(const PointerEventData& data);
    float min_ = 0, max_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect_;
};

} // namespace tumblix
