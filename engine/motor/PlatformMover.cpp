// Platform movers: the goal query, the kinematic move, and what the motors read to carry their riders.
#include "engine/motor/PlatformMover.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterSystem.h"
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <exception>

namespace tumblix {

namespace {} // namespace

// Turns a controller's goal pose into one step of platform motion: VelocityUpdate fixes the start
// and goal poses and the velocities between them, Move applies the goal, and EndStep closes the
// step. The flag moving_ ties these together, since RotationDelta and CarryPoint report motion
// only while it is set. A teleport makes start and goal the same pose and clears the flag.
PlatformMover::~PlatformMover() = default;

void PlatformMover::SetController(MoverController* controller) {
    controller_.Set(controller);
}

MoverController* PlatformMover::controller() const {
    return controller_.get();
}

Quaternion PlatformMover::RotationDelta() const {
    if (!moving_) return kIdentity;
    return Normalize(goalRotation_ * Inverse(initialTickRotation_));
}

// Turns the point's offset from the start position, then adds it to the goal. With a move from the
// origin to (0, 1, 0) and a half turn about y, (1, 0, 0) goes to (-1, 1, 0).
Vector3 PlatformMover::CarryPoint(const Vector3& point) const {
    if (!moving_) return point;
    return goalPosition_ + Rotate(RotationDelta(), point - initialTickPosition_);
}

void PlatformMover::Awake() {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = &gameObject().AddComponent<Rigidbody>();
    body->SetKinematic(true);
    body->SetUseGravity(false);
    body_ = body;
}

void PlatformMover::OnEnable() {
    initialTickPosition_ = goalPosition_ = transform().position();
    initialTickRotation_ = goalRotation_ = transform().rotation();
    velocity_ = angularVelocity_ = Vector3(0, 0, 0);
    moving_ = false;
    CharacterSystem::Register(*this);
}

void PlatformMover::OnDisable() {
    CharacterSystem::Unregister(*this);
    moving_ = false;
    velocity_ = angularVelocity_ = Vector3(0, 0, 0);
}

void PlatformMover::OnDestroy() {
    CharacterSystem::Unregister(*this);
}

void PlatformMover::SetPosition(const Vector3& position) {
    SetPositionAndRotation(position, transform().rotation());
}

void PlatformMover::SetRotation(const Quaternion& rotation) {
    SetPositionAndRotation(transform().position(), rotation);
}

void PlatformMover::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    // The length is tested before Normalize, which could not make a rotation of a zero quaternion.
    if (!IsFinite(position) || !IsFinite(rotation) || glm::length(rotation) < 1e-6f) {
        Debug::LogError("PlatformMover: refused a non-finite pose for " + gameObject().name());
        return;
    }
    const Quaternion q = Normalize(rotation);
    if (Rigidbody* b = body_.get()) {
        b->SetPosition(position);
        b->SetRotation(q);
    } else {
        transform().SetPositionAndRotation(position, q);
    }
    // A goal still waiting for Move is dropped here, so a teleport in mid-step is not undone by
    // it.
    initialTickPosition_ = goalPosition_ = position;
    initialTickRotation_ = goalRotation_ = q;
    moving_ = false;
}

void PlatformMover::VelocityUpdate(float deltaTime) {
    moving_ = false;
    // Written so that NaN is refused along with zero and negative steps; the velocities below
    // divide by it.
    if (!(deltaTime > 0)) return;
    // The pose the last goal left, or wherever code has put the object since.
    initialTickPosition_ = transform().position();
    initialTickRotation_ = transform().rotation();
    Vector3 position = initialTickPosition_;
    Quaternion rotation = initialTickRotation_;
    if (MoverController* ctl = controller()) {
        // The controller writes straight into these locals, so a failed call may leave them half
        // changed.
        if (!Guarded([&] { ctl->UpdateMovement(position, rotation, deltaTime); })) {
            position = initialTickPosition_;
            rotation = initialTickRotation_;
        }
    }
    if (!IsFinite(position) || !IsFinite(rotation) || glm::length(rotation) < 1e-6f) {
        Debug::LogError("PlatformMover: the controller of " + gameObject().name() +
                        " gave an invalid goal pose; the platform stays");
        position = initialTickPosition_;
        rotation = initialTickRotation_;
    }
    goalPosition_ = position;
    goalRotation_ = Normalize(rotation);
    velocity_ = (goalPosition_ - initialTickPosition_) / deltaTime;
    Quaternion delta = Normalize(goalRotation_ * Inverse(initialTickRotation_));
    // A quaternion and its negative are the same rotation; a positive w picks the short way round.
    // A delta of 350 degrees becomes 10 degrees about the opposite axis, which over 0.02 s is
    // about 8.7 radians per second.
    if (delta.w < 0) delta = -delta;
    const Vector3 axis(delta.x, delta.y, delta.z);
    const float s = Magnitude(axis);
    const float angle = 2.0f * std::atan2(s, delta.w);
    // Without a turn the axis has no length to divide by.
    angularVelocity_ = s > 1e-7f ? axis / s * (angle / deltaTime) : Vector3(0, 0, 0);
    moving_ = true;
}

void PlatformMover::Move() {
    if (!moving_) return;
    if (Rigidbody* b = body_.get())
        b->MoveKinematic(goalPosition_, goalRotation_);
    else
        transform().SetPositionAndRotation(goalPosition_, goalRotation_);
}

void PlatformMover::EndStep() {
    moving_ = false;
}

} // namespace tumblix
