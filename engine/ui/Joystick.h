// The on-screen movement stick: pressing and dragging inside its rectangle gives Horizontal and Vertical in
// [-1, 1] (the offset from its centre over its radius, at most length 1); releasing it centres the stick.
#pragma once

#include "engine/ui/EventSystem.h"

namespace tumblix {

class Joystick : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    enum class AxisOptions { Both, Horizontal, Vertical };

    float handleRange = 1; // radius as a fraction of half the rectangle's size
    float deadZone = 0;    // inputs shorter than this read as zero
    AxisOptions axisOptions = AxisOptions::Both;

    float Horizontal() const { return input_.x; }
    float Vertical() const { return input_.y; }
    Vector2 Direction() const { return input_; }

    void OnPointerDown(PointerEventData& data) override { OnDrag(data); }
    void OnDrag(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    // A stick hidden while held would otherwise keep steering when shown again.
    void OnDisable() override { input_ = {0, 0}; }

private:
    Vector2 input_{0, 0};
};

} // namespace tumblix
