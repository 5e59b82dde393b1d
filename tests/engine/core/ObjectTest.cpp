/*
 * Checks object lifetime, component lookup and the transform hierarchy. Transforms keep their
 * world poses between reads, so the pose tests compare what they return with Walk, which
 * recomputes the pose from the local values on every call. BuildRig makes the fixed hierarchy that
 * the invalidation table changes one case at a time, after an engine reset. CountingWatch covers
 * the notification side: a change tells a watch once, and the transform must be read again before
 * a further change tells it anew.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "tests/support/EngineTest.h"

#include <algorithm>
#include <functional>

using namespace tumblix;

namespace {

// Both components are empty, so their type is the one thing a lookup can tell them apart by.
class Marker : public Component {};
class Other : public Component {};

using ObjectTest = tumblix::testing::EngineTest;

TEST_F(ObjectTest, HandlesReadAsNoneOnceTheirObjectIsFreed) {
    auto& g = GameObject::Create("g");
    auto& m = g.AddComponent<Marker>();
    Ref<GameObject> rg(g);
    Ref<Marker> rm(m);
    // Built from another handle, not from the object, so the conversion to a base-class handle is
    // covered as well.
    Ref<Component> rc(rm);
    Destroy(&g);
    EXPECT_TRUE(rg) << "destruction is deferred to the end of the frame";
    // Ending the frame carries out the pending destruction. The component goes with its object, so
    // the two component handles must read as none too, although Destroy was called on the object
    // alone.
    Engine::Step();
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rm);
    EXPECT_FALSE(rc);
    // A new object that reuses the slot is not reachable through the stale handle.
    auto& h = GameObject::Create("h");
    EXPECT_FALSE(rg);
    EXPECT_EQ(Ref<GameObject>(h).get(), &h);
}

#ifndef NDEBUG
TEST(ObjectDeathTest, DereferencingADeadHandleNamesItsType) {
    Ref<Marker> none;
    // The pattern leaves room before Marker because the printed type name may carry its namespace.
    EXPECT_DEATH((void)*none, "Ref<.*Marker>: dereferenced a handle to an object that is gone");
}
#endif

TEST_F(ObjectTest, DestroyingAComponentLeavesItsObject) {
    auto& g = GameObject::Create("g");
    auto& m = g.AddComponent<Marker>();
    Ref<Marker> rm(m);
    Destroy(&m);
    Engine::Step();
    EXPECT_FALSE(rm);
    EXPECT_EQ(g.GetComponent<Marker>(), nullptr);
    // Finding the same address shows that the object itself survived the loss of its component.
    EXPECT_EQ(GameObject::Find("g"), &g);
}

TEST_F(ObjectTest, FindByTypeOnObjectChildrenParentsAndScenes) {
    auto& root = GameObject::Create("root");
    auto& mid = root.CreateChild("mid");
    auto& leaf = mid.CreateChild("leaf");
    auto& leafMarker = leaf.AddComponent<Marker>();
    auto& rootOther = root.AddComponent<Other>();

    // The marker sits two levels below root, so the search has to go past direct children. The
    // upward search on the next line likewise has to pass mid, which has no Other.
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &leafMarker);
    EXPECT_EQ(leaf.GetComponentInParent<Other>(), &rootOther);
    EXPECT_EQ(FindObjectOfType<Marker>(), &leafMarker);

    // Only mid is switched off; leaf's own flag is untouched. Being below an inactive object is
    // enough to hide it from the default searches and from Find by name.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr) << "inactive objects are not found";
    EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &leafMarker);
    EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(GameObject::Find("leaf"), nullptr);
}

TEST_F(ObjectTest, TransformHierarchyComposesAndKeepsWorldPoseOnReparent) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    a.transform().SetPosition(Vector3(1, 0, 0));
    a.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    a.transform().SetLocalScale(Vector3(2));
    b.transform().SetPosition(Vector3(0, 0, 5));

    // To keep b where it is, its local values must cancel a's: under a scale of 2 its local scale
    // has to become 0.5, so that the world scale still reads 1.
    b.transform().SetParent(&a.transform(), true);
    EXPECT_NEAR(glm::distance(b.transform().position(), Vector3(0, 0, 5)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(b.transform().lossyScale(), Vector3(1)), 0, 1e-5);
    // A 90-degree turn about y takes forward to right.
    EXPECT_NEAR(glm::distance(a.transform().forward(), Vector3(1, 0, 0)), 0, 1e-5);
    // Scale comes first, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), turns to
    // (2, 0, 0) and is shifted by a's (1, 0, 0) to (3, 0, 0).
    EXPECT_NEAR(glm::distance(a.transform().TransformPoint(Vector3(0, 0, 1)), Vector3(3, 0, 0)), 0, 1e-5);
    EXPECT_EQ(a.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().Find("b"), &b.transform());

    LogCapture log;
    // a has a single child, so index 3 is past the end. The result is null with a logged message,
    // not a crash.
    EXPECT_EQ(a.transform().GetChild(3), nullptr);
    EXPECT_TRUE(log.Contains("out of bounds"));

    a.transform().DetachChildren();
    EXPECT_EQ(b.transform().parent(), nullptr);
    // Detaching keeps the world pose, so b is back to the values it had before it was given a
    // parent.
    EXPECT_NEAR(glm::distance(b.transform().position(), Vector3(0, 0, 5)), 0, 1e-5);

    // Without keeping the world pose, the local values stay.
    b.transform().SetParent(&a.transform(), false);
    // The same numbers now mean another place: under a, local (0, 0, 5) lies at world (11, 0, 0).
    EXPECT_NEAR(glm::distance(b.transform().localPosition(), Vector3(0, 0, 5)), 0, 1e-5);
    // A second capture inside the first one's lifetime, so the match below cannot come from the
    // earlier out-of-bounds message.
    LogCapture cycle;
    // b is a child of a at this point, so accepting the call would close a loop and walking up the
    // parents would not end. It is refused with a message and a stays a root.
    a.transform().SetParent(&b.transform());
    EXPECT_TRUE(cycle.Contains("descendant"));
    EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST_F(ObjectTest, RotateAroundTurnsPositionAndRotationAboutAWorldPoint) {
    auto& parent = GameObject::Create("parent");
    parent.transform().SetPosition(Vector3(10, 0, 0));
    auto& piece = parent.CreateChild("piece");
    piece.transform().SetLocalPosition(Vector3(1, 2, 0));
    // About (0, 0, -1) through the parent's centre, as a clock hand turns on the screen.
    piece.transform().RotateAround(Vector3(10, 0, 0), Vector3(0, 0, -1), 90);
    // The piece starts at world (11, 2, 0), an offset of (1, 2) from the centre. A clockwise
    // quarter turn maps (x, y) to (y, -x), giving (2, -1) and so (12, -1, 0).
    EXPECT_NEAR(glm::distance(piece.transform().position(), Vector3(12, -1, 0)), 0, 1e-5);
    // A clockwise quarter turn is -90 about z, and the angle is reported as its positive
    // equivalent, 270.
    EXPECT_NEAR(EulerAngles(piece.transform().rotation()).z, 270, 1e-3);
    // 90 and 270 make a full turn, so the piece must return to its first local position.
    piece.transform().RotateAround(Vector3(10, 0, 0), Vector3(0, 0, -1), 270);
    EXPECT_NEAR(glm::distance(piece.transform().localPosition(), Vector3(1, 2, 0)), 0, 1e-5);
}

TEST_F(ObjectTest, TransformVersionChangesWithAnyAncestor) {
    auto& a = GameObject::Create("a");
    auto& b = a.CreateChild("b");
    const auto v0 = b.transform().version();
    a.transform().SetPosition(Vector3(1, 2, 3));
    const auto v1 = b.transform().version();
    EXPECT_GT(v1, v0);
    // Reading is not a change: a second read with nothing altered in between gives the same
    // number.
    EXPECT_EQ(b.transform().version(), v1);
}

// World values are kept between reads. Whatever changes, every read must give what walking the chain from
// the local values gives, bit for bit, and a version must move exactly where a world pose may have moved.
// (The rig's scales skew, so below its first level every pose is walked, never composed from a parent's.)
struct WorldPose {
    Vector3 position;
    Quaternion rotation;
    // The component-wise product of the local scales along the chain, taking no account of
    // rotation, to be compared with lossyScale.
    Vector3 scale;
};

// Points are carried up from the leaf; rotations and scales compose from the root down.
WorldPose Walk(const Transform& t) {
    // Ordered leaf first: chain[0] is t and chain.back() is its root. For a root the chain has one
    // entry, neither loop below runs, and the local values are the result.
    std::vector<const Transform*> chain;
    for (const Transform* p = &t; p; p = p->parent())
        chain.push_back(p);
    // The position starts from the leaf, whereas rotation and scale start from the root, because
    // the loops below run in opposite directions.
    WorldPose w{t.localPosition(), chain.back()->localRotation(), chain.back()->localScale()};
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Transform* p = chain[i];
        // Takes the point from the child space of p to the space p itself lies in. In the rig, e
        // at (1, 1, 1) under d is turned by 60 degrees about z to about (-0.366, 1.366, 1), then
        // shifted by (-4, 0, 7) to (-4.366, 1.366, 8).
        w.position = p->localPosition() + p->localRotation() * (p->localScale() * w.position);
    }
    // The test decrements before the body runs, so i goes from size - 2 down to 0 and skips the
    // root, which is already in w. Floating-point products depend on their grouping, so this order
    // matters to the exact comparisons made with the result.
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        w.rotation = w.rotation * chain[i]->localRotation();
        w.scale = w.scale * chain[i]->localScale();
    }
    return w;
}

struct Rig {
    // a -> b -> c, and a root d beside them with a child e.
    Transform *a, *b, *c, *d, *e;
    // The order fixes the indices 0 to 4 that InvalidationCase::moved, the saved versions and the
    // letters in the failure message all use. Reordering it means renumbering every case.
    std::vector<Transform*> all() const { return {a, b, c, d, e}; }
};

// Builds the two trees in the engine's current state, so a caller that wants no leftovers must
// reset first. The returned pointers are borrowed from the created objects. c and e keep their
// default scale.
Rig BuildRig() {
    auto& a = GameObject::Create("a");
    auto& b = a.CreateChild("b");
    auto& c = b.CreateChild("c");
    auto& d = GameObject::Create("d");
    auto& e = d.CreateChild("e");
    a.transform().SetPositionAndRotation(Vector3(1, 2, 3), Euler(Vector3(10, 20, 30)));
    a.transform().SetLocalScale(Vector3(2, 1, 0.5f));
    b.transform().SetLocalPosition(Vector3(0, 1, 2));
    b.transform().SetLocalRotation(Euler(Vector3(0, 90, 0)));
    b.transform().SetLocalScale(Vector3(1, 3, 1));
    c.transform().SetLocalPosition(Vector3(0.5f, 0, -1));
    c.transform().SetLocalRotation(Euler(Vector3(45, 0, 0)));
    d.transform().SetPosition(Vector3(-4, 0, 7));
    d.transform().SetLocalRotation(Euler(Vector3(0, 0, 60)));
    e.transform().SetLocalPosition(Vector3(1, 1, 1));
    return {&a.transform(), &b.transform(), &c.transform(), &d.transform(), &e.transform()};
}

// One change to a fresh rig, with the complete list of transforms it may affect. The list binds in
// both directions: a transform left out of it must keep its version.
struct InvalidationCase {
    const char* name;
    std::function<void(const Rig&)> change;
    std::vector<int> moved; // indices into Rig::all() whose version must move
};

TEST_F(ObjectTest, KeptWorldPosesFollowEveryChangeAboveAndBelow) {
    const std::vector<InvalidationCase> cases = {
        {"root moved", [](const Rig& r) { r.a->SetPosition(Vector3(5, 5, 5)); }, {0, 1, 2}},
        {"root turned", [](const Rig& r) { r.a->SetRotation(Euler(Vector3(0, 45, 0))); }, {0, 1, 2}},
        {"root rescaled", [](const Rig& r) { r.a->SetLocalScale(Vector3(1, 2, 3)); }, {0, 1, 2}},
        {"middle local set", [](const Rig& r) { r.b->SetLocalPosition(Vector3(3, 0, 0)); }, {1, 2}},
        {"middle turned about a world point",
         [](const Rig& r) { r.b->RotateAround(Vector3(0, 0, 0), Vector3(0, 1, 0), 30); },
         {1, 2}},
        {"middle placed and turned in one call",
         [](const Rig& r) { r.b->SetPositionAndRotation(Vector3(2, -1, 4), Euler(Vector3(30, 0, 15))); },
         {1, 2}},
        {"leaf local set", [](const Rig& r) { r.c->SetLocalRotation(Euler(Vector3(0, 0, 10))); }, {2}},
        {"leaf world set", [](const Rig& r) { r.c->SetPosition(Vector3(9, 9, 9)); }, {2}},
        {"leaf moved to the other root, world pose kept", [](const Rig& r) { r.c->SetParent(r.d, true); },
         {2}},
        {"middle moved to the other root, locals kept", [](const Rig& r) { r.b->SetParent(r.e, false); },
         {1, 2}},
        {"middle detached", [](const Rig& r) { r.b->SetParent(nullptr); }, {1, 2}},
        {"root's children detached", [](const Rig& r) { r.a->DetachChildren(); }, {1, 2}},
        {"root moved twice, then the middle, before any read",
         [](const Rig& r) {
             // Nothing is read between these three calls. By the time the middle is turned it is
             // already stale from the root's move, and its own change must still show in the next
             // read.
             r.a->SetPosition(Vector3(0, 1, 0));
             r.a->Translate(Vector3(1, 0, 0));
             r.b->LookAt(Vector3(10, 0, 10));
         },
         {0, 1, 2}},
        {"other root under the leaf", [](const Rig& r) { r.d->SetParent(r.c, false); }, {3, 4}},
        {"leaf given a child and the root moved",
         [](const Rig& r) {
             // f is created by the change itself, so it is not in Rig::all() and has no earlier
             // version to compare. Its pose is still checked, because the test adds newly found
             // children to its reading list.
             Transform& f = r.c->gameObject().CreateChild("f").transform();
             f.SetLocalPosition(Vector3(0, 0, 1));
             r.a->SetPosition(Vector3(-1, -1, -1));
         },
         {0, 1, 2}},
    };
    // The order of reads decides which kept values are already up to date when another is
    // composed. Leaf first asks for c while everything above it is still stale; root first asks
    // for it after its ancestors have been refreshed.
    for (bool leafFirst : {false, true})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (leafFirst ? ", leaf read first" : ", root read first"));
            // Removes the previous round's objects, so each case starts from the same poses and
            // parents whatever the last change did to them.
            Engine::Reset();
            const Rig rig = BuildRig();
            std::vector<Transform*> order = rig.all();
            if (leafFirst) std::reverse(order.begin(), order.end());
            std::vector<std::uint64_t> before;
            // Filled in the order of all(), not in the reading order, so that before[i] belongs to
            // the transform with index i even when the leaf is read first.
            for (Transform* t : rig.all())
                before.push_back(t->version());
            // Reading fills the kept values before the change. Otherwise there would be nothing
            // stale to return, and a change that failed to invalidate would go unnoticed.
            for (Transform* t : order)
                (void)t->position(), (void)t->rotation(), (void)t->lossyScale();
            k.change(rig);
            std::vector<Transform*> read = order;
            // Looks for children that the change has created and appends them to the end of the
            // reading list. The find keeps a transform that is already listed, such as one moved
            // to another parent, from being read twice.
            for (Transform* t : rig.all())
                for (Transform* c : t->children())
                    if (std::find(read.begin(), read.end(), c) == read.end()) read.push_back(c);
            for (Transform* t : read) {
                SCOPED_TRACE(t->gameObject().name());
                // Computed after the change from local values alone, so it does not depend on
                // anything kept.
                const WorldPose w = Walk(*t);
                // Compared with plain equality, without a tolerance, since both sides must do the
                // same arithmetic in the same order.
                EXPECT_EQ(t->position(), w.position);
                EXPECT_EQ(t->rotation(), w.rotation);
                EXPECT_EQ(t->lossyScale(), w.scale);
                // The local origin maps to the transform's own position, which checks point
                // conversion against the same expected value.
                EXPECT_EQ(t->TransformPoint(Vector3(0)), w.position);
            }
            for (int i = 0; i < 5; ++i) {
                const bool moved = std::find(k.moved.begin(), k.moved.end(), i) != k.moved.end();
                // Comparing two booleans catches both errors. For "middle detached", b and c must
                // have new versions, while a, d and e must still have their old ones.
                EXPECT_EQ(rig.all()[i]->version() != before[i], moved) << "version of " << "abcde"[i];
            }
        }
}

// Below uniform scales a pose is composed from the parent's kept one; below a skewing scale the chain is
// walked. Either way it is the chain's pose, to rounding.
TEST_F(ObjectTest, KeptWorldPosesComposeBelowUniformScalesAndWalkBelowSkewingOnes) {
    struct Case {
        const char* name;
        Vector3 rootScale, midScale;
    };
    // leaf and tip set no scale, so root and mid alone decide which way a pose is found. In the
    // first case 2 and 0.5 cancel, and the leaf's world scale is 1 again.
    const std::vector<Case> cases = {
        {"uniform throughout", Vector3(2), Vector3(0.5f)},
        {"the root skews", Vector3(2, 1, 0.5f), Vector3(1)},
        {"the middle skews", Vector3(3), Vector3(1, 3, 1)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        auto& root = GameObject::Create("root");
        auto& mid = root.CreateChild("mid");
        auto& leaf = mid.CreateChild("leaf");
        auto& tip = leaf.CreateChild("tip");
        root.transform().SetPositionAndRotation(Vector3(1, 2, 3), Euler(Vector3(10, 20, 30)));
        root.transform().SetLocalScale(k.rootScale);
        mid.transform().SetLocalPosition(Vector3(0, 1, 2));
        mid.transform().SetLocalRotation(Euler(Vector3(0, 90, 40)));
        mid.transform().SetLocalScale(k.midScale);
        leaf.transform().SetLocalPosition(Vector3(0.5f, -2, 1));
        leaf.transform().SetLocalRotation(Euler(Vector3(45, 0, 10)));
        tip.transform().SetLocalPosition(Vector3(1, 1, -1));
        for (GameObject* g : {&root, &mid, &leaf, &tip}) {
            SCOPED_TRACE(g->name());
            const WorldPose w = Walk(g->transform());
            // Composing from the parent groups the operations differently from walking the chain,
            // so the two can differ in the last bits and a tolerance is needed.
            EXPECT_NEAR(glm::distance(g->transform().position(), w.position), 0, 1e-5f);
            // A quaternion and its negative stand for the same rotation, so the absolute value of
            // the dot product is 1 for either sign.
            EXPECT_NEAR(std::abs(glm::dot(g->transform().rotation(), w.rotation)), 1, 1e-6f);
        }
    }
}

// Counts its notes; handling one reads the version, as a watcher must.
struct CountingWatch final : TransformWatch {
    int told = 0;
    void Moved() override { ++told; }
    // The read is what re-arms the watch: without it the transform stays stale and the next change
    // is not reported. It needs a watched transform, so call it between Watch and Unwatch.
    void Handle() { (void)watched()->version(); }
};

TEST_F(ObjectTest, AWatchHearsOfTheFirstChangeAfterEachReadFromAnywhereAbove) {
    struct Case {
        const char* name;
        // Runs on root > mid > leaf, with the leaf (and mid) watched and their notes handled; returns the
        // notes the leaf's watch is to have had.
        std::function<int(Transform& root, Transform& mid, Transform& leaf, CountingWatch& w)> run;
    };
    // Each case starts with the leaf freshly read, so its first change is always reported. Whether
    // a later one counts depends on a read of the leaf having come between.
    const std::vector<Case> cases = {
        {"a change, handled, and another", [](Transform&, Transform&, Transform& leaf, CountingWatch& w) {
             leaf.SetLocalPosition(Vector3(1, 0, 0));
             w.Handle();
             leaf.SetLocalPosition(Vector3(2, 0, 0));
             return 2;
         }},
        {"two changes with no read between", [](Transform&, Transform&, Transform& leaf, CountingWatch&) {
             // The first call makes the leaf stale and sends the note. The second finds it stale
             // already, so the count stays at 1.
             leaf.SetLocalPosition(Vector3(1, 0, 0));
             leaf.SetLocalRotation(Euler(Vector3(0, 30, 0)));
             return 1;
         }},
        {"the root moved, the version read, the root moved again",
         [](Transform& root, Transform&, Transform&, CountingWatch& w) {
             // The change is two levels above the watched leaf, so the note has to travel down
             // through mid.
             root.SetPosition(Vector3(0, 3, 0));
             w.Handle();
             root.SetPosition(Vector3(0, 4, 0));
             return 2;
         }},
        {"a version read by someone else re-arms it too",
         [](Transform&, Transform& mid, Transform& leaf, CountingWatch&) {
             // This case never calls Handle: the plain version read that follows has the same
             // effect, as re-arming belongs to the transform and not to the watcher.
             mid.SetLocalPosition(Vector3(0, 1, 0));
             (void)leaf.version();
             mid.SetLocalPosition(Vector3(0, 2, 0));
             return 2;
         }},
        {"a position read re-arms it", [](Transform& root, Transform&, Transform& leaf, CountingWatch&) {
             root.SetPosition(Vector3(1, 1, 1));
             (void)leaf.position();
             // The leaf changes itself here after the root did, and the position read in between
             // is enough for the second note.
             leaf.SetLocalScale(Vector3(2, 2, 2));
             return 2;
         }},
        {"only the middle read, then the root moved",
         [](Transform& root, Transform& mid, Transform&, CountingWatch&) {
             root.SetPosition(Vector3(1, 0, 0));
             (void)mid.version(); // the leaf stays stale and was not read: no second note
             root.SetPosition(Vector3(2, 0, 0));
             return 1;
         }},
        {"handled, then given a child of its own, then moved",
         [](Transform&, Transform&, Transform& leaf, CountingWatch& w) {
             leaf.SetLocalPosition(Vector3(1, 0, 0));
             w.Handle();
             // The new child is never read before the leaf moves. A child in that state must not
             // keep the leaf from being reported.
             GameObject& extra = GameObject::Create("Extra");
             extra.transform().SetParent(&leaf, false);
             leaf.SetLocalPosition(Vector3(2, 0, 0));
             return 2;
         }},
        {"reparented", [](Transform& root, Transform&, Transform& leaf, CountingWatch& w) {
             leaf.SetParent(&root);
             w.Handle();
             // This leaves the leaf as a root of its own, beyond the reach of the destruction of
             // Root, which is why the cleanup below looks for it by name.
             leaf.SetParent(nullptr, false);
             return 2;
         }},
        {"nothing changed", [](Transform& root, Transform&, Transform& leaf, CountingWatch&) {
             (void)root.position();
             (void)leaf.version();
             return 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& root = GameObject::Create("Root");
        GameObject& mid = root.CreateChild("Mid");
        GameObject& leaf = mid.CreateChild("Leaf");
        mid.transform().SetLocalPosition(Vector3(0, 1, 0));
        leaf.transform().SetLocalPosition(Vector3(0, 0, 1));
        // mid is watched too, so the notes are checked with a second watch in the same chain,
        // though its count is not compared.
        CountingWatch w, midWatch;
        w.Watch(leaf.transform());
        midWatch.Watch(mid.transform());
        (void)leaf.transform().version();
        // The read just before brings the leaf up to date, so the first change in the case finds
        // it fresh. This value is the reference for the check that the version moved.
        const std::uint64_t before = leaf.transform().version();
        // EXPECT_EQ takes its operands by reference, so w.told is read once run has returned,
        // whichever argument is evaluated first.
        EXPECT_EQ(c.run(root.transform(), mid.transform(), leaf.transform(), w), w.told);
        // Notes and versions must agree: the version differs exactly when at least one note came.
        EXPECT_EQ(leaf.transform().version() != before, w.told > 0);
        // The values themselves stay those of the chain, however late they are composed.
        const WorldPose pose = Walk(leaf.transform());
        EXPECT_EQ(leaf.transform().position(), pose.position);
        EXPECT_EQ(leaf.transform().rotation(), pose.rotation);
        w.Unwatch();
        midWatch.Unwatch();
        // There is no engine reset between cases, so the objects are removed here at once.
        // Otherwise Find in a later case could return one left from an earlier case.
        DestroyImmediate(&root);
        if (GameObject* extra = GameObject::Find("Extra")) DestroyImmediate(extra);
        if (GameObject* moved = GameObject::Find("Leaf")) DestroyImmediate(moved);
    }
    // A watch outliving its transform lets go of it.
    CountingWatch w;
    {
        GameObject& g = GameObject::Create("Short");
        w.Watch(g.transform());
        // Destroys the object while it is still being watched; w was declared outside the block
        // and lives on. Its pointer must then read null and not dangle.
        DestroyImmediate(&g);
    }
    EXPECT_EQ(w.watched(), nullptr);
}

} // namespace
