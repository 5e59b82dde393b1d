// The physics facade: one Bullet world per process, stepped by the engine each fixed step, with its queries,
// the layer-collision matrix, contact/trigger records and the hooks other engine modules build on.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btConvexShape;

namespace tumblix {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

enum class ForceMode {
    Force,          // mass * distance / s^2, over the step
    Acceleration,   // distance / s^2, over the step, whatever the mass
    Impulse,        // mass * distance / s, at once
    VelocityChange, // distance / s, at once, whatever the mass
};

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // the collider's attached body, or none
    Transform* transform() const;
};

struct ContactPoint {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0}; // from the other collider toward the receiver
    float separation = 0;    // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A contact as the receiver sees it; every pointer is live for the duration of the callback.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other collider's body, or none
    Vector3 relativeVelocity{0, 0, 0}; // the other's velocity minus the receiver's, before the step
    Vector3 impulse{0, 0, 0};          // total impulse applied to the receiver in the step
    std::vector<ContactPoint> contacts;

    // The other body's object, else the other collider's.
    GameObject* gameObject() const;
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

// Filters shared by every query. `ignore` excludes one collider (usually the caster's own); `filter`, when
// set, must return true for a collider to be reported.
struct QueryOptions {
    QueryOptions() = default;
    explicit QueryOptions(int mask, QueryTriggerInteraction t = QueryTriggerInteraction::UseGlobal)
        : layerMask(mask), triggers(t) {}

    int layerMask = ~(1 << 2); // every layer but "Ignore Raycast"
    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
    const Collider* ignore = nullptr;
    const Rigidbody* ignoreBody = nullptr; // every collider of this body
    std::function<bool(const Collider&)> filter;
    // Bodies it turns down are skipped whole, with every collider of theirs, before any shape is tested.
    std::function<bool(const Rigidbody&)> bodyFilter;
};

// A contact found by an overlap test with a shape of one's own (for motors resolving penetrations).
struct ShapeContact {
    Collider* collider = nullptr;
    Vector3 point{0, 0, 0};  // on the other collider's surface
    Vector3 normal{0, 0, 0}; // from the other collider toward the probe
    float depth = 0;         // penetration, positive when overlapping
};

class Physics {
public:
    static constexpr int kAllLayers = ~0;
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Settings; Engine::Reset restores the defaults.
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // The layer-collision matrix: symmetric, every pair collides by default.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The layers a layer collides with, as a mask.
    static int GetLayerCollisionMask(int layer);

    // Closest hit along a ray; colliders the ray starts inside are not hit.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, const QueryOptions& options = {});
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        const QueryOptions& options = {});
    // One hit per collider, sorted by distance.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity,
                                              const QueryOptions& options = {});

    // Sweeps. Every variant reports colliders the shape overlaps at the start at distance 0, with point zero
    // and the normal opposite the direction; the others at the distance the shape travels before touching.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, const QueryOptions& options = {});
    static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius,
                                                 const Vector3& direction, float maxDistance = kInfinity,
                                                 const QueryOptions& options = {});
    // The closest results.size() hits, sorted by distance; returns how many were written.
    static int SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                  std::span<RaycastHit> results, float maxDistance = kInfinity,
                                  const QueryOptions& options = {});
    // A capsule given by the centres of its two end spheres.
    static bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius,
                            const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                            const QueryOptions& options = {});
    static std::vector<RaycastHit> CapsuleCastAll(const Vector3& point1, const Vector3& point2, float radius,
                                                  const Vector3& direction, float maxDistance = kInfinity,
                                                  const QueryOptions& options = {});
    static std::vector<RaycastHit> BoxCastAll(const Vector3& center, const Vector3& halfExtents,
                                              const Vector3& direction, const Quaternion& orientation,
                                              float maxDistance = kInfinity,
                                              const QueryOptions& options = {});
    // Any convex shape at a pose (for motors with shapes of their own).
    static std::vector<RaycastHit> ConvexCastAll(const btConvexShape& shape, const Vector3& position,
                                                 const Quaternion& rotation, const Vector3& direction,
                                                 float maxDistance, const QueryOptions& options = {});

    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                                const QueryOptions& options = QueryOptions(kAllLayers));
    static std::vector<Collider*> OverlapCapsule(const Vector3& point1, const Vector3& point2, float radius,
                                                 const QueryOptions& options = QueryOptions(kAllLayers));
    static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& orientation = Quaternion(1, 0, 0, 0),
                                             const QueryOptions& options = QueryOptions(kAllLayers));
    // Penetrating contacts of a convex shape at a pose, one entry per contact point.
    static std::vector<ShapeContact> ShapeContacts(const btConvexShape& shape, const Vector3& position,
                                                   const Quaternion& rotation,
                                                   const QueryOptions& options = QueryOptions(kAllLayers));

    // Runs one physics step now (the engine does this each fixed step; tests of raw stepping may call it).
    static void Simulate();
    // Pushes pending changes (new components, code moves, shape edits) into Bullet without stepping.
    static void SyncTransforms();

    // For engine modules that drive Bullet directly (motor, ragdoll). The world exists once asked for.
    static btDiscreteDynamicsWorld& world();
    // The collider behind a Bullet object (childIndex picks the child of a compound body), or none.
    static Collider* ColliderOf(const btCollisionObject* object, int childIndex = -1);
    static Rigidbody* RigidbodyOf(const btCollisionObject* object);
    // Raised inside each step: right before Bullet steps (after code moves were pushed) and right after
    // the bodies were read back (before contact and trigger callbacks).
    static CallbackList<>& onBeforeStep();
    static CallbackList<>& onAfterStep();
    // Steps run so far in this run.
    static std::int64_t stepCount();
};

} // namespace tumblix
