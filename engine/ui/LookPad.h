// A look pad: drags over it give the pointer's movement, for turning a camera.
#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace tumblix {

class LookPad : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    UiEvent<Vector2> onDrag;

    bool dragging() const { return dragging_; }
    // The pointer's movement at the last drag event; zero once released.
    Vector2 delta() const { return delta_; }

    void OnPointerDown(PointerEventData&) override { dragging_ = true; }
    void OnDrag(PointerEventData& data) override;
    void OnPointerUp(PointerEventData&) override;
    void OnDisable() override;

private:
    bool dragging_ = false;
    Vector2 delta_{0, 0};
};

} // namespace tumblix
