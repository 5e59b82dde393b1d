#include "game/character/CharacterMovement.h"

#include "engine/math/Math.h"

#include <cmath>

using namespace tumblix;

namespace character {

MoveInput ConvertInputs(const PlayerCharacterInputs& inputs, const Vector3& up) {
    const Vector3 m = ClampMagnitude(Vector3(inputs.MoveAxisRight, 0, inputs.MoveAxisForward), 1);
    Vector3 c = Normalized(ProjectOnPlane(Rotate(inputs.CameraRotation, Vector3Forward), up));
    if (c == Vector3Zero) c = Normalized(ProjectOnPlane(Rotate(inputs.CameraRotation, Vector3Up), up));
    MoveInput out;
    out.move = Rotate(LookRotation(c, up), m);
    out.look = c + Vector3(0.5f * m.x, 0, 0);
    return out;
}

void TurnToward(const CharacterMotor& motor, const Vector3& toward, const Vector3& gate, float sharpness,
                Quaternion& rotation, float dt) {
    if (SqrMagnitude(gate) < 1e-10f || sharpness <= 0) return;
    const Vector3 forward =
        Normalized(Slerp(motor.CharacterForward(), toward, 1 - std::exp(-sharpness * dt)));
    rotation = LookRotation(forward, motor.CharacterUp());
}

void Move(const CharacterMotor& motor, const MoveSettings& s, const Vector3& moveInput, Vector3& velocity,
          float dt) {
    const CharacterGroundingReport& ground = motor.GroundingStatus();
    const Vector3 up = motor.CharacterUp();
    if (ground.IsStableOnGround) {
        const Vector3 n = ground.GroundNormal;
        velocity = motor.GetDirectionTangentToSurface(velocity, n) * Magnitude(velocity);
        const Vector3 inputRight = Cross(moveInput, up);
        const Vector3 target = Normalized(Cross(n, inputRight)) * Magnitude(moveInput) * s.maxStableMoveSpeed;
        velocity = Lerp(velocity, target, 1 - std::exp(-s.stableMovementSharpness * dt));
        return;
    }
    if (SqrMagnitude(moveInput) > 0) {
        Vector3 target = moveInput * s.maxAirMoveSpeed;
        if (ground.FoundAnyGround) {
            const Vector3 wall = Normalized(Cross(Cross(up, ground.GroundNormal), up));
            target = ProjectOnPlane(target, wall);
        }
        Vector3 diff = target - velocity;
        if (SqrMagnitude(s.gravity) > 0) diff = ProjectOnPlane(diff, s.gravity);
        velocity += diff * s.airAccelerationSpeed * dt;
    }
    velocity += s.gravity * dt;
    velocity *= 1.0f / (1.0f + s.drag * dt);
}

bool CanJumpFromGround(const CharacterMotor& motor, bool allowJumpingWhenSliding) {
    const CharacterGroundingReport& g = motor.GroundingStatus();
    return allowJumpingWhenSliding ? g.FoundAnyGround : g.IsStableOnGround;
}

Vector3 JumpDirection(const CharacterMotor& motor) {
    const CharacterGroundingReport& g = motor.GroundingStatus();
    return g.FoundAnyGround && !g.IsStableOnGround ? g.GroundNormal : motor.CharacterUp();
}

Vector3 JumpVelocity(const CharacterMotor& motor, const Vector3& velocity, const Vector3& direction,
                     float jumpSpeed) {
    return velocity + direction * jumpSpeed - Project(velocity, motor.CharacterUp());
}

float Smooth(float current, float target, float sharpness, float dt) {
    return Mathf::Lerp(current, target, Mathf::Clamp01(1 - std::exp(-sharpness * dt)));
}

} // namespace character
