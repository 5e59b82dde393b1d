// Cost of one physics step for a full room (8 motor capsules, 8 ragdolls of 11 jointed bodies, 50 colliders
// moved by code) through the engine's components, against raw Bullet stepping the same bodies; prints the
// ratio.
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tumblix;

namespace {

// Both rooms and both step loops size themselves from these counts, so changing one here changes
// the engine and raw loads alike and the printed ratio still compares equal scenes.
constexpr int kCharacters = 8;
constexpr int kMovers = 50;
// Both rooms advance their paths by this amount per step and the raw room passes it to Bullet.
// Physics::Simulate takes no step length, so the comparison also relies on the engine's own step
// being this long.
constexpr float kDt = 0.02f;

// One ragdoll: parent index, local offset from the parent (root: from the character), capsule radius, height.
struct Part {
    // Index of an earlier entry in the table, or -1 for the root. Both rooms look the parent up
    // among the parts built so far, so a parent must come before its children.
    int parent;
    btVector3 offset;
    float radius, height;
};
// Offsets add up along the parent chain. Entry 5 hangs from 3, then 1, then 0, so it starts at x =
// -0.3 - 0.3 = -0.6 and y = 1.0 + 0.35 + 0.25 = 1.6 relative to the ragdoll's base.
const Part kRagdoll[11] = {
    {-1, {0, 1.0f, 0}, 0.15f, 0.4f},                                           // pelvis
    {0, {0, 0.35f, 0}, 0.15f, 0.4f},                                           // spine
    {1, {0, 0.45f, 0}, 0.12f, 0.25f},                                          // head
    {1, {-0.3f, 0.25f, 0}, 0.06f, 0.3f},                                       // upper arms
    {1, {0.3f, 0.25f, 0}, 0.06f, 0.3f},  {3, {-0.3f, 0, 0}, 0.05f, 0.3f},      // lower arms
    {4, {0.3f, 0, 0}, 0.05f, 0.3f},      {0, {-0.12f, -0.4f, 0}, 0.08f, 0.4f}, // thighs
    {0, {0.12f, -0.4f, 0}, 0.08f, 0.4f}, {7, {0, -0.4f, 0}, 0.06f, 0.4f},      // calves
    {8, {0, -0.4f, 0}, 0.06f, 0.4f},
};

// A step of 0.785 rad is about an eighth of a turn, which spreads eight characters evenly on a
// circle of radius 8. At 0.5 rad/s they travel 4 units per second, or 0.08 per step.
btVector3 CharacterAt(int i, float t) {
    const float a = static_cast<float>(i) * 0.785f + t * 0.5f;
    return btVector3(std::cos(a) * 8, 1, std::sin(a) * 8);
}

// Lays the movers out ten to a row, 3 apart; the integer division picks the row before the cast.
// Mover 23 is column 3, row 2, so x = -6 and z sways around -1. The height swings between 0 and 1.
btVector3 MoverAt(int i, float t) {
    return btVector3(static_cast<float>(i % 10) * 3 - 15, 0.5f + std::sin(t + static_cast<float>(i)) * 0.5f,
                     static_cast<float>(i / 10) * 3 - 7 + std::sin(t * 2 + static_cast<float>(i)));
}

// The room through the engine's components.
struct EngineRoom {
    std::vector<Rigidbody*> capsules;
    std::vector<GameObject*> movers;
    // The Bullet world does not own its constraints, so the room does. It must be destroyed while
    // the physics world and the jointed bodies still exist, which is why the benchmarks close its
    // scope before Engine::Reset.
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    float t = 0;

