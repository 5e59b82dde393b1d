// A rigid body: its object's pose follows Bullet when dynamic, or drives Bullet when kinematic.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace tumblix {

class Collider;
class PhysicsWorld;

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

// Bits of Rigidbody::constraints().
enum RigidbodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float kg);
    bool isKinematic() const { return isKinematic_; }
    // Switching keeps the pose; a body turned dynamic starts at rest.
    void SetKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // Linear and angular drag, per second.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    int constraints() const { return constraints_; }
    void SetConstraints(int freezeBits);
    bool freezeRotation() const { return (constraints_ & kFreezeRotation) == kFreezeRotation; }
    void SetFreezeRotation(bool freeze);
    // Kept for the drawn pose; physics itself does not read it.
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    // Radians per second, world space.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    // Velocity of a world point moving with the body.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    // The body's pose; setting it teleports (no velocity is implied).
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    // Moves through the next step: a kinematic body gets the velocity of the move, so it carries and
    // pushes what it touches; a dynamic body is placed there.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);
    // Kinematic: object and Bullet body go to the pose at once (later queries see it), and the next step
    // still gives the body the velocity of its move since the last step. Character motors and platform
    // movers move this way several times within one step.
    void MoveKinematic(const Vector3& p, const Quaternion& q);
    // A kinematic body that MoveKinematic(p, q) would leave as it is: synced with its object, no move
    // pending, Bullet's pose bit for bit that one, its leaf among the moving ones. Moving it there again
    // would only redo the same box update (and bump the object's version).
    bool IsKinematicAt(const Vector3& p, const Quaternion& q) const;

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // The Bullet body (for constraints and drives). It lives as long as this component.
    btRigidBody* body() const { return body_.get(); }
    const std::vector<Collider*>& colliders() const { return colliders_; }

    void OnEnable() override;
    void OnDisable() override;
    std::string TypeName() const override { return "Rigidbody"; }

private:
    friend class PhysicsWorld;
    friend class Collider;
    void ApplyMassProps();
    void ApplyDamping();
    void ApplyFactors();
    bool inWorld() const;
    bool synced() const;

    float mass_ = 1;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    int constraints_ = kFreezeNone;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;

    // Maintained by the world.
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCompoundShape> empty_;
    std::vector<Collider*> colliders_;
    std::optional<Vector3> movePosition_;
    std::optional<Quaternion> moveRotation_;
    Vector3 preVelocity_{0, 0, 0}; // at the start of the current step
    std::uint64_t syncedVersion_ = ~0ull;
    int syncedLayer_ = -1;
    int depth_ = 0;
    bool registered_ = false;
    bool shapeDirty_ = true;
    // The world's list of what moved since its last sync: this body's place in the world's body list, its
    // state in the moved list, and the sync that last pushed it.
    struct MoveNote final : TransformWatch {
        Rigidbody* body = nullptr;
        void Moved() override;
    } moveNote_;
    int index_ = -1;
    std::uint8_t note_ = 0;
    // Kinematic: the pending move is Bullet's pose, written by a sync, and its box is the leaf's; nothing
    // has touched either since. A later sync would only find it there again.
    bool moveWritten_ = false;
    std::uint64_t pushedIn_ = 0;
};

} // namespace tumblix
