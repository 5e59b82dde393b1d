// Test fixture: a ground plane and one humanoid whose ragdoll is detached to the scene root (as the avatar
// does), stepped one physics step per frame with every body checked for non-finite values after each step.
#pragma once

#include "engine/av/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/AnimatedBody.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"
#include "tests/support/EngineTest.h"

#include <cmath>
#include <functional>

namespace tumblix::testing {

class RagdollTest : public EngineTest {
protected:
    static constexpr int kRagdollLayer = 9;

    void SetUp() override {
        EngineTest::SetUp();
        Build();
    }

    // The scene, anew after an Engine::Reset.
    void Build() {
        nonFinite = false;
        GameObject& ground = GameObject::Create("Ground");
        ground.transform().SetPosition(Vector3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>(Vector3(100, 1, 100));
        avatar = &GameObject::Create("Avatar");
        human = BuildHumanoid(*avatar, HumanoidOptions{kRagdollLayer});
        human.ragdoll->transform().SetParent(nullptr);
    }

    RagdollController& ragdoll() { return *human.ragdoll; }
    PuppetBehaviour& puppet() { return *human.puppet; }
    Animator& animator() { return *human.animator; }

    // n physics steps; the avatar root moves by `velocity` each step (as a motor would), then `each` runs.
    void Steps(int n, const Vector3& velocity = Vector3(0, 0, 0), const std::function<void()>& each = {}) {
        for (int i = 0; i < n; ++i) {
            Transform& root = avatar->transform();
            root.SetPosition(root.position() + velocity * Time::kFixedDeltaTime);
            const auto target = Physics::stepCount() + 1;
            while (Physics::stepCount() < target)
                Engine::Step(Time::kFixedDeltaTime);
            if (!nonFinite && !BodiesFinite()) {
                nonFinite = true;
                ADD_FAILURE() << "a ragdoll body became non-finite at step " << Physics::stepCount();
            }
            if (each) each();
        }
    }
    static int Seconds(float s) { return static_cast<int>(std::lround(s / Time::kFixedDeltaTime)); }

    bool BodiesFinite() {
        for (const Muscle& m : ragdoll().muscles()) {
            const Rigidbody& rb = *m.rigidbody;
            const Quaternion q = rb.rotation();
            if (!IsFinite(rb.position()) || !IsFinite(rb.velocity()) || !IsFinite(rb.angularVelocity()) ||
                !IsFinite(q))
                return false;
        }
        return true;
    }

    Rigidbody& body(HumanBone b) { return *ragdoll().muscles()[static_cast<std::size_t>(b)].rigidbody; }

    // Steps until `done` holds or `seconds` pass; returns whether it held.
    bool StepUntil(float seconds, const std::function<bool()>& done) {
        for (int i = 0; i < Seconds(seconds); ++i) {
            Steps(1);
            if (done()) return true;
        }
        return false;
    }

    float MaxError() {
        float e = 0;
        for (int i = 0; i < static_cast<int>(ragdoll().muscles().size()); ++i)
            e = std::max(e, ragdoll().PositionError(i));
        return e;
    }

    GameObject* avatar = nullptr;
    Humanoid human;
    bool nonFinite = false;
};

} // namespace tumblix::testing
