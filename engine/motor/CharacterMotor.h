// The kinematic character motor: a capsule moved by sweep-and-slide through the physics world, with ground
// probing, slope, step and ledge handling, forced ungrounding, penetration recovery and platform riding.
// A MotorController steers it; the CharacterSystem steps it once per physics step.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/motor/ControllerRef.h"
#include "engine/motor/MotorController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tumblix {

class CapsuleCollider;
class Rigidbody;
class PlatformMover;

struct CharacterGroundingReport {
    bool FoundAnyGround = false;
    bool IsStableOnGround = false;
    Vector3 GroundNormal{0, 1, 0};
    Vector3 InnerGroundNormal{0, 1, 0};
    Vector3 OuterGroundNormal{0, 1, 0};
    Ref<Collider> GroundCollider;
    Vector3 GroundPoint{0, 0, 0};
};

class CharacterMotor : public Component {
public:
    // Capsule, in units: it stands along the character's up, its centre CapsuleYOffset above the position.
    float CapsuleRadius = 0.5f;
    float CapsuleHeight = 2.0f;
    float CapsuleYOffset = 1.0f;

    // Layers whose colliders can be stood on; other layers are walls, whatever their slope.
    std::uint32_t StableGroundLayers = 0xFFFFFFFFu;
    // Steepest stable surface, degrees from the character's up.
    float MaxStableSlopeAngle = 60.0f;
    // How far below the capsule ground is looked for while grounded; walking down steps and slopes stays
    // grounded within it. In the air only contact counts.
    float GroundSnapDistance = 0.5f;

    // Risers up to this height above the feet are climbed while on stable ground.
    bool StepHandling = true;
    float MaxStepHeight = 0.3f;

    // An edge under the capsule holds the character while its axis is this close to the edge.
    bool LedgeHandling = true;
    float MaxStableDistanceFromLedge = 0.5f;

    // Report colliders touching the capsule at the end of each step (OnDiscreteCollisionDetected).
    bool DiscreteCollisionEvents = false;
    // Draw the transform between the last two steps' poses each frame; the step itself always works on
    // the true pose.
    bool Interpolate = false;

    int MaxMovementIterations = 5;
    int MaxDecollisionIterations = 4;

    CharacterMotor();
    ~CharacterMotor() override;

    void SetController(MotorController* controller);
    MotorController* controller() const;

    // Resizes the capsule and its collider.
    void SetCapsuleDimensions(float radius, float height, float yOffset);
    CapsuleCollider* Capsule() const { return capsule_.get(); }

    const CharacterGroundingReport& GroundingStatus() const { return grounding_; }
    const CharacterGroundingReport& LastGroundingStatus() const { return lastGrounding_; }

    Vector3 CharacterUp() const;
    Vector3 CharacterForward() const;
    Vector3 CharacterRight() const;
    // The pose the step works on; the transform shows it unless interpolation is on.
    Vector3 TransientPosition() const { return position_; }
    Quaternion TransientRotation() const { return rotation_; }
    Vector3 InitialTickPosition() const { return initialTickPosition_; }
    Quaternion InitialTickRotation() const { return initialTickRotation_; }

    // The velocity the controller steers; the motor changes it only where geometry blocks it.
    Vector3 BaseVelocity() const { return baseVelocity_; }
    void SetBaseVelocity(const Vector3& velocity) { baseVelocity_ = velocity; }
    // The platform the character stands on, and the velocity it gives the character this step.
    PlatformMover* AttachedMover() const;
    // Any other kinematic body stood on (a conveyor belt): it carries the character at its velocity at the
    // contact point.
    Rigidbody* AttachedRigidbody() const;
    Vector3 AttachedMoverVelocity() const { return attachedMoverVelocity_; }
    // BaseVelocity plus the platform's share: the character's velocity in the world.
    Vector3 Velocity() const { return baseVelocity_ + attachedMoverVelocity_; }

    // Probing neither snaps to nor reports ground for this long; a new call extends it, never shortens it.
    void ForceUnground(float time = 0.1f);
    bool MustUnground() const { return mustUngroundTime_ > 0; }

    // The direction along the surface that keeps `direction`'s heading about the character's up.
    Vector3 GetDirectionTangentToSurface(const Vector3& direction, const Vector3& surfaceNormal) const;
    bool IsStableOnNormal(const Vector3& normal) const;

    // Immediate placement, also on a disabled motor; bypassing interpolation removes the blend from the
    // previous pose.
    void SetPosition(const Vector3& position, bool bypassInterpolation = true);
    void SetRotation(const Quaternion& rotation, bool bypassInterpolation = true);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation,
                                bool bypassInterpolation = true);

    // The two halves of a step; the CharacterSystem calls them with the platforms moved in between.
    // First: BeforeCharacterUpdate, then the ride on the platform stood on. Second: penetration recovery,
    // ground probing, PostGroundingUpdate, UpdateRotation, UpdateVelocity, the swept move, discrete
    // collision events, AfterCharacterUpdate.
    void UpdatePhase1(float deltaTime);
    void UpdatePhase2(float deltaTime);

    // Places the transform between the last two steps' poses (interpolation); `alpha` 1 is the last step.
    void ApplyInterpolation(float alpha);
    void RestoreTruePose();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Queries;
    struct Hit;

    // What the layer mask, triggers and the motor's own body rule out, before the controller is asked.
    bool ColliderMayCollide(const Collider& collider) const;
    bool ColliderValid(Collider* collider);
    void ProbeGround();
    // `probing`: the hit is under the character, where an edge can hold it (ledge handling).
    void EvaluateHitStability(Collider* collider, const Vector3& normal, const Vector3& point,
                              const Vector3& atPosition, const Quaternion& atRotation, bool probing,
                              HitStabilityReport& report);
    void ResolvePenetrations();
    // A platform ride passes the platform's body, which it ignores; it changes no velocity.
    void MoveSwept(Vector3 movement, const Rigidbody* ignoreBody);
    bool TryStepUp(Vector3& movement, Vector3& position, const Hit& blocking);
    void RideAttachedMover(float deltaTime);
    // A kinematic body moving into the capsule strikes it: reported as a movement hit, once per collider.
    void ReportStrike(Collider* collider, const Vector3& normal, std::vector<Collider*>& reported);
    void ReportDiscreteCollisions();
    void SyncBody();
    void ApplyCapsule();

    ControllerRef<MotorController> controller_;
    Ref<CapsuleCollider> capsule_;
    Ref<Rigidbody> body_;
    std::unique_ptr<Queries> queries_;
    std::uint32_t layerMask_ = 0xFFFFFFFFu; // layers the motor's layer collides with, read each step

    Vector3 position_{0, 0, 0};
    Quaternion rotation_{1, 0, 0, 0};
    Vector3 initialTickPosition_{0, 0, 0};
    Quaternion initialTickRotation_{1, 0, 0, 0};
    Vector3 baseVelocity_{0, 0, 0};
    Vector3 attachedMoverVelocity_{0, 0, 0};
    Ref<PlatformMover> attachedMover_;
    Ref<Rigidbody> attachedBody_;
    CharacterGroundingReport grounding_;
    CharacterGroundingReport lastGrounding_;
    float mustUngroundTime_ = 0;
    std::uint64_t transformVersion_ = 0; // the transform as the motor last set it
    bool interpolated_ = false;          // the transform shows a blended pose
};

} // namespace tumblix
