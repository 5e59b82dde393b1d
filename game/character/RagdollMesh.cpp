#include "game/character/RagdollMesh.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

using namespace tumblix;

void RagdollMesh::Start() {
    RagdollController* rig = ragdoll.get();
    const int root = rig ? rig->rootMuscle() : -1;
    if (root < 0) return;
    Rigidbody* body = rig->muscles()[static_cast<std::size_t>(root)].rigidbody.get();
    if (!body) return;
    pelvis_ = body;
    const Quaternion inverse = Inverse(body->rotation());
    offsetPosition_ = Rotate(inverse, transform().position() - body->position());
    offsetRotation_ = inverse * transform().rotation();
}

void RagdollMesh::LateUpdate() {
    const RagdollController* rig = ragdoll.get();
    const Rigidbody* body = pelvis_.get();
    if (!rig || !body || !rig->isActive()) return;
    const Quaternion q = body->rotation();
    transform().SetPositionAndRotation(body->position() + Rotate(q, offsetPosition_), q * offsetRotation_);
}
