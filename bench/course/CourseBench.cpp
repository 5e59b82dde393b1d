// Cost of one show step on the busiest shipped map: 8 avatars (motor capsules carrying the full humanoid
// rig, their ragdolls following) among every obstacle of the map moving, through the whole engine frame.
// Two yardsticks for what our layer adds: Bullet's own step timed inside the very same frames, and raw Bullet
// stepping the same world from recorded states (every moving body's pose, velocity and drive forces put
// back before each step, so the ragdolls are driven as in the show). Prints both ratios.
// For instruction counts (repeatable on a busy machine), run the fixed-length variant under callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*ShowStepOnce*' bench_course --benchmark_filter=steps
// and divide ShowStepOnce's inclusive count by btDiscreteDynamicsWorld::stepSimulation's.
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

// One frame of exactly one physics step (its own symbol, for instruction counts).
[[gnu::noinline]] void ShowStepOnce() {
    Engine::Step(Time::kFixedDeltaTime);
}

// Bullet's own step inside the engine's: from the physics layer's before-step hook (the ragdoll drives
// have run by then) to Bullet's post-tick callback, so that reading the bodies back is ours, not Bullet's.
struct BulletTimer {
    using Clock = std::chrono::steady_clock;
    Clock::time_point before;
    double seconds = 0;
    CallbackToken token;
    BulletTimer() {
        token = Physics::onBeforeStep().Add([this] { before = Clock::now(); });
        Physics::world().setInternalTickCallback(
            [](btDynamicsWorld* w, btScalar) {
                auto* self = static_cast<BulletTimer*>(w->getWorldUserInfo());
                self->seconds += std::chrono::duration<double>(Clock::now() - self->before).count();
            },
            this, false);
    }
    ~BulletTimer() {
        Physics::onBeforeStep().Remove(token);
        Physics::world().setInternalTickCallback(nullptr, nullptr, false);
    }
};

// The whole frame of one physics step; the counters split off the time Bullet itself spends stepping the very
// same world inside it, and the ratio of the two.
void BM_ShowStep(benchmark::State& state) {
    BuildShow();
    using Clock = std::chrono::steady_clock;
    double total = 0, bullet = 0;
    {
        BulletTimer timer;
        const auto start = Clock::now();
        for (auto _ : state)
            ShowStepOnce();
        total = std::chrono::duration<double>(Clock::now() - start).count();
        bullet = timer.seconds;
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["bullet_us"] = bullet / steps * 1e6;
    state.counters["step/bullet"] = bullet > 0 ? total / bullet : 0;
    state.SetLabel(std::string(kBusiestMap) + ", 8 avatars with ragdolls, every obstacle moving");
    Engine::Reset();
}

// What a moving body brings into a step: Bullet steps the same world again from it.
struct BodyState {
    btTransform pose, interpolation;
    btVector3 velocity, spin, force, torque;
    int activation;
    float deactivationTime;
};

BodyState Capture(const btRigidBody& b) {
    return {b.getWorldTransform(),
            b.getInterpolationWorldTransform(),
            b.getLinearVelocity(),
            b.getAngularVelocity(),
            b.getTotalForce(),
            b.getTotalTorque(),
            b.getActivationState(),
            b.getDeactivationTime()};
}

void Restore(btRigidBody& b, const BodyState& s) {
    b.setWorldTransform(s.pose);
    b.setInterpolationWorldTransform(s.interpolation);
    b.setLinearVelocity(s.velocity);
    b.setAngularVelocity(s.spin);
    b.clearForces();
    b.applyCentralForce(s.force);
    b.applyTorque(s.torque);
    b.forceActivationState(s.activation);
    b.setDeactivationTime(s.deactivationTime);
}

// The same Bullet world stepped bare: every non-static body (motors, movers, belts, swinging hammers, the
// ragdolls' muscles) is put back to the state the engine handed Bullet at that step, drive forces included,
// and nothing of our layer runs. Only Bullet's step is timed.
void BM_RawBulletStep(benchmark::State& state) {
    BuildShow();
    btDiscreteDynamicsWorld& world = Physics::world();
    std::vector<btRigidBody*> moving;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i)
        if (btRigidBody* b = btRigidBody::upcast(world.getCollisionObjectArray()[i]);
            b && (b->isKinematicObject() || !b->isStaticObject()))
            moving.push_back(b);
    std::vector<std::vector<BodyState>> steps(kRecordedSteps);
    std::size_t recording = 0;
    CallbackToken token = Physics::onBeforeStep().Add([&] {
        auto& step = steps[recording];
        for (btRigidBody* b : moving)
            step.push_back(Capture(*b));
    });
    for (; recording < steps.size(); ++recording)
        Engine::Step(Time::kFixedDeltaTime);
    Physics::onBeforeStep().Remove(token);
    std::size_t dynamic = 0, awake = 0;
    for (btRigidBody* b : moving)
        if (!b->isStaticOrKinematicObject()) {
            ++dynamic;
            awake += b->isActive();
        }

    using Clock = std::chrono::steady_clock;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& step = steps[i++ % steps.size()];
        for (std::size_t k = 0; k < moving.size(); ++k) {
            Restore(*moving[k], step[k]);
            world.updateSingleAabb(moving[k]);
        }
        const auto start = Clock::now();
        world.stepSimulation(Time::kFixedDeltaTime, 0, Time::kFixedDeltaTime);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["bodies"] = world.getNumCollisionObjects();
    state.counters["moving"] = static_cast<double>(moving.size());
    state.counters["dynamic"] = static_cast<double>(dynamic);
    state.counters["awake"] = static_cast<double>(awake);
    Engine::Reset();
}

class Report : public benchmark::ConsoleReporter {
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
BENCHMARK(BM_ShowStep)->Name("BM_ShowStep/steps")->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Report reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ns.count("BM_ShowStep") && reporter.ns.count("BM_RawBulletStep") &&
        reporter.ns["BM_RawBulletStep"] > 0)
        std::printf("show step / raw Bullet step (same world, ragdolls driven): %.2f\n",
                    reporter.ns["BM_ShowStep"] / reporter.ns["BM_RawBulletStep"]);
    benchmark::Shutdown();
    return 0;
}
