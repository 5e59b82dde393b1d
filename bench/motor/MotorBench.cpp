// Cost of character motor steps on a course-like scene: ramps, stairs, walls, moving and turning platforms,
// rolling balls, and characters that keep changing direction.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/motor/CharacterSystem.h"
#include "engine/motor/PlatformMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/RagdollController.h"
#include "engine/av/Animator.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tumblix;

namespace {

// Runs around in circles of its own radius, jumping now and then.
struct Runner : Component, MotorController {
    CharacterMotor* motor = nullptr;
    float phase = 0;
    float rate = 1;
    int steps = 0;
    // Faces the way the character travels on the horizontal plane. Below a speed of 0.01 (1e-4
    // squared) the rotation is left alone, since a near-zero vector gives no usable heading.
    void UpdateRotation(Quaternion& q, float) override {
        const Vector3 v = ProjectOnPlane(motor->BaseVelocity(), Vector3Up);
        if (SqrMagnitude(v) > 1e-4f) q = LookRotation(v, Vector3Up);
    }
    void UpdateVelocity(Vector3& v, float dt) override {
        phase += rate * dt;
        const Vector3 move(std::cos(phase) * 8, 0, std::sin(phase) * 8);
        const auto& g = motor->GroundingStatus();
        if (g.IsStableOnGround) {
            // The exponential blend makes the approach to the target velocity independent of the
            // step length: with a dt of 0.02 it would close 1 - exp(-0.3), about 26 percent, of
            // the gap.
            v = Lerp(v, motor->GetDirectionTangentToSurface(move, g.GroundNormal) * 8.0f,
                     1 - std::exp(-15 * dt));
            // Only steps on stable ground are counted, so a jump comes on each 97th of those and
            // time in the air does not bring the next one nearer.
            if (++steps % 97 == 0) {
                motor->ForceUnground(0.1f);
                v += Vector3Up * 10.0f;
            }
        } else {
            // Gravity is applied here by the controller. There is no steering in the air, so the
            // horizontal velocity of the jump carries on. A push of 10 against 30 reaches its top
            // after about a third of a second.
            v += Vector3(0, -30, 0) * dt;
        }
    }
};

// Moves a platform along a sine and turns it steadily. The pose is worked out from the accumulated
// time and not from the incoming one, so no drift builds up; origin therefore has to hold the
// platform's own place, or it would jump to the world's centre on the first step.
struct Sway : Component, MoverController {
    Vector3 origin{0, 0, 0}, amplitude{0, 0, 0};
    float yawRate = 0, t = 0;
    void UpdateMovement(Vector3& p, Quaternion& q, float dt) override {
        t += dt;
        p = origin + amplitude * std::sin(t);
        q = AngleAxis(yawRate * t, Vector3Up);
    }
};

GameObject& Box(const Vector3& c, const Vector3& size, const Quaternion& q = kIdentity) {
    GameObject& g = GameObject::Create("Box");
    g.transform().SetPositionAndRotation(c, q);
    g.AddComponent<BoxCollider>(size);
    return g;
}

// The i-th character of a course, on a spiral around the centre, running circles of its own.
GameObject& AddRunner(int i, int layer) {
    GameObject& g = GameObject::Create("Character");
    g.SetLayer(layer);
    // Each index turns a further 137.5 degrees or so and moves one unit out, so characters with
    // neighbouring indices start well apart.
    const float a = i * 2.39996f;
    g.transform().SetPosition(Vector3(std::cos(a), 0, std::sin(a)) * (3.0f + i));
    auto& motor = g.AddComponent<CharacterMotor>();
    auto& runner = g.AddComponent<Runner>();
    // Both controller callbacks dereference this pointer, so it has to be set before the first
    // step.
    runner.motor = &motor;
    runner.phase = a;
    // Radians per second: character 0 takes about 12.6 seconds for a circle, character 31 at 3.6
    // about 1.7 seconds.
    runner.rate = 0.5f + 0.1f * i;
    motor.SetController(&runner);
    return g;
}

void BuildCourse(int characters) {
    Engine::Reset();
    Engine::SetClock(std::make_shared<ManualClock>());
    // A slab of height 1 centred at -0.5 puts the floor's surface at y = 0, which the other
    // heights build on.
    Box(Vector3(0, -0.5f, 0), Vector3(80, 1, 80));
    for (int i = 0; i < 6; ++i) {
        const float a = i * 60.0f;
        const Vector3 out = Rotate(AngleAxis(a, Vector3Up), Vector3(0, 0, 1));
        Box(out * 12.0f + Vector3(0, 1, 0), Vector3(6, 2, 1), AngleAxis(a, Vector3Up)); // walls
        // The pitch runs from -15 to 10 degrees in steps of 5, so the ramp at i = 3 lies flat.
        Box(out * 18.0f, Vector3(6, 1, 8),
            AngleAxis(a, Vector3Up) * AngleAxis(-15.0f + 5 * i, Vector3Right)); // ramps
        // Centre and height grow together so that each step stands on the floor: for s = 2 the
        // centre is 0.5 and the height 1, giving a top at 1.0. The tops rise by 0.4, from 0.2 to
        // 1.4.
        for (int s = 0; s < 4; ++s)                                             // stairs
            Box(out * (22.0f + s * 0.6f) + Vector3(0, 0.1f + s * 0.2f, 0), Vector3(4, 0.2f + s * 0.4f, 0.6f),
                AngleAxis(a, Vector3Up));
    }
    for (int i = 0; i < 4; ++i) {
        GameObject& p = Box(Vector3(-6 + 4 * i, 0.3f, 6), Vector3(3, 0.6f, 3));
        auto& mover = p.AddComponent<PlatformMover>();
        auto& sway = p.AddComponent<Sway>();
        sway.origin = p.transform().position();
        // Odd platforms sway along x and even ones along z, by 2 units either way; the first does
        // not turn and the last turns at 60 degrees per second.
        sway.amplitude = Vector3(i % 2 ? 2.0f : 0.0f, 0, i % 2 ? 0.0f : 2.0f);
        sway.yawRate = 20.0f * i;
        mover.SetController(&sway);
    }
    for (int i = 0; i < 8; ++i) {
        GameObject& b = GameObject::Create("Ball");
        // With a radius of 0.5 the balls start just touching the floor, and their velocity sends
        // them towards the row of platforms at z = 6.
        b.transform().SetPosition(Vector3(-8 + 2 * i, 0.5f, -6));
        b.AddComponent<SphereCollider>(0.5f);
        b.AddComponent<Rigidbody>().SetVelocity(Vector3(0, 0, 3));
    }
    for (int i = 0; i < characters; ++i)
        AddRunner(i, 0);
    Engine::StepFrames(25, Time::kFixedDeltaTime); // settle onto the course
}

// The motors alone: movers asked and moved, every motor's two phases.
void BM_MotorStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BuildCourse(n);
    for (auto _ : state)
        CharacterSystem::Simulate(Time::kFixedDeltaTime);
    // An iteration steps all n motors, so the time per item can be compared between 1, 8 and 32
    // characters.
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel("items = motor steps");
    Engine::Reset();
}

