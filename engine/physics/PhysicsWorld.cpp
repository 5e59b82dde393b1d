// The process's Bullet world: binding colliders to bodies, pushing code moves in, reading bodies out,
// and turning Bullet's manifolds into trigger and collision callbacks.
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tumblix {

namespace {

// Resting contacts hover around zero separation; a small allowance keeps them from flickering.
constexpr float kContactOffset = 0.01f;

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

btTransform ObjectPose(const Transform& t) {
    return ToBt(t.position(), t.rotation());
}

btTransform ColliderPose(const Collider& c) {
    const Transform& t = c.transform();
    return ToBt(c.worldCenter(), t.rotation());
}

bool IsCompoundChild(const Collider& c) {
    const Rigidbody* b = c.attachedRigidbody();
    return b && !c.isTrigger() && (b->isKinematic() || !c.concave());
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent())
        ++d;
    return d;
}

// A body's or collider's place in the world's moved list: not in it, waiting in it, or taken by the sync
// that is pushing it.
enum Note : std::uint8_t { kUnnoted = 0, kListed = 1, kTaken = 2 };
// Collider::riding_.
enum Riding : std::uint8_t { kRidingUnknown = 0, kRides = 1, kRidesNot = 2 };

bool SamePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

// A NaN pose would corrupt the broadphase tree for every object. The basis is looked at as it is (a
// non-finite rotation makes a non-finite basis), without turning it back into a quaternion.
bool Finite(const btTransform& t, const GameObject& g) {
    const btMatrix3x3& m = t.getBasis();
    const bool ok = IsFinite(FromBt(t.getOrigin())) && IsFinite(FromBt(m[0])) && IsFinite(FromBt(m[1])) &&
                    IsFinite(FromBt(m[2]));
    if (!ok) Debug::LogError("Physics: " + g.name() + " has a non-finite pose; physics keeps its last one");
    return ok;
}

void AddBody(btDiscreteDynamicsWorld& w, btRigidBody& b) {
    w.addRigidBody(&b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

struct Side {
    bool ours = false;
    bool trigger = false;
    bool dynamic = false;
    const Rigidbody* body = nullptr;
    int layer = 0;
};

Side SideOf(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == PhysicsWorld::kColliderObject) {
        auto* c = static_cast<const Collider*>(o->getUserPointer());
        s.ours = true;
        s.trigger = c->isTrigger();
        s.body = c->attachedRigidbody();
        s.layer = c->gameObject().layer();
    } else if (o->getUserIndex() == PhysicsWorld::kBodyObject) {
        auto* b = static_cast<const Rigidbody*>(o->getUserPointer());
        s.ours = true;
        s.body = b;
        s.dynamic = !b->isKinematic();
        s.layer = b->gameObject().layer();
    }
    return s;
}

} // namespace

// A few steps' worth of moves in a busy room; past it, keepers walk the trees again.
constexpr std::size_t kMovedCap = 16384;

CountingBroadphase::CountingBroadphase() : moved_(kMovedCap), movedProxies_(kMovedCap) {
    m_deferedcollide = true;
}

void CountingBroadphase::Log(const btDbvtProxy* proxy) {
    if (count_ == kMovedCap) Restart();
    const btVector3 &lo = proxy->leaf->volume.Mins(), &hi = proxy->leaf->volume.Maxs();
    moved_[count_] = {{lo.x(), lo.y(), lo.z()}, proxy->m_uniqueId, {hi.x(), hi.y(), hi.z()}, 0};
    movedProxies_[count_++] = proxy;
}

void CountingBroadphase::Restart() {
    ++epoch_;
    count_ = 0;
}

btBroadphaseProxy* CountingBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                                   int collisionFilterMask, btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                                             collisionFilterGroup, collisionFilterMask, dispatcher);
    topId_ = std::max(topId_, proxy->m_uniqueId);
    Log(static_cast<btDbvtProxy*>(proxy));
    return proxy;
}

void CountingBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    Restart();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void CountingBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                 btDispatcher* dispatcher) {
    // A box that still fits its leaf's fattened volume leaves the volume as it was: the common case for
    // bodies that move little. Every other move of a leaf is an update done, or takes it out of the fixed set.
    auto* p = static_cast<btDbvtProxy*>(proxy);
    const bool fixed = p->stage == STAGECOUNT;
    const unsigned done = m_updates_done;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    if (fixed || m_updates_done != done) Log(p);
}

void CountingBroadphase::MoveScripted(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi,
                                      btDispatcher* dispatcher, bool boxPassFollows) {
    // An object moved by code tends to go on moving as it did in this step, or back where it came from (a
    // belt steps ahead and back within each step). When its box leaves its leaf, the leaf is made to hold
    // the box it had, the box it has, and each side's move kAheadSteps more times, with Bullet's margin
    // around that: it is made again where the motion turns or speeds up, not at every step. Bullet itself
    // would give the leaf the new box and the margin alone, so an object moving more than the margin per step
    // was taken out of the tree and put back from its root at every move. A move past kLead on any side,
    // out of the leaf altogether, or out of the fixed set is left to Bullet as it is.
    constexpr btScalar kLead = 0.5f;
    constexpr btScalar kAheadSteps = 3;
    auto* p = static_cast<btDbvtProxy*>(proxy);
    btDbvtNode* leaf = p->leaf;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    const bool moving = p->stage != STAGECOUNT;
    bool holds = leaf->volume.Contain(box);
    if (moving && !holds && Intersect(leaf->volume, box)) {
        const btVector3 dLo = lo - p->m_aabbMin, dHi = hi - p->m_aabbMax;
        btVector3 reach = dLo.absolute();
        reach.setMax(dHi.absolute());
        if (reach.x() <= kLead && reach.y() <= kLead && reach.z() <= kLead) {
            const btVector3 zero(0, 0, 0), margin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
            btVector3 grownLo = lo, grownHi = hi, aheadLo = dLo, aheadHi = dHi;
            grownLo.setMin(p->m_aabbMin);
            grownHi.setMax(p->m_aabbMax);
            aheadLo.setMin(zero);
            aheadHi.setMax(zero);
            btDbvtVolume grown = btDbvtVolume::FromMM(grownLo + aheadLo * kAheadSteps - margin,
                                                      grownHi + aheadHi * kAheadSteps + margin);
            m_sets[0].update(leaf, grown);
            holds = leaf->volume.Contain(box);
            // As Bullet counts and marks an update of its own; the step's pair search pairs the leaf.
            ++m_updates_done;
            m_needcleanup = true;
            Log(p);
        }
    }
    // A leaf that holds the box is not made again: all setAabb would do is take the proxy from its stage list
    // to the head of the current one. Where the world's box pass follows, that pass does the same to it
    // before the pair search, and in its own order, so only the proxy's box (the next move's growth, the
    // same-box test and Bullet's pair cleanup read it) is written here: the list's neighbours, other proxies
    // out of the cache, are left alone.
    if (boxPassFollows && moving && holds) {
        p->m_aabbMin = lo;
        p->m_aabbMax = hi;
        return;
    }
    setAabb(proxy, lo, hi, dispatcher);
}

