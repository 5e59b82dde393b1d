// The menu scene's cost on entry: loading "MainMenu" (building its panels, the 65 battle-pass slots and the
// preview character) and its first frame (the credit of the battle points, the panel stack), on a manual
// clock with the lobby closed. Reported as the median of 100 runs.
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "game/profile/UWorld.h"
#include "game/scenes/GameScenes.h"
#include "game/wallet/WalletManager.h"
#include "net/service/NetworkService.h"
#include "sdk/ads/MobileAds.h"
#include "sdk/analytics/Analytics.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace tumblix;

namespace {

void BM_MenuLoadAndFirstFrame(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tumblix-bench-menu-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    DataFolder::Override(dir);
    Engine::SetClock(std::make_shared<ManualClock>());
    Analytics::Initialize();
    NetworkService::Configure({}, [](const NetworkSettings&) { return nullptr; });
    ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
    auto& profile = Assets::Scripts::GameManager::UWorld::playerSaveData;
    profile = std::make_unique<Player>();
    Assets::Scripts::Wallet::WalletManager::Initialize(profile->walletData);
    game::RegisterGameScenes();
    LogCapture quiet;
    SceneManager::LoadScene(game::kMenuScene); // assets into the cache, as a second visit finds them
    Engine::Step();
    for (auto _ : state) {
        Prefs::SetInt("BattlePoint", 100);
        SceneManager::LoadScene(game::kMenuScene);
        Engine::Step();
    }
    Engine::Reset();
    profile.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MenuLoadAndFirstFrame)
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
