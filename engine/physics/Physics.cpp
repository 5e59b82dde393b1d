// The physics facade: settings, layer matrix and queries over the process's world.
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tumblix {

namespace {

// Rays and sweeps of unlimited length still need an end point Bullet can handle.
constexpr float kMaxQueryDistance = 1e4f;

PhysicsWorld& W() {
    return PhysicsWorld::Get();
}

// what is the public call's name, used only in the log. Callers return a neutral value when this
// gives false.
bool ValidLayer(int layer, const char* what) {
    if (layer >= 0 && layer < 32) return true;
    Debug::LogError(std::string("Physics.") + what + ": layer " + std::to_string(layer) +
                    " is outside 0..31");
    return false;
}

// Normalised direction and clamped length, or false for a query that cannot hit anything.
bool Direction(const Vector3& dir, float maxDistance, btVector3& unit, float& length) {
    const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The negated comparisons also reject NaN, which fails every ordering test. A maxDistance of 0
    // is accepted here: the ray queries refuse it themselves, while sweeps still report what they
    // overlap at the start.
    if (!(l > 1e-6f) || !(maxDistance >= 0) || std::isnan(maxDistance)) return false;
    unit = ToBt(dir / l);
    // An infinite maxDistance becomes 10000.
    length = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

// One result per collider (meshes report one per triangle), the nearest kept.
class HitSet {
public:
    // index_ maps each collider to its slot in hits_, so a nearer hit overwrites in place.
    // Triangles of one mesh hit at 5 and then 3 leave a single hit at 3; on a tie the first stays.
    void Add(const RaycastHit& h) {
        auto [it, fresh] = index_.try_emplace(h.collider, hits_.size());
        if (fresh)
            hits_.push_back(h);
        else if (h.distance < hits_[it->second].distance)
            hits_[it->second] = h;
    }
    bool Has(const Collider* c) const { return index_.count(c) != 0; }
    // Moves the hits out, so call it once, after the last Add. The stable sort keeps hits at equal
    // distances in the order they were added.
    std::vector<RaycastHit> Sorted() {
        std::stable_sort(hits_.begin(), hits_.end(),
                         [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        return std::move(hits_);
    }

private:
    std::vector<RaycastHit> hits_;
    std::unordered_map<const Collider*, std::size_t> index_;
};

// For a compound Bullet puts the child's index in m_triangleIndex. No info means the object's
// shape was hit as a whole, given as -1.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

// Where the segment from -> to enters a box object, as a fraction of it, with the face's outward normal.
// The box is the shape's with its margin, as Bullet's own ray test sees it. A segment that starts inside
// the box, or enters it at or past maxFraction, does not hit it (Bullet's ray test reports neither).
bool RayEntersBox(const btCollisionObject& o, const btVector3& from, const btVector3& to,
                  btScalar maxFraction, btScalar& fraction, btVector3& normal) {
    // The cast is unchecked: the caller must have tested for BOX_SHAPE_PROXYTYPE first.
    const auto& box = *static_cast<const btBoxShape*>(o.getCollisionShape());
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform& pose = o.getWorldTransform();
    // In the box's frame.
    const btVector3 a = pose.invXform(from);
    // A direction takes only the rotation, and the transpose of a rotation is its inverse. It
    // isn't normalised, so the t values below are fractions of the segment.
    const btVector3 d = pose.getBasis().transpose() * (to - from);
    // enter..exit is the part of the segment inside all slabs handled so far; each axis can only
    // narrow it.
    btScalar enter = 0, exit = 1;
    int face = -1;
    btScalar faceSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Skips the division by zero that a parallel segment would cause below.
        if (d[axis] == 0) {
            // Parallel to this pair of faces: inside the slab for the whole segment, or never in it.
            if (a[axis] < -half[axis] || a[axis] > half[axis]) return false;
            continue;
        }
        btScalar t0 = (-half[axis] - a[axis]) / d[axis];
        btScalar t1 = (half[axis] - a[axis]) / d[axis];
        btScalar sign = -1; // entering through the face at -half
        // Moving toward the negative side, the segment meets the +half face first. With a = 3,
        // half = 1 and d = -4, t0 is 1 and t1 is 0.5; swapped, it enters at 0.5 through the face
        // with sign 1.
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        // enter starts at 0, so only a face crossed after the start sets face. The last slab to be
        // entered decides the normal.
        if (t0 > enter) {
            enter = t0;
            face = axis;
            faceSign = sign;
        }
        exit = std::min(exit, t1);
        // The segment leaves one slab before it enters another, or the box lies behind the start.
        if (enter > exit) return false;
    }
    // No face entered after the start: the segment starts inside (or on) the box.
    if (face < 0 || !(enter < maxFraction)) return false;
    // The normal is one signed axis in the box's frame and is turned into world space by the
    // rotation alone.
    btVector3 local(0, 0, 0);
    local[face] = faceSign;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

// Bullet asks needsCollision for each candidate object and hands hits to addSingleResult, which
// turns them into RaycastHits. Trigger handling is settled once in the constructor. options is a
// reference, so it must outlive the collector.
struct RayCollector : btCollisionWorld::RayResultCallback {
    const QueryOptions& options;
    bool triggers;
    bool closestOnly;
    btVector3 from, to;
    float length;
    HitSet hits;

    RayCollector(const QueryOptions& o, bool closest, const btVector3& f, const btVector3& t, float len)
        : options(o), triggers(W().HitTriggers(o)), closestOnly(closest), from(f), to(t), length(len) {}

    // Filters the object, then deals with boxes on the spot. Returning false for a box keeps
    // Bullet from testing it again, whether or not it was hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!W().ObjectPasses(o, options, triggers)) return false;
        if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        // A box is met in closed form here, in place of Bullet's iterative cast of a point against it.
        btScalar fraction;
        btVector3 normal;
        // Passing the current closest fraction drops boxes beyond a hit already found in a
        // closest-only query; otherwise the limit stays at its initial 1.
        if (RayEntersBox(*o, from, to, m_closestHitFraction, fraction, normal)) {
            btCollisionWorld::LocalRayResult r(o, nullptr, normal, fraction);
            // Bullet declares needsCollision const, but recording a hit changes the collector. The
            // result takes the same path as Bullet's own, with true because the normal is already
            // in world space.
            const_cast<RayCollector*>(this)->addSingleResult(r, true);
        }
        return false;
    }
    // The returned fraction is the limit Bullet uses for the rest of the ray.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = W().ColliderOf(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
        // The object passed as a whole, but the collider behind this child may not. Returning the
        // limit unchanged lets the ray go on to what lies behind.
        if (!c || !W().ColliderPasses(*c, options, triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit h;
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        h.normal = FromBt(n.safeNormalize());
        // The fraction is of the whole ray: 0.25 of a length of 10 is a distance of 2.5.
        h.distance = r.m_hitFraction * length;
        h.collider = c;
        h.rigidbody = c->attachedRigidbody();
        hits.Add(h);
        m_collisionObject = r.m_collisionObject;
        // Pulling the limit in makes Bullet skip anything farther. RaycastAll leaves it alone so
        // that hits behind the first are reported too.
        if (closestOnly) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
};

// Gathers every touching point between a probe shape and the world. probe is kept to tell which
// side of a contact pair is the other object, since Bullet may pass the two in either order.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const QueryOptions& options;
    bool triggers;
    const btCollisionObject* probe;
    std::vector<ShapeContact> contacts;

    OverlapCollector(const QueryOptions& o, const btCollisionObject* p)
        : options(o), triggers(W().HitTriggers(o)), probe(p) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return W().ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), options,
                                triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are merely close, with a positive distance. Exactly 0
        // counts as touching.
        if (cp.getDistance() > 0) return 0;
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        // The index must come from the same side as the object, or a compound would give the wrong
        // child.
        Collider* c = W().ColliderOf(other, probeFirst ? index1 : index0);
        if (!c || !W().ColliderPasses(*c, options, triggers)) return 0;
        ShapeContact s;
        s.collider = c;
        // The normal on B points toward A: toward the probe when the probe is A.
        btVector3 n = probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        s.normal = FromBt(n);
        // The point on the surface of the object found, not on the probe's.
        s.point = FromBt(probeFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA());
        // Penetration is a negative distance in Bullet, so -0.02 becomes a depth of 0.02.
        s.depth = -cp.getDistance();
        contacts.push_back(s);
        return 0;
    }
};

// Gathers hits along a convex sweep. skip holds the colliders overlapped at the start, which Sweep
// reports itself, so none appears twice. The closest fraction is never lowered, so farther
// colliders are still found.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const QueryOptions& options;
    bool triggers;
    btVector3 direction;
    float length;
    const HitSet& skip;
    HitSet hits;

    SweepCollector(const QueryOptions& o, const btVector3& dir, float len, const HitSet& initial)
        : options(o), triggers(W().HitTriggers(o)), direction(dir), length(len), skip(initial) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return W().ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), options,
                                triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = W().ColliderOf(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
        if (!c || skip.Has(c) || !W().ColliderPasses(*c, options, triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        n.safeNormalize();
        // The surface normal faces back along the sweep.
        if (n.dot(direction) > 0) n = -n;
        RaycastHit h;
        // Used as a world point as it stands; only the normal may still need rotating.
        h.point = FromBt(r.m_hitPointLocal);
        h.normal = FromBt(n);
        // How far the shape travels before touching, not the distance from its start to the hit
        // point.
        h.distance = r.m_hitFraction * length;
        h.collider = c;
        h.rigidbody = c->attachedRigidbody();
        hits.Add(h);
        return m_closestHitFraction;
    }
};

// Syncs the world, then tests a temporary object that is never added to it. One collider may
// appear several times, once per contact point.
std::vector<ShapeContact> Contacts(const btCollisionShape& shape, const btTransform& pose,
                                   const QueryOptions& options) {
    W().SyncForQuery();
    btCollisionObject probe;
    // setCollisionShape takes a non-const pointer, hence the cast.
    probe.setCollisionShape(const_cast<btCollisionShape*>(&shape));
    probe.setWorldTransform(pose);
    OverlapCollector cb(options, &probe);
    W().bt().contactTest(&probe, cb);
    return std::move(cb.contacts);
}

// Keeps each collider's first appearance, in contact order. The search is linear, so the cost
// grows with contacts times distinct colliders.
std::vector<Collider*> Distinct(const std::vector<ShapeContact>& contacts) {
    std::vector<Collider*> out;
    for (auto& c : contacts)
        if (std::find(out.begin(), out.end(), c.collider) == out.end()) out.push_back(c.collider);
    return out;
}

// Works in two passes: an overlap test at the start pose, then the sweep itself for everything not
// already overlapped. The caller keeps ownership of shape, which is used only during the call.
std::vector<RaycastHit> Sweep(const btConvexShape& shape, const btTransform& start, const Vector3& dir,
                              float maxDistance, const QueryOptions& options) {
    btVector3 unit;
    float length;
    if (!Direction(dir, maxDistance, unit, length)) return {};
    HitSet initial;
    for (auto& c : Contacts(shape, start, options)) {
        RaycastHit h;
        h.collider = c.collider;
        h.rigidbody = c.collider->attachedRigidbody();
        // An overlap has no single entry surface, so the normal simply faces back along the sweep.
        h.normal = FromBt(-unit);
        initial.Add(h);
    }
    SweepCollector cb(options, unit, length, initial);
    // With no distance to cover, the starting overlaps are the whole answer.
    if (length > 0) {
        btTransform end = start;
        end.setOrigin(start.getOrigin() + unit * length);
        W().bt().convexSweepTest(&shape, start, end, cb);
    }
    // Must come after the sweep. Starting overlaps go first, and the swept hits follow nearest
    // first, so front() is the one the single-hit casts want.
    std::vector<RaycastHit> out = initial.Sorted();
    std::vector<RaycastHit> swept = cb.hits.Sorted();
    out.insert(out.end(), swept.begin(), swept.end());
    return out;
}

// A Bullet capsule stands along y: the rotation that lays it from point1 to point2.
btTransform CapsulePose(const Vector3& p1, const Vector3& p2) {
    const btVector3 a = ToBt(p1), b = ToBt(p2);
    btVector3 axis = b - a;
    btQuaternion q = btQuaternion::getIdentity();
    // With both points in one place there is no axis to align; identity will do, as the capsule is
    // then a sphere.
    if (axis.length2() > 1e-12f) {
        axis.normalize();
        const btVector3 up(0, 1, 0);
        const btVector3 cross = up.cross(axis);
        // The turn from y to the axis is about their cross product by the angle whose cosine is d.
        // From (0,0,0) to (2,0,0), d is 0 and the cross is (0,0,-1): a quarter turn that lays y
        // along x. The clamp below keeps rounding from pushing d past 1, where acos gives NaN.
        const float d = up.dot(axis);
        // Parallel to y the cross product vanishes and can't serve as an axis. Pointing up needs
        // no turn; pointing down takes a half turn about x.
        if (cross.length2() < 1e-12f)
            q = d > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
        else
            q = btQuaternion(cross.normalized(), std::acos(std::clamp(d, -1.0f, 1.0f)));
    }
    // Bullet centres the capsule on its origin, so the pose sits midway between the points.
    return btTransform(q, (a + b) * 0.5f);
}

} // namespace

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// With a body, the body's object is reported, even when the collider touched sits on a child of
// it.
GameObject* Collision::gameObject() const {
    if (rigidbody) return &rigidbody->gameObject();
    return collider ? &collider->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    GameObject* g = gameObject();
    return g ? &g->transform() : nullptr;
}

Vector3 Physics::gravity() {
    return W().gravity;
}

void Physics::SetGravity(const Vector3& g) {
    W().SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    return W().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
    W().queriesHitTriggers = hit;
}

// The world stores which layers collide, the opposite of ignoring, so the flag is inverted here
// and again in GetIgnoreLayerCollision.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a, "IgnoreLayerCollision") || !ValidLayer(b, "IgnoreLayerCollision")) return;
    W().SetLayerCollision(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // A bad layer is logged and reads as not ignored.
    if (!ValidLayer(a, "GetIgnoreLayerCollision") || !ValidLayer(b, "GetIgnoreLayerCollision")) return false;
    return !W().LayersCollide(a, b);
}

int Physics::GetLayerCollisionMask(int layer) {
    if (!ValidLayer(layer, "GetLayerCollisionMask")) return 0;
    return static_cast<int>(W().layerCollides[layer]);
}

// On a miss hit is left untouched. The world is synced before the test so that pending transform
// and shape changes count.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      const QueryOptions& options) {
    btVector3 unit;
    float length;
    if (!Direction(direction, maxDistance, unit, length) || length <= 0) return false;
    W().SyncForQuery();
    const btVector3 from = ToBt(origin), to = from + unit * length;
    RayCollector cb(options, true, from, to, length);
    W().bt().rayTest(from, to, cb);
    // Closest-only still may record several hits, since a nearer one can turn up after a farther
    // one; sorting brings the nearest to the front.
    auto hits = cb.hits.Sorted();
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      const QueryOptions& options) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, options);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, const QueryOptions& options) {
    btVector3 unit;
    float length;
    if (!Direction(direction, maxDistance, unit, length) || length <= 0) return {};
    W().SyncForQuery();
    const btVector3 from = ToBt(origin), to = from + unit * length;
    // false keeps the limit at the ray's end, so the result has one hit for each collider met,
    // nearest first.
    RayCollector cb(options, false, from, to, length);
    W().bt().rayTest(from, to, cb);
    return cb.hits.Sorted();
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, const QueryOptions& options) {
    // Runs the full sweep and takes its first entry, so a collider already overlapping the sphere
    // at the start wins over one farther along.
    auto hits = SphereCastAll(origin, radius, direction, maxDistance, options);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, const QueryOptions& options) {
    // A zero, negative or NaN radius turns the sweep into a plain ray, which then follows the
    // ray's rules: no hit for zero length.
    if (!(radius > 0)) return RaycastAll(origin, direction, maxDistance, options);
    W().SyncForQuery();
    btSphereShape sphere(radius);
    return Sweep(sphere, btTransform(btQuaternion::getIdentity(), ToBt(origin)), direction, maxDistance,
                 options);
}

