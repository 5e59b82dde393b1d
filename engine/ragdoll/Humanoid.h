// The humanoid the character template uses: an animated body of eleven bones, a ragdoll with one muscle per
// bone, and the puppet behaviour over them, built under the object the game moves.
#pragma once

#include "engine/core/GameObject.h"

#include <array>

namespace tumblix {

class Animator;
class AnimatedBody;
class PuppetBehaviour;
class RagdollController;

enum class HumanBone : int {
    Hips,
    Spine,
    Head,
    UpperArmL,
    LowerArmL,
    UpperArmR,
    LowerArmR,
    UpperLegL,
    LowerLegL,
    UpperLegR,
    LowerLegR,
};
inline constexpr int kHumanBoneCount = 11;

const char* HumanBoneName(HumanBone bone);

struct HumanoidOptions {
    int ragdollLayer = 0;
    float friction = 0.8f;
};

struct Humanoid {
    Ref<GameObject> body; // the animated body, carrying the animator
    Ref<Animator> animator;
    Ref<AnimatedBody> animatedBody;
    Ref<PuppetBehaviour> puppet;
    Ref<RagdollController> ragdoll;
};

// Children of `root`: "Body" (animator, bones), "Puppet" and "Ragdoll" (one rigidbody per muscle below it,
// in bone order), standing at root's pose. The ragdoll must not stay below a transform that moves: detach it
// (as the avatar does) before the game moves the root.
Humanoid BuildHumanoid(GameObject& root, const HumanoidOptions& options = {});

} // namespace tumblix
