// The movement rules both movement controllers share: input conversion, turning, and ground and air
// velocity, as plain functions over the motor's state.
#pragma once

#include "engine/math/Types.h"
#include "engine/motor/CharacterMotor.h"
#include "game/character/PlayerCharacterInputs.h"

namespace character {

struct MoveInput {
    tumblix::Vector3 move{0, 0, 0}; // world-space move direction, length 0..1
    tumblix::Vector3 look{0, 0, 0}; // camera's planar direction plus half the right axis on world x
};

// The camera-relative move and look vectors of one input record, about the character's `up`.
MoveInput ConvertInputs(const PlayerCharacterInputs& inputs, const tumblix::Vector3& up);

// The rotation facing `toward` a little more (sharpness per second); unchanged when `gate` is zero or the
// sharpness is 0 or less.
void TurnToward(const tumblix::CharacterMotor& motor, const tumblix::Vector3& toward,
                const tumblix::Vector3& gate, float sharpness, tumblix::Quaternion& rotation, float dt);

struct MoveSettings {
    float maxStableMoveSpeed, stableMovementSharpness, maxAirMoveSpeed, airAccelerationSpeed, drag;
    tumblix::Vector3 gravity;
};

// Ground movement on stable ground, else air movement with gravity and drag.
void Move(const tumblix::CharacterMotor& motor, const MoveSettings& s, const tumblix::Vector3& moveInput,
          tumblix::Vector3& velocity, float dt);

// The ground test for jumping: any ground when sliding is allowed, else stable ground.
bool CanJumpFromGround(const tumblix::CharacterMotor& motor, bool allowJumpingWhenSliding);

// The direction of a regular jump: the ground normal on unstable ground, else the character's up.
tumblix::Vector3 JumpDirection(const tumblix::CharacterMotor& motor);

// Velocity after a jump along `direction`: the vertical part replaced.
tumblix::Vector3 JumpVelocity(const tumblix::CharacterMotor& motor, const tumblix::Vector3& velocity,
                              const tumblix::Vector3& direction, float jumpSpeed);

// Moves toward a target by the share 1 - e^(-sharpness dt), clamped to 0..1.
float Smooth(float current, float target, float sharpness, float dt);

} // namespace character
