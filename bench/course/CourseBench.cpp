// Cost of one show step on the busiest shipped map: 8 avatars (motor capsules carrying the full humanoid
// rig, their ragdolls following) among every obstacle of the map moving, through the whole engine frame;
// against raw Bullet stepping the same world with the same kinematic motion replayed. Prints the ratio.
#include "engine/av/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Physics.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/RagdollController.h"
#include "game/course/CourseMaps.h"
#include "game/course/MapFormat.h"
#include "game/course/MapLoader.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace tumblix;
using namespace tumblix::game;

namespace {

constexpr const char* kBusiestMap = "RaceMap2";
constexpr int kAvatars = 8;
constexpr int kMotorLayer = 8, kRagdollLayer = 9;
constexpr int kRecordedSteps = 250;

// Circles around where it was placed, so that it stays on its part of the course.
struct Runner : Component, MotorController {
    CharacterMotor* motor = nullptr;
    float phase = 0;
    void UpdateRotation(Quaternion& q, float) override {
        const Vector3 v = ProjectOnPlane(motor->BaseVelocity(), Vector3Up);
        if (SqrMagnitude(v) > 1e-4f) q = LookRotation(v, Vector3Up);
    }
    void UpdateVelocity(Vector3& v, float dt) override {
        phase += 1.5f * dt;
        const Vector3 move(std::cos(phase) * 5, 0, std::sin(phase) * 5);
        const auto& g = motor->GroundingStatus();
        if (g.IsStableOnGround)
            v = Lerp(v, motor->GetDirectionTangentToSurface(move, g.GroundNormal) * 5.0f,
                     1 - std::exp(-15 * dt));
        else
            v += Vector3(0, -30, 0) * dt;
    }
};

// The course triggers belong to the match; where the bench runs without them, empty stand-ins take the map's
// fields (they are static trigger volumes either way).
void StandIns(std::initializer_list<std::pair<const char*, std::vector<const char*>>> types) {
    struct Inert : Component {};
    for (const auto& [type, fields] : types) {
        if (MapComponents::IsRegistered(type)) continue;
        std::vector<std::string> names(fields.begin(), fields.end());
        MapComponents::Register<Inert>(type, [names](MapFields<Inert>& f) {
            for (const std::string& n : names)
                f.Value<bool>(
                    n, [](const ResourceReader&) { return true; }, [](Inert&, bool) {});
        });
    }
}

void BuildShow() {
    Engine::Reset();
    Engine::SetClock(std::make_shared<ManualClock>());
    LogCapture quiet;
    RegisterCourse();
    StandIns({{"CheckPoint", {"SpawnZone", "spawnZone", "Confetti1", "Confetti2", "SpawnPoint"}},
              {"FilishPoint", {}},
              {"KillZone", {}},
              {"DrawSpawnPoint", {"Spacing", "PlayerNumber", "Colum"}},
              {"ShowDataContainer", {"SpawnPoint", "cinematicIntro"}},
              {"CinematicIntro", {"dollyTarget", "dollyCamera"}},
              {"PuppetActivator", {"unpin", "force"}},
              {"ObstaclePusher", {}}});
    Physics::IgnoreLayerCollision(kMotorLayer, kRagdollLayer);
    SceneManager::LoadScene(kBusiestMap);
    // Two avatars on each of four parts of the course: the start, the sliding walls, a belt and the
    // pendulums.
    std::vector<Vector3> spots;
    for (const char* part : {"StartFloor", "WallFloor", "Belt1", "PendulumFloor"}) {
        const Transform& t = GameObject::Find(part)->transform();
        const Vector3 top = t.position() + Vector3(0, t.lossyScale().y / 2 + 0.05f, 0);
        spots.push_back(top + Vector3(-3, 0, 0));
        spots.push_back(top + Vector3(3, 0, 2));
    }
    for (int i = 0; i < kAvatars; ++i) {
        GameObject& g = GameObject::Create("Character");
        g.SetLayer(kMotorLayer);
        g.transform().SetPosition(spots[i]);
        auto& motor = g.AddComponent<CharacterMotor>();
        auto& runner = g.AddComponent<Runner>();
        runner.motor = &motor;
        runner.phase = i * 2.4f;
        motor.SetController(&runner);
        Humanoid h = BuildHumanoid(g, HumanoidOptions{kRagdollLayer});
        h.ragdoll->transform().SetParent(nullptr);
        h.animator->SetFloat("Forward", 1);
    }
    Engine::StepFrames(50, Time::kFixedDeltaTime);
    for (const auto& line : quiet.Lines())
        if (line.level == LogLevel::Error) std::fprintf(stderr, "%s\n", line.text.c_str());
}

// The whole frame of one physics step; the counters split off the time Bullet itself spends stepping the very
// same world inside it (between the physics layer's before- and after-step hooks), and the ratio of the two.
void BM_ShowStep(benchmark::State& state) {
    BuildShow();
    using Clock = std::chrono::steady_clock;
    Clock::time_point before;
    double bulletSeconds = 0;
    CallbackToken a = Physics::onBeforeStep().Add([&] { before = Clock::now(); });
    CallbackToken b = Physics::onAfterStep().Add(
        [&] { bulletSeconds += std::chrono::duration<double>(Clock::now() - before).count(); });
    const auto start = Clock::now();
    for (auto _ : state)
        Engine::Step(Time::kFixedDeltaTime);
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    Physics::onBeforeStep().Remove(a);
    Physics::onAfterStep().Remove(b);
    const double steps = static_cast<double>(state.iterations());
    state.counters["bullet_us"] = bulletSeconds / steps * 1e6;
    state.counters["step/bullet"] = bulletSeconds > 0 ? total / bulletSeconds : 0;
    state.SetLabel(std::string(kBusiestMap) + ", 8 avatars with ragdolls, every obstacle moving");
    Engine::Reset();
}

// The same Bullet world stepped bare: the kinematic bodies (motors, movers, belts, swinging hammers) replay
// the poses the engine gave them, and nothing of our layer runs.
void BM_RawBulletStep(benchmark::State& state) {
    BuildShow();
    btDiscreteDynamicsWorld& world = Physics::world();
    std::vector<btRigidBody*> kinematic;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i)
        if (btRigidBody* b = btRigidBody::upcast(world.getCollisionObjectArray()[i]);
            b && b->isKinematicObject())
            kinematic.push_back(b);
    std::vector<std::vector<btTransform>> poses(kRecordedSteps);
    for (auto& step : poses) {
        Engine::Step(Time::kFixedDeltaTime);
        for (btRigidBody* b : kinematic)
            step.push_back(b->getWorldTransform());
    }
    size_t i = 0;
    for (auto _ : state) {
        const auto& step = poses[i++ % poses.size()];
        for (size_t k = 0; k < kinematic.size(); ++k) {
            kinematic[k]->setWorldTransform(step[k]);
            world.updateSingleAabb(kinematic[k]);
        }
        world.stepSimulation(Time::kFixedDeltaTime, 0, Time::kFixedDeltaTime);
    }
    state.counters["bodies"] = world.getNumCollisionObjects();
    state.counters["kinematic"] = static_cast<double>(kinematic.size());
    Engine::Reset();
}

class Capture : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                ns[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_ShowStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Capture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ns.count("BM_ShowStep") && reporter.ns.count("BM_RawBulletStep") &&
        reporter.ns["BM_RawBulletStep"] > 0)
        std::printf("show step / raw Bullet step: %.2f\n",
                    reporter.ns["BM_ShowStep"] / reporter.ns["BM_RawBulletStep"]);
    benchmark::Shutdown();
    return 0;
}
