// One frame's input for a movement controller, filled by the player rigs every frame (all zero while no show
// is on).
#pragma once

#include "engine/math/Types.h"

struct PlayerCharacterInputs {
    float MoveAxisForward = 0;
    float MoveAxisRight = 0;
    // The all-zero rotation leaves vectors unchanged: it reads as a camera facing world forward.
    tumblix::Quaternion CameraRotation{0, 0, 0, 0};
    bool JumpDown = false;
};
