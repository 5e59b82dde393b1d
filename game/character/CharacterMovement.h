// What both movement controllers share: the settings, the input and jump state, and the steps built on them
// (input conversion, turning, ground and air movement, jump bookkeeping, the animator's smoothing).
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"
#include "engine/motor/CharacterMotor.h"
#include "game/character/PlayerCharacterInputs.h"

#include <limits>

namespace tumblix {
class Animator;
}

class CharacterMovement {
public:
    using Vector3 = tumblix::Vector3;
    using Quaternion = tumblix::Quaternion;

    tumblix::Ref<tumblix::CharacterMotor> Motor;

    // Stable movement: units per second, and the rate (per second) of the approach to the target velocity.
    float MaxStableMoveSpeed = 10;
    float StableMovementSharpness = 15;
    // Turning, per second; 0 or less does not turn.
    float OrientationSharpness = 10;

    // Air movement.
    float MaxAirMoveSpeed = 10;
    float AirAccelerationSpeed = 5;
    float Drag = 0.1f;

    // Jumping. With sliding allowed any ground counts, else only stable ground. Grace times in seconds.
    bool AllowJumpingWhenSliding = false;
    float JumpSpeed = 10;
    float JumpPreGroundingGraceTime = 0;
    float JumpPostGroundingGraceTime = 0;

    tumblix::Ref<tumblix::Animator> CharacterAnimator;
    Vector3 Gravity{0, -30, 0};
    // The visible mesh's root object.
    tumblix::Ref<tumblix::GameObject> MeshRoot;

    virtual ~CharacterMovement() = default;

    // Every frame from the rig: the camera-relative move and look vectors; a jump press stays pending.
    void SetInputs(const PlayerCharacterInputs& inputs);

    // State, for the rigs and tests.
    Vector3 moveInputVector() const { return _moveInputVector; }
    Vector3 lookInputVector() const { return _lookInputVector; }
    bool jumpRequested() const { return _jumpRequested; }
    bool jumpConsumed() const { return _jumpConsumed; }
    Vector3 internalVelocityAdd() const { return _internalVelocityAdd; }
    float forwardAxis() const { return _forwardAxis; }

protected:
    // The jump ground test: any ground when sliding is allowed, else stable ground.
    bool JumpGroundTest() const;
    // Turns the rotation toward `toward`, gated by the look vector.
    void TurnToward(const Vector3& toward, Quaternion& rotation, float dt) const;
    // Ground movement on stable ground, else air movement with gravity and drag; then the step's jump
    // bookkeeping starts (nothing jumped yet, the request a step older).
    void Move(Vector3& velocity, float dt);
    // A jump along `direction` (the vertical part of the velocity replaced), leaving the ground for 0.1 s.
    void JumpAlong(const Vector3& direction, Vector3& velocity);
    // The direction of a regular jump: the ground normal on unstable ground, else the character's up.
    Vector3 JumpDirection() const;
    // The pending velocity change, added once.
    void ApplyPendingVelocity(Vector3& velocity);
    // A jump request older than the pre-grounding grace time is dropped.
    void DropExpiredJumpRequest();
    // "Forward", "Right" (always 0) and "OnGround", smoothed over dt.
    void DriveAnimator(float dt);

    Vector3 _moveInputVector{0, 0, 0};
    Vector3 _lookInputVector{0, 0, 0};
    bool _jumpRequested = false;
    bool _jumpConsumed = false;
    bool _jumpedThisFrame = false;
    float _timeSinceJumpRequested = std::numeric_limits<float>::infinity();
    float _timeSinceLastAbleToJump = 0;
    Vector3 _internalVelocityAdd{0, 0, 0};
    float _forwardAxis = 0;
    float _rightAxis = 0;
    float _targetForwardAxis = 0;
    float _targetRightAxis = 0; // nothing sets it: "Right" stays 0
};
