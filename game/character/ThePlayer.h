// The local player's rig: creates the player's networked avatar, turns touch controls or keyboard and mouse
// into one input record per frame and one orbit-camera update after the frame's updates, and teleports,
// respawns and hides the avatar for the match.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/math/Types.h"

namespace tumblix {
class Joystick;
class ParticleSystem;
class RagdollController;
} // namespace tumblix

class Character;
class CharacterCamera;
class CharacterController;
class LoockController;

class ThePlayer : public tumblix::Component {
public:
    using Vector2 = tumblix::Vector2;
    using Vector3 = tumblix::Vector3;

    tumblix::Ref<Character> Charact;
    tumblix::Ref<CharacterController> Controller;
    tumblix::Ref<CharacterCamera> OrbitCamera;
    tumblix::Ref<tumblix::RagdollController> Puppet;
    Vector3 _lookInputVector{0, 0, 0};
    // Touch mode: x scales the forward axis, y the right axis of the joystick.
    Vector2 MoveMultiplier{1, 1};
    // Touch mode: y scales the horizontal look, x the vertical look of the look pad.
    Vector2 LockMultiplier{1, 1};
    // Horizontal look added per frame per unit of sideways movement input.
    float cameraRotateFromMovement = 0.5f;
    tumblix::Ref<tumblix::Joystick> MoveJoystick;
    tumblix::Ref<LoockController> LockJoistick;
    tumblix::Ref<tumblix::ParticleSystem> SpawnParticle;
    bool JumpTrigger = false;
    bool MobileInput = true;

    // To a new start slot: the ragdoll is off for 0.5 s of unscaled time; scale and motor state are kept.
    void TeleportPlayer(const Vector3& newPosition, const tumblix::Quaternion& newRotation);
    // Hidden at the last checkpoint, then back 1.5 s later.
    void PlayerRespawn();
    // Hidden and stopped at the last checkpoint.
    void PlayerHide() { DisablePlayer(); }

    void OnJumpButtonDown() { JumpTrigger = true; }

    ThePlayer() = default;

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    std::string TypeName() const override { return "ThePlayer"; }

protected:
    // The rig without ragdoll handling (ThePlayerSimple).
    explicit ThePlayer(bool withRagdoll) : withRagdoll_(withRagdoll) {}

private:
    void DisablePlayer();
    tumblix::Routine EnablePlayer();
    void HandleCharacterInput();
    void HandleCameraInput();
    void SetRagdollEnabled(bool enabled);

    bool withRagdoll_ = true;
};

// The match rig without any ragdoll handling: it never touches the ragdoll and sends no remote call.
class ThePlayerSimple : public ThePlayer {
public:
    ThePlayerSimple() : ThePlayer(false) {}
    std::string TypeName() const override { return "ThePlayerSimple"; }
};
