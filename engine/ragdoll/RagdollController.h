// The physical ragdoll: one Bullet body per muscle joined by limited joints, each driven toward its animated
// bone by a pin (world position) and a muscle (rotation relative to its parent), both bounded PD drives.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/ragdoll/Muscle.h"

#include <cstdint>
#include <memory>
#include <vector>

class btRigidBody;
class btTypedConstraint;

namespace tumblix {

class PuppetBehaviour;

// A PD drive evaluated implicitly over the step (stable for any gain), per unit mass or inertia.
struct DriveGains {
    float spring = 0;          // 1/s^2 on the pose error
    float damper = 0;          // 1/s on the velocity error
    float maxAcceleration = 0; // m/s^2 (pins) or rad/s^2 (muscles): the force bound
};

class RagdollController : public Component {
public:
    RagdollController();
    ~RagdollController() override;

    // Master multipliers over every muscle, 0..1.
    float pinWeight = 1;
    float muscleWeight = 1;
    DriveGains pinDrive{1600, 60, 250};
    DriveGains muscleDrive{1600, 60, 600};
    // Holds pinned bodies up against gravity, in proportion to their pin weight.
    bool compensateGravity = true;
    // Unpin amount that takes a struck muscle's pin weight from 1 to 0.
    float collisionResistance = 5;
    // Share of a hit's unpin passed on per joint away from the struck muscle.
    float hitFalloff = 0.5f;
    // Speed in m/s one hit may add to the struck body.
    float maxHitSpeed = 30;

    // Adds a muscle for a body already placed at its target's pose (the joint's rest pose). The parent
    // must be added first. Returns the muscle's index, or -1 (with an error) when the call is malformed.
    int AddMuscle(std::string name, Rigidbody& body, GameObject& target, int parent,
                  const JointLimits& limits = {});

    std::vector<Muscle>& muscles() { return muscles_; }
    const std::vector<Muscle>& muscles() const { return muscles_; }
    // The muscle driving this body, or -1.
    int MuscleIndex(const Rigidbody* body) const;
    // Every rigidbody on this object and below that takes part, in hierarchy order.
    std::vector<Rigidbody*> rigidbodies() const;

    // Switched off (or on an inactive object), the bodies follow their targets kinematically.
    bool isActive() const;
    // Back to the target pose: every body placed on its target at rest, the joints made anew.
    void Rebuild();
    // A muscle struck: its pin and its neighbours' weaken by `unpin` (see collisionResistance), and the
    // impulse `force` is applied at the world point `position`.
    void Hit(int muscle, float unpin, const Vector3& force, const Vector3& position);

    // The pose the muscle's body is driven to.
    Vector3 TargetPosition(int muscle) const;
    Quaternion TargetRotation(int muscle) const;
    // Distance of the muscle's body from its target position.
    float PositionError(int muscle) const;
    // Whether any muscle's PositionError is above `distance` (the same test muscle by muscle, in one pass).
    bool AnyPositionErrorAbove(float distance) const;
    // The muscle with no parent (the pelvis of a humanoid), or -1.
    int rootMuscle() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "RagdollController"; }

    // Called by the ragdoll system right before each Bullet step.
    void StepDrives(float dt);
    // A muscle's object is going away: the joints go with it, before its body does.
    void DropJoints();

private:
    // The target's pose as last read, kept while the target, its world pose (its transform's version) and the
    // muscle's offsets stay what they were: the puppet's balance test and the drives read it in one step.
    struct TargetRead {
        Ref<GameObject> from;
        std::uint64_t version = 0;
        Vector3 offsetPosition{0, 0, 0};
        Quaternion offsetRotation{1, 0, 0, 0};
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
    };
    struct Runtime {
        Vector3 targetPosition{0, 0, 0};
        Quaternion targetRotation{1, 0, 0, 0};
        Quaternion targetInverse{1, 0, 0, 0}; // of targetRotation
        Vector3 targetVelocity{0, 0, 0};
        Vector3 targetAngularVelocity{0, 0, 0};
        bool seen = false;
        // Joint frames in the parent's and the muscle's body space.
        Vector3 framePositionA{0, 0, 0}, framePositionB{0, 0, 0};
        Quaternion frameRotationA{1, 0, 0, 0}, frameRotationB{1, 0, 0, 0};
    };

    // The muscle's target pose read through the kept TargetRead, or null when it has no target.
    const TargetRead* ReadTarget(std::size_t muscle) const;
    // Every muscle's body in the world and switched on; fills bodies_ as it checks them.
    bool BodiesReady();
    void ReadTargets(float dt);
    void FollowTargets();
    void GoDynamic();
    void BuildJoints();
    void PlaceOnTargets(bool withTargetVelocity);
    // What the drives of one step share: the master weights (clamped), the step and each drive's implicit
    // denominator.
    struct StepWeights {
        float pin, muscle, dt, pinDenominator, muscleDenominator;
    };
    // Returns whether it drove the muscle (its body and its parent's want waking).
    // Inlined into StepDrives, its one caller.
    [[gnu::always_inline]] inline bool DriveMuscle(std::size_t index, const StepWeights& w);

    std::vector<Muscle> muscles_;
    std::vector<Runtime> runtime_;
    mutable std::vector<TargetRead> reads_;
    std::vector<Quaternion> bodyRotations_; // each muscle's body rotation in this step's drives
    std::vector<btRigidBody*> bodies_; // each muscle's Bullet body, as BodiesReady found it this step
    std::vector<unsigned char> woken_; // per muscle: its body was driven this step
    std::vector<std::unique_ptr<btTypedConstraint>> joints_;
    bool kinematic_ = false;   // switched off: following the targets
    bool snapPending_ = false; // switched on: start from the target pose
    bool badTargets_ = false;
};

} // namespace tumblix