void CountingBroadphase::resetPool(btDispatcher* dispatcher) {
    Restart();
    btDbvtBroadphase::resetPool(dispatcher);
}

// Only an unnoted one has anything to do: one already listed, or being written by the world itself, is
// passed over before the world is looked up.
void Rigidbody::MoveNote::Moved() {
    if (body->note_ != kUnnoted) return;
    if (auto* w = PhysicsWorld::Existing()) w->NoteMoved(*body);
}

void Collider::MoveNote::Moved() {
    if (collider->note_ != kUnnoted) return;
    if (auto* w = PhysicsWorld::Existing()) w->NoteMoved(*collider);
}

void PhysicsWorld::NoteMoved(Rigidbody& b) {
    if (b.note_ != kUnnoted) return;
    b.note_ = kListed;
    movedBodies_.push_back(&b);
}

void PhysicsWorld::NoteMoved(Collider& c) {
    if (c.note_ != kUnnoted) return;
    c.note_ = kListed;
    movedColliders_.push_back(&c);
}

bool PhysicsWorld::RidesOn(Collider& c, const Rigidbody& b) {
    // What it depends on is read once per binding: the collider's object and its flags lie elsewhere in
    // memory than its note.
    if (c.riding_ == kRidingUnknown)
        c.riding_ = &c.gameObject() == &b.gameObject() && IsCompoundChild(c) ? kRides : kRidesNot;
    return c.riding_ == kRides;
}

void PhysicsWorld::TakeRiders(Rigidbody& b) {
    for (Collider* c : b.colliders_)
        if (c->note_ == kUnnoted && RidesOn(*c, b)) c->note_ = kTaken;
}

void PhysicsWorld::PlaceKinematic(Rigidbody& b, const Vector3& p, const Quaternion& q) {
    // What the next sync would do for the body and the shapes riding on its object is done here: their notes
    // are handled, and a shape with a change of its own still waiting keeps its note.
    Transform& t = b.transform();
    b.note_ = kTaken;
    TakeRiders(b);
    t.SetPositionAndRotation(p, q);
    b.movePosition_.reset();
    b.moveRotation_.reset();
    b.moveWritten_ = false;
    // The interpolation pose stays at the last step's: Bullet derives the kinematic velocity from it.
    btRigidBody& body = *b.body_;
    const btTransform pose = ToBt(p, q);
    body.setWorldTransform(pose);
    UpdateBox(body);
    b.preVelocity_ =
        FromBt((pose.getOrigin() - body.getInterpolationWorldTransform().getOrigin()) / Time::kFixedDeltaTime);
    b.syncedVersion_ = t.version();
    b.note_ = kUnnoted;
    for (Collider* c : b.colliders_)
        if (c->note_ == kTaken) {
            c->syncedVersion_ = b.syncedVersion_;
            c->note_ = kUnnoted;
        }
}

void PhysicsWorld::MarkMoving(Rigidbody& b) {
    edited_ = true;
    b.moveWritten_ = false;
    NoteMoved(b);
}

void PhysicsWorld::ForgetWrittenMove(Rigidbody& b) {
    // The next sync pushes the move again, as it would have without the mark.
    if (!b.moveWritten_) return;
    b.moveWritten_ = false;
    NoteMoved(b);
}

void PhysicsWorld::UpdateBox(btCollisionObject& o) {
    // Only code moves a kinematic body or a collider with no body; their leaves are grown along the move.
    // A kinematic body whose box comes out as its leaf already has it is left alone: it never sleeps, so
    // Bullet's own box pass touches its leaf before the next pair search anyway, and until then an update
    // that changes no volume only marks the leaf as moved. A leaf in the fixed set would leave it.
    auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    const bool kinematic = proxy && o.isKinematicObject() && o.getActivationState() == DISABLE_DEACTIVATION &&
                           proxy->stage != btDbvtBroadphase::STAGECOUNT;
    const bool bodiless = proxy && OwnCollider(o) && o.isStaticObject() && !o.isKinematicObject();
    if (!kinematic && !bodiless) {
        world_->updateSingleAabb(&o);
        return;
    }
    // As updateSingleAabb computes it for an object that is not simulated.
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    if (kinematic) {
        const auto same = [](const btVector3& a, const btVector3& b) {
            return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
        };
        if (same(lo, proxy->m_aabbMin) && same(hi, proxy->m_aabbMax)) return;
        if ((hi - lo).length2() >= btScalar(1e12)) {
            world_->updateSingleAabb(&o); // Bullet takes the oversized object out of the simulation
            return;
        }
    }
    broadphase_->MoveScripted(proxy, lo, hi, dispatcher_.get(), kinematic);
}

