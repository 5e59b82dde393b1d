// The avatar's movement controller: turns each frame's input into a camera-relative move, steers the
// character motor every physics step (turning, ground and air movement, gravity, drag, jumps with grace
// times, pusher impulses), drives the body's animator, and shows or hides the avatar's mesh on every client.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/motor/MotorController.h"
#include "game/character/PlayerCharacterInputs.h"
#include "net/service/NetworkBehaviour.h"

#include <limits>

namespace tumblix {
class Animator;
class ParticleSystem;
} // namespace tumblix

class CharacterController : public tumblix::NetworkBehaviour, public tumblix::MotorController {
public:
    using Vector3 = tumblix::Vector3;
    using Quaternion = tumblix::Quaternion;

    // The tag of the owner's copy (its root object, which carries the motor's capsule).
    static constexpr const char* kLocalPlayerTag = "LocalPlayer";

    tumblix::Ref<tumblix::CharacterMotor> Motor;

    // Stable movement: units per second, and the rate (per second) of the approach to the target velocity.
    float MaxStableMoveSpeed = 10;
    float StableMovementSharpness = 15;
    // Turning toward the move direction, per second; 0 or less does not turn.
    float OrientationSharpness = 10;

    // Air movement.
    float MaxAirMoveSpeed = 10;
    float AirAccelerationSpeed = 5;
    float Drag = 0.1f;

    // Jumping. With sliding allowed any ground counts, else only stable ground. Grace times in seconds.
    bool AllowJumpingWhenSliding = false;
    float JumpSpeed = 10;
    float JumpPreGroundingGraceTime = 0;
    float JumpPostGroundingGraceTime = 0;

    tumblix::Ref<tumblix::Animator> CharacterAnimator;
    // What the orbit camera and the spectators follow.
    tumblix::Ref<tumblix::GameObject> CameraFollow;
    Vector3 Gravity{0, -30, 0};
    // The visible mesh's root object: shown and hidden by "DisableCharacter", scaled by the rig.
    tumblix::Ref<tumblix::GameObject> MeshRoot;

    // Strength of the impulses of "PusherSimple", "PusherNormal" and "PusherHight" objects.
    float hitEasyPower = 1;
    float hitNormalPower = 1;
    float hitHightPower = 1;

    // Optional effects played at a jump and a landing.
    tumblix::Ref<tumblix::ParticleSystem> Jump;
    tumblix::Ref<tumblix::ParticleSystem> Land;

    CharacterController();

    // Every frame from the player rig.
    void SetInputs(const PlayerCharacterInputs& inputs);
    // Leaves the ground for 0.1 s and adds `velocity` at the next velocity update.
    void AddVelocity(const Vector3& velocity);
    // Whoever switches the motor back on calls this: the velocity the motor kept while off is cancelled at
    // the next velocity update (its own velocity; a platform's share is not the controller's).
    void RestoreVelocity();
    // Shows (true) or hides the mesh on every client, this one included.
    void TriggerMeEverywhere(bool status);
    // Handler of "DisableCharacter".
    void DisableCharacter(bool status, const tumblix::RpcInfo& info);

    // The motor's callbacks.
    void UpdateRotation(Quaternion& currentRotation, float deltaTime) override;
    void UpdateVelocity(Vector3& currentVelocity, float deltaTime) override;
    void AfterCharacterUpdate(float deltaTime) override;
    void OnMovementHit(tumblix::Collider* hitCollider, const Vector3& hitNormal, const Vector3& hitPoint,
                       tumblix::HitStabilityReport& hitStabilityReport) override;

    void Awake() override;
    void Update() override;
    std::string TypeName() const override { return "CharacterController"; }

    // State, for the rigs and tests.
    Vector3 moveInputVector() const { return _moveInputVector; }
    Vector3 lookInputVector() const { return _lookInputVector; }
    bool jumpRequested() const { return _jumpRequested; }
    bool jumpConsumed() const { return _jumpConsumed; }
    Vector3 internalVelocityAdd() const { return _internalVelocityAdd; }
    float forwardAxis() const { return _forwardAxis; }

protected:
    void OnJump();
    void OnLand();

private:
    bool JumpGroundTest() const;
    void PlayEffect(const char* sound, tumblix::ParticleSystem* effect);

    Vector3 _moveInputVector{0, 0, 0};
    Vector3 _lookInputVector{0, 0, 0};
    bool _jumpRequested = false;
    bool _jumpConsumed = false;
    bool _jumpedThisFrame = false;
    float _timeSinceJumpRequested = std::numeric_limits<float>::infinity();
    float _timeSinceLastAbleToJump = 0;
    Vector3 _internalVelocityAdd{0, 0, 0};
    float _forwardAxis = 0;
    float _rightAxis = 0;
    float _targetForwardAxis = 0;
    float _targetRightAxis = 0; // nothing sets it: "Right" stays 0
};
