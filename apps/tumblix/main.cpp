// The game client: runs the engine loop from the boot scene.
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/scenes/GameScenes.h"

#include <CLI/CLI.hpp>
#include <csignal>

namespace {
void OnSignal(int) {
    tumblix::Engine::Quit();
}
} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tumblix, the game client"};
    bool headless = false;
    double seconds = 0;
    long frames = 0;
    std::string dataDir;
    app.add_flag("--headless", headless, "run without a window (the only mode so far)");
    app.add_option("--seconds", seconds, "stop after this many seconds of real time")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--frames", frames, "stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--data-dir", dataDir, "the persistent data folder");
    CLI11_PARSE(app, argc, argv);

    using namespace tumblix;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!dataDir.empty()) DataFolder::Override(dataDir);
    DataFolder::Path();
    Engine::SetClock(std::make_shared<RealClock>());
    game::RegisterGameScenes();
    SceneManager::LoadScene(game::kBootSceneIndex);
    Engine::Run(frames, seconds);
    Engine::Reset();
    Debug::Log("tumblix: stopped");
    return 0;
}
