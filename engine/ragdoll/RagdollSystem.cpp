// Registry of live ragdolls and puppets, stepped from the physics world's before-step hook.
#include "engine/ragdoll/RagdollSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"

#include <algorithm>
#include <vector>

namespace tumblix {

namespace {

// Keeps the live ragdolls and puppets and advances them before each physics step, puppets first,
// then ragdoll drives. Components enter and leave through Add and Remove, and Step walks copies of
// both lists.
struct Registry {
    std::vector<Ref<RagdollController>> ragdolls;
    std::vector<Ref<PuppetBehaviour>> puppets;

    Registry() {
        Physics::onBeforeStep().Add([] { RagdollSystem::Step(Time::kFixedDeltaTime); });
    }
    // Empties the lists only; the hook added by the constructor stays subscribed.
    void Reset() {
        ragdolls.clear();
        puppets.clear();
    }
};

Registry& Get() {
    return EngineSystem<Registry>::Get();
}

// Also sweeps out references whose object is already gone, so dead entries don't pile up.
template <class T> void Erase(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == &item; });
}

} // namespace

void RagdollSystem::Add(RagdollController& ragdoll) {
    auto& list = Get().ragdolls;
    // A second Add of the same object is ignored; otherwise it would be stepped twice per physics
    // step.
    if (std::none_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == &ragdoll; }))
        list.emplace_back(ragdoll);
}

void RagdollSystem::Remove(RagdollController& ragdoll) {
    Erase(Get().ragdolls, ragdoll);
}

void RagdollSystem::Add(PuppetBehaviour& puppet) {
    auto& list = Get().puppets;
    if (std::none_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == &puppet; }))
        list.emplace_back(puppet);
}

void RagdollSystem::Remove(PuppetBehaviour& puppet) {
    Erase(Get().puppets, puppet);
}

void RagdollSystem::Step(float dt) {
    Registry& reg = Get();
    // Listeners of balance events may create or destroy ragdolls: walk copies, skip the dead.
    const auto puppets = reg.puppets;
    for (const auto& p : puppets)
        if (PuppetBehaviour* puppet = p.get(); puppet && puppet->isActiveAndEnabled())
            puppet->StepBehaviour(dt);
    // Copied after the puppets ran, so ragdolls they added or removed count in this very step.
    const auto ragdolls = reg.ragdolls;
    // No enabled check here, unlike the puppets: a switched-off ragdoll still has to follow its
    // targets kinematically.
    for (const auto& r : ragdolls)
        if (RagdollController* ragdoll = r.get()) ragdoll->StepDrives(dt);
}

} // namespace tumblix
