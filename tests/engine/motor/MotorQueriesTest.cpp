// The motor's queries skip Bullet's narrow phase for boxes and capsules they can show to be clear of the
// capsule: beside edges and corners, turned, and inside compound bodies, the move's sweep and penetration
// recovery must still find exactly what Bullet's own queries find.
#include "engine/physics/BulletMath.h"
#include "tests/engine/motor/ClosestBesides.h"
#include "tests/engine/motor/MotorFixture.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tumblix::testing {
namespace {

class MotorQueriesTest : public MotorTest {
protected:
    // Each scene stands a post (or a pole as far off) at the origin, turned about up by `turn`; the walk is
    // turned with it, so that it passes the post's corner at x, z = 0.5, -0.5 (before the turn) with the
    // case's gap between the capsule's side and the corner.
    static void Post(const Quaternion& turn) { Box("Post", Vector3(0, 1, 0), Vector3(1, 2, 1), turn); }
    // A kinematic body of two boxes, one on its object off centre and one on a child object: together the
    // same post.
    static void CompoundPost(const Quaternion& turn) {
        GameObject& g = GameObject::Create("Body");
        g.transform().SetPositionAndRotation(Vector3(0, 1, 0), turn);
        g.AddComponent<BoxCollider>(Vector3(1, 1, 1)).SetCenter(Vector3(0, -0.5f, 0));
        GameObject& top = GameObject::Create("Top");
        top.transform().SetParent(&g.transform(), false);
        top.transform().SetLocalPosition(Vector3(0, 0.5f, 0));
        top.AddComponent<BoxCollider>(Vector3(1, 1, 1));
        g.AddComponent<Rigidbody>().SetKinematic(true);
    }
    // A standing capsule collider of radius 0.5 (off its kinematic body's centre), its side where the post's
    // corner would be.
    static void Pole(const Quaternion& turn) {
        const float d = 0.5f / std::sqrt(2.0f);
        GameObject& g = GameObject::Create("Pole");
        g.transform().SetPosition(Rotate(turn, Vector3(0.5f - d, 0, -0.5f + d)));
        g.AddComponent<CapsuleCollider>(0.5f, 4.0f).SetCenter(Vector3(0, 2, 0));
        g.AddComponent<Rigidbody>().SetKinematic(true);
    }

    struct Case {
        std::string name;
        std::function<void(const Quaternion&)> scene;
        Quaternion turn;
        float gap;
    };
    static std::vector<Case> Cases() {
        std::vector<Case> cases;
        for (const float gap : {0.02f, 0.002f, 0.0005f, -0.003f, -0.03f}) {
            const std::string at = " with a gap of " + std::to_string(gap);
            cases.push_back({"post" + at, Post, kIdentity, gap});
            cases.push_back({"turned post" + at, Post, AngleAxis(20, Vector3Up), gap});
            cases.push_back({"turned compound post" + at, CompoundPost, AngleAxis(-35, Vector3Up), gap});
            cases.push_back({"pole" + at, Pole, kIdentity, gap});
        }
        return cases;
    }
    // On the walk along (1, 0, 1) (turned) that passes the corner with `gap` to spare: its start, and `along`
    // further on.
    static Vector3 Walk(const Case& k, float along = 0) {
        const float line = 1 + std::sqrt(2.0f) * (0.5f + k.gap); // x - z on the walk
        return Rotate(k.turn, Vector3(line - 1.5f, 0, -1.5f) + Vector3(1, 0, 1) * along);
    }
};

// The first sweep of each step's move (from the pose after grounding, along the step's velocity) against
// Bullet's own capsule cast from the same pose.
TEST_F(MotorQueriesTest, TheMoveSweepFindsWhatBulletsCapsuleCastFinds) {
    struct Watch : Walker {
        Vector3 from{0, 0, 0}, velocity{0, 0, 0};
        bool armed = false, hit = false;
        Vector3 point{0, 0, 0}, normal{0, 0, 0};
        std::function<void()> moved;
        void PostGroundingUpdate(float) override {
            from = motor->TransientPosition();
            armed = true;
            hit = false;
        }
        void UpdateVelocity(Vector3& v, float dt) override {
            Walker::UpdateVelocity(v, dt);
            velocity = v;
        }
        void ProcessHitStabilityReport(Collider*, const Vector3& n, const Vector3& p, const Vector3&,
                                       const Quaternion&, HitStabilityReport&) override {
            if (!armed) return;
            armed = false;
            hit = true;
            point = p;
            normal = n;
        }
        void AfterCharacterUpdate(float) override {
            armed = false;
            moved();
        }
    };
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Ground();
        k.scene(k.turn);
        GameObject& g = GameObject::Create("Character");
        g.transform().SetPosition(Walk(k));
        auto& motor = g.AddComponent<CharacterMotor>();
        auto& watch = g.AddComponent<Watch>();
        watch.motor = &motor;
        watch.move = Rotate(k.turn, Vector3(3, 0, 3));
        motor.SetController(&watch);
        int sweeps = 0, hits = 0;
        watch.moved = [&] {
            const float skin = 0.01f;
            const float length = Magnitude(watch.velocity) * Time::kFixedDeltaTime;
            if (length < 1e-5f) return;
            ++sweeps;
            const Vector3 dir = watch.velocity / Magnitude(watch.velocity);
            const Quaternion q = motor.TransientRotation();
            btCapsuleShape capsule(motor.CapsuleRadius, motor.CapsuleHeight - 2 * motor.CapsuleRadius);
            const btTransform from = ToBt(watch.from + Rotate(q, Vector3(0, motor.CapsuleYOffset, 0)), q);
            btTransform to = from;
            to.setOrigin(from.getOrigin() + ToBt(dir) * (length + skin));
            ClosestBesides cast(from, to, g.GetComponent<Rigidbody>()->body());
            Physics::world().convexSweepTest(&capsule, from, to, cast, 0);
            ASSERT_EQ(watch.hit, cast.hasHit()) << "sweep " << sweeps;
            if (!cast.hasHit()) return;
            ++hits;
            EXPECT_LT(Distance(watch.point, FromBt(cast.m_hitPointWorld)), 1e-4f) << "sweep " << sweeps;
            Vector3 n = Normalized(FromBt(cast.m_hitNormalWorld));
            if (Dot(n, dir) > 0) n = -n;
            EXPECT_LT(Distance(watch.normal, n), 1e-4f) << "sweep " << sweeps;
        };
        StepPhysics(20);
        EXPECT_EQ(sweeps, 20);
        // A walk into the corner meets it (Bullet rounds a box's edges by its margin, less than 2 cm into the
        // corner); one passing it by more than Bullet's touching distance does not.
        if (k.gap < -0.02f) {
            EXPECT_GT(hits, 0);
        }
        if (k.gap > 0.0015f) {
            EXPECT_EQ(hits, 0);
        }
    }
}

