// Keeps the avatar's visible mesh on its ragdoll's pelvis, so that what is drawn stumbles, falls and gets up
// with the physical body rather than with the animation it follows. What is drawn never reaches below what
// carries the avatar: the capsule's foot while the puppet keeps its balance (the pelvis sags a few
// centimetres as the legs run), else the lowest point of the ragdoll's bodies (the drawn body is wider than
// they are, and would sink half into the floor when lying on it).
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"

#include <vector>

namespace tumblix {
class MeshRenderer;
}

class RagdollMesh : public tumblix::Component {
public:
    tumblix::Ref<tumblix::RagdollController> ragdoll;
    tumblix::Ref<tumblix::PuppetBehaviour> puppet;
    tumblix::Ref<tumblix::GameObject> capsuleFoot; // the avatar's root, at the foot of its motor's capsule

    void Start() override;
    void LateUpdate() override;
    std::string TypeName() const override { return "RagdollMesh"; }

    // World heights of the lowest drawn point under this object, of the ragdoll's lowest point, and of what
    // the drawn body stands on now.
    float DrawnLowest() const;
    float RagdollLowest() const;
    float SupportHeight() const;

private:
    tumblix::Ref<tumblix::Rigidbody> pelvis_;
    tumblix::Vector3 offsetPosition_{0, 0, 0}; // the mesh's pose in the pelvis's frame, standing
    tumblix::Quaternion offsetRotation_{1, 0, 0, 0};
    std::vector<tumblix::Ref<tumblix::MeshRenderer>> renderers_;
};
