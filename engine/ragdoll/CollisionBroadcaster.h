// Sits on every muscle's body so that what strikes the body can reach its muscle (and its ragdoll).
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace tumblix {

class RagdollController;

class CollisionBroadcaster : public Component {
public:
    Ref<RagdollController> ragdoll;
    int muscleIndex = -1;

    // A muscle hit: unpin amount, impulse, world point of the hit.
    void Hit(float unpin, const Vector3& force, const Vector3& position);

    void OnDisable() override;
    std::string TypeName() const override { return "CollisionBroadcaster"; }
};

} // namespace tumblix