// Penetration recovery against Bullet's contact test, for a character held in the air (no probing, no
// velocity, one recovery pass) placed at each pose in turn: it must move exactly where Bullet finds the
// capsule deeper than a hair (1e-5) in something. Returns how often it moved.
int RecoveriesMatchBullet(const std::vector<Vector3>& poses) {
    struct Hold : Walker {
        Vector3 recovered{0, 0, 0};
        void UpdateVelocity(Vector3& v, float) override { v = Vector3(0, 0, 0); }
        void BeforeCharacterUpdate(float) override { motor->ForceUnground(1.0f); }
        void PostGroundingUpdate(float) override { recovered = motor->TransientPosition(); }
    };
    GameObject& g = GameObject::Create("Character");
    auto& motor = g.AddComponent<CharacterMotor>();
    auto& hold = g.AddComponent<Hold>();
    hold.motor = &motor;
    motor.SetController(&hold);
    motor.MaxDecollisionIterations = 1;
    int moves = 0;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        motor.SetPosition(poses[i]);
        Engine::Step(Time::kFixedDeltaTime);
        btCapsuleShape capsule(motor.CapsuleRadius, motor.CapsuleHeight - 2 * motor.CapsuleRadius);
        btCollisionObject probe;
        probe.setCollisionShape(&capsule);
        probe.setWorldTransform(ToBt(poses[i] + Vector3(0, motor.CapsuleYOffset, 0), kIdentity));
        struct Deepest : btCollisionWorld::ContactResultCallback {
            const btCollisionObject* self;
            float depth = 0;
            explicit Deepest(const btCollisionObject* s) : self(s) {}
            bool needsCollision(btBroadphaseProxy* p) const override { return p->m_clientObject != self; }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                depth = std::max(depth, -cp.getDistance());
                return 0;
            }
        } deepest(g.GetComponent<Rigidbody>()->body());
        Physics::world().contactTest(&probe, deepest);
        const bool moved = Distance(hold.recovered, poses[i]) > 0;
        EXPECT_EQ(moved, deepest.depth > 1e-5f) << "pose " << i << ", depth " << deepest.depth;
        moves += moved;
    }
    return moves;
}

// Placed along the walk past the corner.
TEST_F(MotorQueriesTest, PenetrationRecoveryMovesExactlyWhereBulletsContactTestFindsPenetration) {
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        k.scene(k.turn);
        std::vector<Vector3> poses;
        for (int i = 0; i < 40; ++i)
            poses.push_back(Walk(k, 0.03f * static_cast<float>(i)));
        const int penetrations = RecoveriesMatchBullet(poses);
        if (k.gap < -0.02f) {
            EXPECT_GT(penetrations, 0);
        }
        if (k.gap > 0) {
            EXPECT_EQ(penetrations, 0);
        }
    }
}