void PhysicsWorld::Reindex() {
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        bodies_[i]->index_ = static_cast<int>(i);
    for (std::size_t i = 0; i < colliders_.size(); ++i)
        colliders_[i]->index_ = static_cast<int>(i);
}

PhysicsWorld& PhysicsWorld::Get() {
    return EngineSystem<PhysicsWorld>::Get();
}

PhysicsWorld* PhysicsWorld::Existing() {
    return EngineSystem<PhysicsWorld>::Existing();
}

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<CountingBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(ToBt(gravity));
    // Only active objects move by themselves; everything moved by code gets its box updated explicitly.
    world_->setForceUpdateAllAabbs(false);
    filter_.world = this;
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    layerCollides.fill(~0u);
    Engine::AddSystem(Phase::FixedSimulate, 100, [this] { Step(); });
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity = g;
    world_->setGravity(ToBt(g));
    // Bullet only tells awake bodies; a sleeper would wake up under the old gravity.
    for (Rigidbody* b : bodies_)
        b->SetUseGravity(b->useGravity_);
}

void PhysicsWorld::Reset() {
    // Objects are destroyed after this: no exits for them, and the next run starts from the defaults.
    pairs_.clear();
    SetGravity(Vector3(0, -9.81f, 0));
    queriesHitTriggers = true;
    if (std::any_of(layerCollides.begin(), layerCollides.end(), [](std::uint32_t m) { return m != ~0u; }))
        refilterAll_ = true;
    layerCollides.fill(~0u);
    steps = 0;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    a &= 31;
    b &= 31;
    const std::uint32_t before = layerCollides[a];
    if (collide) {
        layerCollides[a] |= 1u << b;
        layerCollides[b] |= 1u << a;
    } else {
        layerCollides[a] &= ~(1u << b);
        layerCollides[b] &= ~(1u << a);
    }
    if (layerCollides[a] != before) refilterAll_ = true;
}

bool PhysicsWorld::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const Side a = SideOf(o0), b = SideOf(o1);
    if (!a.ours || !b.ours)
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    if (a.body && a.body == b.body) return false;
    if (!world->LayersCollide(a.layer, b.layer)) return false;
    if (a.trigger || b.trigger) return a.body || b.body; // a static trigger needs something with a body
    return a.dynamic || b.dynamic;
}

void PhysicsWorld::Add(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    c.syncedVersion_ = ~0ull;
    c.index_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    c.moveNote_.collider = &c;
    c.moveNote_.Watch(c.transform());
    rebind_ = true;
    edited_ = full_ = true;
}

void PhysicsWorld::Remove(Collider& c, bool deliverExits) {
    if (!c.registered_) return;
    c.registered_ = false;
    std::erase(colliders_, &c);
    c.moveNote_.Unwatch();
    std::erase(movedColliders_, &c);
    c.note_ = kUnnoted;
    c.index_ = -1;
    Reindex();
    Ref<Rigidbody> body = c.body_;
    if (Rigidbody* b = c.body_) {
        std::erase(b->colliders_, &c);
        ++colliderSets_;
        c.body_ = nullptr;
        c.riding_ = kRidingUnknown;
        c.childIndex_ = -1;
        RebuildBodyShape(*b);
    }
    DropOwnObject(c);

    std::vector<Pair> gone;
    std::erase_if(pairs_, [&](Pair& p) {
        if (p.ka != &c && p.kb != &c) return false;
        gone.push_back(std::move(p));
        return true;
    });
    if (!deliverExits) return;
    Ref<Collider> self(c);
    for (auto& p : gone) {
        Ref<Collider> other = p.a == &c ? p.b : p.a;
        Collider* o = other.get();
        if (!o || !o->registered_ || !self) continue;
        // The side going away gets nothing; the other side sees it leave. A callback on the first target
        // may destroy the second.
        std::vector<Ref<GameObject>> targets{Ref<GameObject>(&o->gameObject())};
        if (o->body_ && &o->body_->gameObject() != &o->gameObject())
            targets.emplace_back(&o->body_->gameObject());
        for (const Ref<GameObject>& g : targets) {
            GameObject* go = g.get();
            if (!go || !go->activeInHierarchy()) continue;
            std::vector<Ref<Component>> comps;
            for (auto& comp : go->components())
                if (comp->wantsContacts()) comps.emplace_back(comp.get());
            for (auto& ref : comps) {
                Component* comp = ref.get();
                if (!comp || !self || !other || !comp->isActiveAndEnabled()) continue;
                if (p.trigger) {
                    Lifecycle::GuardCall([&] { comp->OnTriggerExit(&c); });
                } else {
                    Collision col;
                    col.collider = &c;
                    col.rigidbody = body.get();
                    Lifecycle::GuardCall([&] { comp->OnCollisionExit(col); });
                }
            }
        }
    }
}

void PhysicsWorld::Add(Rigidbody& b) {
    if (b.registered_) return;
    b.registered_ = true;
    b.index_ = static_cast<int>(bodies_.size());
    bodies_.push_back(&b);
    b.moveNote_.body = &b;
    b.moveNote_.Watch(b.transform());
    edited_ = full_ = true;
    bodiesSorted_ = false;
    btRigidBody& body = *b.body_;
    const btTransform pose = ObjectPose(b.transform());
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.setCollisionShape(b.empty_.get());
    AddBody(*world_, body);
    b.ApplyMassProps();
    b.SetUseGravity(b.useGravity_);
    b.syncedVersion_ = b.transform().version();
    b.syncedLayer_ = b.gameObject().layer();
    b.shapeDirty_ = true;
    rebind_ = true;
}

