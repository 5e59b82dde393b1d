// The player character's costs. One physics step of a course-like scene with 8 avatars (motors, movement
// controllers, ragdolls with their drives and puppets, balance coupling) through the engine, against raw
// Bullet stepping a clone of the same Bullet bodies and joints (prints the ratio). And, in a room of 8 over
// the in-process hub, one client frame (its avatar and 7 remote copies) and the client's traffic with 8
// running and falling avatars, from the network layer's byte counters.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/motor/PlatformMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/Character.h"
#include "game/character/CharacterController.h"
#include "game/character/CharacterTemplate.h"
#include "net/Hub.h"
#include "net/service/NetworkService.h"
#include "net/service/TransformSync.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tumblix;

namespace {

constexpr int kAvatars = 8;
constexpr float kDt = Time::kFixedDeltaTime;

// Back and forth along x, 3 m either side.
struct Sweep : Component, MoverController {
    Vector3 origin{0, 0, 0};
    float phase = 0;
    void Awake() override {
        origin = transform().position();
        GetComponent<PlatformMover>()->SetController(this);
    }
    void UpdateMovement(Vector3& p, Quaternion&, float dt) override {
        phase += dt;
        p = origin + Vector3(3 * std::sin(phase), 0, 0);
    }
};

GameObject& Box(const char* name, const Vector3& at, const Vector3& size, bool kinematic = false) {
    GameObject& g = GameObject::Create(name);
    g.transform().SetPosition(at);
    g.AddComponent<BoxCollider>(size);
    if (kinematic) {
        g.SetActive(false);
        g.AddComponent<Rigidbody>().SetKinematic(true);
        g.AddComponent<PlatformMover>();
        g.AddComponent<Sweep>();
        g.SetActive(true);
    }
    return g;
}

// A course: floor, obstacles, a ramp, moving platforms, a pusher, and the avatars running in a ring.
struct Course {
    std::vector<CharacterController*> controllers;
    float t = 0;

    Course() {
        Engine::Reset();
        Engine::SetClock(std::make_shared<ManualClock>());
        Box("Floor", Vector3(0, -0.5f, 0), Vector3(80, 1, 80));
        for (int i = 0; i < 10; ++i)
            Box("Obstacle",
                Vector3(static_cast<float>(i % 5) * 6 - 12, 0.5f, static_cast<float>(i / 5) * 20 - 10),
                Vector3(1, 1, 1));
        GameObject& ramp = Box("Ramp", Vector3(20, 1, 0), Vector3(6, 0.5f, 10));
        ramp.transform().SetRotation(Euler(-15, 0, 0));
        for (int i = 0; i < 4; ++i)
            Box("Platform", Vector3(static_cast<float>(i) * 8 - 12, 0.25f, 18), Vector3(3, 0.5f, 3), true);
        Box("Pusher", Vector3(0, 1, 12), Vector3(1, 2, 4), true).SetTag("PusherNormal");
        for (int i = 0; i < kAvatars; ++i) {
            GameObject& root = GameObject::Create("Avatar");
            root.SetActive(false);
            const float a = static_cast<float>(i) * 6.2832f / kAvatars;
            root.transform().SetPosition(Vector3(8 * std::cos(a), 0, 8 * std::sin(a)));
            game::BuildAvatar(root);
            root.SetActive(true);
            controllers.push_back(root.GetComponent<CharacterController>());
        }
        for (int i = 0; i < 50; ++i)
            Step();
    }
    ~Course() { Engine::Reset(); }

    // Every avatar runs forward with its camera turning, so the ring keeps going round.
    void Step() {
        t += kDt;
        for (std::size_t i = 0; i < controllers.size(); ++i) {
            PlayerCharacterInputs in;
            in.MoveAxisForward = 1;
            in.CameraRotation = AngleAxis(t * 40 + static_cast<float>(i) * 45, Vector3Up);
            controllers[i]->SetInputs(in);
        }
        Engine::Step(kDt);
    }
};

// A clone of what the engine's Bullet world holds: the same shapes, masses, poses and joints; kinematic
// capsules moved along the path the avatars take, nothing driven.
struct RawClone {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<btRigidBody*> kinematic;
    float t = 0;

