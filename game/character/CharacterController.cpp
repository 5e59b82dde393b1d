#include "game/character/CharacterController.h"

#include "engine/av/Animator.h"
#include "engine/av/ParticleSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "game/character/AvatarCalls.h"
#include "game/character/CharacterMovement.h"
#include "game/sound/SoundMaster.h"
#include "net/service/NetworkView.h"

using namespace tumblix;

CharacterController::CharacterController() {
    RegisterRpc("DisableCharacter", &CharacterController::DisableCharacter);
}

void CharacterController::Awake() {
    if (CharacterMotor* motor = Motor.get()) motor->SetController(this);
    if (!character::IsLocalAvatar(*this)) return;
    if (Animator* animator = CharacterAnimator.get())
        animator->SetUpdateMode(AnimatorUpdateMode::AnimatePhysics);
    gameObject().SetTag(kLocalPlayerTag);
}

void CharacterController::SetInputs(const PlayerCharacterInputs& inputs) {
    const CharacterMotor* motor = Motor.get();
    const character::MoveInput in =
        character::ConvertInputs(inputs, motor ? motor->CharacterUp() : Vector3Up);
    _moveInputVector = in.move;
    _lookInputVector = in.look;
    if (inputs.JumpDown) {
        _timeSinceJumpRequested = 0;
        _jumpRequested = true;
    }
    _targetForwardAxis = Magnitude(_moveInputVector);
}

void CharacterController::AddVelocity(const Vector3& velocity) {
    if (CharacterMotor* motor = Motor.get()) motor->ForceUnground(0.1f);
    _internalVelocityAdd += velocity;
}

void CharacterController::RestoreVelocity() {
    if (CharacterMotor* motor = Motor.get()) _internalVelocityAdd -= motor->BaseVelocity();
}

void CharacterController::TriggerMeEverywhere(bool status) {
    if (NetworkView* view = networkView()) view->RPC("DisableCharacter", RpcTarget::All, status);
}

void CharacterController::DisableCharacter(bool status, const RpcInfo& info) {
    if (!character::FromAvatarOwner(*this, info, "DisableCharacter")) return;
    if (GameObject* mesh = MeshRoot.get()) mesh->SetActive(status);
}

bool CharacterController::JumpGroundTest() const {
    return character::CanJumpFromGround(*Motor, AllowJumpingWhenSliding);
}

void CharacterController::UpdateRotation(Quaternion& currentRotation, float deltaTime) {
    if (!Motor) return;
    character::TurnToward(*Motor, _moveInputVector, _lookInputVector, OrientationSharpness, currentRotation,
                          deltaTime);
}

void CharacterController::UpdateVelocity(Vector3& currentVelocity, float deltaTime) {
    CharacterMotor* motor = Motor.get();
    if (!motor) return;
    character::Move(
        *motor,
        {MaxStableMoveSpeed, StableMovementSharpness, MaxAirMoveSpeed, AirAccelerationSpeed, Drag, Gravity},
        _moveInputVector, currentVelocity, deltaTime);

    _jumpedThisFrame = false;
    _timeSinceJumpRequested += deltaTime;
    if (_jumpRequested && !_jumpConsumed &&
        (JumpGroundTest() || _timeSinceLastAbleToJump <= JumpPostGroundingGraceTime)) {
        const Vector3 direction = character::JumpDirection(*motor);
        motor->ForceUnground(0.1f);
        OnJump();
        currentVelocity = character::JumpVelocity(*motor, currentVelocity, direction, JumpSpeed);
        _jumpRequested = false;
        _jumpConsumed = true;
        _jumpedThisFrame = true;
    }
    if (SqrMagnitude(_internalVelocityAdd) > 0) {
        currentVelocity += _internalVelocityAdd;
        _internalVelocityAdd = Vector3Zero;
    }
}

void CharacterController::AfterCharacterUpdate(float deltaTime) {
    if (!Motor) return;
    if (_jumpRequested && _timeSinceJumpRequested > JumpPreGroundingGraceTime) _jumpRequested = false;
    if (JumpGroundTest()) {
        if (!_jumpedThisFrame) _jumpConsumed = false;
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
    const float dt = Time::deltaTime();
    _forwardAxis = character::Smooth(_forwardAxis, _targetForwardAxis, 10, dt);
    _rightAxis = character::Smooth(_rightAxis, _targetRightAxis, 10, dt);
    Animator* animator = CharacterAnimator.get();
    if (!animator) return;
    animator->SetFloat("Forward", _forwardAxis);
    animator->SetFloat("Right", _rightAxis);
    if (const CharacterMotor* motor = Motor.get())
        animator->SetBool("OnGround", motor->GroundingStatus().IsStableOnGround);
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
