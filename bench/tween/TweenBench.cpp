// Cost of one frame with many tweens in flight (coin flights, wheel spins, fades).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tumblix;

void BM_FrameWithMovingTweens(benchmark::State& state) {
    Engine::Reset();
    Engine::SetClock(std::make_shared<ManualClock>());
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto& coin = GameObject::Create("Coin");
        // At 1/60 per step a duration of 1e6 takes 60 million steps, so the tweens stay in flight
        // while frames are timed. The empty callback makes its call part of the cost.
        Tween::Move(coin.transform(), {100, 50, 0}, 1e6f).SetEase(Ease::OutBack).OnUpdate([] {});
    }
    for (auto _ : state)
        Engine::Step(1.0 / 60);
    // Counts one item per tween and frame, so the rates for 20, 200 and 2000 tweens can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}
BENCHMARK(BM_FrameWithMovingTweens)->Arg(20)->Arg(200)->Arg(2000);

void BM_CreateAndFinishDelayedCalls(benchmark::State& state) {
    Engine::Reset();
    Engine::SetClock(std::make_shared<ManualClock>());
    auto& owner = GameObject::Create("Owner");
    int fired = 0;
    for (auto _ : state) {
        // Creating the 100 calls and the step after them are timed together; the delay of 0 leaves
        // them nothing to wait for.
        for (int i = 0; i < 100; ++i)
            Tween::DelayedCall(owner, 0, [&] { ++fired; });
        Engine::Step(1.0 / 60);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * 100);
    Engine::Reset();
}
BENCHMARK(BM_CreateAndFinishDelayedCalls);

} // namespace

BENCHMARK_MAIN();