void PhysicsWorld::Remove(Rigidbody& b) {
    if (!b.registered_) return;
    b.registered_ = false;
    std::erase(bodies_, &b);
    b.moveNote_.Unwatch();
    std::erase(movedBodies_, &b);
    b.note_ = kUnnoted;
    b.index_ = -1;
    Reindex();
    for (Collider* c : b.colliders_) {
        c->body_ = nullptr;
        c->riding_ = kRidingUnknown;
        c->childIndex_ = -1;
    }
    b.colliders_.clear();
    if (b.body_->getBroadphaseHandle()) world_->removeRigidBody(b.body_.get());
    b.body_->setCollisionShape(b.empty_.get());
    b.compound_.reset();
    b.movePosition_.reset();
    b.moveRotation_.reset();
    b.moveWritten_ = false;
    rebind_ = true;
}

void PhysicsWorld::Readd(btRigidBody& o) {
    if (!o.getBroadphaseHandle()) return;
    // A new leaf: a written move's box is the old leaf's.
    if (Rigidbody* b = MadeFor(o)) ForgetWrittenMove(*b);
    const int activation = o.getActivationState();
    world_->removeRigidBody(&o);
    AddBody(*world_, o);
    o.forceActivationState(activation);
}

void PhysicsWorld::RebuildBodyShape(Rigidbody& b) {
    ForgetWrittenMove(b);
    std::vector<Collider*> members;
    for (Collider* c : b.colliders_) {
        c->childIndex_ = -1;
        if (IsCompoundChild(*c) && c->shape_) members.push_back(c);
    }
    btRigidBody& body = *b.body_;
    std::unique_ptr<btCompoundShape> old = std::move(b.compound_);
    btCollisionShape* shape = b.empty_.get();
    if (members.size() == 1 && &members[0]->gameObject() == &b.gameObject() &&
        members[0]->center_ == Vector3(0, 0, 0)) {
        shape = members[0]->shape_.get();
    } else if (!members.empty()) {
        b.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(members.size()));
        const btTransform inv = ObjectPose(b.transform()).inverse();
        for (std::size_t i = 0; i < members.size(); ++i) {
            b.compound_->addChildShape(inv * ColliderPose(*members[i]), members[i]->shape_.get());
            members[i]->childIndex_ = static_cast<int>(i);
        }
        shape = b.compound_.get();
    }
    // Cached algorithms know the old shape's type.
    if (body.getBroadphaseHandle())
        world_->getPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(), dispatcher_.get());
    body.setCollisionShape(shape);
    const PhysicMaterial m = members.empty() ? PhysicMaterial{} : members[0]->material_;
    body.setFriction(m.friction);
    body.setRestitution(m.bounciness);
    b.ApplyMassProps();
    if (body.getBroadphaseHandle()) world_->updateSingleAabb(&body);
    b.shapeDirty_ = false;
}

void PhysicsWorld::EnsureOwnObject(Collider& c) {
    const bool kinematic = c.body_ != nullptr;
    int flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.own_ && c.own_->getCollisionFlags() == flags && c.own_->getCollisionShape() == c.shape_.get())
        return;
    if (!c.own_) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape_.get());
        c.own_ = std::make_unique<btRigidBody>(info);
        c.own_->setUserIndex(kColliderObject);
        c.own_->setUserPointer(&c);
    } else if (c.own_->getBroadphaseHandle()) {
        world_->removeRigidBody(c.own_.get());
    }
    btRigidBody& o = *c.own_;
    o.setCollisionShape(c.shape_.get());
    o.setCollisionFlags(flags);
    o.setFriction(c.material_.friction);
    o.setRestitution(c.material_.bounciness);
    const btTransform pose = ColliderPose(c);
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    AddBody(*world_, o);
    // Triggers stay awake so that bodies resting inside them, or moved into them, are still seen.
    if (c.isTrigger_ || kinematic) o.forceActivationState(DISABLE_DEACTIVATION);
    c.syncedVersion_ = c.transform().version();
    c.syncedLayer_ = c.gameObject().layer();
}

void PhysicsWorld::DropOwnObject(Collider& c) {
    if (!c.own_) return;
    if (c.own_->getBroadphaseHandle()) world_->removeRigidBody(c.own_.get());
    c.own_.reset();
}

void PhysicsWorld::Rebind() {
    rebind_ = false;
    for (Collider* c : colliders_) {
        Rigidbody* want = nullptr;
        for (Transform* t = &c->transform(); t && !want; t = t->parent())
            if (auto* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->registered_) want = rb;
        if (want == c->body_) continue;
        if (Rigidbody* old = c->body_) {
            std::erase(old->colliders_, c);
            old->shapeDirty_ = true;
        }
        c->body_ = want;
        c->riding_ = kRidingUnknown;
        ++bindings_;
        ++colliderSets_;
        c->childIndex_ = -1;
        if (want) {
            want->colliders_.push_back(c);
            want->shapeDirty_ = true;
        }
    }
}

void PhysicsWorld::SyncForQuery() {
    if (!edited_ && !rebind_ && !refilterAll_ && syncedTransforms_ == Transform::changeCount() &&
        syncedLayers_ == GameObject::layerChangeCount())
        return;
    Sync(false);
}

void PhysicsWorld::Sync(bool beforeStep) {
    ++syncs_;
    if (full_ || refilterAll_ || rebind_ || syncedLayers_ != GameObject::layerChangeCount() || MovedNeedShapes())
        SyncAll();
    else
        SyncMoved();
    if (beforeStep) {
        // Bullet saved every kinematic pose as the step's start: a body not moved since has no velocity now.
        const float dt = Time::kFixedDeltaTime;
        for (Rigidbody* b : bodies_) {
            const btRigidBody& body = *b->body_;
            if (b->pushedIn_ == syncs_ || !body.getBroadphaseHandle()) continue;
            // A move written by an earlier sync: this one would have found the body at its target.
            if (b->isKinematic_ && b->moveWritten_)
                b->preVelocity_ = Vector3(0, 0, 0);
            else
                b->preVelocity_ = b->isKinematic_
                                      ? FromBt((body.getWorldTransform().getOrigin() -
                                                body.getInterpolationWorldTransform().getOrigin()) /
                                               dt)
                                      : FromBt(body.getLinearVelocity());
        }
    }
    edited_ = false;
    full_ = false;
    syncedTransforms_ = Transform::changeCount();
    syncedLayers_ = GameObject::layerChangeCount();
}

