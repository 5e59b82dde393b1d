// The motor's queries. One filter serves them all: a cheap test of whole objects before Bullet's narrow
// phase (the character's own ragdoll, triggers and masked layers never reach it), then the full test of
// the collider each hit names, which may ask the motor's controller.
#include "engine/motor/MotorQueries.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <xmmintrin.h>

namespace tumblix {

namespace {

constexpr float kMaxSweepDistance = 1e3f;
// How far past a query's box the kept leaves reach, so that the rest of the step's queries (the ground
// probe looks half a metre down) fit in it too; further costs more to gather than it saves.
constexpr float kNearbyReach = 1.0f;
// A query's box must sit this far inside the kept box: the tree's own ray test against a leaf rounds.
constexpr float kNearbySlack = 0.05f;

// The broadphase's ray culling (btSingleSweepCallback, btSingleRayCallback and btDbvt::rayTestInternal),
// computed the same way so that exactly the same leaves pass.
struct RayCull {
    btVector3 from;
    btVector3 inverse;
    unsigned int signs[3];
    btScalar lambdaMax;

    RayCull(const btVector3& a, const btVector3& b, bool sweep) : from(a) {
        const btVector3 d = b - a;
        btVector3 dir;
        if (sweep) {
            dir = d.fuzzyZero() ? btVector3(0, 0, 0) : d.normalized();
        } else {
            dir = d;
            dir.normalize();
        }
        for (int i = 0; i < 3; ++i) {
            inverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
            signs[i] = inverse[i] < 0.0;
        }
        lambdaMax = dir.dot(d);
    }
    bool Passes(const btDbvtVolume& v, const btVector3& shapeMin, const btVector3& shapeMax) const {
        const btVector3 bounds[2] = {v.Mins() - shapeMax, v.Maxs() - shapeMin};
        btScalar tmin = 1.f;
        return btRayAabb2(from, inverse, signs, bounds, tmin, 0.f, lambdaMax);
    }
};

// The leaves of a tree whose volumes meet `box`, on a kept stack instead of btDbvt::collideTV's per-call
// allocation.
template <class Leaf>
void WalkLeaves(const btDbvtNode* root, const btDbvtVolume& box, std::vector<const btDbvtNode*>& stack,
                Leaf&& leaf) {
    if (!root) return;
    if (stack.size() < 64) stack.resize(64);
    const btDbvtNode** top = stack.data();
    std::size_t n = 0;
    top[n++] = root;
    do {
        const btDbvtNode* node = top[--n];
        if (!Intersect(node->volume, box)) continue;
        if (node->isinternal()) {
            if (n + 2 > stack.size()) {
                stack.resize(stack.size() * 2);
                top = stack.data();
            }
            top[n++] = node->childs[0];
            top[n++] = node->childs[1];
        } else {
            leaf(static_cast<const btDbvtProxy*>(node->data));
        }
    } while (n > 0);
}

// A box about a query's shape over its whole path, widened by the slack that the tree's ray tests may round
// by: a leaf outside it cannot pass the query's ray cull.
struct PathBox {
    btDbvtVolume box;
    PathBox(const btVector3& min, const btVector3& max) {
        const btVector3 slack(kNearbySlack, kNearbySlack, kNearbySlack);
        box = btDbvtVolume::FromMM(min - slack, max + slack);
    }
    bool Meets(const btDbvtVolume& v) const { return Intersect(v, box); }
};

bool Inside(const btVector3& min, const btVector3& max, const btVector3& outerMin,
            const btVector3& outerMax) {
    const btVector3 slack(kNearbySlack, kNearbySlack, kNearbySlack);
    const btVector3 lo = min - slack, hi = max + slack;
    return lo.x() >= outerMin.x() && lo.y() >= outerMin.y() && lo.z() >= outerMin.z() &&
           hi.x() <= outerMax.x() && hi.y() <= outerMax.y() && hi.z() <= outerMax.z();
}

int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

constexpr btScalar kTouch = 0.001f; // Bullet's conservative advancement stops this close
constexpr btScalar kClear = 1e-4f;  // past rounding
// Penetration recovery moves out of penetrations deeper than kMinDepth. One shown to be no deeper than
// kShallow is left out without asking Bullet, whose depths for the shallow contacts of a capsule resting on a
// face come from its distance of the shapes' cores (no penetration solver), true to far better than the
// difference.
constexpr btScalar kMinDepth = 1e-5f;
constexpr btScalar kShallow = 5e-6f;
// A compound of more children than this is left to Bullet's own culling of them.
constexpr int kMaxClearChildren = 16;

// The parameter in [0, 1] of the point of segment p + t d nearest the box |x_k| <= he_k. The squared distance
// is convex in t, and its slope (x - clamp(x)) . d is linear between the parameters where x crosses a face's
// plane: the slope's sign change is found among those and solved on its piece.
btScalar NearestOnSegment(const btVector3& p, const btVector3& d, const btVector3& he) {
    const btVector3 nhe = -he;
    const auto slope = [&](btScalar t) {
        const btVector3 x = p + d * t;
        btVector3 c = x;
        c.setMax(nhe);
        c.setMin(he);
        return (x - c).dot(d);
    };
    btScalar lo = 0, slopeLo = slope(0);
    if (slopeLo >= 0) return 0;
    const btScalar slopeEnd = slope(1);
    if (slopeEnd <= 0) return 1;
    btScalar cuts[6];
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        if (d[k] == 0) continue;
        for (const btScalar face : {-he[k], he[k]}) {
            const btScalar t = (face - p[k]) / d[k];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    for (int i = 0; i <= n; ++i) {
        const btScalar hi = i < n ? cuts[i] : btScalar(1);
        const btScalar slopeHi = i < n ? slope(hi) : slopeEnd;
        if (slopeHi >= 0) return lo + (hi - lo) * (-slopeLo / (slopeHi - slopeLo));
        lo = hi;
        slopeLo = slopeHi;
    }
    return 1;
}

// Whether the capsule's core (its four corners `ends`) lies further than `r` beyond another shape along `v`,
// the offset from that shape's nearest point to the core's: `reach(axis)` is how far the shape reaches along
// the unit vector of `v`.
template <class Reach>
bool ClearAlong(const btVector3 (&ends)[4], const btVector3& v, btScalar r, const Reach& reach) {
    const btScalar length = v.length();
    if (!(length > r)) return false;
    const btVector3 axis = v / length;
    btScalar near = ends[0].dot(axis);
    for (const btVector3& e : ends)
        near = std::min(near, e.dot(axis));
    return near - reach(axis) > r;
}

// Whether the capsule's core, the segment bottom-top moved by `path` (given by its four corners in the box's
// frame: top and bottom, then both moved), keeps further than `r` from the box |x_k| <= he_k. Any axis that
// separates the two by more than `r` shows it: the box's own axes are tried, then the line between the
// nearest points, found by turns along the segment and along the path.
bool CoreClear(const btVector3 (&ends)[4], const btVector3& he, btScalar r) {
    btVector3 lo = ends[0], hi = ends[0];
    for (const btVector3& e : ends) {
        lo.setMin(e);
        hi.setMax(e);
    }
    for (int k = 0; k < 3; ++k)
        if (lo[k] - r > he[k] || hi[k] + r < -he[k]) return true;
    const btVector3& bottom = ends[1];
    const btVector3 segment = ends[0] - ends[1], path = ends[3] - ends[1];
    const btVector3 nhe = -he;
    // The offset from the box of the core's point at (u, t): u along the segment, t along the path.
    const auto offset = [&](btScalar u, btScalar t) {
        const btVector3 x = bottom + segment * u + path * t;
        btVector3 c = x;
        c.setMax(nhe);
        c.setMin(he);
        return x - c;
    };
    // Near at either end of the path: nothing to show.
    btScalar u = NearestOnSegment(bottom, segment, he), t = 0;
    btVector3 v = offset(u, t);
    if (!(v.length2() > r * r)) return false;
    if (!path.fuzzyZero()) {
        const btScalar uEnd = NearestOnSegment(bottom + path, segment, he);
        const btVector3 w = offset(uEnd, 1);
        if (!(w.length2() > r * r)) return false;
        if (w.length2() < v.length2()) {
            u = uEnd;
            t = 1;
        }
        // From the nearer end, turns along the path and along the segment.
        for (int turn = 0; turn < 2; ++turn) {
            t = NearestOnSegment(bottom + segment * u, path, he);
            u = NearestOnSegment(bottom + path * t, segment, he);
        }
        v = offset(u, t);
    }
    return ClearAlong(ends, v, r, [&he](const btVector3& axis) {
        return he.x() * btFabs(axis.x()) + he.y() * btFabs(axis.y()) + he.z() * btFabs(axis.z());
    });
}

// Whether the capsule's core (as for CoreClear) keeps further than `r` from the segment q0-q1: along the line
// between the nearest points, found by turns along the core's segment, its path and the other segment.
bool CoreClear(const btVector3 (&ends)[4], const btVector3& q0, const btVector3& q1, btScalar r) {
    const btVector3& bottom = ends[1];
    const btVector3 segment = ends[0] - ends[1], path = ends[3] - ends[1], other = q1 - q0;
    const auto along = [](const btVector3& from, const btVector3& d, const btVector3& target) {
        const btScalar dd = d.length2();
        return dd > 0 ? btClamped((target - from).dot(d) / dd, btScalar(0), btScalar(1)) : btScalar(0);
    };
    btScalar u = 0.5f, t = 0, w = 0.5f;
    for (int turn = 0; turn < 3; ++turn) {
        const btVector3 q = q0 + other * w;
        u = along(bottom + path * t, segment, q);
        t = along(bottom + segment * u, path, q);
        w = along(q0, other, bottom + segment * u + path * t);
    }
    const btVector3 v = bottom + segment * u + path * t - (q0 + other * w);
    return ClearAlong(ends, v, r,
                      [&q0, &q1](const btVector3& axis) { return std::max(q0.dot(axis), q1.dot(axis)); });
}

// The corners of a capsule's core swept from `from` to `to`, in the frame `pose`: its top and bottom, then
// both moved. `a` and `b` are the core's half axes at the two poses.
void CoreCorners(const btTransform& pose, const btTransform& from, const btVector3& a, const btTransform& to,
                 const btVector3& b, btVector3 (&ends)[4]) {
    ends[0] = pose.invXform(from.getOrigin() + a);
    ends[1] = pose.invXform(from.getOrigin() - a);
    ends[2] = pose.invXform(to.getOrigin() + b);
    ends[3] = pose.invXform(to.getOrigin() - b);
}

// An object of boxes and capsules (one, or a compound of a few) that a capsule (swept from `from` to `to`
// with the same turn, or resting when they are the same) keeps clear of by more than `clearance`. Bullet's
// narrow phase reports distances no shorter than the true one (its boxes round their edges inside the box),
// so a contact test finds no penetration there, and a cast (which stops within kTouch) no hit. `rounded`:
// measured to Bullet's boxes as its narrow phase sees them (the box shrunk by its margin, and the margin
// about that), where a negative `clearance` allows that much penetration.
bool KeepsClear(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                const btCollisionObject& o, btScalar clearance, bool rounded = false) {
    const int up = capsule.getUpAxis();
    const btScalar h = capsule.getHalfHeight(), r = capsule.getRadius() + clearance;
    const btVector3 a = from.getBasis().getColumn(up) * h, b = to.getBasis().getColumn(up) * h;
    const auto clear = [&](const btTransform& pose, const btCollisionShape& shape) {
        const int type = shape.getShapeType();
        if (type != BOX_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
        btVector3 ends[4];
        CoreCorners(pose, from, a, to, b, ends);
        if (type == BOX_SHAPE_PROXYTYPE) {
            const auto& box = static_cast<const btBoxShape&>(shape);
            if (!rounded) return CoreClear(ends, box.getHalfExtentsWithMargin(), r);
            const btVector3 core = box.getHalfExtentsWithoutMargin();
            if (!(core.x() >= 0 && core.y() >= 0 && core.z() >= 0)) return false;
            return CoreClear(ends, core, r + box.getMargin());
        }
        const auto& other = static_cast<const btCapsuleShape&>(shape);
        btVector3 half(0, 0, 0);
        half[other.getUpAxis()] = other.getHalfHeight();
        return CoreClear(ends, half, -half, r + other.getRadius());
    };
    const btCollisionShape& shape = *o.getCollisionShape();
    if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return clear(o.getWorldTransform(), shape);
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    const int children = compound.getNumChildShapes();
    if (children > kMaxClearChildren) return false;
    for (int i = 0; i < children; ++i)
        if (!clear(o.getWorldTransform() * compound.getChildTransform(i), *compound.getChildShape(i)))
            return false;
    return true;
}

// The ground probe against a box, in closed form where the capsule meets the flat part of the face turned
// toward the sweep: everything of the capsule is then on the outer side of that face's plane until it
// touches it, so the first touch is where its lowest point reaches the plane. Bullet's conservative
// advancement finds the same touch (its first step onto a plane lands on it), at the cost of two GJK runs.
// A face plane that the sweep never reaches also rules the box out. Anything else (edges, corners, a
// capsule already across the plane, a grazing sweep) is left to Bullet: false.
bool BoxFaceSweep(const btCapsuleShape& capsule, const btTransform& from, const btVector3& dir,
                  btScalar length, const btCollisionObject& o, btScalar& fraction, btVector3& normal,
                  btVector3& point, bool& hit) {
    if (o.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto& box = *static_cast<const btBoxShape*>(o.getCollisionShape());
    const btVector3 he = box.getHalfExtentsWithMargin();
    const btScalar margin = box.getMargin();
    const btTransform& pose = o.getWorldTransform();
    const btMatrix3x3& basis = pose.getBasis();
    // The face turned most toward the sweep.
    int axis = 0;
    btScalar best = 0;
    for (int k = 0; k < 3; ++k) {
        const btScalar d = basis.getColumn(k).dot(dir);
        if (btFabs(d) > btFabs(best)) {
            best = d;
            axis = k;
        }
    }
    const btVector3 n = basis.getColumn(axis) * (best < 0 ? btScalar(1) : btScalar(-1));
    const btScalar speed = -n.dot(dir);
    if (speed < btScalar(0.5)) return false;
    const btVector3 a = from.getBasis().getColumn(capsule.getUpAxis());
    const btScalar along = a.dot(n);
    if (btFabs(along) < btScalar(0.1)) return false;
    const btVector3 end =
        from.getOrigin() - a * (along > 0 ? capsule.getHalfHeight() : -capsule.getHalfHeight());
    const btVector3 lowest = end - n * capsule.getRadius();
    const btScalar gap = (lowest - pose.getOrigin()).dot(n) - he[axis];
    if (gap < 0) return false;
    if (gap > kTouch && gap - speed * length > 0) {
        hit = false;
        return true;
    }
    const btScalar t = gap > kTouch ? gap / speed : btScalar(0);
    const btVector3 touch = lowest + dir * t;
    const btVector3 local = pose.invXform(touch);
    for (int k = 0; k < 3; ++k)
        if (k != axis && !(btFabs(local[k]) <= he[k] - margin - kTouch)) return false;
    hit = true;
    fraction = t / length;
    normal = n;
    point = touch;
    return true;
}

// Whether the capsule, swept from `from` to `to` with the same turn, runs along or away from a face of a box
// that it touches (to within kTouch) or clears: its core stays over the face's flat part, where the box's
// nearest point is on the face, and no point of it comes nearer the face's plane. The distance to the box
// then never shrinks along the sweep, so nothing of the box stops it. Bullet's conservative advancement would
// say the same, but from a touch its answer rests on the rounding of its contact normal: a move exactly along
// the face came out blocked at the start, by the very platform the character stood on, in about one of eight.
bool RunsAlongFace(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                   const btCollisionObject& o) {
    if (o.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto& box = *static_cast<const btBoxShape*>(o.getCollisionShape());
    const btVector3 he = box.getHalfExtentsWithMargin();
    const btScalar flat = box.getMargin(); // the edges are rounded this far in from the corners
    const btTransform& pose = o.getWorldTransform();
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3 a = from.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
    btVector3 ends[4];
    CoreCorners(pose, from, a, to, a, ends);
    btVector3 lo = ends[0], hi = ends[0];
    for (const btVector3& e : ends) {
        lo.setMin(e);
        hi.setMax(e);
    }
    const btVector3 move = to.getOrigin() - from.getOrigin();
    const btScalar r = capsule.getRadius();
    for (int k = 0; k < 3; ++k) {
        // The face's outward normal is +axis k or -axis k; the move along it, from the world's vectors
        // (exactly zero for a level move over a level face).
        const btScalar out = basis.getColumn(k).dot(move);
        const bool outside =
            (lo[k] - r - he[k] >= -kTouch && out >= 0) || (-he[k] - (hi[k] + r) >= -kTouch && out <= 0);
        if (!outside) continue;
        bool over = true;
        for (int j = 0; j < 3 && over; ++j)
            if (j != k) over = lo[j] >= -(he[j] - flat) && hi[j] <= he[j] - flat;
        if (over) return true;
    }
    return false;
}

} // namespace

struct CharacterMotor::Queries::Filter {
    CharacterMotor* motor;
    const btCollisionObject* self;
    const btCollisionObject* ignore;
    const Rigidbody* ignoreBody;
    // The motor's own capsule, body and layers, read once per query.
    const Collider* capsule;
    const Rigidbody* body;
    std::uint32_t layers;

    Filter(CharacterMotor& m, const Rigidbody* ignoring)
        : motor(&m), self(nullptr), ignore(ignoring ? ignoring->body() : nullptr), ignoreBody(ignoring),
          capsule(m.capsule_.get()), body(m.body_.get()), layers(m.layerMask_) {
        if (body) self = body->body();
    }

    // CharacterMotor::ColliderMayCollide, the layer first: it rules out most of what is near.
    bool LayerPasses(const Collider& c) const { return (layers >> (c.gameObject().layer() & 31)) & 1u; }
    bool MayCollide(const Collider& c) const {
        return LayerPasses(c) && !c.isTrigger() && &c != capsule && !(body && c.attachedRigidbody() == body);
    }
    // Whether the layers alone rule the object out.
    bool Masked(const btCollisionObject* o) const {
        if (const Collider* c = PhysicsWorld::OwnCollider(*o)) return !LayerPasses(*c);
        const Rigidbody* b = PhysicsWorld::MadeFor(*o);
        if (!b || o != b->body() || b->colliders().empty()) return false;
        for (const Collider* c : b->colliders())
            if (LayerPasses(*c)) return false;
        return true;
    }
    // Before the narrow phase, so it must stay cheap: whole objects that no hit on them could pass. Most
    // objects near a motor are its own ragdoll's, each turned away here.
    bool Object(const btCollisionObject* o) const {
        if (o == self || o == ignore) return false;
        // A collider's own object: its body, if any, is another object.
        if (const Collider* c = PhysicsWorld::OwnCollider(*o)) return MayCollide(*c);
        const Rigidbody* b = PhysicsWorld::MadeFor(*o);
        if (!b) return false;
        if (o == b->body()) {
            for (const Collider* c : b->colliders())
                if (MayCollide(*c)) return true;
            return false;
        }
        const Collider* c = Physics::ColliderOf(o);
        return c && MayCollide(*c);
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

btTransform CharacterMotor::Queries::ShapePose(float yOffset, const Vector3& position,
                                               const Quaternion& rotation) {
    // One step's queries mostly share the rotation: its basis and lifted centre are kept for it.
    if (!poseValid || !SameBits(poseOffset, yOffset) || !SameBits(poseRotation, rotation)) {
        poseRotation = rotation;
        poseOffset = yOffset;
        poseLift = Rotate(rotation, Vector3(0, yOffset, 0));
        poseBasis = btTransform(ToBt(rotation)).getBasis();
        poseValid = true;
    }
    return btTransform(poseBasis, ToBt(position + poseLift));
}

const std::vector<const btDbvtProxy*>&
CharacterMotor::Queries::Nearby(const btVector3& min, const btVector3& max, const Filter& f) {
    CountingBroadphase& tree = PhysicsWorld::Get().broadphase();
    const std::uint64_t layerChanges = GameObject::layerChangeCount();
    const std::uint64_t sets = PhysicsWorld::Get().colliderSetChanges();
    // Every id so far has its bit.
    const auto words = (static_cast<std::size_t>(tree.topId()) >> 6) + 1;
    if (known.size() < words) known.resize(words, 0);
    const std::size_t ids = static_cast<std::size_t>(tree.topId()) + 1;
    if (verdicts.size() < ids) verdicts.resize(ids, 0);
    const auto byId = [](const btDbvtProxy* a, const btDbvtProxy* b) { return a->m_uniqueId < b->m_uniqueId; };
    const auto keep = [&](const btDbvtProxy* p) {
        const int id = p->m_uniqueId;
        known[id >> 6] |= std::uint64_t(1) << (id & 63);
        knownIds.push_back(id);
        // The motor's own body: every query's filter turns it away first.
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (o == f.self) return;
        std::uint8_t& verdict = verdicts[static_cast<std::size_t>(id)];
        if (verdict == 0) verdict = f.Masked(o) ? 2 : 1;
        if (verdict == 1) nearby.insert(std::upper_bound(nearby.begin(), nearby.end(), p, byId), p);
    };
    if (nearbyTree == &tree && nearbyEpoch == tree.logEpoch() && nearbyLayers == layerChanges &&
        nearbyMask == f.layers && nearbySets == sets && Inside(min, max, nearbyMin, nearbyMax)) {
        const std::size_t count = tree.movedCount();
        if (nearbySeen == count) return nearby;
        const CountingBroadphase::Moved* moved = tree.moved();
        std::uint64_t* bits = known.data();
        // The box test on all three axes at once; the fourth lane (the id) is left out.
        const __m128 lo = _mm_setr_ps(nearbyMin.x(), nearbyMin.y(), nearbyMin.z(), 0);
        const __m128 hi = _mm_setr_ps(nearbyMax.x(), nearbyMax.y(), nearbyMax.z(), 0);
        // A leaf's volume now is within its last logged one, so no leaf come into the box is missed.
        for (std::size_t i = nearbySeen; i < count; ++i) {
            const CountingBroadphase::Moved& m = moved[i];
            const auto* v = reinterpret_cast<const __m128*>(&m); // min and id, max and the unused lane
            const __m128 in = _mm_and_ps(_mm_cmple_ps(v[0], hi), _mm_cmpge_ps(v[1], lo));
            if ((_mm_movemask_ps(in) & 7) != 7) continue;
            if (!((bits[m.id >> 6] >> (m.id & 63)) & 1u)) keep(tree.movedProxy(i));
        }
        // Those gone from it (a left-out one stays left out).
        const btDbvtVolume box = btDbvtVolume::FromMM(nearbyMin, nearbyMax);
        std::erase_if(nearby, [&](const btDbvtProxy* p) {
            if (Intersect(p->leaf->volume, box)) return false;
            known[p->m_uniqueId >> 6] &= ~(std::uint64_t(1) << (p->m_uniqueId & 63));
            return true;
        });
        nearbySeen = count;
        return nearby;
    }
    // The kept verdicts hold while the layers, the mask and the sets of colliders are those of the last
    // gathering (the log's restart does not matter to them).
    if (nearbyTree != &tree || nearbyLayers != layerChanges || nearbyMask != f.layers || nearbySets != sets)
        verdicts.assign(ids, 0);
    const btVector3 reach(kNearbyReach, kNearbyReach, kNearbyReach);
    nearbyMin = min - reach;
    nearbyMax = max + reach;
    nearbyTree = &tree;
    nearbyEpoch = tree.logEpoch();
    nearbySeen = tree.movedCount();
    nearbyLayers = layerChanges;
    nearbyMask = f.layers;
    nearbySets = sets;
    for (int id : knownIds)
        known[id >> 6] = 0;
    knownIds.clear();
    nearby.clear();
    const btDbvtVolume box = btDbvtVolume::FromMM(nearbyMin, nearbyMax);
    WalkLeaves(tree.m_sets[0].m_root, box, stack, keep);
    WalkLeaves(tree.m_sets[1].m_root, box, stack, keep);
    return nearby;
}

bool CharacterMotor::Queries::Sweep(CharacterMotor& m, const Vector3& position, const Quaternion& rotation,
                                    const Vector3& direction, float distance, Hit& out,
                                    const Rigidbody* ignoreBody, bool ground) {
    out = Hit{};
    distance = std::min(distance, kMaxSweepDistance);
    if (!(distance > 0)) return false;
    const Filter f(m, ignoreBody);
    const btVector3 dir = ToBt(direction);
    SweepCallback cb(f, dir, distance);
    const btTransform from = ShapePose(m.CapsuleYOffset, position, rotation);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * distance);
    // Bullet's box of the cast: the shape's about its turn over the sweep (none here, but the turn it
    // computes from two equal bases may round off zero; kept for exactness). It depends only on the basis
    // and the shape, so it is worked out again only when the character turned.
    const btMatrix3x3& basis = from.getBasis();
    const auto sameRow = [&](int i) {
        return std::memcmp(castBasis[i].m_floats, basis[i].m_floats, 3 * sizeof(btScalar)) == 0;
    };
    if (!castValid || !sameRow(0) || !sameRow(1) || !sameRow(2)) {
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(from, to, 1.0f, linear, angular);
        btTransform turn;
        turn.setIdentity();
        turn.setRotation(from.getRotation());
        shape->calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1.0f, castMin, castMax);
        castBasis = basis;
        castValid = true;
    }
    btVector3 lo = from.getOrigin(), hi = from.getOrigin();
    lo.setMin(to.getOrigin());
    hi.setMax(to.getOrigin());
    // Made for the first leaf that gets this far.
    std::optional<RayCull> cull;
    const PathBox path(lo + castMin, hi + castMax);
    for (const btDbvtProxy* p : Nearby(lo + castMin, hi + castMax, f)) {
        // The cheap tests first; the order of pure tests changes nothing.
        if (!path.Meets(p->leaf->volume)) continue;
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (!f.Object(o)) continue;
        if (!cull) cull.emplace(from.getOrigin(), to.getOrigin(), true);
        if (!cull->Passes(p->leaf->volume, castMin, castMax)) continue;
        if (cb.m_closestHitFraction == btScalar(0.f)) break;
        btScalar fraction;
        btVector3 normal, point;
        bool hit;
        if (ground && BoxFaceSweep(*shape, from, dir, distance, *o, fraction, normal, point, hit)) {
            // As Bullet reports a cast's hit.
            if (hit && fraction < cb.m_closestHitFraction) {
                btCollisionWorld::LocalConvexResult r(o, nullptr, normal, point, fraction);
                cb.addSingleResult(r, true);
            }
            continue;
        }
        if (KeepsClear(*shape, from, to, *o, kTouch + kClear) || RunsAlongFace(*shape, from, to, *o))
            continue;
        btCollisionWorld::objectQuerySingle(shape.get(), from, to, o, o->getCollisionShape(),
                                            o->getWorldTransform(), cb, 0.f);
    }
    out = cb.hit;
    return out.found;
}

bool CharacterMotor::Queries::Ray(CharacterMotor& m, const Vector3& origin, const Vector3& direction,
                                  float distance, Hit& out) {
    const Filter f(m, nullptr);
    RayCallback cb(f, distance);
    const btVector3 from = ToBt(origin), to = ToBt(origin + direction * distance);
    btTransform fromPose, toPose;
    fromPose.setIdentity();
    fromPose.setOrigin(from);
    toPose.setIdentity();
    toPose.setOrigin(to);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    std::optional<RayCull> cull;
    const btVector3 zero(0, 0, 0);
    const PathBox path(lo, hi);
    for (const btDbvtProxy* p : Nearby(lo, hi, f)) {
        if (!path.Meets(p->leaf->volume)) continue;
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (!f.Object(o)) continue;
        if (!cull) cull.emplace(from, to, false);
        if (!cull->Passes(p->leaf->volume, zero, zero)) continue;
        if (cb.m_closestHitFraction == btScalar(0.f)) break;
        btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(), o->getWorldTransform(),
                                        cb);
    }
    out = cb.hit;
    return out.found;
}

void CharacterMotor::Queries::Contacts(ContactCallback& cb) {
    btVector3 min, max;
    probe.getCollisionShape()->getAabb(probe.getWorldTransform(), min, max);
    const btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    btCollisionWorld& world = Physics::world();
    const auto& capsule = *static_cast<const btCapsuleShape*>(probe.getCollisionShape());
    const btTransform& pose = probe.getWorldTransform();
    for (const btDbvtProxy* p : Nearby(min, max, cb.filter)) {
        if (!Intersect(p->leaf->volume, box)) continue;
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o == &probe || !cb.needsCollision(o->getBroadphaseHandle())) continue;
        // The deepest penetration counts only past kMinDepth: one surely shallower than that changes nothing.
        if (cb.touched ? KeepsClear(capsule, pose, pose, *o, kClear)
                       : KeepsClear(capsule, pose, pose, *o, -kShallow, true))
            continue;
        world.contactPairTest(&probe, o, cb);
    }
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
    Contacts(cb);
    if (!cb.deepestCollider || cb.deepest <= kMinDepth) return false;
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
    Contacts(cb);
    return touched;
}

} // namespace tumblix