    EngineRoom() {
        GameObject& ground = GameObject::Create("Ground");
        ground.transform().SetPosition(Vector3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>(Vector3(60, 1, 60));
        for (int i = 0; i < 4; ++i) {
            GameObject& zone = GameObject::Create("Checkpoint");
            zone.transform().SetPosition(Vector3(i * 4.0f - 6, 1, 8));
            // Centres at x = -6, -2, 2 and 6 with z = 8 put the zones across the characters'
            // circle, so the motor capsules pass through triggers as they go round.
            zone.AddComponent<BoxCollider>(Vector3(3, 2, 3)).SetTrigger(true);
        }
        for (int c = 0; c < kCharacters; ++c) {
            GameObject& ch = GameObject::Create("Character");
            const btVector3 at = CharacterAt(c, 0);
            ch.transform().SetPosition(Vector3(at.x(), at.y(), at.z()));
            auto& rb = ch.AddComponent<Rigidbody>();
            rb.SetKinematic(true);
            // The engine takes the full height here. The raw room passes 1.0 for the same capsule,
            // because Bullet counts only the cylinder between the two caps: 1.0 + 2 * 0.5 = 2.0.
            ch.AddComponent<CapsuleCollider>(0.5f, 2.0f);
            capsules.push_back(&rb);

            GameObject& rig = GameObject::Create("Ragdoll");
            std::vector<GameObject*> parts;
            for (const Part& p : kRagdoll) {
                GameObject& part =
                    p.parent < 0 ? rig.CreateChild("Part") : parts[p.parent]->CreateChild("Part");
                // Only the root needs the character's position, shifted 2 to the side. Every other
                // part is a child object, so its table offset is already a local position.
                const Vector3 base = p.parent < 0 ? Vector3(at.x() + 2, 0, at.z()) : Vector3(0, 0, 0);
                part.transform().SetLocalPosition(base + Vector3(p.offset.x(), p.offset.y(), p.offset.z()));
                part.AddComponent<CapsuleCollider>(p.radius, p.height);
                part.AddComponent<Rigidbody>().SetMass(5);
                parts.push_back(&part);
            }
            // Brings the bodies to the poses just set before any joint ties them together.
            Physics::SyncTransforms();
            for (std::size_t k = 0; k < parts.size(); ++k) {
                btRigidBody* body = parts[k]->GetComponent<Rigidbody>()->body();
                // Keeps resting ragdolls from falling asleep, which would make later steps cheaper
                // than earlier ones. The raw room does the same.
                body->setActivationState(DISABLE_DEACTIVATION);
                if (kRagdoll[k].parent < 0) continue;
                btRigidBody* parent = parts[kRagdoll[k].parent]->GetComponent<Rigidbody>()->body();
                // The joint sits at the child's origin. With no part rotated, the child's offset
                // is that same point in the parent's frame, so each joint starts with no error to
                // correct.
                const btVector3 pivotInParent = kRagdoll[k].offset;
                joints.push_back(std::make_unique<btPoint2PointConstraint>(*parent, *body, pivotInParent,
                                                                           btVector3(0, 0, 0)));
                // The second argument turns off collision between the two linked bodies, whose
                // capsules may overlap at the joint.
                Physics::world().addConstraint(joints.back().get(), true);
            }
        }
        for (int i = 0; i < kMovers; ++i) {
            GameObject& m = GameObject::Create("Mover");
            const btVector3 at = MoverAt(i, 0);
            m.transform().SetPosition(Vector3(at.x(), at.y(), at.z()));
            m.AddComponent<BoxCollider>(Vector3(1, 1, 1));
            movers.push_back(&m);
        }
        Physics::SyncTransforms();
    }
    // Joints leave the world before the vector frees them; otherwise the world would keep pointers
    // to deleted constraints.
    ~EngineRoom() {
        for (auto& j : joints)
            Physics::world().removeConstraint(j.get());
    }
    // Capsules move through their kinematic Rigidbody, while movers have no Rigidbody and are
    // placed through their transform. The timed step therefore includes the engine's work of
    // carrying those transform changes into Bullet.
    void Step() {
        t += kDt;
        for (int c = 0; c < kCharacters; ++c) {
            const btVector3 at = CharacterAt(c, t);
            capsules[c]->MovePosition(Vector3(at.x(), at.y(), at.z()));
        }
        for (int i = 0; i < kMovers; ++i) {
            const btVector3 at = MoverAt(i, t);
            movers[i]->transform().SetPosition(Vector3(at.x(), at.y(), at.z()));
        }
        Physics::Simulate();
    }
};

// The same bodies straight in Bullet.
struct RawRoom {
    // Declaration order matters: the world is built from the four objects above it. Members are
    // destroyed in reverse, so joints go before bodies, bodies before shapes, and the world
    // outlives all three.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<btRigidBody*> capsules, movers;
    float t = 0;

