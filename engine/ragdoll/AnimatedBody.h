// Procedural animation of the humanoid's bones, read by the ragdoll each physics step: standing, a run cycle
// driven by "Forward", a jump pose while not "OnGround", a flinch on "Hit", and the prone and supine get-ups
// while the puppet behaviour gets up.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ragdoll/Humanoid.h"

#include <array>
#include <string>

namespace tumblix {

class Animator;
class PuppetBehaviour;

// The hips' position in the body, and every bone's local rotation as Euler degrees.
struct BodyPose {
    Vector3 hips{0, 0.95f, 0};
    std::array<Vector3, kHumanBoneCount> euler{};
};

class AnimatedBody : public Component {
public:
    Ref<Animator> animator;
    Ref<PuppetBehaviour> puppet;
    std::array<Ref<GameObject>, kHumanBoneCount> bones;

    std::string forwardParameter = "Forward";
    std::string onGroundParameter = "OnGround";
    std::string hitParameter = "Hit";

    // Stride cycles per second at "Forward" 1; the cycle quickens up to 1.5 times beyond it.
    float strideFrequency = 1.5f;
    // Per second: how fast the run and the jump pose blend in; a flinch lasts flinchTime seconds.
    float runBlendSpeed = 5;
    float airBlendSpeed = 8;
    float flinchTime = 0.4f;

    // Advances the animation by dt seconds and writes the bones.
    void Pose(float dt);
    void FixedUpdate() override;
    std::string TypeName() const override { return "AnimatedBody"; }

private:
    float Float(const std::string& name) const;
    bool Bool(const std::string& name, bool fallback) const;
    void Apply(const BodyPose& pose);

    float phase_ = 0;
    float run_ = 0;
    float air_ = 0;
    float flinch_ = 1e9f; // seconds since the last "Hit"
    // Each bone's last Euler angles and their rotation: most bones hold still through much of a stride.
    struct BoneTurn {
        bool set = false;
        Vector3 euler{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
    };
    std::array<BoneTurn, kHumanBoneCount> turns_{};
};

} // namespace tumblix