bool PhysicsWorld::MovedNeedShapes() const {
    // The same test as the shape pass below, for the colliders that moved (no other one can need it).
    for (const Collider* c : movedColliders_) {
        if (c->note_ != kListed) continue;
        if (c->shapeDirty_ || !c->shape_) return true;
        const Transform& t = c->transform();
        if (t.version() != c->syncedVersion_ && t.lossyScale() != c->builtScale_) return true;
    }
    return false;
}

void PhysicsWorld::SyncAll() {
    // Everything is looked at below, in list order: what was noted so far needs nothing more.
    for (Rigidbody* b : movedBodies_)
        if (b->note_ == kListed) {
            b->note_ = kUnnoted;
            (void)b->transform().version(); // read, so that its next change is heard
        }
    movedBodies_.clear();
    for (Collider* c : movedColliders_)
        if (c->note_ == kListed) {
            c->note_ = kUnnoted;
            (void)c->transform().version();
        }
    movedColliders_.clear();

    if (refilterAll_) {
        refilterAll_ = false;
        for (Rigidbody* b : bodies_)
            Readd(*b->body_);
        for (Collider* c : colliders_)
            if (c->own_) Readd(*c->own_);
    }
    if (rebind_) Rebind();

    // Shapes: new, edited, or rescaled.
    std::vector<std::unique_ptr<btCollisionShape>> retired;
    for (Collider* c : colliders_) {
        const std::uint64_t v = c->transform().version();
        if (!c->shapeDirty_ && c->shape_ && v == c->syncedVersion_) continue;
        const Vector3 scale = c->transform().lossyScale();
        if (!c->shapeDirty_ && c->shape_ && scale == c->builtScale_) continue;
        retired.push_back(std::move(c->shape_));
        c->shape_ = c->BuildShape(scale);
        c->builtScale_ = scale;
        c->shapeDirty_ = false;
        if (c->own_) {
            if (c->own_->getBroadphaseHandle())
                world_->getPairCache()->cleanProxyFromPairs(c->own_->getBroadphaseHandle(),
                                                            dispatcher_.get());
            c->own_->setCollisionShape(c->shape_.get());
            c->syncedVersion_ = ~0ull;
        }
        if (c->body_) c->body_->shapeDirty_ = true;
    }
    for (Rigidbody* b : bodies_)
        if (b->shapeDirty_) RebuildBodyShape(*b);
    retired.clear();

    for (Collider* c : colliders_) {
        if (IsCompoundChild(*c))
            DropOwnObject(*c);
        else
            EnsureOwnObject(*c);
    }

    for (Rigidbody* b : bodies_) {
        btRigidBody& body = *b->body_;
        if (!body.getBroadphaseHandle()) continue;
        if (int layer = b->gameObject().layer(); layer != b->syncedLayer_) {
            b->syncedLayer_ = layer;
            Readd(body);
        }
        PushBody(*b);
    }
    for (Collider* c : colliders_) {
        // A layer change alone leaves the transform as it was.
        if (c->own_)
            if (int layer = c->gameObject().layer(); layer != c->syncedLayer_) {
                c->syncedLayer_ = layer;
                Readd(*c->own_);
            }
        PushCollider(*c);
    }
}

template <class T> void PhysicsWorld::Take(T& x, std::vector<T*>& work) {
    x.note_ = kTaken;
    (void)x.transform().version(); // read, so that its next change is heard
    work.push_back(&x);
}

template <class T> void PhysicsWorld::TakeListed(std::vector<T*>& moved, std::vector<T*>& work) {
    work.clear();
    for (T* x : moved)
        if (x->note_ == kListed) Take(*x, work);
    moved.clear();
}

void PhysicsWorld::SyncMoved() {
    // Only what was noted, in the order of the lists, as SyncAll would push it: the dbvt's shape depends on
    // the order of its updates.
    auto byIndex = [](const auto* x, const auto* y) { return x->index_ < y->index_; };
    std::vector<Rigidbody*>& bodies = bodyWork_;
    TakeListed(movedBodies_, bodies);
    std::sort(bodies.begin(), bodies.end(), byIndex);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        Rigidbody* b = bodies[i];
        const std::size_t noted = movedBodies_.size();
        PushBody(*b);
        // A dynamic body placed by its pending move drags the bodies below it along: those later in the list
        // go in this pass too, the others wait for the next sync.
        bool more = false;
        for (std::size_t k = noted; k < movedBodies_.size(); ++k)
            if (Rigidbody* n = movedBodies_[k]; n->note_ == kListed && n->index_ > b->index_) {
                Take(*n, bodies);
                more = true;
            }
        if (more) std::sort(bodies.begin() + static_cast<std::ptrdiff_t>(i) + 1, bodies.end(), byIndex);
    }
    bodies.clear();

    std::vector<Collider*>& colliders = colliderWork_;
    TakeListed(movedColliders_, colliders);
    std::sort(colliders.begin(), colliders.end(), byIndex);
    for (Collider* c : colliders)
        PushCollider(*c);
    colliders.clear();
}

