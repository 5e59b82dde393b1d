// The in-match look pad: pointer movement over it, scaled by its sensitivity and the frame time, is the look
// input the player rig reads. MoveCotntroller is the movement pad's companion; it has no effect.
#pragma once

#include "engine/ui/EventSystem.h"

class LoockController : public tumblix::Component,
                        public tumblix::IPointerEnterHandler,
                        public tumblix::IPointerMoveHandler,
                        public tumblix::IPointerExitHandler {
public:
    // Pointer movement to look input; 0 gives no look input at all.
    float cameraSensitivity = 0;
    tumblix::Vector2 lookInput{0, 0};
    bool move = false;

    void OnPointerEnter(tumblix::PointerEventData& data) override;
    void OnPointerMove(tumblix::PointerEventData& data) override;
    void OnPointerExit(tumblix::PointerEventData& data) override;
    void Update() override;
    std::string TypeName() const override { return "LoockController"; }

private:
    tumblix::Vector2 _vector2Zero{0, 0};
};

class MoveCotntroller : public tumblix::Component {
public:
    tumblix::Vector2 position{0, 0};
    tumblix::Vector2 oldPosition{0, 0};
    std::string TypeName() const override { return "MoveCotntroller"; }
};
