// Rays, sweeps and overlaps against a small scene: distances, normals, sorting, filters, initial overlaps.
#include "engine/math/Math.h"
#include "engine/physics/BulletMath.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <algorithm>
#include <array>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

namespace tumblix::testing {
namespace {

class QueriesTest : public PhysicsTest {};

TEST_F(QueriesTest, RaycastFindsTheClosestAndRaycastAllEveryColliderInOrder) {
    GameObject& near = Box("Near", Vector3(0, 0, 3), Vector3(1, 1, 1));
    GameObject& far = Box("Far", Vector3(0, 0, 6), Vector3(1, 1, 1), BodyKind::Dynamic);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 2), hit)); // direction need not be unit
    EXPECT_EQ(hit.collider, near.GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    auto all = Physics::RaycastAll(Vector3(0, 0, 0), Vector3(0, 0, 1));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].collider, far.GetComponent<Collider>());
    EXPECT_EQ(all[1].rigidbody, far.GetComponent<Rigidbody>());
    EXPECT_NEAR(all[1].distance, 5.5f, 1e-3f);

    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 2.0f)); // too short
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 3), Vector3(0, 0, 1), 0.3f)); // starts inside
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 0)));       // no direction
}

// A ray meets a box in closed form. A hit must lie on the box's surface, where the ray comes in, with
// that face's normal; a miss must pass outside the box all along. Where Bullet's own ray test hits the box
// on its surface, the closed form hits it too, within Bullet's tolerance (its cast stops up to a centimetre
// from the surface, more along a slanted ray). Boxes turned and stretched, rays from all sides, through
// faces, past edges and from inside.
TEST_F(QueriesTest, ARayMeetsABoxOnItsSurfaceWhereBulletsOwnRayTestDoes) {
    struct Shape {
        const char* name;
        Vector3 size;
        Quaternion rotation;
    };
    const std::vector<Shape> shapes = {
        {"a cube", Vector3(1, 1, 1), Quaternion(1, 0, 0, 0)},
        {"a plank turned about one axis", Vector3(4, 0.2f, 1), Euler(Vector3(0, 35, 0))},
        {"a slab turned about three", Vector3(3, 0.5f, 2), Euler(Vector3(20, -50, 70))},
    };
    const std::vector<Vector3> directions = {Vector3(0, -1, 0),    Vector3(1, 0, 0),
                                             Vector3(0, 0, -1),    Vector3(1, -1, 0),
                                             Vector3(-2, 1, 0.5f), Vector3(0.3f, 0.4f, -1)};
    // Aims as fractions of the half size: the centre, well inside a face, near an edge, past it.
    const std::vector<float> aims = {0, 0.45f, -0.8f, 1.25f, -1.6f};
    constexpr float kLength = 12;
    int hits = 0, misses = 0, bulletHits = 0;
    for (const Shape& k : shapes) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        const Vector3 centre(2, 3, -1);
        GameObject& box = Box("Box", centre, k.size, k.rotation);
        const Vector3 half = k.size * 0.5f;
        const auto local = [&](const Vector3& p) { return glm::inverse(k.rotation) * (p - centre); };
        const auto inside = [&](const Vector3& p, float slack) {
            const Vector3 l = glm::abs(local(p));
            return l.x <= half.x + slack && l.y <= half.y + slack && l.z <= half.z + slack;
        };
        for (const Vector3& dir : directions)
            for (float u : aims)
                for (float v : aims)
                    for (float back : {6.0f, 0.0f}) { // from outside, and from the aim itself
                        const Vector3 unit = glm::normalize(dir);
                        const Vector3 aim =
                            centre + k.rotation * Vector3(u * half.x, v * half.y, -v * half.z);
                        const Vector3 origin = aim - unit * back;
                        SCOPED_TRACE(::testing::Message()
                                     << "direction " << dir.x << "," << dir.y << "," << dir.z << " aim " << u
                                     << "," << v << " back " << back);
                        RaycastHit hit;
                        const bool ours = Physics::Raycast(origin, unit, hit, kLength);
                        if (inside(origin, 0)) {
                            EXPECT_FALSE(ours) << "a ray from inside the box";
                            continue;
                        }
                        // Bullet's answer, where it lies on the box.
                        const btVector3 from = ToBt(origin), to = ToBt(origin + unit * kLength);
                        btCollisionWorld::ClosestRayResultCallback bullet(from, to);
                        Physics::world().rayTest(from, to, bullet);
                        if (bullet.hasHit() && inside(FromBt(bullet.m_hitPointWorld), 1e-3f)) {
                            ++bulletHits;
                            ASSERT_TRUE(ours) << "Bullet hits the box on its surface";
                            EXPECT_NEAR(hit.distance, bullet.m_closestHitFraction * kLength, 0.025f);
                        }
                        if (!ours) {
                            ++misses;
                            for (float d = 0; d <= kLength; d += 0.002f)
                                ASSERT_FALSE(inside(origin + unit * d, 0)) << "missed, yet inside at " << d;
                            continue;
                        }
                        ++hits;
                        EXPECT_EQ(hit.collider, box.GetComponent<Collider>());
                        EXPECT_NEAR(glm::distance(hit.point, origin + unit * hit.distance), 0, 1e-4f);
                        // On the surface: within the box, outside it just before, on the face of its normal.
                        EXPECT_TRUE(inside(hit.point, 1e-4f));
                        EXPECT_FALSE(inside(hit.point - unit * 1e-3f, 0)) << "entered before the hit";
                        const Vector3 n = glm::inverse(k.rotation) * hit.normal;
                        int face = 0;
                        for (int axis = 1; axis < 3; ++axis)
                            if (std::abs(n[axis]) > std::abs(n[face])) face = axis;
                        EXPECT_NEAR(std::abs(n[face]), 1, 1e-5f);
                        EXPECT_NEAR(local(hit.point)[face], half[face] * (n[face] > 0 ? 1 : -1), 1e-4f);
                        EXPECT_LT(glm::dot(hit.normal, unit), 0.0f) << "the face turned toward the ray";
                    }
    }
    // The table reaches every answer, often.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
    EXPECT_GT(bulletHits, 100);
}

