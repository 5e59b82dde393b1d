/*
 * Movement rules shared by controllers: SetInputs stores the wishes, and the controller's motor
 * callbacks spend them. Within a velocity update Move runs first, then any JumpAlong, then
 * ApplyPendingVelocity. The methods that turn, move, jump or test the ground use Motor unchecked,
 * so callers must test it beforehand.
 */
#include "game/character/CharacterMovement.h"

#include "engine/av/Animator.h"
#include "engine/math/Math.h"

#include <cmath>

using namespace tumblix;

namespace {
float Smooth(float current, float target, float sharpness, float dt) {
    return Mathf::Lerp(current, target, Mathf::Clamp01(1 - std::exp(-sharpness * dt)));
}
} // namespace

void CharacterMovement::SetInputs(const PlayerCharacterInputs& inputs) {
    const CharacterMotor* motor = Motor.get();
    const Vector3 up = motor ? motor->CharacterUp() : Vector3Up;
    // Limits diagonals to full speed: (1, 1) becomes about (0.71, 0.71), while a half-pushed stick
    // stays at half.
    const Vector3 m = ClampMagnitude(Vector3(inputs.MoveAxisRight, 0, inputs.MoveAxisForward), 1);
    Vector3 c = Normalized(ProjectOnPlane(Rotate(inputs.CameraRotation, Vector3Forward), up));
    // A camera looking straight along `up` leaves no level direction; its own up vector then
    // supplies the heading.
    if (c == Vector3Zero) c = Normalized(ProjectOnPlane(Rotate(inputs.CameraRotation, Vector3Up), up));
    _moveInputVector = Rotate(LookRotation(c, up), m);
    _lookInputVector = c + Vector3(0.5f * m.x, 0, 0);
    // The request is remembered with its age, so a press shortly before landing can still produce
    // a jump.
    if (inputs.JumpDown) {
        _timeSinceJumpRequested = 0;
        _jumpRequested = true;
    }
    _targetForwardAxis = Magnitude(_moveInputVector);
}

bool CharacterMovement::JumpGroundTest() const {
    const CharacterGroundingReport& g = Motor->GroundingStatus();
    return AllowJumpingWhenSliding ? g.FoundAnyGround : g.IsStableOnGround;
}

void CharacterMovement::TurnToward(const Vector3& toward, Quaternion& rotation, float dt) const {
    if (SqrMagnitude(_lookInputVector) < 1e-10f || OrientationSharpness <= 0) return;
    // Turns from the motor's current forward by an eased share, about 18% for sharpness 10 and a
    // 0.02 s step.
    const Vector3 forward =
        Normalized(Slerp(Motor->CharacterForward(), toward, 1 - std::exp(-OrientationSharpness * dt)));
    rotation = LookRotation(forward, Motor->CharacterUp());
}

void CharacterMovement::Move(Vector3& velocity, float dt) {
    const CharacterMotor& motor = *Motor;
    const CharacterGroundingReport& ground = motor.GroundingStatus();
    const Vector3 up = motor.CharacterUp();
    if (ground.IsStableOnGround) {
        const Vector3 n = ground.GroundNormal;
        // Redirects velocity along the slope at unchanged speed, so 5 units per second on the flat
        // stays 5 on a ramp.
        velocity = motor.GetDirectionTangentToSurface(velocity, n) * Magnitude(velocity);
        const Vector3 inputRight = Cross(_moveInputVector, up);
        // Tilts the input along the surface without shortening it: half input with a maximum of 10
        // aims for 5 on any stable slope.
        const Vector3 target =
            Normalized(Cross(n, inputRight)) * Magnitude(_moveInputVector) * MaxStableMoveSpeed;
        velocity = Lerp(velocity, target, 1 - std::exp(-StableMovementSharpness * dt));
    } else {
        if (SqrMagnitude(_moveInputVector) > 0) {
            Vector3 target = _moveInputVector * MaxAirMoveSpeed;
            if (ground.FoundAnyGround) {
                // `wall` is the level part of the slope's normal. Removing it from the target
                // stops air steering from pushing up ground too steep to stand on.
                const Vector3 wall = Normalized(Cross(Cross(up, ground.GroundNormal), up));
                target = ProjectOnPlane(target, wall);
            }
            Vector3 diff = target - velocity;
            // Steering leaves the velocity along gravity alone, so it neither slows nor speeds the
            // fall.
            if (SqrMagnitude(Gravity) > 0) diff = ProjectOnPlane(diff, Gravity);
            velocity += diff * AirAccelerationSpeed * dt;
        }
        velocity += Gravity * dt;
        // Dividing, rather than subtracting a share, means positive drag can never reverse the
        // velocity, however long the step.
        velocity *= 1.0f / (1.0f + Drag * dt);
    }
    _jumpedThisFrame = false;
    _timeSinceJumpRequested += dt;
}

Vector3 CharacterMovement::JumpDirection() const {
    const CharacterGroundingReport& g = Motor->GroundingStatus();
    // On ground that is not stable the jump pushes off along its normal, away from the slope.
    return g.FoundAnyGround && !g.IsStableOnGround ? g.GroundNormal : Motor->CharacterUp();
}

void CharacterMovement::JumpAlong(const Vector3& direction, Vector3& velocity) {
    Motor->ForceUnground(0.1f);
    // Cancels existing vertical speed so jumps are equally strong: falling at 4 with JumpSpeed 10,
    // an upward jump leaves 10, not 6.
    velocity += direction * JumpSpeed - Project(velocity, Motor->CharacterUp());
    _jumpRequested = false;
    _jumpedThisFrame = true;
}

void CharacterMovement::ApplyPendingVelocity(Vector3& velocity) {
    if (SqrMagnitude(_internalVelocityAdd) <= 0) return;
    velocity += _internalVelocityAdd;
    // Clearing the sum makes each push count once.
    _internalVelocityAdd = Vector3Zero;
}

void CharacterMovement::DropExpiredJumpRequest() {
    if (_jumpRequested && _timeSinceJumpRequested > JumpPreGroundingGraceTime) _jumpRequested = false;
}

void CharacterMovement::DriveAnimator(float dt) {
    // The axes keep easing without an animator, so one assigned later starts from current values.
    _forwardAxis = Smooth(_forwardAxis, _targetForwardAxis, 10, dt);
    _rightAxis = Smooth(_rightAxis, _targetRightAxis, 10, dt);
    Animator* animator = CharacterAnimator.get();
    if (!animator) return;
    animator->SetFloat("Forward", _forwardAxis);
    animator->SetFloat("Right", _rightAxis);
    if (const CharacterMotor* motor = Motor.get())
        animator->SetBool("OnGround", motor->GroundingStatus().IsStableOnGround);
}
