// The room server: hosts many rooms on one UDP port and relays between the clients of each room.
#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/scenes/GameScenes.h"
#include "net/backend/BackendHttp.h"
#include "net/enet/Enet.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) {
    stopRequested = true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tumblix;
    CLI::App app{"tumblix-server: the room server of Tumblix"};
    int port = 5055;
    int maxRooms = ServerConfig{}.maxRooms;
    app.add_option("--port", port, "UDP port to listen on (0: any free port)")->check(CLI::Range(0, 65535));
    app.add_option("--max-rooms", maxRooms, "rooms the server holds at most")->check(CLI::PositiveNumber);
    int httpPort = -1;
    std::string db;
    app.add_option("--http-port", httpPort, "TCP port of the backend (default: the UDP port's number)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--db", db,
                   "the backend's SQLite database (default: server/backend.sqlite3 in the data folder)");
    CLI11_PARSE(app, argc, argv);

    // Everything to stdout, errors included, one line each.
    Debug::SetSink([](LogLevel level, const std::string& text) {
        std::printf("%s%s\n", level == LogLevel::Info ? "" : "error: ", text.c_str());
        std::fflush(stdout);
    });

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    ServerConfig config;
    config.maxRooms = maxRooms;
    // Peers may name only the game's own templates and scenes.
    game::RegisterGameScenes();
    for (const std::string& name : Templates::Names())
        config.templates.insert(name);
    for (const std::string& name : SceneManager::RegisteredNames())
        config.scenes.insert(name);
    SteadyMsClock clock;
    EnetServer server(config, {"", static_cast<uint16_t>(port), 1024}, clock);
    std::string error;
    if (!server.Start(&error)) {
        Debug::LogError("tumblix-server: " + error);
        return 1;
    }
    Debug::Log("tumblix-server: listening on UDP port " + std::to_string(server.Port()) + ", at most " +
               std::to_string(maxRooms) + " rooms, " + std::to_string(config.templates.size()) +
               " templates, " + std::to_string(config.scenes.size()) + " scenes");
    std::unique_ptr<Backend> backend;
    std::unique_ptr<BackendHttpServer> http;
    try {
        BackendConfig backendConfig;
        backendConfig.database =
            db.empty() ? DataFolder::Path() / "server" / "backend.sqlite3" : std::filesystem::path(db);
        backend = std::make_unique<Backend>(backendConfig);
        http = std::make_unique<BackendHttpServer>(
            *backend, BackendHttpConfig{.port = httpPort >= 0 ? httpPort : server.Port()});
        if (!http->Start(&error)) throw BackendError(error);
    } catch (const BackendError& e) {
        Debug::LogError(std::string("tumblix-server: backend: ") + e.what());
        return 1;
    }
    Debug::Log("tumblix-server: backend on TCP port " + std::to_string(http->Port()));
    while (!stopRequested)
        server.Service(20);
    Debug::Log("tumblix-server: stopping; " + std::to_string(server.GetServer().PlayersOnline()) +
               " players online, " + std::to_string(server.GetServer().RoomCount()) + " rooms");
    http->Stop();
    server.Shutdown(500);
    Debug::Log("tumblix-server: stopped");
    return 0;
}