// Standing in a floor's face by about the hair and less (contacts Bullet need not be asked about), on a box,
// a turned box, a compound body's box and a lying capsule.
TEST_F(MotorQueriesTest, PenetrationRecoveryLeavesContactsShallowerThanAHair) {
    struct Floor {
        const char* name;
        std::function<void()> scene;
    };
    const Floor floors[] = {
        {"box", [] { Ground(); }},
        {"turned box",
         [] { Box("Floor", Vector3(0, -0.5f, 0), Vector3(6, 1, 6), AngleAxis(30, Vector3Up)); }},
        {"compound body",
         [] {
             GameObject& g = GameObject::Create("Body");
             g.transform().SetPosition(Vector3(1, 0, 0));
             g.AddComponent<BoxCollider>(Vector3(6, 1, 6)).SetCenter(Vector3(-1, -0.5f, 0));
             g.AddComponent<Rigidbody>().SetKinematic(true);
         }},
        {"lying capsule",
         [] {
             GameObject& g = GameObject::Create("Log");
             g.transform().SetPosition(Vector3(0, -0.5f, 0));
             g.AddComponent<CapsuleCollider>(0.5f, 6.0f, 0);
         }},
    };
    for (const Floor& f : floors) {
        SCOPED_TRACE(f.name);
        Engine::Reset();
        f.scene();
        std::vector<Vector3> poses;
        for (const float depth : {-1e-4f, 0.0f, 2e-6f, 4e-6f, 7e-6f, 9e-6f, 1.2e-5f, 3e-5f, 1e-3f})
            for (const float x : {0.0f, 0.3f})
                poses.push_back(Vector3(x, -depth, 0));
        const int moves = RecoveriesMatchBullet(poses);
        EXPECT_GE(moves, 4); // at least the two deepest, beside the axis and on it
    }
}

// A character walking over a floor stands on its face: the moves along it must never be stopped by it. A
// body's box reaches past its face by Bullet's contact distance, so every move along a platform, a belt or
// any other body's top is cast against it, and Bullet's own cast, asked from that touch, reports a hit at the
// start of some of them (from the rounding of its contact normal): each cost the move another sweep and a hit
// report, and a step whose sweeps all came out so stalled the character.
TEST_F(MotorQueriesTest, AWalkAlongAPlatformIsNeverStoppedByIt) {
    struct Counter : Walker {
        const Collider* floor = nullptr;
        int floorHits = 0;
        void OnMovementHit(Collider* c, const Vector3&, const Vector3&, HitStabilityReport&) override {
            if (c == floor) ++floorHits;
        }
    };
    struct Floor {
        const char* name;
        Vector3 at;
        Quaternion turn;
    };
    for (const Floor& f :
         {Floor{"level platform", Vector3(-37.3f, 2.71f, 81.6f), kIdentity},
          Floor{"platform turned about up", Vector3(23.9f, -1.37f, -45.2f), AngleAxis(30, Vector3Up)}}) {
        for (int heading = 0; heading < 8; ++heading) {
            SCOPED_TRACE(std::string(f.name) + ", heading " + std::to_string(heading * 45));
            Engine::Reset();
            GameObject& platform = Box("Platform", f.at - Vector3(0, 0.5f, 0), Vector3(60, 1, 60), f.turn);
            platform.AddComponent<Rigidbody>().SetKinematic(true);
            GameObject& g = GameObject::Create("Character");
            // Facing its walk, as the game's characters do: the capsule is turned in Bullet's cast.
            const Quaternion facing = AngleAxis(heading * 45.0f + 10.0f, Vector3Up);
            g.transform().SetPositionAndRotation(f.at, facing);
            auto& motor = g.AddComponent<CharacterMotor>();
            auto& walker = g.AddComponent<Counter>();
            walker.motor = &motor;
            walker.floor = platform.GetComponent<Collider>();
            walker.move = Rotate(facing, Vector3(0, 0, 6));
            motor.SetController(&walker);
            StepPhysics(60);
            ASSERT_TRUE(motor.GroundingStatus().IsStableOnGround);
            EXPECT_EQ(walker.floorHits, 0);
            // The whole way: 60 steps at 6 m/s, less the first step's settling onto the platform.
            EXPECT_GT(Magnitude((motor.TransientPosition() - f.at) * Vector3(1, 0, 1)),
                      6 * 60 * Time::kFixedDeltaTime - 0.2f);
        }
    }
}

} // namespace
} // namespace tumblix::testing