    explicit RawClone(btDiscreteDynamicsWorld& source) {
        world.setGravity(source.getGravity());
        std::map<const btRigidBody*, btRigidBody*> map;
        for (int i = 0; i < source.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = source.getCollisionObjectArray()[i];
            const btRigidBody* rb = btRigidBody::upcast(o);
            const float mass = rb && rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0;
            btVector3 inertia(0, 0, 0);
            if (mass > 0) o->getCollisionShape()->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(
                mass, nullptr, const_cast<btCollisionShape*>(o->getCollisionShape()), inertia);
            info.m_startWorldTransform = o->getWorldTransform();
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody* b = bodies.back().get();
            b->setCollisionFlags(o->getCollisionFlags());
            b->setFriction(o->getFriction());
            if (rb) b->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b, o->getBroadphaseHandle()->m_collisionFilterGroup,
                               o->getBroadphaseHandle()->m_collisionFilterMask);
            if (rb) map[rb] = b;
            if (o->isKinematicObject()) kinematic.push_back(b);
        }
        for (int i = 0; i < source.getNumConstraints(); ++i) {
            auto* c = dynamic_cast<btGeneric6DofSpring2Constraint*>(source.getConstraint(i));
            if (!c || !map.count(&c->getRigidBodyA()) || !map.count(&c->getRigidBodyB())) continue;
            auto j = std::make_unique<btGeneric6DofSpring2Constraint>(
                *map[&c->getRigidBodyA()], *map[&c->getRigidBodyB()], c->getFrameOffsetA(),
                c->getFrameOffsetB());
            btVector3 lo, hi;
            c->getAngularLowerLimit(lo);
            c->getAngularUpperLimit(hi);
            j->setAngularLowerLimit(lo);
            j->setAngularUpperLimit(hi);
            j->setLinearLowerLimit(btVector3(0, 0, 0));
            j->setLinearUpperLimit(btVector3(0, 0, 0));
            world.addConstraint(j.get(), true);
            joints.push_back(std::move(j));
        }
    }
    ~RawClone() {
        for (auto& j : joints)
            world.removeConstraint(j.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    void Step() {
        t += kDt;
        for (std::size_t i = 0; i < kinematic.size(); ++i) {
            btTransform tr = kinematic[i]->getWorldTransform();
            tr.setOrigin(tr.getOrigin() + btVector3(std::cos(t + static_cast<float>(i)), 0,
                                                    std::sin(t + static_cast<float>(i))) *
                                              (5 * kDt));
            kinematic[i]->setWorldTransform(tr);
        }
        world.stepSimulation(kDt, 0, kDt);
    }
};

void BM_AvatarStep(benchmark::State& state) {
    Course course;
    for (auto _ : state)
        course.Step();
    state.counters["avatars"] = kAvatars;
}

void BM_RawBulletClone(benchmark::State& state) {
    Course course; // builds the engine's world, which the clone copies
    RawClone raw(Physics::world());
    for (int i = 0; i < 50; ++i)
        raw.Step();
    for (auto _ : state)
        raw.Step();
    state.counters["bodies"] = static_cast<double>(raw.bodies.size());
    state.counters["joints"] = static_cast<double>(raw.joints.size());
}

// A room of 8 over the in-process hub: the engine's client with its own avatar, 7 scripted peers whose
// avatars are remote copies here (motors off, ragdolls blending toward what their owners stream).
struct Room {
    Hub hub;
    std::vector<std::unique_ptr<ClientConnection>> peers;
    std::vector<int32_t> views;
    GameObject* mine = nullptr;
    CharacterController* controller = nullptr;
    Character* avatar = nullptr;
    int frame = 0;
    const std::vector<Vector3> velocities = std::vector<Vector3>(11, Vector3(1, -3, 2));

    Room() {
        Engine::Reset();
        Engine::SetClock(std::make_shared<ManualClock>());
        game::RegisterCharacterTemplate();
        SceneManager::Register("Course", 1, [](Scene& s) {
            GameObject& floor = s.CreateObject("Floor");
            floor.transform().SetPosition(Vector3(0, -0.5f, 0));
            floor.AddComponent<BoxCollider>(Vector3(200, 1, 200));
        });
        SceneManager::LoadScene("Course");
        NetworkService::Configure(
            {}, [this](const NetworkSettings&) { return hub.Connect(); }, &hub.Clock());
        NetworkService::ConnectUsingSettings();
        Frames(5);
        NetworkService::CreateRoom("R", {true, true, 8});
        Frames(5);
        for (int i = 0; i < kAvatars - 1; ++i) {
            peers.push_back(std::make_unique<ClientConnection>(
                ClientSettings{"tumblix", "1", "p" + std::to_string(i)}, hub.Clock()));
            peers.back()->Connect(hub.Connect());
            Frames(3);
            peers.back()->JoinRoom("R");
            Frames(3);
        }
        mine = NetworkService::Instantiate("Character", Vector3(0, 0, 0), kIdentity);
        for (std::size_t i = 0; i < peers.size(); ++i)
            views.push_back(peers[i]->CreateObject("Character", Vector3(static_cast<float>(i) * 2, 0, 10),
                                                   kIdentity, false));
        Frames(20);
        controller = mine->GetComponent<CharacterController>();
        avatar = mine->GetComponent<Character>();
    }
    ~Room() {
        peers.clear();
        Engine::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            hub.Advance(20, [this] {
                for (auto& p : peers)
                    p->Service();
            });
            Engine::Step(kDt);
        }
    }
    // One frame of play: this client runs (down a third of the time); each peer streams its pose every 0.1 s,
    // and while down (a third of the time) its ragdoll's velocities every 0.22 s with a pose each second.
    void Play() {
        const float t = static_cast<float>(frame) * kDt;
        PlayerCharacterInputs in;
        in.MoveAxisForward = 1;
        in.CameraRotation = AngleAxis(t * 30, Vector3Up);
        controller->SetInputs(in);
        if (frame % 150 == 0) avatar->UnpinPuppet();
        for (std::size_t i = 0; i < peers.size(); ++i) {
            ClientConnection& p = *peers[i];
            const int k = static_cast<int>(i);
            const bool down = (frame + k * 20) % 150 < 50;
            if (down ? frame % 50 == k : frame % 5 == k % 5) {
                const std::vector<float> pose = {t, 0, static_cast<float>(i) * 2, 0, 0, 0, 1, 1};
                p.Call(views[i], TransformSync::kCall, CallTarget::Others, 0, {p.ServerTimestamp(), pose},
                       Channel::Unreliable);
            }
            if (down && (frame + k) % 11 == 0)
                p.Call(views[i], "RpcSyncRigidbodyVelocities", CallTarget::Others, 0,
                       {velocities, velocities, 1.0f}, Channel::Unreliable);
        }
        Frames(1);
        ++frame;
    }
};

// What this client's frame (with its one physics step) costs in that room: its own avatar, 7 remote copies
// following their owners, the network dispatch.
void BM_ClientFrameInRoom(benchmark::State& state) {
    Room room;
    for (auto _ : state)
        room.Play();
}

// What the client sends and receives per second in that room, from the network layer's counters.
void BM_RoomTraffic(benchmark::State& state) {
    for (auto _ : state) {
        Room room;
        const Traffic before = NetworkService::GetTraffic();
        const int seconds = 10;
        for (int f = 0; f < seconds * 50; ++f)
            room.Play();
        const Traffic after = NetworkService::GetTraffic();
        state.counters["down_B_per_s"] =
            static_cast<double>(after.bytesReceived - before.bytesReceived) / seconds;
        state.counters["up_B_per_s"] = static_cast<double>(after.bytesSent - before.bytesSent) / seconds;
        state.counters["down_msgs_per_s"] =
            static_cast<double>(after.messagesReceived - before.messagesReceived) / seconds;
    }
}

class Capture : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) ns[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_AvatarStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletClone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientFrameInRoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomTraffic)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Capture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto engine = reporter.ns.find("BM_AvatarStep");
    const auto raw = reporter.ns.find("BM_RawBulletClone");
    if (engine != reporter.ns.end() && raw != reporter.ns.end() && raw->second > 0)
        std::printf("8-avatar step / raw Bullet clone: %.2f\n", engine->second / raw->second);
    benchmark::Shutdown();
    return 0;
}
