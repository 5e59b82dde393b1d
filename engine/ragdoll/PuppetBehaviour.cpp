// Puppet states. Transitions run inside the physics step (before the drives) or when the game sets a state;
// each raises its event once, guarded so a throwing listener cannot break the step.
#include "engine/ragdoll/PuppetBehaviour.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ragdoll/RagdollSystem.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {
// How far below the pelvis the ground of a fallen body is looked for.
constexpr float kGroundProbe = 2.5f;
} // namespace

// Registration spans Awake to OnDestroy, not enable to disable, so switching the component off
// does not by itself take it out of the system.
void PuppetBehaviour::Awake() {
    RagdollSystem::Add(*this);
}

void PuppetBehaviour::OnDestroy() {
    RagdollSystem::Remove(*this);
}

void PuppetBehaviour::Raise(const CallbackList<>& event) {
    Lifecycle::GuardCall([&event] { event.Invoke(); });
}

// Any state may be set from any other: setting GetUp directly skips the down and rest checks of
// StepUnpinned. state_ is assigned before the event is raised, so a listener reads the new state
// and may itself call SetState.
void PuppetBehaviour::SetState(PuppetState state) {
    if (state == state_) return;
    switch (state) {
    case PuppetState::Unpinned:
        state_ = PuppetState::Unpinned;
        // Both timers restart here, or a second fall would inherit the first one's time and could
        // end in a get-up at once.
        downTime_ = restingFor_ = 0;
        if (RagdollController* r = ragdoll.get())
            for (Muscle& m : r->muscles()) {
                m.pinWeightMultiplier = 0;
                m.muscleWeightMultiplier = unpinnedMuscleWeight;
            }
        Raise(onLoseBalance_);
        break;
    case PuppetState::GetUp:
        BeginGetUp();
        break;
    case PuppetState::Puppet:
        state_ = PuppetState::Puppet;
        Raise(onRegainBalance_);
        break;
    }
}

void PuppetBehaviour::BeginGetUp() {
    state_ = PuppetState::GetUp;
    getUpProgress_ = 0;
    RagdollController* r = ragdoll.get();
    const int root = r ? r->rootMuscle() : -1;
    if (root >= 0) {
        const Muscle& pelvis = r->muscles()[static_cast<std::size_t>(root)];
        // Without a pelvis body getUpProne_ keeps its previous value, true at first. It must be
        // settled before MoveTarget, which turns the root by it, and before the choice of event
        // below.
        if (Rigidbody* rb = pelvis.rigidbody.get()) {
            // The body's front as its bone would carry it: face down is prone.
            const Quaternion bone = rb->rotation() * Inverse(pelvis.offsetRotation);
            getUpProne_ = Rotate(bone, Vector3Forward).y < 0;
        }
        for (Muscle& m : r->muscles()) {
            // The pins start from 0 because the target is about to jump to a new pose; StepGetUp
            // then raises them gradually.
            m.pinWeightMultiplier = 0;
            m.muscleWeightMultiplier = 1;
        }
        if (canMoveTarget) MoveTarget(*r, true);
    }
    Raise(getUpProne_ ? onGetUpProne_ : onGetUpSupine_);
}

void PuppetBehaviour::StepBehaviour(float dt) {
    RagdollController* r = ragdoll.get();
    if (!r || !r->isActive()) return;
    // One handler runs per step, so after a transition the new state's handler first runs on the
    // next step. While the ragdoll is inactive no timer or progress advances.
    switch (state_) {
    case PuppetState::Puppet:
        StepPuppet(*r, dt);
        break;
    case PuppetState::Unpinned:
        StepUnpinned(*r, dt);
        break;
    case PuppetState::GetUp:
        StepGetUp(*r, dt);
        break;
    }
}

void PuppetBehaviour::StepPuppet(RagdollController& r, float dt) {
    const float regain = pinRegainSpeed * dt;
    // At the default 1.5 per second and a 0.02 s step, each weight regains 0.03: a pin lowered to
    // 0.4 is back at 1 after 20 steps.
    for (Muscle& m : r.muscles()) {
        m.pinWeightMultiplier = std::min(1.0f, m.pinWeightMultiplier + regain);
        m.muscleWeightMultiplier = std::min(1.0f, m.muscleWeightMultiplier + regain);
    }
    // Written as a negation so that NaN, like infinity, turns the knock-out off.
    if (!(knockOutDistance < Mathf::Infinity)) return;
    if (r.AnyPositionErrorAbove(knockOutDistance)) SetState(PuppetState::Unpinned);
}

