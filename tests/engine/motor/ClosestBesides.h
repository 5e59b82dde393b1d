// Bullet's own closest convex cast, as a reference for the motor's sweeps: every object but one (the motor's
// own body) may be hit.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace tumblix::testing {

struct ClosestBesides : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    ClosestBesides(const btTransform& from, const btTransform& to, const btCollisionObject* besides)
        : ClosestConvexResultCallback(from.getOrigin(), to.getOrigin()), self(besides) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return p->m_clientObject != self && ClosestConvexResultCallback::needsCollision(p);
    }
};

} // namespace tumblix::testing
