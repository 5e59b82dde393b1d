/*
 * The motor's callbacks steer the avatar from the input, jump and pending-velocity state kept in
 * CharacterMovement. UpdateVelocity spends jump requests and queued pushes, then
 * AfterCharacterUpdate expires old requests, allows the next jump and detects landings. Animator
 * axes advance separately in Update, and mesh visibility travels by remote call.
 */
#include "game/character/CharacterController.h"

#include "engine/av/Animator.h"
#include "engine/av/ParticleSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "game/character/AvatarCalls.h"
#include "game/sound/SoundMaster.h"
#include "net/service/NetworkView.h"

using namespace tumblix;

CharacterController::CharacterController() {
    RegisterRpc("DisableCharacter", &CharacterController::DisableCharacter);
}

// Every copy attaches itself to its motor; the animator mode and the tag are for the local avatar
// alone.
void CharacterController::Awake() {
    if (CharacterMotor* motor = Motor.get()) motor->SetController(this);
    if (!character::IsLocalAvatar(*this)) return;
    if (Animator* animator = CharacterAnimator.get())
        animator->SetUpdateMode(AnimatorUpdateMode::AnimatePhysics);
    gameObject().SetTag(kLocalPlayerTag);
}

// Pushes add up until the next velocity update. Leaving the ground matters because Move, on stable
// ground, bends velocity along the surface and would soon absorb an upward push.
void CharacterController::AddVelocity(const Vector3& velocity) {
    if (CharacterMotor* motor = Motor.get()) motor->ForceUnground(0.1f);
    _internalVelocityAdd += velocity;
}

// Subtracts instead of assigning, so pushes already queued survive. A second call before the next
// velocity update would subtract the velocity twice.
void CharacterController::RestoreVelocity() {
    if (CharacterMotor* motor = Motor.get()) _internalVelocityAdd -= motor->BaseVelocity();
}

// The local mesh changes through the remote call too, so without a network view nothing happens
// here either.
void CharacterController::TriggerMeEverywhere(bool status) {
    if (NetworkView* view = networkView()) view->RPC("DisableCharacter", RpcTarget::All, status);
}

void CharacterController::DisableCharacter(bool status, const RpcInfo& info) {
    if (!character::FromAvatarOwner(*this, info, "DisableCharacter")) return;
    if (GameObject* mesh = MeshRoot.get()) mesh->SetActive(status);
}

void CharacterController::UpdateRotation(Quaternion& currentRotation, float deltaTime) {
    if (Motor) TurnToward(_moveInputVector, currentRotation, deltaTime);
}

void CharacterController::UpdateVelocity(Vector3& currentVelocity, float deltaTime) {
    if (!Motor) return;
    // Move comes first because it clears _jumpedThisFrame, which a jump then sets. Queued pushes
    // come last, so the jump does not cancel their upward part.
    Move(currentVelocity, deltaTime);
    if (_jumpRequested && !_jumpConsumed &&
        (JumpGroundTest() || _timeSinceLastAbleToJump <= JumpPostGroundingGraceTime)) {
        const Vector3 direction = JumpDirection();
        Motor->ForceUnground(0.1f);
        OnJump();
        JumpAlong(direction, currentVelocity);
        _jumpConsumed = true;
    }
    ApplyPendingVelocity(currentVelocity);
}

void CharacterController::AfterCharacterUpdate(float deltaTime) {
    if (!Motor) return;
    DropExpiredJumpRequest();
    if (JumpGroundTest()) {
        // The ground test can still pass in the step of the jump itself; allowing another jump
        // then would permit a second one in the air.
        if (!_jumpedThisFrame) _jumpConsumed = false;
        // A positive timer means at least one step was spent off the ground, and resetting it
        // below makes the landing effect play once.
        if (_timeSinceLastAbleToJump > 0) OnLand();
        _timeSinceLastAbleToJump = 0;
    } else {
        _timeSinceLastAbleToJump += deltaTime;
    }
}

void CharacterController::OnMovementHit(Collider* hitCollider, const Vector3& hitNormal, const Vector3&,
                                        HitStabilityReport&) {
    CharacterMotor* motor = Motor.get();
    if (!hitCollider || !motor) return;
    Vector3 impulse;
    // The upward blend lifts even on a sideways hit: normal (1, 0, 0) gives (0.5, 0.5, 0) times
    // the power.
    if (hitCollider->CompareTag("PusherSimple"))
        impulse = ((hitNormal + Vector3Up) * 0.5f) * hitEasyPower;
    else if (hitCollider->CompareTag("PusherNormal"))
        impulse = hitNormal * hitNormalPower;
    else if (hitCollider->CompareTag("PusherHight"))
        impulse = hitNormal * hitHightPower;
    else
        return;
    if (motor->GroundingStatus().IsStableOnGround)
        if (Animator* animator = CharacterAnimator.get()) animator->SetTrigger("Hit");
    motor->ForceUnground(0.1f);
    AddVelocity(impulse);
}

void CharacterController::Update() {
    DriveAnimator(Time::deltaTime());
}

void CharacterController::PlayEffect(const char* sound, ParticleSystem* effect) {
    Sound::SoundMaster::Instance().PlaySound(sound);
    if (effect) {
        effect->transform().SetPosition(transform().position());
        effect->Play();
    }
    Debug::Log("VIBRATION");
}

void CharacterController::OnJump() {
    PlayEffect("Jump", Jump.get());
}

void CharacterController::OnLand() {
    PlayEffect("Land", Land.get());
}
