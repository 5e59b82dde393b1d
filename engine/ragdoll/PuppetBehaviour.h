// The balance state machine over a ragdoll: balanced while it tracks its animation, unpinned when knocked
// out, getting up (prone or supine, by how it lies) once it has come to rest, then balanced again.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ragdoll/RagdollController.h"

#include <limits>

namespace tumblix {

enum class PuppetState {
    Puppet,   // balanced: pinned to the animation
    Unpinned, // off balance: limp, falling
    GetUp,    // following the get-up animation back to balance
};

class PuppetBehaviour : public Component {
public:
    // The ragdoll it acts on (designer wiring).
    Ref<RagdollController> ragdoll;
    // The transform the game moves, which carries the animated body; moved under the fallen ragdoll.
    Ref<GameObject> targetRoot;

    // Gets up by itself once the body has come to rest.
    bool canGetUp = true;
    // A balanced muscle further than this from its target (m) loses balance; infinity never does.
    float knockOutDistance = 0.6f;
    // While off balance the target root follows the fallen ragdoll, and the get-up starts where it lies.
    bool canMoveTarget = true;

    // Per second, how fast lowered pin and muscle weights come back while balanced.
    float pinRegainSpeed = 1.5f;
    // Muscle weight while off balance: how much the limp body still holds its shape.
    float unpinnedMuscleWeight = 0.25f;
    // Seconds down before a get-up may start, and the pelvis speed (m/s) below which it counts as resting,
    // held for restTime seconds.
    float minDownTime = 1.0f;
    float maxRestSpeed = 0.3f;
    float restTime = 0.3f;
    // Seconds the get-up animation takes; the pins come back over its first pinRampShare.
    float getUpDuration = 1.6f;
    float pinRampShare = 0.6f;

    PuppetState state() const { return state_; }
    // Raises the state's event when the state changes; setting the current state does nothing.
    void SetState(PuppetState state);
    // Loses balance now.
    void Unpin() { SetState(PuppetState::Unpinned); }

    CallbackList<>& onLoseBalance() { return onLoseBalance_; }
    CallbackList<>& onRegainBalance() { return onRegainBalance_; }
    CallbackList<>& onGetUpProne() { return onGetUpProne_; }
    CallbackList<>& onGetUpSupine() { return onGetUpSupine_; }

    // The current (or last) get-up: face down or up, and how far along, 0..1.
    bool getUpProne() const { return getUpProne_; }
    float getUpProgress() const { return getUpProgress_; }

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "PuppetBehaviour"; }

    // Called by the ragdoll system each physics step, before the drives.
    void StepBehaviour(float dt);

private:
    void StepPuppet(RagdollController& r, float dt);
    void StepUnpinned(RagdollController& r, float dt);
    void StepGetUp(RagdollController& r, float dt);
    void BeginGetUp();
    void MoveTarget(RagdollController& r, bool faceBody);
    bool GroundBelow(const RagdollController& r, const Vector3& from, float& groundY) const;
    static void Raise(const CallbackList<>& event);

    PuppetState state_ = PuppetState::Puppet;
    float downTime_ = 0;
    float restingFor_ = 0;
    bool getUpProne_ = true;
    float getUpProgress_ = 0;
    bool warnedCarried_ = false;
    CallbackList<> onLoseBalance_, onRegainBalance_, onGetUpProne_, onGetUpSupine_;
};

} // namespace tumblix
