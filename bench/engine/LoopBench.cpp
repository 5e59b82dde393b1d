// Per-frame cost of the engine loop with many idle components, and with components that update.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

using namespace tumblix;

namespace {

class Idle : public Component {};
// Overrides both frame hooks, and the counter gives each call a small effect of its own, so that
// the loop's dispatch makes up nearly all of the cost.
class Ticking : public Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
    void FixedUpdate() override { ++ticks; }
};

template <class C> void Frame(benchmark::State& state) {
    Engine::Reset();
    auto clock = std::make_shared<ManualClock>();
    Engine::SetClock(clock);
    const int n = static_cast<int>(state.range(0));
    // Objects come in parents of ten children, one component per child: 1000 components make 100
    // parents.
    for (int i = 0; i < n; i += 10) {
        auto& g = GameObject::Create("o");
        for (int k = 0; k < 10; ++k)
            g.CreateChild("c").AddComponent<C>();
    }
    // One frame runs untimed first, so that first-frame work on the new components stays out of
    // the figures.
    Engine::Step(1.0 / 60);
    for (auto _ : state)
        Engine::Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}

void BM_FrameIdleComponents(benchmark::State& state) {
    Frame<Idle>(state);
}
void BM_FrameUpdatingComponents(benchmark::State& state) {
    Frame<Ticking>(state);
}

} // namespace

BENCHMARK(BM_FrameIdleComponents)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FrameUpdatingComponents)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