void PhysicsWorld::PushBody(Rigidbody& rb) {
    Rigidbody* b = &rb;
    b->note_ = kUnnoted;
    btRigidBody& body = *b->body_;
    if (!body.getBroadphaseHandle()) return;
    b->pushedIn_ = syncs_;
    const float dt = Time::kFixedDeltaTime;
    Transform& t = b->transform();
    const std::uint64_t v = t.version();
    const bool moved = v != b->syncedVersion_;
    btTransform pose;
    if (moved) {
        pose = ObjectPose(t);
        if (!Finite(pose, b->gameObject())) {
            b->syncedVersion_ = v;
            b->movePosition_.reset();
            b->moveRotation_.reset();
            b->moveWritten_ = false;
            return;
        }
    }
    if (b->isKinematic_ && !moved && b->moveWritten_) {
        // Pushing the move again would write the pose Bullet has and find the box the leaf has: all it
        // would change is the velocity of the push, now zero.
        b->preVelocity_ = Vector3(0, 0, 0);
        return;
    }
    if (b->isKinematic_) {
        btTransform current = body.getWorldTransform();
        if (moved) {
            current = pose;
            body.setWorldTransform(current);
            body.setInterpolationWorldTransform(current);
        }
        if (b->movePosition_ || b->moveRotation_) {
            // Bullet derives the kinematic velocity from the interpolation pose to this one.
            btTransform target = current;
            if (b->movePosition_) target.setOrigin(ToBt(*b->movePosition_));
            if (b->moveRotation_) target.setRotation(ToBt(*b->moveRotation_));
            body.setWorldTransform(target);
            b->preVelocity_ = FromBt((target.getOrigin() - current.getOrigin()) / dt);
        } else {
            // Zero after a teleport; the move so far after MoveKinematic.
            const btVector3& last = body.getInterpolationWorldTransform().getOrigin();
            b->preVelocity_ = FromBt((current.getOrigin() - last) / dt);
        }
        if (moved || b->movePosition_ || b->moveRotation_) UpdateBox(body);
        // Bullet's box pass leaves a leaf that never sleeps where UpdateBox put it until the step.
        b->moveWritten_ =
            (b->movePosition_ || b->moveRotation_) && body.getActivationState() == DISABLE_DEACTIVATION;
    } else {
        const bool placed = b->movePosition_ || b->moveRotation_;
        if (placed) {
            Vector3 p = b->movePosition_.value_or(t.position());
            Quaternion q = b->moveRotation_.value_or(t.rotation());
            b->movePosition_.reset();
            b->moveRotation_.reset();
            t.SetPositionAndRotation(p, q);
        }
        if (t.version() != b->syncedVersion_) {
            if (placed || !moved) pose = ObjectPose(t);
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            body.activate(true);
            world_->updateSingleAabb(&body);
        }
        b->preVelocity_ = FromBt(body.getLinearVelocity());
    }
    b->syncedVersion_ = t.version();
    // A kinematic body's pending move that Bullet's pose does not hold for good is pushed again by every
    // sync until the step.
    if (b->isKinematic_ && (b->movePosition_ || b->moveRotation_) && !b->moveWritten_) NoteMoved(*b);
}

void PhysicsWorld::PushCollider(Collider& cc) {
    Collider* c = &cc;
    c->note_ = kUnnoted;
    const std::uint64_t v = c->transform().version();
    if (v == c->syncedVersion_) return;
    c->syncedVersion_ = v;
    if (c->own_) {
        btRigidBody& o = *c->own_;
        const btTransform pose = ColliderPose(*c);
        if (SamePose(pose, o.getWorldTransform()) || !Finite(pose, c->gameObject())) return;
        o.setWorldTransform(pose);
        o.setInterpolationWorldTransform(pose);
        if (o.getBroadphaseHandle()) UpdateBox(o);
    } else if (Rigidbody* b = c->body_;
               b && b->compound_ && c->childIndex_ >= 0 && &c->gameObject() != &b->gameObject()) {
        // A child object moved relative to its body.
        const btTransform rel = ObjectPose(b->transform()).inverse() * ColliderPose(*c);
        if (!SamePose(rel, b->compound_->getChildTransform(c->childIndex_))) {
            b->compound_->updateChildTransform(c->childIndex_, rel, true);
            if (b->body_->getBroadphaseHandle()) UpdateBox(*b->body_);
        }
    }
}

void PhysicsWorld::Step() {
    if (stepping_) {
        Debug::LogError("Physics: a step was asked for from inside a step; ignored");
        return;
    }
    stepping_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{stepping_};
    Sync(true);
    Lifecycle::GuardCall([this] { beforeStep.Invoke(); });
    world_->stepSimulation(Time::kFixedDeltaTime, 0, Time::kFixedDeltaTime);
    ++steps;
    ReadBack();
    Lifecycle::GuardCall([this] { afterStep.Invoke(); });
    CollectEvents();
}

void PhysicsWorld::ReadBack() {
    // Parents first, so a nested body's pose is written last and stays exact. Reparenting changes depths.
    if (!bodiesSorted_ || syncedParents_ != Transform::parentChangeCount()) {
        syncedParents_ = Transform::parentChangeCount();
        for (Rigidbody* b : bodies_)
            if (const int d = Depth(b->transform()); d != b->depth_) {
                b->depth_ = d;
                bodiesSorted_ = false;
            }
    }
    if (!bodiesSorted_) {
        std::stable_sort(bodies_.begin(), bodies_.end(),
                         [](const Rigidbody* x, const Rigidbody* y) { return x->depth_ < y->depth_; });
        bodiesSorted_ = true;
        Reindex();
    }
    // Ours alone, and left by the step: the next bodies and what a write touches of them (their transform,
    // their first collider) are asked for ahead of the one being written.
    const std::size_t count = bodies_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 4 < count) Prefetch(bodies_[i + 4], 4);
        if (i + 2 < count) {
            const Rigidbody* ahead = bodies_[i + 2];
            Prefetch(&ahead->transform(), 3);
            if (!ahead->colliders_.empty()) Prefetch(ahead->colliders_.front());
        }
        Rigidbody* b = bodies_[i];
        // A kinematic body with no move pending has nothing to write: passed over before its Bullet body is
        // looked at.
        if (b->isKinematic_ && !b->movePosition_ && !b->moveRotation_) continue;
        btRigidBody& body = *b->body_;
        if (!body.getBroadphaseHandle()) continue;
        // A resting body under a moving one was dragged along by the parent's write: put it back.
        const bool moved =
            b->isKinematic_ || body.isActive() || b->transform().version() != b->syncedVersion_;
        b->movePosition_.reset();
        b->moveRotation_.reset();
        b->moveWritten_ = false;
        if (!moved) continue;
        const btTransform& pose = body.getWorldTransform();
        // Its own write is handled here: it need not go on the moved list, nor need the shapes riding on
        // the body's own object.
        b->note_ = kTaken;
        TakeRiders(*b);
        b->transform().SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // Bodies written after this one are no parents of it: its version is final now.
        b->syncedVersion_ = b->transform().version();
        // Its note is handled: the next sync has nothing to do for it, and its next change is heard.
        b->note_ = kUnnoted;
        // Shapes riding on the body's own object moved with it: nothing to push or rescale next time.
        for (Collider* c : b->colliders_)
            if (c->note_ == kTaken || (c->note_ == kListed && RidesOn(*c, *b))) {
                c->syncedVersion_ = b->syncedVersion_;
                c->note_ = kUnnoted;
            }
    }
}

