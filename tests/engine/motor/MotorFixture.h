// Test fixture for the motor: a fresh engine and Bullet world, scenery builders, and a small walking
// controller that moves the character at a requested velocity.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/motor/PlatformMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <functional>
#include <string>

namespace tumblix::testing {

// Walks at `move` (world units per second, along the ground when on stable ground), falls with gravity
// otherwise, and jumps on request.
struct Walker : Component, MotorController {
    CharacterMotor* motor = nullptr;
    Vector3 move{0, 0, 0};
    Vector3 gravity{0, -30, 0};
    float jumpSpeed = 10;
    bool jumpRequested = false;

    void UpdateRotation(Quaternion&, float) override {}
    void UpdateVelocity(Vector3& v, float dt) override {
        if (motor->GroundingStatus().IsStableOnGround) {
            const float speed = Magnitude(move);
            v = speed > 0
                    ? motor->GetDirectionTangentToSurface(move, motor->GroundingStatus().GroundNormal) * speed
                    : Vector3(0, 0, 0);
        } else {
            v += gravity * dt;
        }
        if (jumpRequested) {
            jumpRequested = false;
            motor->ForceUnground(0.1f);
            const Vector3 up = motor->CharacterUp();
            v += up * (jumpSpeed - Dot(v, up));
        }
    }
};

class MotorTest : public PhysicsTest {
protected:
    // Wider than the physics tests' ground: characters walk far.
    static GameObject& Ground(float top = 0) {
        return Box("Ground", Vector3(0, top - 0.5f, 0), Vector3(60, 1, 60));
    }

    // A ramp along z whose top face starts at height 0 at z = footZ and rises (negative: falls) toward +z;
    // returns the height of that face at z.
    static std::function<float(float)> Ramp(float degrees, float footZ, float length = 20) {
        const float a = degrees * Mathf::Deg2Rad;
        const Vector3 topMid(0, std::sin(a) * length * 0.5f, footZ + std::cos(a) * length * 0.5f);
        const Vector3 normal(0, std::cos(a), -std::sin(a));
        Box("Ramp", topMid - normal * 0.5f, Vector3(20, 1, length), AngleAxis(-degrees, Vector3Right));
        return [=](float z) { return (z - footZ) * std::tan(a); };
    }

    // How high a resting character's position (the capsule's foot) sits above a slope under its axis.
    static float RestingLift(float degrees, float radius = 0.5f) {
        const float c = std::cos(degrees * Mathf::Deg2Rad);
        return radius * (1 / c - 1) + 0.01f / c;
    }

    struct Character {
        GameObject* object;
        CharacterMotor* motor;
        Walker* walker;
        Vector3 position() const { return motor->TransientPosition(); }
    };

    static Character Spawn(const Vector3& feet, const std::string& name = "Character") {
        GameObject& g = GameObject::Create(name);
        g.transform().SetPosition(feet);
        auto& motor = g.AddComponent<CharacterMotor>();
        auto& walker = g.AddComponent<Walker>();
        walker.motor = &motor;
        motor.SetController(&walker);
        return {&g, &motor, &walker};
    }
};

} // namespace tumblix::testing
