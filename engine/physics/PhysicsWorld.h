// The process's Bullet world and the bookkeeping between it and the components (engine/physics internal).
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Object.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tumblix {

template <class> class EngineSystem;
class Component;
class Collider;
class Rigidbody;

// Logs the leaves whose volumes changed, so that a query that keeps the leaves it found in a box may bring
// them up to date from the log instead of walking the trees again.
// A leaf's volume changes where a leaf is made, and where setAabb updates it (out of its fattened volume, or
// out of the fixed set); each of these is logged with the volume it got. Nothing else grows a volume: the
// step's move of resting leaves to the fixed set shrinks each to its own box (which its fattened volume
// holds), and rebalancing moves no leaf's volume. A leaf destroyed (or the pool reset) starts a new log, as
// a kept leaf may be gone; so does a log grown past its cap.
class CountingBroadphase : public btDbvtBroadphase {
public:
    // A moved leaf is paired once per step, by the step's own search of the moving leaves against both
    // trees, instead of against both trees at each move: bodies moved by code before the step and every
    // awake body in it would otherwise each walk the whole tree as they move.
    CountingBroadphase();

    // A leaf's new volume and its proxy's m_uniqueId; its proxy is movedProxy() at the same place.
    struct alignas(16) Moved {
        float min[3];
        int id;
        float max[3];
        int unused;
    };
    // What is kept from an older log must be found again in the trees.
    std::uint64_t logEpoch() const { return epoch_; }
    // In the order the volumes changed; a leaf changed twice is in it twice, the later the current one.
    const Moved* moved() const { return moved_.data(); }
    const btDbvtProxy* movedProxy(std::size_t i) const { return movedProxies_[i]; }
    std::size_t movedCount() const { return count_; }
    // The highest m_uniqueId given to a proxy so far.
    int topId() const { return topId_; }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;
    // setAabb for an object that only code moves: its leaf is grown along the move (see the definition).
    // boxPassFollows: the world's own box pass sets this box again before the next pair search.
    void MoveScripted(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi,
                      btDispatcher* dispatcher, bool boxPassFollows);

private:
    void Log(const btDbvtProxy* proxy);
    void Restart();
    std::uint64_t epoch_ = 0;
    // Their cap's worth, made once.
    std::vector<Moved> moved_;
    std::vector<const btDbvtProxy*> movedProxies_;
    std::size_t count_ = 0;
    int topId_ = 0;
};

class PhysicsWorld {
public:
    // What a Bullet object's user index says it is.
    enum Kind : int { kForeign = 0, kColliderObject = 0x7b1c01, kBodyObject = 0x7b1c02 };
    // What a Bullet object of ours stands for, read straight from it: the collider whose own object it is, or
    // the body it was made for (null for other kinds). Inline: the queries' filters ask for every object.
    static Collider* OwnCollider(const btCollisionObject& o) {
        return o.getUserIndex() == kColliderObject ? static_cast<Collider*>(o.getUserPointer()) : nullptr;
    }
    static Rigidbody* MadeFor(const btCollisionObject& o) {
        return o.getUserIndex() == kBodyObject ? static_cast<Rigidbody*>(o.getUserPointer()) : nullptr;
    }

    static PhysicsWorld& Get();
    // A new run: no pairs, default gravity, layers and trigger queries.
    void Reset();
    // Before a query: pushes what changed into Bullet, unless nothing has since the last sync.
    void SyncForQuery();
    // A collider or body edit that the next sync must see (shape, material of a child, kinematic switch):
    // that sync looks at everything.
    void MarkEdited() { edited_ = full_ = true; }
    // A MovePosition or MoveRotation waiting for the next sync.
    void MarkMoving(Rigidbody& b);
    // Bullet's pose or the leaf of b may no longer be its written move.
    void ForgetWrittenMove(Rigidbody& b);
    // Rigidbody::MoveKinematic of a kinematic body in the world.
    void PlaceKinematic(Rigidbody& b, const Vector3& p, const Quaternion& q);
    // From the transform watches: what the next sync has to look at.
    void NoteMoved(Rigidbody& b);
    void NoteMoved(Collider& c);
    // None before the first use.
    static PhysicsWorld* Existing();

    btDiscreteDynamicsWorld& bt() { return *world_; }
    CountingBroadphase& broadphase() { return *broadphase_; }

    void Add(Collider& c);
    void Remove(Collider& c, bool deliverExits);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    // Which collider belongs to which body may have changed.
    void MarkRebind() { rebind_ = true; }
    // Raised whenever a collider joins or leaves a body's shapes (a rebinding, a collider removed).
    std::uint64_t colliderSetChanges() const { return colliderSets_; }
    // Filtering inputs changed (layers, matrix, trigger or kinematic flags) for one object.
    void Readd(btRigidBody& object);
    void RebuildBodyShape(Rigidbody& b);

    // Pushes what changed into Bullet. The step's own sync also gives every body its velocity at the start
    // of the step.
    void Sync(bool beforeStep);
    // updateSingleAabb for an object that code moved (see the definition for what it leaves out).
    void UpdateBox(btCollisionObject& object);
    void Step();

    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
    Rigidbody* RigidbodyOf(const btCollisionObject* object) const;
    bool ObjectPasses(const btCollisionObject* object, const QueryOptions& options, bool hitTriggers) const;
    bool ColliderPasses(const Collider& c, const QueryOptions& options, bool hitTriggers) const;
    bool HitTriggers(const QueryOptions& options) const;

    // Settings.
    Vector3 gravity{0, -9.81f, 0};
    void SetGravity(const Vector3& g);
    bool queriesHitTriggers = true;
    std::array<std::uint32_t, 32> layerCollides{};
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const { return (layerCollides[a & 31] >> (b & 31)) & 1u; }

    CallbackList<> beforeStep;
    CallbackList<> afterStep;
    std::int64_t steps = 0;

private:
    template <class> friend class EngineSystem;
    PhysicsWorld();
    void Rebind();
    void EnsureOwnObject(Collider& c);
    void DropOwnObject(Collider& c);
    bool MovedNeedShapes() const;
    void SyncAll();
    void SyncMoved();
    template <class T> static void Take(T& x, std::vector<T*>& work);
    template <class T> static void TakeListed(std::vector<T*>& moved, std::vector<T*>& work);
    void PushBody(Rigidbody& b);
    void PushCollider(Collider& c);
    void Reindex();
    void ReadBack();
    // A shape rides on a body when it is on the body's own object and part of its compound: every write of
    // the body moves it too. Before such a write, the riders not yet noted are marked taken.
    static bool RidesOn(Collider& c, const Rigidbody& b);
    static void TakeRiders(Rigidbody& b);
    void CollectEvents();

    struct Filter : btOverlapFilterCallback {
        PhysicsWorld* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    struct Pair {
        // Sides in creation order; the ids order pairs the same way every run.
        const Collider* ka = nullptr;
        const Collider* kb = nullptr;
        std::int64_t ida = 0, idb = 0;
        Ref<Collider> a, b;
        bool trigger = false;
        // Contact data of the current step, a's point of view; the points are in deliveryContacts_.
        Vector3 impulse{0, 0, 0};
        std::size_t firstContact = 0, contactCount = 0;
    };
    // One touching manifold of a step, before manifolds of the same pair are merged.
    struct Touch {
        std::int64_t ida, idb;
        Collider* a;
        Collider* b;
        bool trigger;
        bool swap;
        // The manifold's place in the dispatcher's list: orders manifolds of one pair.
        int order;
        const btPersistentManifold* manifold;
    };

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<CountingBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    Filter filter_;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    bool rebind_ = false;
    bool edited_ = true;
    bool full_ = true;
    // Bodies and colliders noted as moved (or with a move pending) since they were last pushed, in the
    // order they were noted; an entry whose note_ is no longer kListed was handled since.
    std::vector<Rigidbody*> movedBodies_;
    std::vector<Collider*> movedColliders_;
    std::vector<Rigidbody*> bodyWork_;
    std::vector<Collider*> colliderWork_;
    std::uint64_t syncs_ = 0;
    std::uint64_t syncedParents_ = ~0ull;
    std::uint64_t syncedTransforms_ = 0, syncedLayers_ = 0;
    bool refilterAll_ = false;
    bool bodiesSorted_ = false;
    enum EventKind { kEnter, kStay, kExit };
    struct Delivery {
        EventKind kind;
        bool trigger;
        // Either side's objects had a listening component when it was queued.
        bool heard;
        Ref<Collider> a, b;
        Vector3 impulse;
        // This delivery's contacts in deliveryContacts_.
        std::size_t firstContact, contactCount;
    };
    void Deliver(const Delivery& d);
    // One of c's objects (its own, its body's) ever had a component that listens for contacts.
    static bool Heard(const Collider& c);
    void Queue(EventKind kind, const Pair& p);

    // Pairs touching after the last step, sorted by their ids. Both lists and the scratch below keep their
    // storage between steps, so a step in a steady scene allocates nothing.
    std::vector<Pair> pairs_;
    std::vector<Pair> previous_;
    std::vector<Touch> touches_;
    std::vector<Delivery> deliveries_;
    std::vector<ContactPoint> deliveryContacts_;
    std::vector<Ref<Component>> comps_;
    // Raised whenever a collider joins a body (whose object may have listeners).
    std::uint64_t bindings_ = 0;
    std::uint64_t colliderSets_ = 0;
    Collision collision_;
    bool stepping_ = false;
};

} // namespace tumblix
