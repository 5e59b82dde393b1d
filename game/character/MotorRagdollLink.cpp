/*
 * Couples a motor to a ragdoll's balance through two callbacks: losing balance switches the motor
 * off, regaining it re-seats the motor and switches it on. Both components subscribe in Start and
 * use the stored tokens to unsubscribe in OnDestroy; the callbacks look the motor up again when
 * they fire. One component also feeds the motor's speed to an animator, the other restores the
 * controller's velocity and logs both events.
 */
#include "game/character/MotorRagdollLink.h"

#include "engine/av/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/CharacterController.h"

using namespace tumblix;

namespace character {
void ReseatMotor(CharacterMotor& m) {
    // The pose goes in first, so the motor already sits where its transform is when it is switched
    // on.
    m.SetPositionAndRotation(m.transform().position(), m.transform().rotation(), true);
    m.SetEnabled(true);
}
} // namespace character

namespace {

// Motor and ragdoll layers never collide (for every object on them); a ragdoll counted as ground is logged.
void SeparateLayers(CharacterMotor& motor, PuppetBehaviour& puppet) {
    RagdollController* rig = puppet.ragdoll.get();
    if (!rig) return;
    const int ragdollLayer = rig->gameObject().layer();
    Physics::IgnoreLayerCollision(motor.gameObject().layer(), ragdollLayer);
    // Tests the layer's bit in the mask: for layer 9 the mask is shifted right by 9 and its lowest
    // bit read. The & 31 keeps the shift count within 0 to 31.
    if ((motor.StableGroundLayers >> (ragdollLayer & 31)) & 1u)
        Debug::LogError("The motor's stable ground layers contain the ragdoll's layer " +
                        std::to_string(ragdollLayer));
}

} // namespace

void MotorRagdollLink::Start() {
    // Done ahead of the early return, so it applies even when the puppet or the motor is not set.
    if (Animator* a = animator.get()) a->SetUpdateMode(AnimatorUpdateMode::AnimatePhysics);
    PuppetBehaviour* p = puppet.get();
    CharacterMotor* m = motor.get();
    if (!p || !m) return;
    if (RagdollController* rig = p->ragdoll.get())
        for (Muscle& muscle : rig->muscles())
            if (Rigidbody* rb = muscle.rigidbody.get())
                rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    SeparateLayers(*m, *p);
    lose_ = p->onLoseBalance().Add([this] {
        if (CharacterMotor* mm = motor.get()) mm->SetEnabled(false);
    });
    regain_ = p->onRegainBalance().Add([this] {
        if (CharacterMotor* mm = motor.get()) character::ReseatMotor(*mm);
    });
}

void MotorRagdollLink::Update() {
    Animator* a = animator.get();
    CharacterMotor* m = motor.get();
    // The length of the whole velocity vector, so direction is lost: (3, 0, 4) and (-3, 0, -4)
    // both give 5.
    if (a && m) a->SetFloat("Forward", Magnitude(m->Velocity()));
}

void MotorRagdollLink::OnDestroy() {
    if (PuppetBehaviour* p = puppet.get()) {
        p->onLoseBalance().Remove(lose_);
        p->onRegainBalance().Remove(regain_);
    }
}

void MotorRagdollFixer::Start() {
    PuppetBehaviour* p = puppet.get();
    CharacterMotor* m = motor.get();
    if (!p || !m) return;
    SeparateLayers(*m, *p);
    lose_ = p->onLoseBalance().Add([this] {
        if (CharacterMotor* mm = motor.get()) mm->SetEnabled(false);
        Debug::LogError("LoseBalance");
    });
    regain_ = p->onRegainBalance().Add([this] {
        if (CharacterMotor* mm = motor.get()) character::ReseatMotor(*mm);
        if (CharacterController* c = controller.get()) c->RestoreVelocity();
        Debug::LogError("RestoreBalance");
    });
}

void MotorRagdollFixer::OnDestroy() {
    if (PuppetBehaviour* p = puppet.get()) {
        p->onLoseBalance().Remove(lose_);
        p->onRegainBalance().Remove(regain_);
    }
}
