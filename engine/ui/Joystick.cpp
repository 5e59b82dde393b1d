/*
 * Turns the pointer's offset from the stick's world-space centre into a direction, held in input_
 * until the next drag, release or disable.
 */
#include "engine/ui/Joystick.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <glm/geometric.hpp>

namespace tumblix {

void Joystick::OnDrag(PointerEventData& data) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    const Vector3 center = rt->WorldPoint({0.5f, 0.5f});
    const Vector3 scale = transform().lossyScale();
    const Vector2 radius = rt->rect().size() * 0.5f * handleRange * Vector2(scale.x, scale.y);
    // An axis with no radius would divide by zero; the last input stays.
    if (radius.x <= 0 || radius.y <= 0) return;
    Vector2 input = (data.position - Vector2(center.x, center.y)) / radius;
    if (axisOptions == AxisOptions::Horizontal) input.y = 0;
    if (axisOptions == AxisOptions::Vertical) input.x = 0;
    // Measured after the unused axis is zeroed, so that axis affects neither dead zone nor limit.
    // An input of (3, 4) has length 5 and becomes (0.6, 0.8).
    const float length = glm::length(input);
    if (length <= deadZone || length == 0)
        input = {0, 0};
    else if (length > 1)
        input /= length;
    input_ = input;
}

void Joystick::OnPointerUp(PointerEventData&) {
    input_ = {0, 0};
}

} // namespace tumblix
