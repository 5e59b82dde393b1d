// What a character motor asks of the behaviour that steers it, once per physics step, in the order the
// motor's step documents (CharacterMotor.h).
#pragma once

#include "engine/math/Types.h"

namespace tumblix {

class Collider;

// How the motor judged one contact; the controller may overrule it before the motor acts on it.
struct HitStabilityReport {
    bool IsStable = false;
    // The hit is the riser of a step the motor climbed.
    bool ValidStepDetected = false;
    // The contact sits on the edge of a surface; the normals of the surfaces around the edge follow.
    bool LedgeDetected = false;
    // The character's axis is over the side of the edge with no ground under it.
    bool IsOnEmptySideOfLedge = false;
    float DistanceFromLedge = 0;
    Vector3 InnerNormal{0, 0, 0};
    Vector3 OuterNormal{0, 0, 0};
};

// Rotation and velocity are the controller's to give; the other callbacks do nothing unless overridden.
class MotorController {
public:
    virtual ~MotorController() = default;

    // The character's rotation and velocity for this step; change them in place.
    virtual void UpdateRotation(Quaternion& currentRotation, float deltaTime) = 0;
    virtual void UpdateVelocity(Vector3& currentVelocity, float deltaTime) = 0;
    virtual void BeforeCharacterUpdate(float /*deltaTime*/) {}
    // After ground probing: the motor's grounding report is this step's.
    virtual void PostGroundingUpdate(float /*deltaTime*/) {}
    virtual void AfterCharacterUpdate(float /*deltaTime*/) {}
    // False makes the motor ignore the collider in every query (sweeps, probing, overlaps).
    virtual bool IsColliderValidForCollisions(Collider* /*collider*/) { return true; }
    // The ground found by probing; changes to the report decide this step's grounding.
    virtual void OnGroundHit(Collider* /*hitCollider*/, const Vector3& /*hitNormal*/,
                             const Vector3& /*hitPoint*/, HitStabilityReport& /*hitStabilityReport*/) {}
    // A contact met while moving, after ProcessHitStabilityReport had its say.
    virtual void OnMovementHit(Collider* /*hitCollider*/, const Vector3& /*hitNormal*/,
                               const Vector3& /*hitPoint*/, HitStabilityReport& /*hitStabilityReport*/) {}
    virtual void ProcessHitStabilityReport(Collider* /*hitCollider*/, const Vector3& /*hitNormal*/,
                                           const Vector3& /*hitPoint*/,
                                           const Vector3& /*atCharacterPosition*/,
                                           const Quaternion& /*atCharacterRotation*/,
                                           HitStabilityReport& /*hitStabilityReport*/) {}
    // Each collider touching the capsule at the end of the step, when the motor's discrete events are on.
    virtual void OnDiscreteCollisionDetected(Collider* /*hitCollider*/) {}
};

} // namespace tumblix
