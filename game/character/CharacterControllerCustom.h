// The test rig's movement controller: the movement controller's rules without networking, effects or
// pushers beyond "PusherSimple", facing the camera's direction, with a double jump and a wall jump.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/motor/MotorController.h"
#include "game/character/PlayerCharacterInputs.h"

#include <limits>

namespace tumblix {
class Animator;
}

class CharacterControllerCustom : public tumblix::Component, public tumblix::MotorController {
public:
    using Vector3 = tumblix::Vector3;
    using Quaternion = tumblix::Quaternion;

    tumblix::Ref<tumblix::CharacterMotor> Motor;
    float MaxStableMoveSpeed = 10;
    float StableMovementSharpness = 15;
    float OrientationSharpness = 10;
    float MaxAirMoveSpeed = 10;
    float AirAccelerationSpeed = 5;
    float Drag = 0.1f;
    bool AllowJumpingWhenSliding = false;
    bool AllowDoubleJump = false;
    bool AllowWallJump = false;
    float JumpSpeed = 10;
    float JumpPreGroundingGraceTime = 0;
    float JumpPostGroundingGraceTime = 0;
    tumblix::Ref<tumblix::Animator> CharacterAnimator;
    Vector3 Gravity{0, -30, 0};
    tumblix::Ref<tumblix::GameObject> MeshRoot;
    // Strength of a "PusherSimple" impulse.
    float hitObstaclePower = 1;

    void SetInputs(const PlayerCharacterInputs& inputs);
    // Adds `velocity` at the next velocity update (the motor stays grounded).
    void AddVelocity(const Vector3& velocity) { _internalVelocityAdd += velocity; }

    void UpdateRotation(Quaternion& currentRotation, float deltaTime) override;
    void UpdateVelocity(Vector3& currentVelocity, float deltaTime) override;
    void AfterCharacterUpdate(float deltaTime) override;
    void OnMovementHit(tumblix::Collider* hitCollider, const Vector3& hitNormal, const Vector3& hitPoint,
                       tumblix::HitStabilityReport& hitStabilityReport) override;

    void Start() override;
    std::string TypeName() const override { return "CharacterControllerCustom"; }

    bool canWallJump() const { return _canWallJump; }
    bool doubleJumpConsumed() const { return _doubleJumpConsumed; }

private:
    bool JumpGroundTest() const;

    Vector3 _moveInputVector{0, 0, 0};
    Vector3 _lookInputVector{0, 0, 0};
    bool _jumpRequested = false;
    bool _jumpConsumed = false;
    bool _jumpedThisFrame = false;
    float _timeSinceJumpRequested = std::numeric_limits<float>::infinity();
    float _timeSinceLastAbleToJump = 0;
    bool _doubleJumpConsumed = false;
    bool _canWallJump = false;
    Vector3 _wallJumpNormal{0, 0, 0};
    Vector3 _internalVelocityAdd{0, 0, 0};
    float _forwardAxis = 0;
    float _rightAxis = 0;
    float _targetForwardAxis = 0;
    float _targetRightAxis = 0;
};
