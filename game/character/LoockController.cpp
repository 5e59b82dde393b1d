/*
 * Turns pointer movement into look input between an enter and an exit event; outside that span
 * every update puts the input back to zero.
 */
#include "game/character/LoockController.h"

#include "engine/core/Time.h"

void LoockController::OnPointerEnter(tumblix::PointerEventData&) {
    move = true;
}

void LoockController::OnPointerMove(tumblix::PointerEventData& data) {
    if (move) lookInput = data.delta * (cameraSensitivity * tumblix::Time::deltaTime());
}

void LoockController::OnPointerExit(tumblix::PointerEventData&) {
    move = false;
    lookInput = _vector2Zero;
}

void LoockController::Update() {
    if (!move) lookInput = _vector2Zero;
}
