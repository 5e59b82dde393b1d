// The motor's queries. One filter serves them all: a cheap test of whole objects before Bullet's narrow
// phase (the character's own ragdoll, triggers and masked layers never reach it), then the full test of
// the collider each hit names, which may ask the motor's controller.
#include "engine/motor/MotorQueries.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace tumblix {

namespace {

constexpr float kMaxSweepDistance = 1e3f;

int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

} // namespace

struct CharacterMotor::Queries::Filter {
    CharacterMotor* motor;
    const btCollisionObject* self;
    const btCollisionObject* ignore;
    const Rigidbody* ignoreBody;

    Filter(CharacterMotor& m, const Rigidbody* ignoring)
        : motor(&m), self(m.body_ ? m.body_->body() : nullptr), ignore(ignoring ? ignoring->body() : nullptr),
          ignoreBody(ignoring) {}

    // Before the narrow phase, so it must stay cheap: whole objects that no hit on them could pass.
    bool Object(const btCollisionObject* o) const {
        if (o == self || o == ignore) return false;
        if (Rigidbody* b = Physics::RigidbodyOf(o); b && o == b->body()) {
            for (Collider* c : b->colliders())
                if (motor->ColliderMayCollide(*c)) return true;
            return false;
        }
        Collider* c = Physics::ColliderOf(o);
        return c && motor->ColliderMayCollide(*c);
    }
    // The collider a hit names.
    bool Accept(Collider* c) const {
        return c && (!ignoreBody || c->attachedRigidbody() != ignoreBody) && motor->ColliderValid(c);
    }

    // A sweep or ray hit that is closer than the best so far and whose collider passes: its collider,
    // distance and world normal (not yet normalised).
    template <class Callback>
    bool Closer(const Callback& cb, float fraction, const btCollisionObject* object, int childIndex,
                const btVector3& normalLocal, bool normalInWorldSpace, float length, Hit& hit,
                btVector3& normal) const {
        if (fraction >= cb.m_closestHitFraction) return false;
        Collider* c = Physics::ColliderOf(object, childIndex);
        if (!Accept(c)) return false;
        normal = normalInWorldSpace ? normalLocal : object->getWorldTransform().getBasis() * normalLocal;
        hit.found = true;
        hit.distance = fraction * length;
        hit.collider = c;
        return true;
    }
};

template <class Base> struct CharacterMotor::Queries::Filtered : Base {
    const Filter& filter;
    explicit Filtered(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
};

struct CharacterMotor::Queries::SweepCallback : Filtered<btCollisionWorld::ConvexResultCallback> {
    btVector3 direction;
    float length;
    Hit hit;
    SweepCallback(const Filter& f, const btVector3& d, float l) : Filtered(f), direction(d), length(l) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Hit candidate;
        btVector3 n;
        if (!filter.Closer(*this, r.m_hitFraction, r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo),
                           r.m_hitNormalLocal, normalInWorldSpace, length, candidate, n))
            return m_closestHitFraction;
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        if (n.dot(direction) > 0) n = -n;
        m_closestHitFraction = r.m_hitFraction;
        hit = candidate;
        hit.point = FromBt(r.m_hitPointLocal);
        hit.normal = FromBt(n);
        return r.m_hitFraction;
    }
};

struct CharacterMotor::Queries::RayCallback : Filtered<btCollisionWorld::RayResultCallback> {
    Hit hit;
    float length;
    RayCallback(const Filter& f, float l) : Filtered(f), length(l) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btVector3 n;
        if (!filter.Closer(*this, r.m_hitFraction, r.m_collisionObject, ChildIndex(r.m_localShapeInfo),
                           r.m_hitNormalLocal, normalInWorldSpace, length, hit, n))
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit.normal = FromBt(n.safeNormalize());
        return r.m_hitFraction;
    }
};

// Penetrations: the deepest, or every collider into `touched`.
struct CharacterMotor::Queries::ContactCallback : Filtered<btCollisionWorld::ContactResultCallback> {
    const btCollisionObject* probe;
    Collider* deepestCollider = nullptr;
    Vector3 deepestNormal{0, 0, 0};
    float deepest = 0;
    std::vector<Collider*>* touched = nullptr;
    bool skipDynamic = false;
    ContactCallback(const Filter& f, const btCollisionObject* p) : Filtered(f), probe(p) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        const float distance = cp.getDistance();
        if (distance > 0) return 0;
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = Physics::ColliderOf(other, probeFirst ? index1 : index0);
        if (!filter.Accept(c)) return 0;
        if (skipDynamic)
            if (const Rigidbody* b = c->attachedRigidbody(); b && !b->isKinematic()) return 0;
        if (touched) {
            if (std::find(touched->begin(), touched->end(), c) == touched->end()) touched->push_back(c);
            return 0;
        }
        if (-distance > deepest) {
            deepest = -distance;
            deepestCollider = c;
            // The normal on B points toward A.
            deepestNormal = FromBt(probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
        }
        return 0;
    }
};

namespace {

btTransform ShapePose(float yOffset, const Vector3& position, const Quaternion& rotation) {
    return ToBt(position + Rotate(rotation, Vector3(0, yOffset, 0)), rotation);
}

} // namespace

bool CharacterMotor::Queries::Sweep(CharacterMotor& m, const Vector3& position, const Quaternion& rotation,
                                    const Vector3& direction, float distance, Hit& out,
                                    const Rigidbody* ignoreBody) {
    out = Hit{};
    distance = std::min(distance, kMaxSweepDistance);
    if (!(distance > 0)) return false;
    const Filter f(m, ignoreBody);
    const btVector3 dir = ToBt(direction);
    SweepCallback cb(f, dir, distance);
    const btTransform from = ShapePose(m.CapsuleYOffset, position, rotation);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * distance);
    Physics::world().convexSweepTest(shape.get(), from, to, cb);
    out = cb.hit;
    return out.found;
}

bool CharacterMotor::Queries::Ray(CharacterMotor& m, const Vector3& origin, const Vector3& direction,
                                  float distance, Hit& out) {
    const Filter f(m, nullptr);
    RayCallback cb(f, distance);
    const btVector3 from = ToBt(origin), to = ToBt(origin + direction * distance);
    Physics::world().rayTest(from, to, cb);
    out = cb.hit;
    return out.found;
}

bool CharacterMotor::Queries::Deepest(CharacterMotor& m, const Vector3& position, const Quaternion& rotation,
                                      Collider*& collider, Vector3& normal, float& depth) {
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(ShapePose(m.CapsuleYOffset, position, rotation));
    const Filter f(m, nullptr);
    ContactCallback cb(f, &probe);
    // A dynamic body in the capsule is Bullet's to push out: were the capsule to step aside first, the
    // contact would never form and the body would pass through it.
    cb.skipDynamic = true;
    Physics::world().contactTest(&probe, cb);
    if (!cb.deepestCollider || cb.deepest <= 1e-5f) return false;
    collider = cb.deepestCollider;
    normal = cb.deepestNormal;
    depth = cb.deepest;
    return true;
}

const std::vector<Collider*>& CharacterMotor::Queries::Touching(CharacterMotor& m, const Vector3& position,
                                                                const Quaternion& rotation) {
    touched.clear();
    probe.setCollisionShape(touchShape.get());
    probe.setWorldTransform(ShapePose(m.CapsuleYOffset, position, rotation));
    const Filter f(m, nullptr);
    ContactCallback cb(f, &probe);
    cb.touched = &touched;
    Physics::world().contactTest(&probe, cb);
    return touched;
}

} // namespace tumblix