    // Mass 0 makes a body that forces do not move, and its inertia stays zero. There is no motion
    // state, so the starting pose goes in through the construction info and is later read straight
    // from the body.
    btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& at, int flags = 0) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* b = bodies.back().get();
        // OR keeps the static flag that Bullet sets for mass 0. The flags must be in place before
        // addRigidBody, which chooses the collision group from them.
        b->setCollisionFlags(b->getCollisionFlags() | flags);
        // What the engine gives every body: its default material, and the default angular drag of 0.05/s.
        b->setFriction(0.6f);
        b->setRestitution(0);
        // Bullet multiplies angular velocity by (1 - damping)^dt each step. This value, about
        // 0.0488, makes that factor exactly 1 / (1 + 0.05 * 0.02) = 1 / 1.001.
        if (mass > 0) b->setDamping(0, 1.0f - std::pow(1.0f + 0.05f * kDt, -1.0f / kDt));
        world.addRigidBody(b);
        return b;
    }
    // Takes ownership of a new shape and returns the same pointer, since Bullet bodies only refer
    // to their shape.
    btCollisionShape* Shape(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }

    RawRoom() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // As the engine's world: only what moves by itself updates its box; friction averaged per pair.
        world.setForceUpdateAllAabbs(false);
        // These hooks are global to Bullet rather than part of this world. Two bodies of friction
        // 0.6 combine to 0.6 here, where Bullet's default product would give 0.36.
        gCalculateCombinedFrictionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return (a->getFriction() + b->getFriction()) * 0.5f;
        };
        gCalculateCombinedRestitutionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return (a->getRestitution() + b->getRestitution()) * 0.5f;
        };
        Add(Shape(new btBoxShape(btVector3(30, 0.5f, 30))), 0, btVector3(0, -0.5f, 0));
        // Without contact response the overlaps are still detected but push nothing, like the
        // engine room's triggers.
        for (int i = 0; i < 4; ++i)
            Add(Shape(new btBoxShape(btVector3(1.5f, 1, 1.5f))), 0, btVector3(i * 4.0f - 6, 1, 8),
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
        for (int c = 0; c < kCharacters; ++c) {
            const btVector3 at = CharacterAt(c, 0);
            btRigidBody* cap =
                Add(Shape(new btCapsuleShape(0.5f, 1.0f)), 0, at, btCollisionObject::CF_KINEMATIC_OBJECT);
            cap->setActivationState(DISABLE_DEACTIVATION);
            capsules.push_back(cap);
            std::vector<btRigidBody*> parts;
            // Raw bodies have no hierarchy, so absolute positions are accumulated here, each from
            // its parent's entry.
            std::vector<btVector3> world_;
            for (const Part& p : kRagdoll) {
                btVector3 pos =
                    p.parent < 0 ? btVector3(at.x() + 2, 0, at.z()) + p.offset : world_[p.parent] + p.offset;
                world_.push_back(pos);
                // The cap radii come off the height: 0.4 - 2 * 0.15 leaves a cylinder of 0.1 for
                // the pelvis. The clamp keeps a part shorter than its caps from getting a negative
                // length.
                btRigidBody* b =
                    Add(Shape(new btCapsuleShape(p.radius, std::max(0.0f, p.height - 2 * p.radius))), 5, pos);
                b->setActivationState(DISABLE_DEACTIVATION);
                if (p.parent >= 0) {
                    joints.push_back(std::make_unique<btPoint2PointConstraint>(*parts[p.parent], *b, p.offset,
                                                                               btVector3(0, 0, 0)));
                    world.addConstraint(joints.back().get(), true);
                }
                parts.push_back(b);
            }
        }
        for (int i = 0; i < kMovers; ++i)
            movers.push_back(Add(Shape(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f))), 0, MoverAt(i, 0)));
    }
    ~RawRoom() {
        for (auto& j : joints)
            world.removeConstraint(j.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    void Step() {
        t += kDt;
        for (int c = 0; c < kCharacters; ++c) {
            // Starting from the current transform keeps the rotation and replaces only the origin.
            btTransform tr = capsules[c]->getWorldTransform();
            tr.setOrigin(CharacterAt(c, t));
            capsules[c]->setWorldTransform(tr);
            world.updateSingleAabb(capsules[c]);
        }
        for (int i = 0; i < kMovers; ++i) {
            btTransform tr = movers[i]->getWorldTransform();
            tr.setOrigin(MoverAt(i, t));
            movers[i]->setWorldTransform(tr);
            // Bullet puts static bodies to sleep when they are added and, with forced updates off,
            // skips the boxes of sleeping objects. Without this call the broadphase would keep
            // finding the mover at its old place.
            world.updateSingleAabb(movers[i]);
        }
        // Zero substeps makes Bullet take one step of exactly the given time, with no accumulation
        // or interpolation.
        world.stepSimulation(kDt, 0, kDt);
    }
};

// The inner scope destroys the room, and so removes its joints, before the last Reset clears the
// engine. The 50 untimed steps cover one second of simulated time, and the raw benchmark warms up
// equally.
void BM_EngineStep(benchmark::State& state) {
    Engine::Reset();
    {
        EngineRoom room;
        for (int i = 0; i < 50; ++i)
            room.Step(); // settle the ragdolls
        for (auto _ : state)
            room.Step();
    }
    Engine::Reset();
}

void BM_RawBulletStep(benchmark::State& state) {
    RawRoom room;
    for (int i = 0; i < 50; ++i)
        room.Step();
    for (auto _ : state)
        room.Step();
}

// What a motor pays per sweep in the same room (every query first pushes pending code moves).
void BM_EngineCapsuleSweep(benchmark::State& state) {
    Engine::Reset();
    {
        EngineRoom room;
        room.Step();
        QueryOptions opt;
        // The swept capsule spans heights 0 to 2 at (8, 0), almost exactly where character 0
        // stands after one step. Ignoring that body keeps the sweep from starting inside it, as a
        // motor ignores itself.
        opt.ignoreBody = room.capsules[0];
        for (auto _ : state) {
            auto hits = Physics::CapsuleCastAll(Vector3(8, 0.5f, 0), Vector3(8, 1.5f, 0), 0.5f,
                                                Vector3(0, -1, 0.2f), 2, opt);
            benchmark::DoNotOptimize(hits);
        }
    }
    Engine::Reset();
}

// Contact delivery: 100 boxes resting on the ground, each pair reported to a listener every step.
struct StayCounter : Component {
    long stays = 0;
    // Adds contact points rather than calls, so a box touching the ground at four points adds 4
    // per report.
    void OnCollisionStay(const Collision& c) override { stays += static_cast<long>(c.contacts.size()); }
};

void BM_CollisionDelivery(benchmark::State& state) {
    Engine::Reset();
    {
        GameObject& ground = GameObject::Create("Ground");
        ground.transform().SetPosition(Vector3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>(Vector3(60, 1, 60));
        // Boxes 1 wide stand 2 apart, so they touch the ground but not each other. A centre height
        // of 0.5 starts them exactly on its surface.
        for (int i = 0; i < 100; ++i) {
            GameObject& box = GameObject::Create("Box");
            box.transform().SetPosition(
                Vector3(static_cast<float>(i % 10) * 2 - 10, 0.5f, static_cast<float>(i / 10) * 2 - 10));
            box.AddComponent<BoxCollider>(Vector3(1, 1, 1));
            box.AddComponent<Rigidbody>();
            box.AddComponent<StayCounter>();
        }
        for (int i = 0; i < 50; ++i)
            Physics::Simulate();
        for (auto _ : state)
            Physics::Simulate();
    }
    Engine::Reset();
}

class Capture : public benchmark::ConsoleReporter {
public:
    // Values are in each benchmark's own time unit, microseconds for those registered below. A
    // ratio of two entries is only meaningful while both use the same unit.
    std::map<std::string, double> nsPerStep;
    std::set<std::string> means_;
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the mean stands for the benchmark; without, its single run.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration ? !means_.count(r.run_name.function_name)
                                                : r.aggregate_name == "mean") {
                // Plain runs overwrite one another until a mean arrives; from then on that name is
                // locked against them. Other aggregates, such as the median, are not stored.
                nsPerStep[r.run_name.function_name] = r.GetAdjustedRealTime();
                if (r.run_type == Run::RT_Aggregate) means_.insert(r.run_name.function_name);
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineCapsuleSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollisionDelivery)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Capture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto engine = reporter.nsPerStep.find("BM_EngineStep");
    auto raw = reporter.nsPerStep.find("BM_RawBulletStep");
    // A command-line filter can leave out either benchmark, in which case no ratio is printed.
    // Times of 150 and 100 would print 1.50.
    if (engine != reporter.nsPerStep.end() && raw != reporter.nsPerStep.end() && raw->second > 0)
        std::printf("engine step / raw Bullet step: %.2f\n", engine->second / raw->second);
    benchmark::Shutdown();
    return 0;
}
