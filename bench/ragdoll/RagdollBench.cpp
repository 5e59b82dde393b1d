// Cost of ragdolls per physics step: the whole step (drives, Bullet, read-back) with 1 and 8 running
// humanoids, and the drives and puppet behaviours alone.
#include "engine/av/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/RagdollController.h"
#include "engine/ragdoll/RagdollSystem.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tumblix;

namespace {

// Sets up a fresh engine with n avatars on a large ground and resets it again on destruction, so
// each benchmark run starts and ends empty.
struct Runners {
    std::vector<GameObject*> roots;

    explicit Runners(int n) {
        Engine::Reset();
        Engine::SetClock(std::make_shared<ManualClock>());
        GameObject& ground = GameObject::Create("Ground");
        ground.transform().SetPosition(Vector3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>(Vector3(200, 1, 200));
        for (int i = 0; i < n; ++i) {
            GameObject& root = GameObject::Create("Avatar");
            // Avatars stand 2 apart in x: with n = 8 they run from -8 to 6.
            root.transform().SetPosition(Vector3(static_cast<float>(i) * 2.0f - n, 0, -50));
            Humanoid h = BuildHumanoid(root, HumanoidOptions{9});
            // Detached from the avatar, the ragdoll is not carried along when Step moves the root.
            h.ragdoll->transform().SetParent(nullptr);
            h.animator->SetFloat("Forward", 1);
            roots.push_back(&root);
        }
        Step();
    }
    ~Runners() { Engine::Reset(); }

    // One physics step with every avatar running at 5 m/s; far enough for any benchmark run, then back.
    void Step() {
        for (GameObject* r : roots) {
            Vector3 p = r->transform().position() + Vector3(0, 0, 0.1f);
            // The track is 100 long, so at 0.1 per step an avatar jumps back after about 1000
            // steps.
            if (p.z > 50) p.z = -50;
            r->transform().SetPosition(p);
        }
        Engine::Step(Time::kFixedDeltaTime);
    }
};

void BM_PhysicsStepWithRagdolls(benchmark::State& state) {
    Runners runners(static_cast<int>(state.range(0)));
    for (auto _ : state)
        runners.Step();
    // Counting one item per avatar makes the rates for 1 and 8 ragdolls directly comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RagdollDrives(benchmark::State& state) {
    Runners runners(static_cast<int>(state.range(0)));
    // Only the ragdoll system is stepped here; the roots are not moved between iterations.
    for (auto _ : state)
        RagdollSystem::Step(Time::kFixedDeltaTime);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_PhysicsStepWithRagdolls)->Arg(1)->Arg(8);
BENCHMARK(BM_RagdollDrives)->Arg(1)->Arg(8);
BENCHMARK_MAIN();
