/*
 * Motor callbacks built on the shared movement rules, with extra jumps layered on top.
 * OnMovementHit records a wall contact, and the next UpdateVelocity either jumps from it or
 * discards it. AfterCharacterUpdate restores both the normal and the double jump on the ground,
 * then drives the animator.
 */
#include "game/character/CharacterControllerCustom.h"

#include "engine/av/Animator.h"
#include "engine/physics/Collider.h"

using namespace tumblix;

void CharacterControllerCustom::Start() {
    if (CharacterMotor* motor = Motor.get()) motor->SetController(this);
}

void CharacterControllerCustom::UpdateRotation(Quaternion& currentRotation, float deltaTime) {
    if (Motor) TurnToward(_lookInputVector, currentRotation, deltaTime);
}

void CharacterControllerCustom::UpdateVelocity(Vector3& currentVelocity, float deltaTime) {
    if (!Motor) return;
    Move(currentVelocity, deltaTime);
    if (_jumpRequested) {
        // The first jump sets _jumpConsumed, so a further request in the air lands here, once
        // until the ground resets it.
        if (AllowDoubleJump && _jumpConsumed && !_doubleJumpConsumed && !JumpGroundTest()) {
            JumpAlong(Motor->CharacterUp(), currentVelocity);
            _doubleJumpConsumed = true;
        }
        // A wall contact bypasses _jumpConsumed, so wall jumps can follow one another without
        // landing; the wall's normal then takes precedence over the usual jump direction.
        if (_canWallJump || (!_jumpConsumed &&
                             (JumpGroundTest() || _timeSinceLastAbleToJump <= JumpPostGroundingGraceTime))) {
            JumpAlong(_canWallJump ? _wallJumpNormal : JumpDirection(), currentVelocity);
            _jumpConsumed = true;
        }
    }
    // Cleared even when no jump was asked for, so a contact cannot be used long after leaving the
    // wall.
    _canWallJump = false;
    ApplyPendingVelocity(currentVelocity);
}

void CharacterControllerCustom::AfterCharacterUpdate(float deltaTime) {
    if (!Motor) return;
    DropExpiredJumpRequest();
    if (JumpGroundTest()) {
        if (!_jumpedThisFrame) {
            _doubleJumpConsumed = false;
            _jumpConsumed = false;
        }
        _timeSinceLastAbleToJump = 0;
    } else {
        _timeSinceLastAbleToJump += deltaTime;
    }
    DriveAnimator(deltaTime);
}

void CharacterControllerCustom::OnMovementHit(Collider* hitCollider, const Vector3& hitNormal, const Vector3&,
                                              HitStabilityReport& hitStabilityReport) {
    CharacterMotor* motor = Motor.get();
    if (!hitCollider || !motor) return;
    const bool stable = motor->GroundingStatus().IsStableOnGround;
    // Counts as a wall only when the character lacks stable footing and the surface hit offers
    // none.
    if (AllowWallJump && !stable && !hitStabilityReport.IsStable) {
        _canWallJump = true;
        _wallJumpNormal = hitNormal;
    }
    if (!hitCollider->CompareTag("PusherSimple")) return;
    // Uses the footing read before ForceUnground, so the reaction plays only for hits taken on
    // stable ground.
    if (stable)
        if (Animator* animator = CharacterAnimator.get()) animator->SetTrigger("Hit");
    motor->ForceUnground(0.1f);
    _internalVelocityAdd += hitNormal * hitObstaclePower;
}