Rigidbody* PhysicsWorld::RigidbodyOf(const btCollisionObject* o) const {
    if (!o) return nullptr;
    if (Rigidbody* b = MadeFor(*o)) return b;
    if (Collider* c = OwnCollider(*o)) return c->body_;
    return nullptr;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    if (Collider* c = OwnCollider(*o)) return c;
    Rigidbody* b = MadeFor(*o);
    if (!b) return nullptr;
    Collider* first = nullptr;
    for (Collider* c : b->colliders_) {
        if (!IsCompoundChild(*c)) continue;
        if (!b->compound_ || c->childIndex_ == childIndex) return c;
        if (!first || c->childIndex_ == 0) first = c;
    }
    return first;
}

bool PhysicsWorld::HitTriggers(const QueryOptions& o) const {
    return o.triggers == QueryTriggerInteraction::Collide ||
           (o.triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

bool PhysicsWorld::ObjectPasses(const btCollisionObject* o, const QueryOptions& options,
                                bool hitTriggers) const {
    if (o->getUserIndex() == kColliderObject) {
        auto* c = static_cast<const Collider*>(o->getUserPointer());
        return ColliderPasses(*c, options, hitTriggers);
    }
    if (o->getUserIndex() == kBodyObject) {
        // Children of a compound are checked one by one when hit.
        const auto* body = static_cast<const Rigidbody*>(o->getUserPointer());
        return body != options.ignoreBody && (!options.bodyFilter || options.bodyFilter(*body));
    }
    return false;
}

bool PhysicsWorld::ColliderPasses(const Collider& c, const QueryOptions& options, bool hitTriggers) const {
    if (&c == options.ignore) return false;
    if (options.ignoreBody && c.attachedRigidbody() == options.ignoreBody) return false;
    if (c.isTrigger() && !hitTriggers) return false;
    if (!((options.layerMask >> (c.gameObject().layer() & 31)) & 1)) return false;
    if (options.filter && !options.filter(c)) return false;
    return true;
}

void PhysicsWorld::CollectEvents() {
    // The previous step's pairs become this step's reference; pairs_ is rebuilt in the storage it had.
    std::swap(previous_, pairs_);
    touches_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Collider* c0 = ColliderOf(m->getBody0(), first.m_index0);
        Collider* c1 = ColliderOf(m->getBody1(), first.m_index1);
        if (!c0 || !c1 || c0 == c1 || !c0->registered_ || !c1->registered_) continue;
        const bool trigger = c0->isTrigger_ || c1->isTrigger_;
        float closest = first.getDistance();
        for (int k = 1; k < n; ++k)
            closest = std::min(closest, m->getContactPoint(k).getDistance());
        if (closest > (trigger ? 0.0f : kContactOffset)) continue;
        if (!LayersCollide(c0->gameObject().layer(), c1->gameObject().layer())) continue;
        // Sides in creation order, so callbacks run in the same order every run.
        const bool swap = c1->GetInstanceID() < c0->GetInstanceID();
        Collider* a = swap ? c1 : c0;
        Collider* b = swap ? c0 : c1;
        touches_.push_back(Touch{a->GetInstanceID(), b->GetInstanceID(), a, b, trigger, swap, i, m});
    }
    // Manifolds of one pair (children of compounds) side by side, in manifold order within a pair.
    std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) {
        return std::tie(x.ida, x.idb, x.order) < std::tie(y.ida, y.idb, y.order);
    });
    // The points of this step's pairs; the previous step's pairs keep none (an exit carries no contact data).
    deliveryContacts_.clear();

    std::size_t count = 0;
    for (std::size_t t = 0; t < touches_.size(); ++t) {
        const Touch& touch = touches_[t];
        if (t == 0 || touch.ida != touches_[t - 1].ida || touch.idb != touches_[t - 1].idb) {
            if (count == pairs_.size()) pairs_.emplace_back();
            Pair& fresh = pairs_[count++];
            fresh.ka = touch.a;
            fresh.kb = touch.b;
            fresh.ida = touch.ida;
            fresh.idb = touch.idb;
            fresh.a = touch.a;
            fresh.b = touch.b;
            fresh.trigger = touch.trigger;
            fresh.impulse = Vector3(0, 0, 0);
            fresh.firstContact = deliveryContacts_.size();
            fresh.contactCount = 0;
        }
        Pair& p = pairs_[count - 1];
        if (touch.trigger) continue;
        const float sign = touch.swap ? -1.0f : 1.0f;
        const btPersistentManifold* m = touch.manifold;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kContactOffset) continue;
            const btVector3 normal = pt.m_normalWorldOnB * sign; // toward a
            p.impulse += FromBt(normal * pt.getAppliedImpulse());
            ContactPoint cp;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = FromBt(normal);
            cp.separation = pt.getDistance();
            deliveryContacts_.push_back(cp);
            ++p.contactCount;
        }
    }
    // Shrinking keeps the storage of the pairs that remain.
    pairs_.resize(count);

    // Deterministic order: enters, stays, exits, each by the pair's ids. Callbacks may remove colliders
    // (and so pairs): each delivery carries a copy of what it needs.
    deliveries_.clear();
    auto before = [](const Pair& x, const Pair& y) {
        return std::tie(x.ida, x.idb) < std::tie(y.ida, y.idb);
    };
    auto match = [&](const std::vector<Pair>& list, std::size_t& cursor, const Pair& p) -> const Pair* {
        while (cursor < list.size() && before(list[cursor], p))
            ++cursor;
        return cursor < list.size() && !before(p, list[cursor]) ? &list[cursor] : nullptr;
    };
    for (EventKind kind : {kEnter, kStay}) {
        std::size_t cursor = 0;
        for (const Pair& p : pairs_) {
            const Pair* old = match(previous_, cursor, p);
            const bool stays = old && old->trigger == p.trigger;
            if ((kind == kStay) == stays) Queue(kind, p);
        }
    }
    std::size_t cursor = 0;
    for (const Pair& p : previous_) {
        const Pair* now = match(pairs_, cursor, p);
        if (!now || now->trigger != p.trigger) Queue(kExit, p);
    }
    // A delivery that nobody listened to when it was queued does nothing, unless a listener has come since
    // (a component added, or a collider bound to a listening body, by a callback of this delivery).
    const auto listeners = [this] { return GameObject::contactListenerCount() + bindings_; };
    const std::uint64_t queued = listeners();
    for (const Delivery& d : deliveries_)
        if (d.heard || listeners() != queued) Deliver(d);
}

