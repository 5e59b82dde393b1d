// Muscle hits reach the ragdoll through the broadcaster; its going away takes the joints down first.
#include "engine/ragdoll/CollisionBroadcaster.h"

#include "engine/core/Log.h"
#include "engine/ragdoll/RagdollController.h"

namespace tumblix {

void CollisionBroadcaster::Hit(float unpin, const Vector3& force, const Vector3& position) {
    RagdollController* r = ragdoll.get();
    if (!r) {
        Debug::LogError("CollisionBroadcaster: " + gameObject().name() +
                        " belongs to no ragdoll; hit ignored");
        return;
    }
    r->Hit(muscleIndex, unpin, force, position);
}

void CollisionBroadcaster::OnDisable() {
    // The body on this object may be freed before the ragdoll's next step; its joints must not outlive it.
    if (RagdollController* r = ragdoll.get()) r->DropJoints();
}

} // namespace tumblix
