// Meta-game costs a player meets on the menu: the spin wheel's weighted pick, a customization tab switch
// (25 tiles refilled from the cached catalogue, the equipped element selected) and opening a chest whose
// element is owned already (roll, pick, gold paid; no file written).
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/customization/CustomizeHandler.h"
#include "game/profile/UWorld.h"
#include "game/progression/InventoryHandler.h"
#include "game/progression/SpinWheel.h"
#include "game/scenes/GameScenes.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;

namespace {

// A fresh run with a profile; removed with the run.
struct Run {
    // The process id keeps two simultaneous runs out of each other's folder. The player must exist
    // before the wallet is initialized, because the wallet is handed that player's data.
    Run() : dir(std::filesystem::temp_directory_path() / ("tumblix-bench-meta-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir);
        DataFolder::Override(dir);
        Engine::SetClock(std::make_shared<ManualClock>());
        Analytics::Initialize();
        UWorld::playerSaveData = std::make_unique<Player>();
        Assets::Scripts::Wallet::WalletManager::Initialize(UWorld::playerSaveData->walletData);
        game::RegisterSoundPlayer();
        Templates::Instantiate(game::kSoundPlayerTemplate);
    }
    // The engine is reset first, while the player data and folder its objects may use still exist.
    ~Run() {
        Engine::Reset();
        UWorld::playerSaveData.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    // As a member it is constructed before the constructor's body and destroyed after the
    // destructor's, so it is alive during both setup and teardown.
    LogCapture quiet;
};

void BM_WheelPick(benchmark::State& state) {
    Run run;
    GameObject& go = GameObject::Create("Wheel");
    auto& wheel = go.AddComponent<SpinWheel>();
    wheel.wheelPieces.resize(static_cast<std::size_t>(state.range(0)));
    // Runs after the resize, so the weights cover the final set of pieces, and outside the loop,
    // so only the pick is timed.
    wheel.CalculateWeightsAndIndices();
    for (auto _ : state)
        benchmark::DoNotOptimize(wheel.PickPiece());
}
BENCHMARK(BM_WheelPick)->Arg(2)->Arg(12);

void BM_CustomizeTabSwitch(benchmark::State& state) {
    Run run;
    Templates::Register("Bench/Tile", [](GameObject& root) {
        root.AddComponent<Button>();
        auto& tile = root.AddComponent<CustomizeElement>();
        tile._selected = &root.CreateChild("Selected");
        tile._lockIcon = &root.CreateChild("Lock");
    });
    GameObject& panel = GameObject::Create("Customize");
    // The panel stays inactive while its fields are filled in, so that activating it finds the
    // content, tile template and character already set.
    panel.SetActive(false);
    auto& screen = panel.AddComponent<CustomizeHandler>();
    screen._content = &panel.CreateChild("Content");
    screen._prefabElement = "Bench/Tile";
    screen.character = &GameObject::Create("Preview").AddComponent<CharacterCreator>();
    panel.SetActive(true);
    Engine::Step();
    for (auto _ : state) {
        // One iteration makes both selection calls, so the reported time is for the pair.
        screen.OnSelectBody("0_MainBody");
        screen.OnSelectedCharacter();
    }
}
BENCHMARK(BM_CustomizeTabSwitch)->Unit(benchmark::kMicrosecond);

void BM_OpenOwnedChest(benchmark::State& state) {
    Run run;
    auto pool = Resources::Load<Assets::Chest::ChestPool>("Chests/ChestPool");
    // Marks every element in the pool as owned. The roll draws from the same list, so whichever
    // element comes up takes the already-owned path.
    for (const auto& e : pool->elements)
        UWorld::playerSaveData->ownedBodyElement(static_cast<int>(e->bodyType), e->id) = true;
    GameObject& screen = GameObject::Create("Inventory");
    auto& inventory = screen.AddComponent<InventoryHandler>();
    auto& random = screen.AddComponent<Assets::Chest::RandomElement>();
    random.currentList = pool->elements;
    inventory._ramdom = &random;
    inventory.openButton = &screen.CreateChild("Open").AddComponent<Button>();
    inventory.SetChest(pool->chests[2]);
    for (auto _ : state) {
        // Restores the count for chest 2 before each opening, so every pass starts with one chest
        // to open. This and SetChest are part of the measured time.
        UWorld::playerSaveData->allChest[2] = 1;
        inventory.SetChest(pool->chests[2]);
        inventory.openButton->onClick.Invoke();
    }
}
BENCHMARK(BM_OpenOwnedChest)
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond); // each opening keeps a log line

} // namespace

BENCHMARK_MAIN();