bool PhysicsWorld::Heard(const Collider& c) {
    return ((c.gameObject().attachedCallbacks() |
             (c.body_ ? c.body_->gameObject().attachedCallbacks() : 0u)) &
            kWantsContacts) != 0;
}

void PhysicsWorld::Queue(EventKind kind, const Pair& p) {
    // An exit carries no contact data.
    const bool exit = kind == kExit;
    // Both sides are alive while the step's deliveries are queued: a collider leaving takes its pairs along.
    const bool heard = Heard(*p.ka) || Heard(*p.kb);
    deliveries_.push_back(Delivery{kind, p.trigger, heard, p.a, p.b, exit ? Vector3(0, 0, 0) : p.impulse,
                                   exit ? 0 : p.firstContact, exit ? 0 : p.contactCount});
}

void PhysicsWorld::Deliver(const Delivery& d) {
    for (int side = 0; side < 2; ++side) {
        Ref<Collider> selfRef = side == 0 ? d.a : d.b;
        Ref<Collider> otherRef = side == 0 ? d.b : d.a;
        Collider* self = selfRef.get();
        // Most objects never had a component that listens: nothing to look at for them.
        if (!self || !Heard(*self)) continue;
        Collider* other = otherRef.get();
        // Both must still take part in physics (a callback may have disabled or destroyed either). An exit
        // still reaches a side whose partner was disabled earlier in this delivery: that removal raised
        // exits only for the pairs still touching.
        auto live = [&] {
            return selfRef && otherRef && self->registered_ && (other->registered_ || d.kind == kExit);
        };
        if (!live()) continue;
        GameObject* targets[2] = {&self->gameObject(), nullptr};
        if (self->body_ && &self->body_->gameObject() != targets[0]) targets[1] = &self->body_->gameObject();
        comps_.clear();
        for (GameObject* go : targets) {
            // Most objects have no one listening: that is seen before walking up the hierarchy.
            if (!go) continue;
            const auto& components = go->components();
            const auto listens = [](const std::unique_ptr<Component>& comp) { return comp->wantsContacts(); };
            auto first = std::find_if(components.begin(), components.end(), listens);
            if (first == components.end() || !go->activeInHierarchy()) continue;
            for (auto it = first; it != components.end(); ++it)
                if ((*it)->wantsContacts()) comps_.emplace_back(it->get());
        }
        if (comps_.empty()) continue;
        Collision& col = collision_;
        if (!d.trigger) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            col.collider = other;
            col.rigidbody = other->body_;
            Vector3 vs = self->body_ ? self->body_->preVelocity_ : Vector3(0, 0, 0);
            Vector3 vo = other->body_ ? other->body_->preVelocity_ : Vector3(0, 0, 0);
            col.relativeVelocity = vo - vs;
            col.impulse = d.impulse * sign;
            col.contacts.assign(deliveryContacts_.begin() + d.firstContact,
                                deliveryContacts_.begin() + d.firstContact + d.contactCount);
            for (auto& cp : col.contacts) {
                cp.normal *= sign;
                cp.thisCollider = self;
                cp.otherCollider = other;
            }
        }
        const std::size_t count = comps_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* comp = comps_[i].get();
            if (!comp || !comp->isActiveAndEnabled()) continue;
            if (!live()) break;
            Lifecycle::GuardCall([&] {
                if (d.trigger) {
                    if (d.kind == kEnter)
                        comp->OnTriggerEnter(other);
                    else if (d.kind == kStay)
                        comp->OnTriggerStay(other);
                    else
                        comp->OnTriggerExit(other);
                } else {
                    col.rigidbody = other->body_;
                    if (d.kind == kEnter)
                        comp->OnCollisionEnter(col);
                    else if (d.kind == kStay)
                        comp->OnCollisionStay(col);
                    else
                        comp->OnCollisionExit(col);
                }
            });
        }
    }
}

} // namespace tumblix