// Queries skip the push into Bullet when nothing changed since the last one: every kind of change made
// between two queries must still be seen by the second.
TEST_F(QueriesTest, AChangeBetweenTwoQueriesIsSeenByTheSecond) {
    struct Case {
        const char* change;
        void (*apply)(GameObject& box);
        float distance; // of the second ray's hit; < 0: no hit
    };
    const Case cases[] = {
        {"moved by its transform", [](GameObject& b) { b.transform().SetPosition(Vector3(0, 0, 5)); }, 4.5f},
        {"parent moved", [](GameObject& b) { b.transform().parent()->SetPosition(Vector3(0, 0, 1)); }, 3.5f},
        {"resized", [](GameObject& b) { b.GetComponent<BoxCollider>()->SetSize(Vector3(1, 1, 3)); }, 1.5f},
        {"centre shifted", [](GameObject& b) { b.GetComponent<Collider>()->SetCenter(Vector3(0, 0, 1)); },
         3.5f},
        {"layer masked out", [](GameObject& b) { b.SetLayer(5); }, -1},
        {"made a trigger", [](GameObject& b) { b.GetComponent<Collider>()->SetTrigger(true); }, 2.5f},
        {"disabled", [](GameObject& b) { b.GetComponent<Collider>()->SetEnabled(false); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Engine::Reset();
        GameObject& holder = GameObject::Create("Holder");
        GameObject& box = Box("Box", Vector3(0, 0, 3), Vector3(1, 1, 1));
        box.transform().SetParent(&holder.transform());
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit));
        EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
        c.apply(box);
        QueryOptions options(~(1 << 5), QueryTriggerInteraction::Collide);
        const bool found = Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100, options);
        EXPECT_EQ(found, c.distance >= 0);
        if (found && c.distance >= 0) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        }
    }
}

