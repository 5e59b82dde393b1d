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
#include <unordered_map>
#include <vector>

namespace tumblix {

template <class> class EngineSystem;
class Component;
class Collider;
class Rigidbody;

class PhysicsWorld {
public:
    // What a Bullet object's user index says it is.
    enum Kind : int { kForeign = 0, kColliderObject = 0x7b1c01, kBodyObject = 0x7b1c02 };

    static PhysicsWorld& Get();
    // A new run: no pairs, default gravity, layers and trigger queries.
    void Reset();
    // None before the first use.
    static PhysicsWorld* Existing();

    btDiscreteDynamicsWorld& bt() { return *world_; }

    void Add(Collider& c);
    void Remove(Collider& c, bool deliverExits);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    // Which collider belongs to which body may have changed.
    void MarkRebind() { rebind_ = true; }
    // Filtering inputs changed (layers, matrix, trigger or kinematic flags) for one object.
    void Readd(btRigidBody& object);
    void RebuildBodyShape(Rigidbody& b);

    void Sync();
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
    void PushPoses();
    void ReadBack();
    void CollectEvents();

    struct Filter : btOverlapFilterCallback {
        PhysicsWorld* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    struct PairKey {
        const Collider* a;
        const Collider* b;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const PairKey& k) const {
            return std::hash<const void*>()(k.a) * 31 ^ std::hash<const void*>()(k.b);
        }
    };
    struct Pair {
        Ref<Collider> a, b;
        bool trigger = false;
        // Contact data of the current step, a's point of view.
        Vector3 impulse{0, 0, 0};
        std::vector<ContactPoint> contacts;
    };

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    Filter filter_;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    bool rebind_ = false;
    bool refilterAll_ = false;
    bool bodiesSorted_ = false;
    enum EventKind { kEnter, kStay, kExit };
    struct Event {
        EventKind kind;
        Pair* pair;
        std::int64_t ida, idb;
    };
    struct Delivery {
        EventKind kind;
        bool trigger;
        Ref<Collider> a, b;
        Vector3 impulse;
        std::vector<ContactPoint> contacts;
    };
    void Deliver(Delivery& d);

    // Pairs touching after the last step, keyed by their colliders in creation order.
    std::unordered_map<PairKey, Pair, PairHash> pairs_;
    // Scratch kept between steps so a step allocates little.
    std::unordered_map<PairKey, Pair, PairHash> previous_;
    std::vector<Pair> gone_;
    std::vector<Event> events_;
    std::vector<Ref<Component>> comps_;
    std::vector<Rigidbody*> written_;
    Collision collision_;
    bool stepping_ = false;
};

} // namespace tumblix
