// Bone table of the humanoid (metres, kilograms) and its assembly. Bones hang down the -y axis from their
// joint; every body sits at the middle of its bone so its centre of mass is where gravity should act.
#include "engine/ragdoll/Humanoid.h"

#include "engine/av/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/AnimatedBody.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"

#include <memory>

namespace tumblix {

namespace {

enum class Shape { Box, Sphere, Capsule };

struct BoneDef {
    const char* name;
    int parent;
    Vector3 rest;   // from the parent bone
    Vector3 centre; // of the body, in the bone's frame
    Shape shape;
    Vector3 size; // box: size; sphere: (radius); capsule: (radius, height)
    float mass;
    JointLimits limits;
};

// Left is -x. Joint limits are about the bone's own axes, in degrees.
// clang-format off
const BoneDef kBones[kHumanBoneCount] = {
    // name, parent, rest, centre, shape, size, kg, joint limits
    {"Hips", -1, {0, 0.95f, 0}, {0, 0, 0}, Shape::Box, {0.3f, 0.2f, 0.2f}, 10,
     {}},
    {"Spine", 0, {0, 0.12f, 0}, {0, 0.17f, 0}, Shape::Box, {0.3f, 0.32f, 0.2f}, 12,
     {{-25, -30, -25}, {45, 30, 25}}},
    {"Head", 1, {0, 0.40f, 0}, {0, 0.13f, 0}, Shape::Sphere, {0.12f, 0, 0}, 4,
     {{-40, -60, -30}, {50, 60, 30}}},
    {"UpperArm.L", 1, {-0.25f, 0.30f, 0}, {0, -0.15f, 0}, Shape::Capsule, {0.05f, 0.30f, 0}, 2,
     {{-150, -80, -150}, {60, 80, 20}}},
    {"LowerArm.L", 3, {0, -0.30f, 0}, {0, -0.14f, 0}, Shape::Capsule, {0.045f, 0.28f, 0}, 1.5f,
     {{-145, -70, -5}, {5, 70, 5}}},
    {"UpperArm.R", 1, {0.25f, 0.30f, 0}, {0, -0.15f, 0}, Shape::Capsule, {0.05f, 0.30f, 0}, 2,
     {{-150, -80, -20}, {60, 80, 150}}},
    {"LowerArm.R", 5, {0, -0.30f, 0}, {0, -0.14f, 0}, Shape::Capsule, {0.045f, 0.28f, 0}, 1.5f,
     {{-145, -70, -5}, {5, 70, 5}}},
    {"UpperLeg.L", 0, {-0.1f, -0.06f, 0}, {0, -0.21f, 0}, Shape::Capsule, {0.07f, 0.42f, 0}, 6,
     {{-120, -40, -50}, {40, 40, 15}}},
    {"LowerLeg.L", 7, {0, -0.42f, 0}, {0, -0.22f, 0}, Shape::Capsule, {0.055f, 0.44f, 0}, 4,
     {{-5, -10, -5}, {145, 10, 5}}},
    {"UpperLeg.R", 0, {0.1f, -0.06f, 0}, {0, -0.21f, 0}, Shape::Capsule, {0.07f, 0.42f, 0}, 6,
     {{-120, -40, -15}, {40, 40, 50}}},
    {"LowerLeg.R", 9, {0, -0.42f, 0}, {0, -0.22f, 0}, Shape::Capsule, {0.055f, 0.44f, 0}, 4,
     {{-5, -10, -5}, {145, 10, 5}}},
};
// clang-format on

} // namespace

const char* HumanBoneName(HumanBone bone) {
    return kBones[static_cast<int>(bone)].name;
}

Humanoid BuildHumanoid(GameObject& root, const HumanoidOptions& options) {
    Humanoid h;
    GameObject& body = root.CreateChild("Body");
    h.body = &body;
    auto& animator = body.AddComponent<Animator>();
    animator.AddParameter("Forward", AnimatorControllerParameterType::Float);
    animator.AddParameter("Right", AnimatorControllerParameterType::Float);
    animator.AddParameter("OnGround", AnimatorControllerParameterType::Bool, 1);
    animator.AddParameter("Hit", AnimatorControllerParameterType::Trigger);
    h.animator = &animator;

    auto& animated = body.AddComponent<AnimatedBody>();
    animated.animator = &animator;
    std::array<GameObject*, kHumanBoneCount> bones{};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        const BoneDef& s = kBones[i];
        GameObject& parent = s.parent < 0 ? body : *bones[static_cast<std::size_t>(s.parent)];
        GameObject& bone = parent.CreateChild(s.name);
        bone.transform().SetLocalPosition(s.rest);
        bones[static_cast<std::size_t>(i)] = &bone;
        animated.bones[static_cast<std::size_t>(i)] = &bone;
    }
    h.animatedBody = &animated;
    // The muscles take the standing pose as their joints' rest.
    animated.Pose(0);

    GameObject& rag = root.CreateChild("Ragdoll");
    rag.SetLayer(options.ragdollLayer);
    auto& ragdoll = rag.AddComponent<RagdollController>();
    h.ragdoll = &ragdoll;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        const BoneDef& s = kBones[i];
        const Transform& bone = bones[static_cast<std::size_t>(i)]->transform();
        GameObject& m = rag.CreateChild(s.name);
        m.SetLayer(options.ragdollLayer);
        m.transform().SetPositionAndRotation(bone.TransformPoint(s.centre), bone.rotation());
        auto& rb = m.AddComponent<Rigidbody>();
        rb.SetMass(s.mass);
        rb.SetDrag(0.05f);
        rb.SetAngularDrag(0.5f);
        Collider* c = nullptr;
        switch (s.shape) {
        case Shape::Box:
            c = &m.AddComponent<BoxCollider>(s.size);
            break;
        case Shape::Sphere:
            c = &m.AddComponent<SphereCollider>(s.size.x);
            break;
        case Shape::Capsule:
            c = &m.AddComponent<CapsuleCollider>(s.size.x, s.size.y, 1);
            break;
        }
        c->SetMaterial(PhysicMaterial{options.friction, 0});
        ragdoll.AddMuscle(s.name, rb, *bones[static_cast<std::size_t>(i)], s.parent, s.limits);
    }

    GameObject& puppetObject = root.CreateChild("Puppet");
    auto& puppet = puppetObject.AddComponent<PuppetBehaviour>();
    puppet.ragdoll = &ragdoll;
    puppet.targetRoot = &root;
    animated.puppet = &puppet;
    h.puppet = &puppet;
    return h;
}

} // namespace tumblix
