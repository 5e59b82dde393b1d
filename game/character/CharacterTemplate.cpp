// Root: network view, pose stream, Character, CharacterController, motor with its capsule. Below it: the
// animated body (animator, bones, mesh root with the costume pieces), the camera-follow point, the puppet
// behaviour and the ragdoll, which Character detaches to the scene root at set-up.
#include "game/character/CharacterTemplate.h"

#include "engine/av/Animator.h"
#include "engine/av/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Humanoid.h"
#include "game/character/Character.h"
#include "game/character/CharacterController.h"
#include "game/character/RagdollMesh.h"
#include "game/character/ThePlayer.h"
#include "game/customization/CharacterCreator.h"
#include "net/service/NetworkView.h"
#include "net/service/TransformSync.h"

namespace tumblix::game {

Humanoid BuildAvatar(GameObject& root) {
    Physics::IgnoreLayerCollision(kCharacterLayer, kRagdollLayer);
    root.SetLayer(kCharacterLayer);
    root.AddComponent<Character>();
    auto& controller = root.AddComponent<CharacterController>();
    auto& body = root.AddComponent<Rigidbody>();
    body.SetKinematic(true);
    body.SetUseGravity(false);
    root.AddComponent<CapsuleCollider>(0.5f, 2.0f, 1);
    auto& motor = root.AddComponent<CharacterMotor>();
    motor.StableGroundLayers &= ~(1u << kRagdollLayer);
    // Climbs out of a gap a little wider than the capsule, where an edge holds it below a lower step.
    motor.MaxStepHeight = 0.5f;

    const Humanoid humanoid = BuildHumanoid(root, {kRagdollLayer});
    // The costume's pieces, dressed from the owner's costume keys (the profile's costume offline).
    GameObject& mesh = humanoid.body->CreateChild("MeshRoot");
    root.AddComponent<CharacterCreator>().BuildPieces(mesh.transform());
    auto& drawn = mesh.AddComponent<RagdollMesh>();
    drawn.ragdoll = humanoid.ragdoll;
    drawn.puppet = humanoid.puppet;
    drawn.capsuleFoot = &root;
    for (int layer = 0; layer < 32; ++layer)
        Physics::IgnoreLayerCollision(kAvatarViewLayer, layer);
    GameObject& outline = mesh.CreateChild("ViewOutline");
    outline.SetLayer(kAvatarViewLayer);
    outline.transform().SetLocalPosition(Vector3(0, 1, 0));
    auto& outlineBody = outline.AddComponent<Rigidbody>();
    outlineBody.SetKinematic(true);
    outlineBody.SetUseGravity(false);
    outline.AddComponent<CapsuleCollider>(0.5f, 2.0f, 1);
    GameObject& follow = root.CreateChild("CameraFollowPoint");
    follow.transform().SetLocalPosition(Vector3(0, 1.6f, 0));

    controller.Motor = &motor;
    controller.CharacterAnimator = humanoid.animator;
    controller.CameraFollow = &follow;
    controller.MeshRoot = &mesh;
    return humanoid;
}

namespace {

void BuildCharacter(GameObject& root) {
    root.AddComponent<NetworkView>();
    auto& sync = root.AddComponent<TransformSync>();
    const Humanoid humanoid = BuildAvatar(root);
    sync.animator = humanoid.animator;
    sync.floatParameters = {"Forward"};
    sync.boolParameters = {"OnGround"};
}

void BuildPlayerRig(GameObject& root) {
    auto& rig = root.AddComponent<ThePlayer>();
    GameObject& effect = root.CreateChild("SpawnParticle");
    auto& particle = effect.AddComponent<ParticleSystem>();
    particle.SetDuration(1);
    effect.SetActive(false);
    rig.SpawnParticle = &particle;
}

} // namespace

void RegisterCharacterTemplate() {
    Templates::Register(kCharacterTemplate, BuildCharacter);
    Templates::Register(kPlayerRigTemplate, BuildPlayerRig);
}

} // namespace tumblix::game
