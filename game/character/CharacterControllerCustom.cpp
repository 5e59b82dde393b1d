#include "game/character/CharacterControllerCustom.h"

#include "engine/av/Animator.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "game/character/CharacterMovement.h"

using namespace tumblix;

void CharacterControllerCustom::Start() {
    if (CharacterMotor* motor = Motor.get()) motor->SetController(this);
}

void CharacterControllerCustom::SetInputs(const PlayerCharacterInputs& inputs) {
    const CharacterMotor* motor = Motor.get();
    const character::MoveInput in =
        character::ConvertInputs(inputs, motor ? motor->CharacterUp() : Vector3Up);
    _moveInputVector = in.move;
    _lookInputVector = in.look;
    if (inputs.JumpDown) {
        _timeSinceJumpRequested = 0;
        _jumpRequested = true;
    }
    _targetForwardAxis = Magnitude(_moveInputVector);
}

bool CharacterControllerCustom::JumpGroundTest() const {
    return character::CanJumpFromGround(*Motor, AllowJumpingWhenSliding);
}

void CharacterControllerCustom::UpdateRotation(Quaternion& currentRotation, float deltaTime) {
    if (!Motor) return;
    character::TurnToward(*Motor, _lookInputVector, _lookInputVector, OrientationSharpness, currentRotation,
                          deltaTime);
}

void CharacterControllerCustom::UpdateVelocity(Vector3& currentVelocity, float deltaTime) {
    CharacterMotor* motor = Motor.get();
    if (!motor) return;
    character::Move(
        *motor,
        {MaxStableMoveSpeed, StableMovementSharpness, MaxAirMoveSpeed, AirAccelerationSpeed, Drag, Gravity},
        _moveInputVector, currentVelocity, deltaTime);

    _jumpedThisFrame = false;
    _timeSinceJumpRequested += deltaTime;
    if (_jumpRequested) {
        if (AllowDoubleJump && _jumpConsumed && !_doubleJumpConsumed && !JumpGroundTest()) {
            motor->ForceUnground(0.1f);
            currentVelocity =
                character::JumpVelocity(*motor, currentVelocity, motor->CharacterUp(), JumpSpeed);
            _jumpRequested = false;
            _doubleJumpConsumed = true;
            _jumpedThisFrame = true;
        }
        if (_canWallJump || (!_jumpConsumed &&
                             (JumpGroundTest() || _timeSinceLastAbleToJump <= JumpPostGroundingGraceTime))) {
            const Vector3 direction = _canWallJump ? _wallJumpNormal : character::JumpDirection(*motor);
            motor->ForceUnground(0.1f);
            currentVelocity = character::JumpVelocity(*motor, currentVelocity, direction, JumpSpeed);
            _jumpRequested = false;
            _jumpConsumed = true;
            _jumpedThisFrame = true;
        }
    }
    _canWallJump = false;
    if (SqrMagnitude(_internalVelocityAdd) > 0) {
        currentVelocity += _internalVelocityAdd;
        _internalVelocityAdd = Vector3Zero;
    }
}

void CharacterControllerCustom::AfterCharacterUpdate(float deltaTime) {
    if (!Motor) return;
    if (_jumpRequested && _timeSinceJumpRequested > JumpPreGroundingGraceTime) _jumpRequested = false;
    if (JumpGroundTest()) {
        if (!_jumpedThisFrame) {
            _doubleJumpConsumed = false;
            _jumpConsumed = false;
        }
        _timeSinceLastAbleToJump = 0;
    } else {
        _timeSinceLastAbleToJump += deltaTime;
    }
    _forwardAxis = character::Smooth(_forwardAxis, _targetForwardAxis, 10, deltaTime);
    _rightAxis = character::Smooth(_rightAxis, _targetRightAxis, 10, deltaTime);
    if (Animator* animator = CharacterAnimator.get()) {
        animator->SetFloat("Forward", _forwardAxis);
        animator->SetFloat("Right", _rightAxis);
        animator->SetBool("OnGround", Motor->GroundingStatus().IsStableOnGround);
    }
}

void CharacterControllerCustom::OnMovementHit(Collider* hitCollider, const Vector3& hitNormal, const Vector3&,
                                              HitStabilityReport& hitStabilityReport) {
    CharacterMotor* motor = Motor.get();
    if (!hitCollider || !motor) return;
    const bool stable = motor->GroundingStatus().IsStableOnGround;
    if (AllowWallJump && !stable && !hitStabilityReport.IsStable) {
        _canWallJump = true;
        _wallJumpNormal = hitNormal;
    }
    if (!hitCollider->CompareTag("PusherSimple")) return;
    if (stable)
        if (Animator* animator = CharacterAnimator.get()) animator->SetTrigger("Hit");
    motor->ForceUnground(0.1f);
    _internalVelocityAdd += hitNormal * hitObstaclePower;
}