TEST_F(QueriesTest, SphereCastReportsInitialOverlapsAtZeroAndHonoursIgnoreTriggersAndLayers) {
    GameObject& touching = Box("Touching", Vector3(0, 0, 0.5f), Vector3(1, 1, 0.2f));
    GameObject& wall = Box("Wall", Vector3(0, 0, 5), Vector3(4, 4, 1));
    GameObject& trigger = Box("Trigger", Vector3(0, 0, 3), Vector3(4, 4, 1), BodyKind::Static, true);
    GameObject& own = Ball("Own", Vector3(0, 0, 0), 0.5f, BodyKind::Kinematic);
    GameObject& other = Box("OtherLayer", Vector3(0, 0, 2), Vector3(4, 4, 0.2f));
    other.SetLayer(9);

    const Vector3 dir(0, 0, 1);
    auto hits = Physics::SphereCastAll(Vector3(0, 0, 0), 0.5f, dir, 10);
    ASSERT_EQ(hits.size(), 5u); // triggers are hit by default
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Vector3(0, 0, 0));
    EXPECT_EQ(hits[0].normal, -dir);

    QueryOptions opt;
    opt.triggers = QueryTriggerInteraction::Ignore;
    opt.ignore = own.GetComponent<Collider>();
    opt.layerMask = ~(1 << 9);
    hits = Physics::SphereCastAll(Vector3(0, 0, 0), 0.5f, dir, 10, opt);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, touching.GetComponent<Collider>());
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].collider, wall.GetComponent<Collider>());
    EXPECT_NEAR(hits[1].distance, 4.0f, 0.01f); // the centre stops a radius short of the face
    EXPECT_NEAR(hits[1].normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hits[1].point.z, 4.5f, 0.01f);

    Physics::SetQueriesHitTriggers(false);
    opt.layerMask = Physics::kAllLayers;
    hits = Physics::SphereCastAll(Vector3(0, 0, 0), 0.5f, dir, 10, opt);
    EXPECT_EQ(hits.size(), 3u);
    opt.triggers = QueryTriggerInteraction::Collide;
    hits = Physics::SphereCastAll(Vector3(0, 0, 0), 0.5f, dir, 10, opt);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[2].collider, trigger.GetComponent<Collider>());
}

TEST_F(QueriesTest, SphereCastNonAllocKeepsTheClosestThatFit) {
    for (int i = 0; i < 40; ++i)
        Box("Slab", Vector3(0, 0, 2.0f + i), Vector3(2, 2, 0.2f));
    std::array<RaycastHit, 32> buffer;
    int n = Physics::SphereCastNonAlloc(Vector3(0, 0, 0), 0.25f, Vector3(0, 0, 1), buffer, 100);
    ASSERT_EQ(n, 32);
    for (int i = 1; i < n; ++i)
        EXPECT_LT(buffer[i - 1].distance, buffer[i].distance);
    EXPECT_NEAR(buffer[31].distance, 2.0f + 31 - 0.1f - 0.25f, 0.01f);

    // Zoomed all the way in, a camera casts over no distance: only what the sphere starts in, quietly.
    LogCapture log;
    n = Physics::SphereCastNonAlloc(Vector3(0, 0, 2), 0.25f, Vector3(0, 0, -1), buffer, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(buffer[0].distance, 0.0f);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(QueriesTest, CapsuleSweepHitsTheGroundWithAnUpNormal) {
    Ground();
    GameObject& me = GameObject::Create("Me");
    me.transform().SetPosition(Vector3(0, 3, 0));
    me.AddComponent<CapsuleCollider>(0.5f, 2.0f);
    QueryOptions opt;
    opt.ignore = me.GetComponent<Collider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::CapsuleCast(Vector3(0, 2.5f, 0), Vector3(0, 3.5f, 0), 0.5f, Vector3(0, -1, 0), hit,
                                     10, opt));
    EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
    EXPECT_NEAR(hit.distance, 2.0f, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // Lying along x, swept sideways into a post.
    Box("Post", Vector3(0, 1, 4), Vector3(0.5f, 2, 0.5f));
    auto hits =
        Physics::CapsuleCastAll(Vector3(-1, 0.4f, 0), Vector3(1, 0.4f, 0), 0.5f, Vector3(0, 0, 1), 10, opt);
    ASSERT_EQ(hits.size(), 2u); // the ground it sinks into, at 0, then the post
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_NEAR(hits[1].distance, 3.25f, 0.01f);
}

TEST_F(QueriesTest, OverlapsFindWhatTheShapeTouches) {
    GameObject& a = Box("A", Vector3(0, 0, 0), Vector3(1, 1, 1));
    GameObject& b = Ball("B", Vector3(3, 0, 0), 0.5f);
    GameObject& t = Box("T", Vector3(0, 3, 0), Vector3(1, 1, 1), BodyKind::Static, true);
    EXPECT_EQ(Physics::OverlapSphere(Vector3(1.4f, 0, 0), 1.0f).size(), 1u);
    auto both = Physics::OverlapSphere(Vector3(1.5f, 0, 0), 1.2f);
    EXPECT_EQ(both.size(), 2u);
    auto capsule = Physics::OverlapCapsule(Vector3(0, 0, 0), Vector3(0, 3, 0), 0.2f);
    ASSERT_EQ(capsule.size(), 2u);
    QueryOptions noTriggers(Physics::kAllLayers, QueryTriggerInteraction::Ignore);
    capsule = Physics::OverlapCapsule(Vector3(0, 0, 0), Vector3(0, 3, 0), 0.2f, noTriggers);
    ASSERT_EQ(capsule.size(), 1u);
    EXPECT_EQ(capsule[0], a.GetComponent<Collider>());
    auto box = Physics::OverlapBox(Vector3(3, 0, 0), Vector3(0.1f, 0.1f, 0.1f));
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0], b.GetComponent<Collider>());
    (void)t;
}

