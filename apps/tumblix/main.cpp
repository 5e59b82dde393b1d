// The game client: runs the engine loop from the boot scene, in a window unless headless.
#include "apps/tumblix/RenderCheckScene.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/window/Window.h"
#include "game/scenes/GameScenes.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <memory>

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
    std::string screenshot, startScene;
    app.add_flag("--headless", headless, "run without a window");
    app.add_option("--seconds", seconds, "stop after this many seconds of real time")
        ->check(CLI::NonNegativeNumber);
    auto* framesOpt =
        app.add_option("--frames", frames, "stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", screenshot, "write a PNG of the last frame (--frames N) and quit")
        ->needs(framesOpt)
        ->excludes("--headless");
    app.add_option("--scene", startScene, "start from this registered scene instead of the boot scene");
    app.add_option("--data-dir", dataDir, "the persistent data folder");
    CLI11_PARSE(app, argc, argv);

    using namespace tumblix;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!dataDir.empty()) DataFolder::Override(dataDir);
    DataFolder::Path();
    Engine::SetClock(std::make_shared<RealClock>());
    std::unique_ptr<Window> window;
    if (!headless) {
        if (!Window::DisplayAvailable()) {
            std::cerr << "tumblix: no display to open a window on (DISPLAY is not set); use --headless\n";
            return 2;
        }
        try {
            window = std::make_unique<Window>();
        } catch (const std::exception& e) {
            std::cerr << "tumblix: " << e.what() << "; use --headless to run without a window\n";
            return 2;
        }
        if (!screenshot.empty()) window->ScreenshotAt(frames, screenshot);
    }
    game::RegisterGameScenes();
    apps::RegisterRenderCheckScene();
    if (!startScene.empty() && !SceneManager::IsRegistered(startScene)) {
        std::cerr << "tumblix: no scene named '" << startScene << "'\n";
        return 2;
    }
    if (startScene.empty())
        SceneManager::LoadScene(game::kBootSceneIndex);
    else
        SceneManager::LoadScene(startScene);
    Engine::Run(frames, seconds);
    const bool screenshotFailed = window && window->screenshotFailed();
    Engine::Reset();
    window.reset();
    if (screenshotFailed) return 1;
    Debug::Log("tumblix: stopped");
    return 0;
}
