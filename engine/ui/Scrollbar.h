// A scroll position 0..1 with a handle of a given size; code or a player's drag sets it.
#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiEvent.h"

namespace tumblix {

class Scrollbar : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    // Clamped to 0..1 and snapped to the steps when there are any.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return steps_; }
    void SetNumberOfSteps(int n);
    SliderDirection direction() const { return direction_; }
    void SetDirection(SliderDirection d) { direction_ = d; }

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float v, bool notify);
    void FromPointer(const PointerEventData& data);
    float value_ = 0;
    float size_ = 0.2f;
    int steps_ = 0;
    SliderDirection direction_ = SliderDirection::LeftToRight;
};

} // namespace tumblix
