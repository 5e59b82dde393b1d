// A kinematic platform moved to the goal pose its controller gives each physics step; characters standing
// on it are carried (see CharacterMotor), and the physics solver sees its velocity.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/motor/ControllerRef.h"

namespace tumblix {

class Rigidbody;

class MoverController {
public:
    virtual ~MoverController() = default;
    // The platform's pose at the end of a step of `deltaTime` seconds, in world space. Both start as the
    // current pose.
    virtual void UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) = 0;
};

class PlatformMover : public Component {
public:
    PlatformMover() = default;
    ~PlatformMover() override;

    void SetController(MoverController* controller);
    MoverController* controller() const;

    // The pose before this step's move, and the goal of this step.
    Vector3 InitialTickPosition() const { return initialTickPosition_; }
    Quaternion InitialTickRotation() const { return initialTickRotation_; }
    Vector3 TransientPosition() const { return goalPosition_; }
    Quaternion TransientRotation() const { return goalRotation_; }
    // Over the current step; angular velocity in radians per second about a world axis.
    Vector3 Velocity() const { return velocity_; }
    Vector3 AngularVelocity() const { return angularVelocity_; }
    // Where a world point fixed to the platform goes by this step's move.
    Vector3 CarryPoint(const Vector3& point) const;
    Quaternion RotationDelta() const;

    // Teleports the platform (no velocity, nothing carried).
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    // The CharacterSystem's calls: ask the controller for the goal, move there, and close the step (riders
    // are carried only between the first two).
    void VelocityUpdate(float deltaTime);
    void Move();
    void EndStep();

    Rigidbody* body() const { return body_.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    ControllerRef<MoverController> controller_;
    Ref<Rigidbody> body_;
    Vector3 initialTickPosition_{0, 0, 0};
    Quaternion initialTickRotation_{1, 0, 0, 0};
    Vector3 goalPosition_{0, 0, 0};
    Quaternion goalRotation_{1, 0, 0, 0};
    Vector3 velocity_{0, 0, 0};
    Vector3 angularVelocity_{0, 0, 0};
    bool moving_ = false; // from VelocityUpdate to EndStep
};

} // namespace tumblix
