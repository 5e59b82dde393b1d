// Stand-alone couplings of a character motor to a ragdoll's balance, for characters placed without the
// network: the motor stops while the ragdoll is off balance and is re-seated when it regains it. Gun is an
// empty component.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/ragdoll/PuppetBehaviour.h"

namespace tumblix {
class Animator;
}
class CharacterController;

class MotorRagdollLink : public tumblix::Component {
public:
    tumblix::Ref<tumblix::CharacterMotor> motor;
    tumblix::Ref<tumblix::PuppetBehaviour> puppet;
    tumblix::Ref<tumblix::Animator> animator;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "MotorRagdollLink"; }

private:
    tumblix::CallbackToken lose_, regain_;
};

class MotorRagdollFixer : public tumblix::Component {
public:
    tumblix::Ref<tumblix::CharacterMotor> motor;
    tumblix::Ref<tumblix::PuppetBehaviour> puppet;
    tumblix::Ref<CharacterController> controller;

    void Start() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "MotorRagdollFixer"; }

private:
    tumblix::CallbackToken lose_, regain_;
};

class Gun : public tumblix::Component {
public:
    std::string TypeName() const override { return "Gun"; }
};

namespace character {
// Re-seats a motor at its own transform's pose (no interpolation) and switches it on.
void ReseatMotor(tumblix::CharacterMotor& motor);
} // namespace character
