// Keeps the avatar's visible mesh on its ragdoll's pelvis, so that what is drawn stumbles, falls and gets up
// with the physical body rather than with the animation it follows.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollController.h"

class RagdollMesh : public tumblix::Component {
public:
    tumblix::Ref<tumblix::RagdollController> ragdoll;

    void Start() override;
    void LateUpdate() override;
    std::string TypeName() const override { return "RagdollMesh"; }

private:
    tumblix::Ref<tumblix::Rigidbody> pelvis_;
    tumblix::Vector3 offsetPosition_{0, 0, 0}; // the mesh's pose in the pelvis's frame, standing
    tumblix::Quaternion offsetRotation_{1, 0, 0, 0};
};
