// What the meta-game's writes cost: one analytics event line, and one store purchase credited (receipt check,
// two ledger writes and the profile save, each flushed to the disk).
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/profile/UWorld.h"
#include "game/wallet/IAPManager.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>

using namespace tumblix;

namespace {

// The process id in the name keeps two benchmark runs at the same time out of each other's files.
// The override has to come before the code that writes data, which is why both benchmarks call
// this first.
std::filesystem::path TempData(const char* tag) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("tumblix-bench-") + tag + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    DataFolder::Override(dir);
    return dir;
}

void BM_AnalyticsEvent(benchmark::State& state) {
    const auto dir = TempData("analytics");
    Analytics::Initialize();
    for (auto _ : state)
        Analytics::NewResourceEvent(ResourceFlowType::Source, "Gold", 1000, "Purchase", "goldPack");
    Engine::Reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsEvent);

// The store key is put in the environment before receipts are made, and taken out again at the
// end.
void BM_PurchaseCredited(benchmark::State& state) {
    const auto dir = TempData("purchase");
    ::setenv("TUMBLIX_STORE_KEY", "bench-key", 1);
    Engine::SetClock(std::make_shared<ManualClock>());
    Analytics::Initialize();
    // This is a reference to the game's global pointer, so the reset at the end empties the global
    // too. The player must exist before its walletData can be handed to the wallet.
    auto& profile = Assets::Scripts::GameManager::UWorld::playerSaveData;
    profile = std::make_unique<Player>();
    Assets::Scripts::Wallet::WalletManager::Initialize(profile->walletData);
    auto& iap = GameObject::Create("IAP").AddComponent<IAPManager>();
    LogCapture quiet;
    int n = 0;
    for (auto _ : state) {
        // A new id for each pass ("T1", "T2", ...) keeps a purchase from repeating an earlier one.
        const std::string tx = "T" + std::to_string(++n);
        // The receipt is made inside the timed loop, so its cost is part of the result.
        store::Product p{{"pack_1", "pack_1", store::ProductType::Consumable},
                         {},
                         true,
                         store::Purchasing::MakeReceipt("pack_1", tx),
                         tx};
        benchmark::DoNotOptimize(iap.ProcessPurchase({p}));
        profile->walletData.gemAmount = 0; // stay clear of the cap
    }
    Engine::Reset();
    profile.reset();
    ::unsetenv("TUMBLIX_STORE_KEY");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PurchaseCredited)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
