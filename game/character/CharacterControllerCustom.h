// The test rig's movement controller: the movement controller's rules without networking, effects or
// pushers beyond "PusherSimple", facing the camera's direction, with a double jump and a wall jump.
#pragma once

#include "engine/core/Component.h"
#include "engine/motor/MotorController.h"
#include "game/character/CharacterMovement.h"

class CharacterControllerCustom : public tumblix::Component,
                                  public tumblix::MotorController,
                                  public CharacterMovement {
public:
    bool AllowDoubleJump = false;
    bool AllowWallJump = false;
    // Strength of a "PusherSimple" impulse.
    float hitObstaclePower = 1;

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
    bool _doubleJumpConsumed = false;
    bool _canWallJump = false;
    Vector3 _wallJumpNormal{0, 0, 0};
};
