// The avatar's movement controller: turns each frame's input into a camera-relative move, steers the
// character motor every physics step (turning, ground and air movement, gravity, drag, jumps with grace
// times, pusher impulses), drives the body's animator, and shows or hides the avatar's mesh on every client.
#pragma once

#include "engine/motor/MotorController.h"
#include "game/character/CharacterMovement.h"
#include "net/service/NetworkBehaviour.h"

namespace tumblix {
class ParticleSystem;
}

class CharacterController : public tumblix::NetworkBehaviour,
                            public tumblix::MotorController,
                            public CharacterMovement {
public:
    // The tag of the owner's copy (its root object, which carries the motor's capsule).
    static constexpr const char* kLocalPlayerTag = "LocalPlayer";

    // What the orbit camera and the spectators follow.
    tumblix::Ref<tumblix::GameObject> CameraFollow;

    // Strength of the impulses of "PusherSimple", "PusherNormal" and "PusherHight" objects.
    float hitEasyPower = 1;
    float hitNormalPower = 1;
    float hitHightPower = 1;

    // Optional effects played at a jump and a landing.
    tumblix::Ref<tumblix::ParticleSystem> Jump;
    tumblix::Ref<tumblix::ParticleSystem> Land;

    CharacterController();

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

protected:
    void OnJump();
    void OnLand();

private:
    void PlayEffect(const char* sound, tumblix::ParticleSystem* effect);
};
