/*
 * Samples input in two halves of the frame: Update sends movement and jump to the controller, then
 * LateUpdate turns and zooms the camera. Movement is therefore paired with the camera rotation as
 * it stands before this frame's orbit step. Each half checks its own reference, so a missing
 * camera does not stop movement and a missing controller does not stop the orbit.
 */
#include "game/character/ThePlayerTest.h"

#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/character/CharacterCamera.h"
#include "game/character/CharacterControllerCustom.h"
#include "game/profile/GameSettings.h"

using namespace tumblix;

void ThePlayerTest::Start() {
    Cursor::SetLockState(CursorLockMode::Locked);
    CharacterCamera* camera = OrbitCamera.get();
    if (!camera) return;
    camera->SetFollowTransform(CameraFollowPoint.get());
    // Emptied first, so that running Start again does not list the same colliders twice.
    camera->IgnoredColliders.clear();
    if (CharacterControllerCustom* c = Character.get())
        for (Collider* collider : c->gameObject().GetComponentsInChildren<Collider>())
            camera->IgnoredColliders.emplace_back(collider);
}

void ThePlayerTest::Update() {
    // A primary click takes the cursor back after something has released it; until then LateUpdate
    // passes a zero look.
    if (Input::GetMouseButtonDown(0)) Cursor::SetLockState(CursorLockMode::Locked);
    CharacterControllerCustom* c = Character.get();
    if (!c) return;
    if (GameSettings::Current().developer && Input::GetKeyDown(KeyCode::P)) {
        // The motor has to let go of the ground before the upward 20 is added, or ground snapping
        // could hold the character down.
        if (CharacterMotor* motor = c->Motor.get()) motor->ForceUnground(0.1f);
        const float a = static_cast<float>(Random::Range(-1, 1));
        const float b = static_cast<float>(Random::Range(-1, 1));
        c->AddVelocity(Vector3(10 * a, 20, 10 * b));
    }
    PlayerCharacterInputs inputs;
    inputs.MoveAxisForward = Input::GetAxisRaw("Vertical");
    inputs.MoveAxisRight = Input::GetAxisRaw("Horizontal");
    if (const CharacterCamera* camera = OrbitCamera.get())
        inputs.CameraRotation = camera->Transform().rotation();
    inputs.JumpDown = Input::GetKeyDown(KeyCode::Space);
    c->SetInputs(inputs);
}

void ThePlayerTest::LateUpdate() {
    CharacterCamera* camera = OrbitCamera.get();
    if (!camera) return;
    const bool locked = Cursor::lockState() == CursorLockMode::Locked;
    const Vector3 look = locked ? Vector3(Input::GetAxisRaw(MouseXInput), Input::GetAxisRaw(MouseYInput), 0)
                                : Vector3(0, 0, 0);
    camera->UpdateWithInput(Time::deltaTime(), -Input::GetAxis(MouseScrollInput), look);
    // The toggle does not remember a zoomed distance: from 3 the first click gives 0 and the
    // second gives DefaultDistance, not 3.
    if (Input::GetMouseButtonDown(1))
        camera->TargetDistance = camera->TargetDistance == 0 ? camera->DefaultDistance : 0;
}
