// Fixtures for the player character: a small physics scene with an offline character (motor, movement
// controller, animator), and helpers to feed it input and step it.
#pragma once

#include "engine/av/Animator.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/motor/PlatformMover.h"
#include "game/character/CharacterController.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace tumblix::testing {

class CharacterTest : public PhysicsTest {
protected:
    struct Rig {
        GameObject* root = nullptr;
        CharacterMotor* motor = nullptr;
        CharacterController* controller = nullptr;
        Animator* animator = nullptr;
    };

    // A character standing at `at` (its feet), controlled by this client, with no network view.
    static Rig MakeCharacter(const Vector3& at = Vector3(0, 0, 0)) {
        Rig r;
        GameObject& root = GameObject::Create("Player");
        root.SetActive(false); // wired before its creation step, as a template is
        root.transform().SetPosition(at);
        GameObject& body = root.CreateChild("Body");
        auto& animator = body.AddComponent<Animator>();
        animator.AddParameter("Forward", AnimatorControllerParameterType::Float);
        animator.AddParameter("Right", AnimatorControllerParameterType::Float);
        animator.AddParameter("OnGround", AnimatorControllerParameterType::Bool);
        animator.AddParameter("Hit", AnimatorControllerParameterType::Trigger);
        GameObject& mesh = body.CreateChild("MeshRoot");
        GameObject& follow = root.CreateChild("CameraFollowPoint");
        auto& motor = root.AddComponent<CharacterMotor>();
        auto& controller = root.AddComponent<CharacterController>();
        controller.Motor = &motor;
        controller.CharacterAnimator = &animator;
        controller.MeshRoot = &mesh;
        controller.CameraFollow = &follow;
        root.SetActive(true);
        r.root = &root;
        r.motor = &motor;
        r.controller = &controller;
        r.animator = &animator;
        return r;
    }

    static PlayerCharacterInputs Input(float forward, float right = 0, bool jump = false) {
        PlayerCharacterInputs in;
        in.MoveAxisForward = forward;
        in.MoveAxisRight = right;
        in.JumpDown = jump;
        return in;
    }

    // n physics steps, the same input record handed over before each.
    void Run(CharacterController& c, const PlayerCharacterInputs& in, int steps) {
        for (int i = 0; i < steps; ++i) {
            c.SetInputs(in);
            StepPhysics(1);
        }
    }

    static float Horizontal(const Vector3& v) { return Magnitude(Vector3(v.x, 0, v.z)); }
};

} // namespace tumblix::testing
