// Pushing code moves into Bullet: after any change between syncs, every Bullet object sits where its
// components say, and its broadphase box is the one that pose gives.
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tumblix::testing {
namespace {

// Compares Bullet's own objects with the scene after code has moved, rescaled, reparented, created
// or destroyed things. The table of changes builds a fresh scene per case, lets it step, applies
// one change, calls SyncTransforms and walks Bullet's object array, then does the walk again after
// a further step. The expected poses come from the components and the expected boxes from the
// shape at the object's current pose, so a missed push shows in one or the other. Two further
// tests follow a kinematic body over several steps: the velocity its contacts report, and the
// broadphase leaf that holds its box.
class SyncTest : public PhysicsTest {};

// What updateSingleAabb gives for the object as it stands (adding it to the world gives the bare box).
void BoxFor(const btCollisionObject& o, btVector3& lo, btVector3& hi, bool bare = false) {
    // Bullet widens a box by this threshold on each side when it updates it, but not when it first
    // adds the object, hence the switch.
    const btScalar m = bare ? 0 : gContactBreakingThreshold;
    const btVector3 margin(m, m, m);
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    lo -= margin;
    hi += margin;
    // For a dynamic object Bullet also takes in the box at the interpolation pose, so the expected
    // box is the union of both. After a teleport that left the interpolation pose behind, it would
    // span the old and the new place.
    if (!o.isStaticOrKinematicObject()) {
        btVector3 lo2, hi2;
        o.getCollisionShape()->getAabb(o.getInterpolationWorldTransform(), lo2, hi2);
        lo.setMin(lo2 - margin);
        hi.setMax(hi2 + margin);
    }
}

void ExpectPose(const btTransform& pose, const Vector3& p, const Quaternion& q, const std::string& name) {
    // Written as less-than, so that a NaN pose fails as well.
    EXPECT_LT(glm::distance(FromBt(pose.getOrigin()), p), 1e-5f) << name << " is not where its object is";
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between the two, so 1 - 1e-6 allows about 0.16 degrees.
    EXPECT_GT(std::fabs(glm::dot(FromBt(pose.getRotation()), q)), 1 - 1e-6f) << name << " is turned otherwise";
}

// Returns how many Bullet objects belong to our components.
int ExpectBulletFollowsTheScene() {
    btDiscreteDynamicsWorld& w = Physics::world();
    int ours = 0;
    for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = w.getCollisionObjectArray()[i];
        std::string name;
        // The user index tells what kind of component stands behind the object, and so which
        // lookup is valid. Objects with another index are skipped before they are counted.
        if (o->getUserIndex() == PhysicsWorld::kBodyObject) {
            const Rigidbody* rb = Physics::RigidbodyOf(o);
            name = rb->gameObject().name();
            ExpectPose(o->getWorldTransform(), rb->transform().position(), rb->transform().rotation(), name);
            if (auto* compound = dynamic_cast<const btCompoundShape*>(o->getCollisionShape()))
                for (int k = 0; k < compound->getNumChildShapes(); ++k) {
                    // Child shape k must map to the collider that made it. If the two orders
                    // drifted apart after a rebuild, the pose check below would compare the wrong
                    // pair.
                    const Collider* c = Physics::ColliderOf(o, k);
                    ExpectPose(o->getWorldTransform() * compound->getChildTransform(k), c->worldCenter(),
                               c->transform().rotation(), c->gameObject().name() + " (a child shape)");
                }
        } else if (o->getUserIndex() == PhysicsWorld::kColliderObject) {
            const Collider* c = Physics::ColliderOf(o, 0);
            name = c->gameObject().name();
            ExpectPose(o->getWorldTransform(), c->worldCenter(), c->transform().rotation(), name);
        } else {
            continue;
        }
        ++ours;
        btVector3 lo, hi, bareLo, bareHi;
        BoxFor(*o, lo, hi);
        BoxFor(*o, bareLo, bareHi, true);
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        // Either box is right: the widened one if the object was updated since it was added, the
        // bare one if not. Both are built by the same arithmetic as Bullet's, so they are compared
        // exactly, and a box left at an earlier pose matches neither.
        const bool pushed = FromBt(proxy->m_aabbMin) == FromBt(lo) && FromBt(proxy->m_aabbMax) == FromBt(hi);
        const bool added = FromBt(proxy->m_aabbMin) == FromBt(bareLo) && FromBt(proxy->m_aabbMax) == FromBt(bareHi);
        EXPECT_TRUE(pushed || added) << name << "'s broadphase box is stale: " << FromBt(proxy->m_aabbMin).x
                                     << " for " << FromBt(lo).x;
    }
    return ours;
}

// Everything a sync may write into Bullet, byte for byte.
std::vector<unsigned char> BulletState() {
    std::vector<unsigned char> out;
    auto add = [&](const void* p, std::size_t n) {
        out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    btDiscreteDynamicsWorld& w = Physics::world();
    for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = w.getCollisionObjectArray()[i];
        // The matrix form fills all 16 numbers with defined values. Copying the btTransform itself
        // would include the unused fourth component of its vectors, which may differ without
        // meaning anything.
        btScalar m[16];
        o->getWorldTransform().getOpenGLMatrix(m);
        add(m, sizeof m);
        o->getInterpolationWorldTransform().getOpenGLMatrix(m);
        add(m, sizeof m);
        // Three of the four floats, leaving out the unused fourth.
        add(o->getBroadphaseHandle()->m_aabbMin.m_floats, 3 * sizeof(btScalar));
        add(o->getBroadphaseHandle()->m_aabbMax.m_floats, 3 * sizeof(btScalar));
        // Included so that a sync which merely wakes a body counts as a change.
        const int state = o->getActivationState();
        add(&state, sizeof state);
    }
    return out;
}

// The pointers do not own the objects. A case that destroys some of them sets their pointers to
// null, which the count check later reads as two bodies gone.
struct Scene {
    GameObject* mount;    // plain parent of a static wall
    GameObject* wall;     // static collider
    GameObject* platform; // kinematic body with a child shape and a trigger riding on it
    GameObject* rider;
    GameObject* sensor;
    GameObject* shelf;    // plain parent of a dynamic body with a dynamic body nested below it
    GameObject* crate;
    GameObject* lid;
    std::vector<GameObject*> extra;

    // Children are destroyed along with their parents, so destroying the roots clears the scene,
    // also after a case has moved a child to another parent. An object made by a case has to be
    // put in extra to be cleared too.
    std::vector<GameObject*> Roots() const {
        std::vector<GameObject*> roots{mount, platform, shelf};
        roots.insert(roots.end(), extra.begin(), extra.end());
        return roots;
    }
};

// Covers the ways a pose can reach Bullet: a static collider moved through a plain parent, a body
// with shapes on its children, and a dynamic body nested below another dynamic body.
Scene Build() {
    Scene s;
    s.mount = &GameObject::Create("Mount");
    s.mount->transform().SetPosition(Vector3(0, 0, 6));
    s.wall = &s.mount->CreateChild("Wall");
    s.wall->transform().SetLocalPosition(Vector3(1, 1, 0));
    s.wall->AddComponent<BoxCollider>(Vector3(1, 2, 0.5f));

    s.platform = &GameObject::Create("Platform");
    s.platform->transform().SetPosition(Vector3(-6, 1, 0));
    s.platform->AddComponent<BoxCollider>(Vector3(2, 0.2f, 2));
    // The rider below has a collider but no body of its own, so it becomes a child shape of this
    // one, next to the platform's own box.
    s.platform->AddComponent<Rigidbody>().SetKinematic(true);
    s.rider = &s.platform->CreateChild("Rider");
    s.rider->transform().SetLocalPosition(Vector3(0.5f, 0.4f, 0));
    s.rider->AddComponent<SphereCollider>(0.2f);
    s.sensor = &s.platform->CreateChild("Sensor");
    s.sensor->transform().SetLocalPosition(Vector3(-0.5f, 0.6f, 0));
    s.sensor->AddComponent<BoxCollider>(Vector3(0.3f, 0.3f, 0.3f)).SetTrigger(true);

    s.shelf = &GameObject::Create("Shelf");
    // Turned by 20 degrees, so that a push which ignores the parent's rotation puts crate and lid
    // at the wrong angle.
    s.shelf->transform().SetPositionAndRotation(Vector3(6, 1, 0), Euler(Vector3(0, 20, 0)));
    s.crate = &s.shelf->CreateChild("Crate");
    s.crate->transform().SetLocalPosition(Vector3(0, 1, 0));
    s.crate->AddComponent<SphereCollider>(0.3f);
    // Without gravity crate and lid stay where they are placed, which keeps the steps around a
    // change from adding motion of their own. The lid is 1 m above the crate and their radii add
    // up to 0.5, so they do not collide either.
    s.crate->AddComponent<Rigidbody>().SetUseGravity(false);
    s.lid = &s.crate->CreateChild("Lid");
    s.lid->transform().SetLocalPosition(Vector3(0, 1, 0));
    s.lid->AddComponent<SphereCollider>(0.2f);
    s.lid->AddComponent<Rigidbody>().SetUseGravity(false);
    return s;
}

TEST_F(SyncTest, WhateverChangedBetweenSyncsIsInBulletAfterTheNext) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        // Checked after the sync and again after the step.
        std::function<void(Scene&, bool stepped)> check = nullptr;
    };
    // Has to match the platform's position in Build; the last case measures its velocity from
    // here.
    const Vector3 platformStart(-6, 1, 0);
    const std::vector<Case> cases = {
        {"nothing moved", [](Scene&) {}},
        {"a static collider moved", [](Scene& s) { s.wall->transform().SetPosition(Vector3(2, 1, 7)); }},
        {"the parent of a static collider moved and turned",
         [](Scene& s) {
             // The wall's own local values stay the same; its world pose changes solely through
             // the parent, by a shift and a swing around it.
             s.mount->transform().SetPositionAndRotation(Vector3(1, 0.5f, 8), Euler(Vector3(0, 45, 10)));
         }},
        {"the parent of a dynamic body moved (the nested body too)",
         [](Scene& s) { s.shelf->transform().SetPosition(Vector3(7, 2, 1)); }},
        {"a kinematic body moved by its transform, with what rides on it",
         [](Scene& s) {
             s.platform->transform().SetPositionAndRotation(Vector3(-5, 1.5f, 1), Euler(Vector3(0, 30, 0)));
         }},
        {"a child shape moved on its body",
         [](Scene& s) { s.rider->transform().SetLocalPosition(Vector3(-0.6f, 0.5f, 0.3f)); }},
        {"a body reparented, keeping its local pose",
         [](Scene& s) { s.crate->transform().SetParent(&s.mount->transform(), false); }},
        {"a static collider reparented, then its new parent moved",
         [](Scene& s) {
             // After the first call the wall hangs under the shelf, so the second move has to
             // reach it through the new parent. Following the old one would leave the wall behind.
             s.wall->transform().SetParent(&s.shelf->transform());
             s.shelf->transform().SetPosition(Vector3(6, 1, -3));
         }},
        {"a body created between syncs and moved at once",
         [](Scene& s) {
             GameObject& g = GameObject::Create("Newcomer");
             g.transform().SetPosition(Vector3(0, 1, -6));
             g.AddComponent<BoxCollider>(Vector3(0.5f, 0.5f, 0.5f));
             g.AddComponent<Rigidbody>().SetKinematic(true);
             // Moved again after the body was added, so the pose it was created with is already
             // out of date when the sync comes.
             g.transform().SetPosition(Vector3(1, 1, -6));
             s.extra.push_back(&g);
         }},
        {"a moved body destroyed before the sync",
         [](Scene& s) {
             s.shelf->transform().SetPosition(Vector3(7, 1, 0));
             // The lid is a child and goes with the crate, so two bodies leave Bullet. The pending
             // move of the shelf must not reach for either of them.
             DestroyImmediate(s.crate);
             s.crate = s.lid = nullptr;
         }},
        {"a moved body disabled, synced, moved again and enabled",
         [](Scene& s) {
             s.platform->transform().SetPosition(Vector3(-5, 1, 0));
             s.platform->SetActive(false);
             // Syncs while the platform is disabled. That must not use up the move for good: after
             // the second move and the enabling, Bullet has to hold the latest pose.
             Physics::SyncTransforms();
             s.platform->transform().SetPosition(Vector3(-4, 1, 1));
             s.platform->SetActive(true);
         }},
        {"a moved transform read by someone else before the sync",
         [](Scene& s) {
             // The two reads after this bring the kept world poses up to date. The sync must not
             // conclude from a fresh pose that nothing has moved.
             s.shelf->transform().SetPosition(Vector3(5, 1, 2));
             (void)s.lid->transform().position();
             (void)s.crate->transform().version();
         }},
        {"moved, synced, and moved again",
         [](Scene& s) {
             s.wall->transform().SetPosition(Vector3(0, 1, 8));
             s.platform->transform().SetPosition(Vector3(-6, 2, 0));
             // Marks the first moves as done; the second ones must be noticed anew.
             Physics::SyncTransforms();
             s.wall->transform().SetPosition(Vector3(0, 1, 9));
             s.platform->transform().SetPosition(Vector3(-6, 3, 0));
         }},
        {"a dynamic body's pending move drags the body below it",
         [](Scene& s) { s.crate->GetComponent<Rigidbody>()->MovePosition(Vector3(6, 3, 2)); }},
        {"a collider rescaled through its parent",
         [](Scene& s) { s.shelf->transform().SetLocalScale(Vector3(2, 2, 2)); },
         [](Scene& s, bool) {
             // Measured at the identity, so the box shows the size of the shape alone: radius 0.3
             // times the shelf's scale of 2 gives 0.6. The pose checks would pass with the old
             // shape.
             btVector3 lo, hi;
             s.crate->GetComponent<Rigidbody>()->body()->getCollisionShape()->getAabb(btTransform::getIdentity(),
                                                                                      lo, hi);
             EXPECT_NEAR(hi.x(), 0.6f, 1e-4f) << "the shape was not rebuilt at the new scale";
         }},
        {"a kinematic body rescaled, then placed by MoveKinematic",
         [](Scene& s) {
             // Placing the body directly right after the rescale must not hide the new scale from
             // the next sync.
             s.platform->transform().SetLocalScale(Vector3(2, 1, 2));
             s.platform->GetComponent<Rigidbody>()->MoveKinematic(Vector3(-5.5f, 1, 0.5f), kIdentity);
         },
         [](Scene& s, bool) {
             // The platform is a compound because of the rider, and child 0 is its own box: a
             // width of 2 scaled by 2 reaches 2 from its centre. A failed ASSERT leaves just this
             // lambda, not the test.
             const auto* compound =
                 dynamic_cast<const btCompoundShape*>(s.platform->GetComponent<Rigidbody>()->body()->getCollisionShape());
             ASSERT_NE(compound, nullptr);
             btVector3 lo, hi;
             compound->getChildShape(0)->getAabb(btTransform::getIdentity(), lo, hi);
             EXPECT_NEAR(hi.x(), 2.0f, 0.05f) << "the platform's own shape was not rebuilt at the new scale";
         }},
        {"a kinematic body moved twice in a step, with a query between",
         [](Scene& s) {
             auto* rb = s.platform->GetComponent<Rigidbody>();
             rb->MoveKinematic(Vector3(-5.9f, 1, 0), kIdentity);
             // The query's sync pushes the first pose into Bullet but must not restart the
             // measurement of the move.
             Physics::SyncTransforms();
             rb->MoveKinematic(Vector3(-5.8f, 1.02f, 0), kIdentity);
         },
         [platformStart](Scene& s, bool stepped) {
             // The step moves it with the velocity of the whole move.
             if (!stepped) return;
             // The whole move is (0.2, 0.02, 0) in 0.02 s, or (10, 1, 0) m/s. Measured from the
             // synced pose in the middle, x would be just 0.1 / 0.02 = 5.
             const Vector3 v = s.platform->GetComponent<Rigidbody>()->velocity();
             EXPECT_LT(glm::distance(v, (Vector3(-5.8f, 1.02f, 0) - platformStart) / Time::kFixedDeltaTime), 1e-3f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = Build();
        // Stepping before the change lets Bullet take in the new scene, so that what follows is an
        // update and not a first insertion.
        StepPhysics(2);
        const int before = ExpectBulletFollowsTheScene();
        const std::vector<unsigned char> state = BulletState();
        c.change(s);
        Physics::SyncTransforms();
        const int after = ExpectBulletFollowsTheScene();
        // The case is found by its name; renaming it in the table without changing this line would
        // silently drop the check.
        if (std::string(c.name) == "nothing moved") {
            EXPECT_TRUE(BulletState() == state) << "a sync with nothing to do changed Bullet";
        }
        // One more if the case created a body, two fewer if it destroyed crate and lid, otherwise
        // no change. A case with another balance needs a branch of its own here.
        EXPECT_EQ(after - before, s.extra.size() == 1 ? 1 : (s.crate ? 0 : -2)) << "bodies in Bullet";
        if (c.check) c.check(s, false);
        // The step simulates and writes poses back, after which both sides have to agree again.
        StepPhysics(1);
        ExpectBulletFollowsTheScene();
        if (c.check) c.check(s, true);
        for (GameObject* g : s.Roots())
            DestroyImmediate(g);
        // Lets the removals through before the next case builds its scene in the same places.
        Physics::SyncTransforms();
    }
}

// Enter and stay go into one list, so a lasting contact with one object adds one entry per step
// whichever callback reports it.
struct VelocityLog : Component {
    std::vector<Vector3> seen;
    void OnCollisionEnter(const Collision& c) override { seen.push_back(c.relativeVelocity); }
    void OnCollisionStay(const Collision& c) override { seen.push_back(c.relativeVelocity); }
};

TEST_F(SyncTest, AContactSeesAKinematicBodysMoveOnlyInTheStepOfTheMove) {
    // The slab's top is at y = 0 and the ball's radius is 0.5, so they touch from the start. The
    // 20 steps then let the contact settle before anything is measured.
    GameObject& slab = Box("Slab", Vector3(0, -0.5f, 0), Vector3(10, 1, 10), BodyKind::Kinematic);
    GameObject& ball = Ball("Ball", Vector3(0, 0.5f, 0), 0.5f);
    auto& log = ball.AddComponent<VelocityLog>();
    StepPhysics(20);
    auto& rb = *slab.GetComponent<Rigidbody>();
    // 5 m/s along x for one step, then standing still: a step without a move is a step at rest, even though
    // nothing about the slab changed since the last sync.
    rb.MoveKinematic(Vector3(0.1f, -0.5f, 0), kIdentity);
    // Drops what was seen while settling, so that the list's length equals the steps since the
    // move.
    log.seen.clear();
    StepPhysics(1);
    ASSERT_EQ(log.seen.size(), 1u);
    // The slab moves 0.1 m in 0.02 s, or 5 m/s.
    EXPECT_NEAR(log.seen[0].x, 5.0f, 0.5f);
    StepPhysics(1);
    ASSERT_EQ(log.seen.size(), 2u);
    // If the slab kept the velocity of its last move, this would still read near 5. The allowance
    // covers what friction has passed on to the ball.
    EXPECT_LT(std::fabs(log.seen[1].x), 1.0f);
}

// An object moved by code (a kinematic body, a collider with no body) keeps a broadphase leaf that holds its
// box after every move, and each new volume is in the broadphase's log (the motors' kept lists read it). Its
// leaf is made again seldom while the motion goes on, and a jump gets a leaf around the new box only.
TEST_F(SyncTest, AScriptedObjectsLeafHoldsItsBoxAndIsLoggedAsItMoves) {
    struct Case {
        const char* name;
        BodyKind kind;
        // The move of step i, before it.
        std::function<void(GameObject&, int)> move;
        // Changes are looked for twice a step, after the move and after the step, so up to 78
        // could be counted over these 39 steps. A limit of 40 is thus loose, while 10 asks a leaf
        // to last about four steps on average.
        int maxRemade; // over steps 2 to 40
        // The jumping case uses the whole-number quotient i / 10, which goes from 0 to 1 at step
        // 10. The bar therefore leaps 1 m at steps 10, 20, 30 and 40 and is set to the same place
        // in between.
        bool jumps = false; // at every tenth step
    };
    const Vector3 start(0, 2, 0);
    const auto body = [](GameObject& g) -> Rigidbody& { return *g.GetComponent<Rigidbody>(); };
    const Case cases[] = {
        {"a belt stepping ahead and back", BodyKind::Kinematic,
         [&](GameObject& g, int) {
             // Ahead and back within one step: the bar ends where it began, so a leaf that holds
             // both poses need not be made again, hence the limit of 0.
             body(g).SetPosition(start + Vector3(0, 0, 0.08f));
             body(g).MovePosition(start);
         },
         0},
        {"a steady slide", BodyKind::Kinematic,
         [&](GameObject& g, int i) { body(g).MovePosition(start + Vector3(0.08f * i, 0, 0)); }, 10},
        {"a swing", BodyKind::Kinematic,
         [&](GameObject& g, int i) { body(g).MoveRotation(Euler(Vector3(0, 0, 40 * std::sin(0.15f * i)))); },
         20},
        {"a slide speeding up", BodyKind::Kinematic,
         [&](GameObject& g, int i) { body(g).MovePosition(start + Vector3(0.004f * i * i, 0, 0)); }, 40},
        // The bar is 3 m long: its box after a jump of 1 m along it still meets the leaf.
        {"a jump every tenth step", BodyKind::Kinematic,
         [&](GameObject& g, int i) { body(g).SetPosition(start + Vector3(1.0f * (i / 10), 0, 0)); }, 40,
         true},
        {"a collider with no body sliding", BodyKind::Static,
         [&](GameObject& g, int i) { g.transform().SetPosition(start + Vector3(0, 0.08f * i, 0)); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& bar = Box("Bar", start, Vector3(3, 0.5f, 0.5f), c.kind);
        // Brings the bar into the broadphase; before that there would be no proxy to find below.
        StepPhysics(1);
        CountingBroadphase& bp = PhysicsWorld::Get().broadphase();
        const btBroadphaseProxy* handle = nullptr;
        btDiscreteDynamicsWorld& w = Physics::world();
        for (int i = 0; i < w.getNumCollisionObjects(); ++i)
            if (Physics::ColliderOf(w.getCollisionObjectArray()[i], 0) == bar.GetComponent<Collider>())
                handle = w.getCollisionObjectArray()[i]->getBroadphaseHandle();
        ASSERT_NE(handle, nullptr);
        // Valid because the broadphase is built on Bullet's dynamic tree, whose proxies carry the
        // leaf. The pointer is kept across all 40 steps, so the bar must stay in the broadphase
        // for that long.
        const auto* proxy = static_cast<const btDbvtProxy*>(handle);
        int remade = 0;
        // A copy, not a reference, so that later changes to the leaf can be told from it.
        btDbvtVolume last = proxy->leaf->volume;
        std::uint64_t epoch = bp.logEpoch();
        std::size_t logged = bp.movedCount();
        // After a move: the leaf holds the box, and a new volume is the last logged for the proxy.
        const auto check = [&](int i) {
            const btDbvtVolume& v = proxy->leaf->volume;
            // The leaf may be larger than the box but not smaller, or the tree would miss pairs
            // and ray hits at the bar's edges.
            ASSERT_TRUE(v.Contain(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax))) << "step " << i;
            if (v.Mins() == last.Mins() && v.Maxs() == last.Maxs()) return;
            // Step 1 is left out, since the leaf has to adapt to the new motion then.
            if (i > 1) ++remade;
            last = v;
            // Logged since the last change seen (a restarted log holds only entries since the restart).
            const std::size_t from = bp.logEpoch() == epoch ? logged : 0;
            // Searches backwards for the newest entry of this proxy, leaving k one past it, or
            // equal to from if there is none. With from = 4, a count of 7 and the entry at index
            // 5, k stops at 6 and k - 1 is read. Older entries hold volumes since replaced.
            std::size_t k = bp.movedCount();
            while (k > from && bp.movedProxy(k - 1) != proxy)
                --k;
            ASSERT_GT(k, from) << "step " << i << ": not logged";
            const CountingBroadphase::Moved& m = bp.moved()[k - 1];
            EXPECT_EQ(FromBt(v.Mins()), Vector3(m.min[0], m.min[1], m.min[2])) << "step " << i;
            EXPECT_EQ(FromBt(v.Maxs()), Vector3(m.max[0], m.max[1], m.max[2])) << "step " << i;
            // Both are moved on together, since a count means something only within its own epoch.
            epoch = bp.logEpoch();
            logged = bp.movedCount();
        };
        for (int i = 1; i <= 40; ++i) {
            c.move(bar, i);
            // Checked before the step too, because a query could come right after the move and
            // already needs a leaf that holds the box.
            check(i);
            StepPhysics(1);
            check(i);
            // A jump is not stretched over: the leaf is the box and Bullet's margin.
            if (c.jumps && i % 10 == 0) {
                // What the leaf adds to the box along each axis. The margin lies on both sides of
                // three axes, so the length of this vector may be 2 * sqrt(3) * margin: for a
                // margin of 0.05, that is 0.173. A leaf stretched over the jump would exceed it by
                // about the 1 m leapt.
                const btVector3 size = proxy->leaf->volume.Lengths() - (proxy->m_aabbMax - proxy->m_aabbMin);
                EXPECT_LE(size.length(), 2 * std::sqrt(3.0f) * gDbvtMargin + 1e-4f) << "step " << i;
            }
        }
        EXPECT_LE(remade, c.maxRemade);
        // The next case starts a bar at the same place; the step after this clears the old one out
        // of the world first.
        DestroyImmediate(&bar);
        StepPhysics(1);
    }
}

} // namespace
} // namespace tumblix::testing