// A body the body filter turns down is passed over whole, by every kind of query: none of its colliders is
// hit or even offered to the collider filter. Let through, the same body is hit as before.
TEST_F(QueriesTest, ABodyTurnedDownIsSkippedWithEveryColliderOfIts) {
    GameObject& ground = Ground();
    GameObject& crate = Box("Crate", Vector3(0, 2, 0), Vector3(1, 1, 1), BodyKind::Kinematic);
    GameObject& lid = GameObject::Create("Lid"); // a second shape of the crate's body
    lid.transform().SetParent(&crate.transform());
    lid.transform().SetLocalPosition(Vector3(0, 1, 0));
    lid.AddComponent<BoxCollider>(Vector3(1, 1, 1));
    const Rigidbody* crateBody = crate.GetComponent<Rigidbody>();
    const Collider* crateShapes[] = {crate.GetComponent<Collider>(), lid.GetComponent<Collider>()};
    const Collider* floor = ground.GetComponent<Collider>();

    for (const bool turnDown : {true, false}) {
        SCOPED_TRACE(turnDown ? "crate turned down" : "crate let through");
        std::vector<const Collider*> offered;
        QueryOptions options(Physics::kAllLayers);
        options.filter = [&](const Collider& c) {
            offered.push_back(&c);
            return true;
        };
        options.bodyFilter = [&](const Rigidbody& b) { return !turnDown || &b != crateBody; };
        const Vector3 top(0, 5, 0), down(0, -1, 0);

        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(top, down, hit, Physics::kInfinity, options));
        EXPECT_EQ(hit.collider, turnDown ? floor : crateShapes[1]);
        EXPECT_NEAR(hit.distance, turnDown ? 5.0f : 1.5f, 1e-3f);
        EXPECT_EQ(Physics::RaycastAll(top, down, Physics::kInfinity, options).size(), turnDown ? 1u : 3u);
        EXPECT_EQ(Physics::SphereCastAll(top, 0.2f, down, Physics::kInfinity, options).size(),
                  turnDown ? 1u : 3u);
        const auto touching =
            Physics::OverlapBox(Vector3(0, 1.5f, 0), Vector3(0.2f, 2, 0.2f), Quaternion(1, 0, 0, 0), options);
        EXPECT_EQ(touching.size(), turnDown ? 1u : 3u);
        for (const Collider* c : crateShapes) {
            const bool seen = std::find(offered.begin(), offered.end(), c) != offered.end();
            EXPECT_EQ(seen, !turnDown) << c->gameObject().name();
        }
    }
}

} // namespace
} // namespace tumblix::testing
