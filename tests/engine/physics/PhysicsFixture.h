// Test fixture for physics: a fresh engine on the manual clock and helpers to build bodies and step.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/EngineTest.h"

#include <string>

namespace tumblix::testing {

// Builds physics scenes in one call per object and advances the engine by a chosen number of
// physics steps. The helpers place the object before adding its collider and body, so both start
// out at the final pose. Objects are made through GameObject::Create and handed back by reference;
// the tests adjust them before stepping.
enum class BodyKind { Static, Kinematic, Dynamic };

class PhysicsTest : public EngineTest {
protected:
    // Runs exactly n physics steps (one per frame of 0.02 s).
    void StepPhysics(int n) {
        // Counts steps rather than frames, so a frame in which no step falls due is simply
        // followed by another. Zero or less returns at once.
        const auto target = Physics::stepCount() + n;
        while (Physics::stepCount() < target)
            Engine::Step(Time::kFixedDeltaTime);
    }

    static GameObject& Box(const std::string& name, const Vector3& pos, const Vector3& size,
                           BodyKind kind = BodyKind::Static, bool trigger = false) {
        GameObject& g = GameObject::Create(name);
        g.transform().SetPosition(pos);
        g.AddComponent<BoxCollider>(size).SetTrigger(trigger);
        AddBody(g, kind);
        return g;
    }

    // A static box turned by `rotation`.
    static GameObject& Box(const std::string& name, const Vector3& center, const Vector3& size,
                           const Quaternion& rotation) {
        // Chosen when the fourth argument is a rotation; BodyKind is a scoped enum and does not
        // convert to one.
        GameObject& g = GameObject::Create(name);
        g.transform().SetPositionAndRotation(center, rotation);
        g.AddComponent<BoxCollider>(size);
        return g;
    }

    static GameObject& Ball(const std::string& name, const Vector3& pos, float radius,
                            BodyKind kind = BodyKind::Dynamic, bool trigger = false) {
        GameObject& g = GameObject::Create(name);
        g.transform().SetPosition(pos);
        g.AddComponent<SphereCollider>(radius).SetTrigger(trigger);
        AddBody(g, kind);
        return g;
    }

    static void AddBody(GameObject& g, BodyKind kind) {
        // Static means a collider without any Rigidbody, which is why contacts and hits on such
        // objects report a null body.
        if (kind == BodyKind::Static) return;
        auto& rb = g.AddComponent<Rigidbody>();
        rb.SetKinematic(kind == BodyKind::Kinematic);
    }

    static GameObject& Ground(float top = 0) {
        // The box is 1 thick, so its centre goes half a unit below the wanted surface: Ground(-5)
        // is centred at y = -5.5.
        return Box("Ground", Vector3(0, top - 0.5f, 0), Vector3(40, 1, 40));
    }
};

} // namespace tumblix::testing