void PuppetBehaviour::StepUnpinned(RagdollController& r, float dt) {
    // Written anew every step, so a weight changed from elsewhere while down does not last.
    for (Muscle& m : r.muscles()) {
        m.pinWeightMultiplier = 0;
        m.muscleWeightMultiplier = unpinnedMuscleWeight;
    }
    downTime_ += dt;
    if (canMoveTarget) MoveTarget(r, false);
    if (!canGetUp) return;
    const int root = r.rootMuscle();
    const Rigidbody* pelvis =
        root >= 0 ? r.muscles()[static_cast<std::size_t>(root)].rigidbody.get() : nullptr;
    if (!pelvis) return;
    // A single step at or above maxRestSpeed starts the rest count over. It runs alongside
    // downTime_: with the defaults, a body still from 0.7 s on can rise at about 1.0 s.
    restingFor_ = Magnitude(pelvis->velocity()) < maxRestSpeed ? restingFor_ + dt : 0;
    if (downTime_ >= minDownTime && restingFor_ >= restTime) SetState(PuppetState::GetUp);
}

void PuppetBehaviour::StepGetUp(RagdollController& r, float dt) {
    getUpProgress_ = std::min(1.0f, getUpProgress_ + dt / std::max(getUpDuration, 1e-3f));
    // With the defaults, 0.48 s in, progress is 0.3 and the pins are at 0.5; they reach 1 at 0.96
    // s and hold there for the rest of the 1.6 s. The lower bounds keep a zero duration or share
    // from dividing by zero.
    const float pins = Mathf::Clamp01(getUpProgress_ / std::max(pinRampShare, 1e-3f));
    for (Muscle& m : r.muscles()) {
        m.pinWeightMultiplier = pins;
        m.muscleWeightMultiplier = 1;
    }
    if (getUpProgress_ >= 1) SetState(PuppetState::Puppet);
}

// Brings the target root to the fallen pelvis. With faceBody it also turns the root to suit the
// get-up pose; otherwise it keeps the rotation and only shifts.
void PuppetBehaviour::MoveTarget(RagdollController& r, bool faceBody) {
    GameObject* root = targetRoot.get();
    const int pelvisIndex = r.rootMuscle();
    if (!root || pelvisIndex < 0) return;
    if (r.transform().IsChildOf(root->transform())) {
        // Moving the root would carry the ragdoll along and chase it for ever.
        if (!warnedCarried_)
            Debug::LogError("PuppetBehaviour: the ragdoll " + r.gameObject().name() +
                            " hangs below the target root it would move; detach it to let the target follow");
        warnedCarried_ = true;
        return;
    }
    const Muscle& pelvis = r.muscles()[static_cast<std::size_t>(pelvisIndex)];
    const Rigidbody* rb = pelvis.rigidbody.get();
    if (!rb) return;
    Transform& t = root->transform();
    const Vector3 body = rb->position();
    Vector3 p = t.position();
    Quaternion rotation = t.rotation();
    float groundY = 0;
    const bool grounded = GroundBelow(r, body, groundY);
    if (faceBody) {
        // The get-up poses lie with the hips over the root, head forward when prone and back when supine.
        const Vector3 head = Rotate(rb->rotation() * Inverse(pelvis.offsetRotation), Vector3Up);
        const Vector3 along = Normalized(Vector3(head.x, 0, head.z));
        // A pelvis pointing straight up or down has no horizontal heading, so the root keeps its
        // rotation.
        if (along != Vector3Zero) rotation = LookRotation(getUpProne_ ? along : -along, Vector3Up);
        p = Vector3(body.x, grounded ? groundY : p.y, body.z);
    } else {
        // The shift is the pelvis body's offset from its animated target, not from the root: with
        // the body at x 3, the target at 2.2 and the root at 2, the root goes to 2.8.
        const Vector3 delta = body - r.TargetPosition(pelvisIndex);
        p += Vector3(delta.x, 0, delta.z);
        p.y = grounded ? groundY : p.y + delta.y;
    }
    if (!IsFinite(p)) return;
    t.SetPositionAndRotation(p, rotation);
}

// Returns false and leaves groundY untouched when nothing is hit within kGroundProbe; MoveTarget
// then falls back on a height of its own.
bool PuppetBehaviour::GroundBelow(const RagdollController& r, const Vector3& from, float& groundY) const {
    QueryOptions options;
    options.triggers = QueryTriggerInteraction::Ignore;
    const Transform* ragdollRoot = &r.transform();
    const GameObject* root = targetRoot.get();
    const Transform* target = root ? &root->transform() : nullptr;
    // The ray starts at the pelvis, so without this the ragdoll's own limbs or the target's
    // colliders could be taken for the ground.
    options.filter = [ragdollRoot, target](const Collider& c) {
        return !c.transform().IsChildOf(*ragdollRoot) && !(target && c.transform().IsChildOf(*target));
    };
    // The same test a body ahead: its colliders hang at or below it, so none of them could pass either.
    options.bodyFilter = [ragdollRoot, target](const Rigidbody& b) {
        return !b.transform().IsChildOf(*ragdollRoot) && !(target && b.transform().IsChildOf(*target));
    };
    RaycastHit hit;
    if (!Physics::Raycast(from, Vector3Down, hit, kGroundProbe, options)) return false;
    groundY = hit.point.y;
    return true;
}

} // namespace tumblix
