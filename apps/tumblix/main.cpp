// The game client.
#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"Tumblix, the game client"};
    bool headless = false;
    double seconds = 0;
    long frames = 0;
    std::string dataDir;
    app.add_flag("--headless", headless, "run without a window");
    app.add_option("--seconds", seconds, "stop after this many seconds");
    app.add_option("--frames", frames, "stop after this many frames");
    app.add_option("--data-dir", dataDir, "the persistent data folder");
    CLI11_PARSE(app, argc, argv);
    tumblix::Debug::Log("tumblix: starting");
    return 0;
}