// A whole physics step of the course (motors, then Bullet and its callbacks), for scale.
void BM_CourseFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BuildCourse(n);
    for (auto _ : state)
        Engine::Step(Time::kFixedDeltaTime);
    state.SetItemsProcessed(state.iterations());
    Engine::Reset();
}

// A show's step: 8 motors each carrying the full humanoid rig (animated body, puppet, detached ragdoll on a
// layer of its own that the motors ignore), 8 ragdolls following them, and 50 moving obstacles, through the
// whole engine frame.
constexpr int kMotorLayer = 8, kRagdollLayer = 9;

void BuildShow(int characters, int obstacles) {
    Engine::Reset();
    Engine::SetClock(std::make_shared<ManualClock>());
    Physics::IgnoreLayerCollision(kMotorLayer, kRagdollLayer);
    Box(Vector3(0, -0.5f, 0), Vector3(120, 1, 120));
    for (int i = 0; i < obstacles; ++i) {
        // Fifty obstacles at 7.2 degrees make one full turn. The radius cycles through 14, 20, 26,
        // 32 and 38, which leaves ten on each ring, 36 degrees apart.
        const float a = i * 7.2f;
        const Vector3 out = Rotate(AngleAxis(a, Vector3Up), Vector3(0, 0, 1));
        GameObject& p = Box(out * (14.0f + (i % 5) * 6.0f) + Vector3(0, 0.3f, 0), Vector3(3, 0.6f, 3));
        auto& mover = p.AddComponent<PlatformMover>();
        auto& sway = p.AddComponent<Sway>();
        sway.origin = p.transform().position();
        sway.amplitude = Vector3(i % 2 ? 2.0f : 0.0f, 0, i % 2 ? 0.0f : 2.0f);
        sway.yawRate = 10.0f * (i % 7);
        mover.SetController(&sway);
    }
    for (int i = 0; i < characters; ++i) {
        GameObject& g = AddRunner(i, kMotorLayer);
        Humanoid h = BuildHumanoid(g, HumanoidOptions{kRagdollLayer});
        // Taken out of the character's hierarchy, the ragdoll no longer inherits the transform of
        // the motor that carries the rig.
        h.ragdoll->transform().SetParent(nullptr);
        h.animator->SetFloat("Forward", 1);
    }
    Engine::StepFrames(25, Time::kFixedDeltaTime);
}

void BM_ShowStep(benchmark::State& state) {
    BuildShow(8, 50);
    for (auto _ : state)
        Engine::Step(Time::kFixedDeltaTime);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = physics steps (8 rigs, 8 ragdolls, 50 movers)");
    Engine::Reset();
}

} // namespace

BENCHMARK(BM_ShowStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotorStep)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_CourseFrame)->Arg(8);
BENCHMARK_MAIN();
