/*
 * Drives the local player. Start spawns the networked avatar and ties it to the controls and the
 * orbit camera; after that Update passes movement and jumps to the controller, and LateUpdate
 * passes look and zoom to the camera. A respawn has two halves: DisablePlayer parks the avatar at
 * the checkpoint with motor and ragdoll off and the mesh shrunk away, then the EnablePlayer
 * coroutine brings them back in stages over 1.5 seconds.
 */
#include "game/character/ThePlayer.h"

#include "engine/av/ParticleSystem.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/RagdollController.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Joystick.h"
#include "game/character/Character.h"
#include "game/character/CharacterCamera.h"
#include "game/character/CharacterController.h"
#include "game/character/LoockController.h"
#include "game/character/MatchLink.h"
#include "game/sound/SoundMaster.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"
#include "net/service/TransformSync.h"

using namespace tumblix;

namespace {

bool ShowOn() {
    const CharacterMatchLink& link = CharacterMatchLink::Get();
    return link.ShowOn && link.ShowOn();
}

void PlayPreset(const std::string& name) {
    const CharacterMatchLink& link = CharacterMatchLink::Get();
    if (link.PlayCameraPreset) link.PlayCameraPreset(name);
}

} // namespace

void ThePlayer::Start() {
    CharacterMatchLink& link = CharacterMatchLink::Get();
    const GameplayControls controls = link.Controls ? link.Controls() : GameplayControls{};
    MoveJoystick = controls.MoveJoystick;
    LockJoistick = controls.LockJoistick;
    if (EventTrigger* jump = controls.JumpButton) {
        EventTrigger::Entry entry;
        entry.eventID = EventTriggerType::PointerDown;
        entry.callback.AddListener(*this, [this](PointerEventData&) { OnJumpButtonDown(); });
        jump->triggers.push_back(std::move(entry));
    }

    GameObject* avatar =
        NetworkService::Instantiate("Character", transform().position(), transform().rotation());
    if (!avatar) {
        Debug::LogError("ThePlayer: the avatar could not be created");
        return;
    }
    // Without the ragdoll, Charact and Puppet are not assigned here, and the later steps that need
    // them are skipped while they are empty.
    if (withRagdoll_) {
        Controller = avatar->GetComponentInChildren<CharacterController>();
        Charact = avatar->GetComponent<Character>();
        Puppet = avatar->GetComponentInChildren<RagdollController>();
    } else {
        Controller = avatar->GetComponent<CharacterController>();
    }
    OrbitCamera = link.OrbitCamera ? link.OrbitCamera() : nullptr;
    MobileInput = true;
    CharacterCamera* camera = OrbitCamera.get();
    CharacterController* controller = Controller.get();
    if (!camera || !controller) return;
    camera->SetFollowTransform(controller->CameraFollow.get());
    camera->IgnoredColliders.clear();
    // The camera's ignore list is rebuilt from the colliders under the avatar, so the body it
    // follows does not count as an obstacle.
    for (Collider* c : controller->gameObject().GetComponentsInChildren<Collider>())
        camera->IgnoredColliders.emplace_back(c);
}

void ThePlayer::Update() {
    if (Input::GetKeyDown(KeyCode::Tab)) MobileInput = !MobileInput;
    // Tab is handled first, so a click in the same frame already locks the cursor for the new
    // mode.
    if (Input::GetMouseButtonDown(0))
        Cursor::SetLockState(MobileInput ? CursorLockMode::Confined : CursorLockMode::Locked);
    HandleCharacterInput();
}

void ThePlayer::LateUpdate() {
    HandleCameraInput();
}

void ThePlayer::HandleCharacterInput() {
    PlayerCharacterInputs inputs;
    CharacterCamera* camera = OrbitCamera.get();
    if (ShowOn()) {
        const Quaternion cameraRotation = camera ? camera->Transform().rotation() : Quaternion(0, 0, 0, 0);
        if (MobileInput) {
            const Joystick* stick = MoveJoystick.get();
            // The multiplier's x scales the stick's vertical axis and its y the horizontal one;
            // LockMultiplier is crossed the same way for the camera.
            inputs.MoveAxisForward = (stick ? stick->Vertical() : 0) * MoveMultiplier.x;
            inputs.MoveAxisRight = (stick ? stick->Horizontal() : 0) * MoveMultiplier.y;
            inputs.CameraRotation = cameraRotation;
            // Clearing the trigger as it is read makes one press last one frame of input. It is
            // consumed only here, with a show on and in mobile mode.
            inputs.JumpDown = JumpTrigger;
            JumpTrigger = false;
        } else {
            inputs.MoveAxisForward = Input::GetAxisRaw("Vertical");
            inputs.MoveAxisRight = Input::GetAxisRaw("Horizontal");
            inputs.CameraRotation = cameraRotation;
            inputs.JumpDown = Input::GetKeyDown(KeyCode::Space);
        }
    }
    // Called even with no show on: the default zeros then replace the previous move, which the
    // controller would otherwise keep.
    if (CharacterController* controller = Controller.get()) controller->SetInputs(inputs);
}

