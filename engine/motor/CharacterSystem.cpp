// The character system: registration lists and the per-step order of movers and motors.
#include "engine/motor/CharacterSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/motor/PlatformMover.h"
#include "engine/physics/Physics.h"

#include <algorithm>

namespace tumblix {

namespace {

// Holds every registered motor and mover in one shared Lists instance and drives them through the
// engine's phases. Constructing that instance hooks in the step and the two interpolation passes.
// Register and Unregister edit the live lists, while Simulate walks copies, so an object
// registered during a step waits for the next one.
struct Lists {
    std::vector<Ref<CharacterMotor>> motors;
    std::vector<Ref<PlatformMover>> movers;
    // Snapshots for one step: callbacks may register, unregister or destroy as the step goes.
    std::vector<Ref<CharacterMotor>> stepMotors;
    std::vector<Ref<PlatformMover>> stepMovers;

    Lists();
    // The snapshots may stay as they are, since Simulate overwrites both before reading them.
    void Reset() {
        motors.clear();
        movers.clear();
    }
};

Lists& L() {
    return EngineSystem<Lists>::Get();
}

// Registering twice keeps one entry, and new entries go last, so objects are stepped in
// registration order.
template <class T> void Add(std::vector<Ref<T>>& list, T& item) {
    for (auto& r : list)
        if (r.get() == &item) return;
    list.emplace_back(item);
}

// Also sweeps out entries whose object is already destroyed; an item not in the list is no error.
template <class T> void Drop(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == &item; });
}

// Asked again before each call, because an earlier callback in the same step may have destroyed or
// disabled the object.
template <class T> bool Live(const Ref<T>& r) {
    T* t = r.get();
    return t && t->isActiveAndEnabled();
}

void Interpolate(bool apply) {
    // The share of a fixed step elapsed since the last one: time 1.03, fixed time 1.02 and a step
    // of 0.02 give 0.5, halfway between the two poses.
    const float alpha = (Time::time() - Time::fixedTime()) / Time::fixedDeltaTime();
    for (auto& r : L().motors)
        if (CharacterMotor* m = r.get(); m && m->Interpolate) {
            if (apply)
                m->ApplyInterpolation(alpha);
            else
                m->RestoreTruePose();
        }
}

} // namespace

Lists::Lists() {
    Engine::AddSystem(Phase::FixedSimulate, 50, [] { CharacterSystem::Simulate(Time::deltaTime()); });
    // Updates see the true poses; what is drawn after them sees the blend.
    Engine::AddSystem(Phase::FrameStart, 0, [] { Interpolate(false); });
    Engine::AddSystem(Phase::AfterUpdate, 1000, [] { Interpolate(true); });
}

void CharacterSystem::Register(CharacterMotor& motor) {
    Add(L().motors, motor);
}
void CharacterSystem::Unregister(CharacterMotor& motor) {
    Drop(L().motors, motor);
}
void CharacterSystem::Register(PlatformMover& mover) {
    Add(L().movers, mover);
}
void CharacterSystem::Unregister(PlatformMover& mover) {
    Drop(L().movers, mover);
}

void CharacterSystem::Simulate(float deltaTime) {
    Lists& l = L();
    if (l.motors.empty() && l.movers.empty()) return;
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(deltaTime > 0)) return;
    // New colliders and code moves into Bullet: the motors query it directly.
    Physics::SyncTransforms();
    l.stepMotors = l.motors;
    l.stepMovers = l.movers;

    for (auto& r : l.stepMovers)
        if (Live(r)) r->VelocityUpdate(deltaTime);
    for (auto& r : l.stepMotors)
        if (Live(r)) r->UpdatePhase1(deltaTime);
    for (auto& r : l.stepMovers)
        if (Live(r)) r->Move();
    for (auto& r : l.stepMotors)
        if (Live(r)) r->UpdatePhase2(deltaTime);
    // Tests only for existence, not Live, so a mover disabled during the step still gets its
    // EndStep.
    for (auto& r : l.stepMovers)
        if (PlatformMover* m = r.get()) m->EndStep();
}

// Entries of destroyed motors count until the next Unregister sweeps them out.
int CharacterSystem::motorCount() {
    return static_cast<int>(L().motors.size());
}
int CharacterSystem::moverCount() {
    return static_cast<int>(L().movers.size());
}

} // namespace tumblix