int Physics::SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                std::span<RaycastHit> results, float maxDistance,
                                const QueryOptions& options) {
    auto hits = SphereCastAll(origin, radius, direction, maxDistance, options);
    // Hits beyond the size of results are dropped from the far end. The return value is the number
    // written, and later entries of results keep their old contents.
    const std::size_t n = std::min(hits.size(), results.size());
    std::copy_n(hits.begin(), n, results.begin());
    return static_cast<int>(n);
}

bool Physics::CapsuleCast(const Vector3& p1, const Vector3& p2, float radius, const Vector3& direction,
                          RaycastHit& hit, float maxDistance, const QueryOptions& options) {
    auto hits = CapsuleCastAll(p1, p2, radius, direction, maxDistance, options);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::CapsuleCastAll(const Vector3& p1, const Vector3& p2, float radius,
                                                const Vector3& direction, float maxDistance,
                                                const QueryOptions& options) {
    // Unlike the sphere cast, there is no fallback to a ray: a radius that isn't positive finds
    // nothing.
    if (!(radius > 0)) return {};
    W().SyncForQuery();
    // Bullet's height is the distance between the cap centres, which is what p1 and p2 are. Points
    // 1 apart with radius 0.5 make a capsule 2 long overall.
    btCapsuleShape capsule(radius, glm::length(p2 - p1));
    return Sweep(capsule, CapsulePose(p1, p2), direction, maxDistance, options);
}

std::vector<RaycastHit> Physics::BoxCastAll(const Vector3& center, const Vector3& halfExtents,
                                            const Vector3& direction, const Quaternion& orientation,
                                            float maxDistance, const QueryOptions& options) {
    W().SyncForQuery();
    // Flat or negative extents are raised to 0.0001 so that Bullet gets a box with volume.
    btBoxShape box(ToBt(glm::max(halfExtents, Vector3(1e-4f))));
    return Sweep(box, ToBt(center, orientation), direction, maxDistance, options);
}

std::vector<RaycastHit> Physics::ConvexCastAll(const btConvexShape& shape, const Vector3& position,
                                               const Quaternion& rotation, const Vector3& direction,
                                               float maxDistance, const QueryOptions& options) {
    W().SyncForQuery();
    return Sweep(shape, ToBt(position, rotation), direction, maxDistance, options);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius,
                                              const QueryOptions& options) {
    // A zero or negative radius becomes a tiny probe, so the call acts as a point test. Contacts
    // does the syncing.
    btSphereShape sphere(std::max(radius, 1e-4f));
    return Distinct(Contacts(sphere, btTransform(btQuaternion::getIdentity(), ToBt(center)), options));
}

std::vector<Collider*> Physics::OverlapCapsule(const Vector3& p1, const Vector3& p2, float radius,
                                               const QueryOptions& options) {
    btCapsuleShape capsule(std::max(radius, 1e-4f), glm::length(p2 - p1));
    return Distinct(Contacts(capsule, CapsulePose(p1, p2), options));
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, const QueryOptions& options) {
    btBoxShape box(ToBt(glm::max(halfExtents, Vector3(1e-4f))));
    return Distinct(Contacts(box, ToBt(center, orientation), options));
}

std::vector<ShapeContact> Physics::ShapeContacts(const btConvexShape& shape, const Vector3& position,
                                                 const Quaternion& rotation, const QueryOptions& options) {
    // Returns the raw contacts, without Distinct, because the points, normals and depths are what
    // differ between them.
    return Contacts(shape, ToBt(position, rotation), options);
}

void Physics::Simulate() {
    W().Step();
}
void Physics::SyncTransforms() {
    W().SyncForQuery();
}
// Nothing is synced here, unlike in the queries above: call SyncTransforms before querying this
// world directly if objects have moved.
btDiscreteDynamicsWorld& Physics::world() {
    return W().bt();
}
// childIndex picks the collider within a body's compound, as ChildIndex reads it from a Bullet
// result.
Collider* Physics::ColliderOf(const btCollisionObject* o, int childIndex) {
    return W().ColliderOf(o, childIndex);
}
Rigidbody* Physics::RigidbodyOf(const btCollisionObject* o) {
    return W().RigidbodyOf(o);
}
// Returns the world's own list by reference, so callbacks added to it take effect directly.
CallbackList<>& Physics::onBeforeStep() {
    return W().beforeStep;
}
CallbackList<>& Physics::onAfterStep() {
    return W().afterStep;
}
std::int64_t Physics::stepCount() {
    return W().steps;
}

} // namespace tumblix