void ThePlayer::HandleCameraInput() {
    float horizontal = 0, vertical = 0;
    if (ShowOn()) {
        if (MobileInput) {
            const LoockController* pad = LockJoistick.get();
            const Joystick* stick = MoveJoystick.get();
            // Sideways movement turns the camera too: with no pad input, a stick at 0.5 and a
            // cameraRotateFromMovement of 0.2 give 0.1.
            horizontal = (pad ? pad->lookInput.x : 0) * LockMultiplier.y +
                         (stick ? stick->Horizontal() : 0) * cameraRotateFromMovement;
            vertical = (pad ? pad->lookInput.y : 0) * LockMultiplier.x;
        } else {
            horizontal =
                Input::GetAxisRaw("Mouse X") + Input::GetAxisRaw("Horizontal") * cameraRotateFromMovement;
            vertical = Input::GetAxisRaw("Mouse Y");
        }
    }
    _lookInputVector = Vector3(horizontal, vertical, 0);
    // Read outside the show test, so zooming works at any time, unlike looking around. The sign is
    // flipped: a scroll of 0.1 becomes a zoom of -0.1.
    const float zoom = -Input::GetAxis("Mouse ScrollWheel");
    if (CharacterCamera* camera = OrbitCamera.get())
        camera->UpdateWithInput(Time::deltaTime(), zoom, _lookInputVector);
}

void ThePlayer::SetRagdollEnabled(bool enabled) {
    if (RagdollController* rig = Puppet.get()) rig->SetEnabled(enabled);
}

void ThePlayer::TeleportPlayer(const Vector3& newPosition, const Quaternion& newRotation) {
    // Switched off before the motor jumps, so the ragdoll is not simulated across the gap; the
    // delayed call below switches it on again after half a second.
    SetRagdollEnabled(false);
    CharacterController* controller = Controller.get();
    CharacterMotor* motor = controller ? controller->Motor.get() : nullptr;
    if (motor) {
        motor->SetPosition(newPosition, true);
        motor->SetRotation(newRotation, true);
        // Reported once both position and rotation are set, so the pose stream can treat the
        // change as a jump rather than as movement.
        if (auto* sync = motor->GetComponent<TransformSync>()) sync->Teleported();
    }
    // The callback holds a Ref, not the raw pointer, because the ragdoll may be gone by the time
    // the delay ends.
    if (RagdollController* rig = Puppet.get())
        Tween::DelayedCall(rig->gameObject(), 0.5f, [ref = Ref<RagdollController>(rig)] {
            if (RagdollController* r = ref.get()) r->SetEnabled(true);
        }).SetUpdate(true);
}

void ThePlayer::DisablePlayer() {
    Debug::LogError("Teleport?");
    Sound::SoundMaster::Instance().PlaySound("Lose");
    PlayPreset("CameraImpulse");
    SetRagdollEnabled(false);
    CharacterController* controller = Controller.get();
    CharacterMotor* motor = controller ? controller->Motor.get() : nullptr;
    if (motor) {
        const CharacterMatchLink& link = CharacterMatchLink::Get();
        // With no checkpoint source set by the match, the avatar goes to the world origin.
        const Vector3 checkpoint = link.GetCheckPointLocation ? link.GetCheckPointLocation() : Vector3Zero;
        motor->SetPosition(checkpoint, true);
        motor->SetRotation(kIdentity, true);
        if (auto* sync = motor->GetComponent<TransformSync>()) sync->Teleported();
        motor->SetEnabled(false);
    }
    // Placed standing: a fall off balance ends here, not in a collapse and a get-up after the body returns.
    if (Character* avatar = Charact.get()) {
        // The hold goes on before the balance is restored and stays until EnablePlayer lifts it,
        // just before the motor may run again.
        avatar->HoldMotor(true);
        avatar->RestoreBalance();
    }
    // Zero scale hides the body while its object stays active; EnablePlayer scales it back to 1.
    if (GameObject* mesh = controller ? controller->MeshRoot.get() : nullptr)
        mesh->transform().SetLocalScale(Vector3Zero);
}

void ThePlayer::PlayerRespawn() {
    DisablePlayer();
    StartCoroutine(EnablePlayer());
}

Routine ThePlayer::EnablePlayer() {
    // The avatar stays hidden at the checkpoint for this second; then mesh, ragdoll, effect and
    // sound return together, with the motor still off.
    co_await WaitForSeconds(1);
    CharacterController* controller = Controller.get();
    if (GameObject* mesh = controller ? controller->MeshRoot.get() : nullptr)
        Tween::Scale(mesh->transform(), Vector3(1, 1, 1), 0.5f).SetEase(Ease::OutBounce).SetLink(*mesh);
    SetRagdollEnabled(true);
    if (ParticleSystem* particle = SpawnParticle.get()) {
        if (controller) particle->transform().SetPosition(controller->transform().position());
        particle->gameObject().SetActive(true);
        particle->Play();
    }
    Sound::SoundMaster::Instance().PlaySound("Revive");
    if (CharacterCamera* camera = OrbitCamera.get()) camera->PlanarDirection = Vector3(0, 0, 1);
    // As long as the scale tween, so the motor returns when the mesh has reached full size.
    co_await WaitForSeconds(0.5);
    PlayPreset("ZoomRotation");
    // Looked up again because the pointer taken before the wait may no longer be valid.
    controller = Controller.get();
    Character* avatar = Charact.get();
    if (avatar) avatar->HoldMotor(false);
    if (controller) {
        // Comes before the motor is enabled, so its first step already runs with the restored
        // velocity.
        controller->RestoreVelocity();
        // Knocked over again meanwhile: the motor comes back with the balance.
        if (CharacterMotor* motor = controller->Motor.get(); motor && (!avatar || avatar->IsBalanced()))
            motor->SetEnabled(true);
    }
    if (avatar)
        if (NetworkView* view = avatar->networkView()) view->RPC("ResetPuppetJoints", RpcTarget::Others);
}
