// The game client: runs the engine loop from the boot scene, in a window unless headless.
#include "Autopilot.h"
#include "Telemetry.h"
#include "UiScript.h"
#include "apps/tumblix/RenderCheckScene.h"
#include "apps/tumblix/ViewCheckScenes.h"
#include "engine/core/DataFolder.h"
#include "engine/core/FolderLock.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/window/Window.h"
#include "game/profile/GameSettings.h"
#include "game/scenes/GameScenes.h"
#include "net/enet/Enet.h"
#include "net/service/NetworkService.h"
#include "sdk/backend/BackendServices.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// Asks the engine to stop rather than ending the process, so main still runs its shutdown after
// Engine::Run returns.
void OnSignal(int) {
    tumblix::Engine::Quit();
}

// "HOST:PORT"; the host may be a name, an IPv4 address or a bracketed IPv6 address.
std::optional<tumblix::NetworkSettings> ParseServer(const std::string& text, std::string& error) {
    // The last colon splits the text, because an IPv6 host has colons of its own: "[::1]:5055"
    // gives host "::1" and port 5055. An empty host or an empty port is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        error = "expected HOST:PORT, got '" + text + "'";
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string portText = text.substr(colon + 1);
    int port = 0;
    for (char c : portText) {
        // Testing the value before the next digit is added keeps the int from overflowing on long
        // input: "999999" has reached 99999 after five digits and fails at the sixth.
        if (c < '0' || c > '9' || port > 65535) {
            error = "bad port '" + portText + "'";
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    // Catches what the loop lets through: 0, and a number that passes the limit with its last
    // digit, such as 70000.
    if (port < 1 || port > 65535) {
        error = "the port must be 1 to 65535, got " + portText;
        return std::nullopt;
    }
    tumblix::NetworkSettings settings;
    settings.host = host;
    settings.port = static_cast<uint16_t>(port);
    return settings;
}

} // namespace

// Sets up in a fixed order: options, data folder and its lock, event log, window, network and
// backend, scenes, then the loop. Exit status 2 means an unusable server address, window or scene,
// and 3 a data folder that could not be locked. Status 1 stands for an event log that does not
// open, a failed screenshot or UI script, or an autopilot run that did not succeed. Option errors
// exit with the parser's own status.
int main(int argc, char** argv) {
    CLI::App app{"Tumblix, the game client"};
    bool headless = false;
    double seconds = 0;
    long frames = 0;
    std::string dataDir, server = "127.0.0.1:5055", nick, events;
    std::string screenshot, startScene;
    app.add_flag("--headless", headless, "run without a window");
    app.add_option("--seconds", seconds, "stop after this many seconds of real time")
        ->check(CLI::NonNegativeNumber);
    // Kept in a variable because --screenshot names it as an option it needs.
    auto* framesOpt =
        app.add_option("--frames", frames, "stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", screenshot, "write a PNG of the last frame (--frames N) and quit")
        ->needs(framesOpt)
        ->excludes("--headless");
    tumblix::client::UiScriptSettings uiScript;
    app.add_option("--ui-click", uiScript.clicks,
                   "testing: press these UI objects in order, then take the --screenshot")
        ->needs("--screenshot");
    app.add_option("--ui-report", uiScript.report,
                   "testing: write what the screenshot's UI drew (labels, images, boxes) as JSON lines")
        ->needs("--screenshot");
    app.add_option("--scene", startScene, "start from this registered scene instead of the boot scene");
    app.add_option("--data-dir", dataDir, "the persistent data folder");
    app.add_option("--server", server,
                   "the room server, HOST:PORT; https://HOST:PORT when its backend speaks HTTPS (without it "
                   "the sign-in token travels in the clear)")
        ->capture_default_str();
    std::string backendCa;
    app.add_option("--backend-ca", backendCa, "PEM certificates to verify the server's HTTPS backend against")
        ->check(CLI::ExistingFile);
    app.add_option("--nick", nick, "the nick name other players see in the room");
    std::string settingsName = "Game";
    app.add_option("--settings", settingsName, "the game's settings asset under Settings/: Game (the release game), Developer (cheat name, developer keys and overlays)")
        ->capture_default_str();
    app.add_option("--events", events, "write one JSON line per event that matters to this file");
    bool autopilot = false;
    tumblix::client::AutopilotSettings pilot;
    tumblix::LinkFaults faults;
    app.add_flag("--autopilot", autopilot, "play one match unattended, then quit (a test driver)");
    app.add_option("--autopilot-start-players", pilot.startPlayers,
                   "as the room's master, press start once this many players are in")
        ->check(CLI::Range(0, 255));
    app.add_option("--autopilot-search-when", pilot.searchWhen, "look for a room only once this file exists");
    app.add_option("--autopilot-limit", pilot.limitSeconds, "give up after this many seconds, exit status 1")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--net-loss", faults.loss, "testing: share of UDP datagrams dropped each way")
        ->check(CLI::Range(0.0, 0.9));
    app.add_option("--net-duplicate", faults.duplicate, "testing: share of UDP datagrams sent twice each way")
        ->check(CLI::Range(0.0, 0.9));
    // Returns from main on a bad option, and also after printing --help.
    CLI11_PARSE(app, argc, argv);

    using namespace tumblix;
    std::string error;
    // The rooms' address is the backend's without its scheme.
    std::string rooms = server;
    for (const char* scheme : {"https://", "http://"})
        if (rooms.rfind(scheme, 0) == 0) rooms.erase(0, std::strlen(scheme));
    std::optional<NetworkSettings> settings = ParseServer(rooms, error);
    if (!settings) {
        std::fprintf(stderr, "tumblix: --server: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // Has to come before the lock, which is taken on whatever folder DataFolder::Path gives.
    if (!dataDir.empty()) DataFolder::Override(dataDir);
    // Two clients on one folder would save over each other's profile: the second one touches nothing.
    std::string lockError;
    // Held in a local of main, so the lock lasts until main returns, past the engine's reset and
    // the closing of the event log.
    std::optional<FolderLock> folderLock = FolderLock::Acquire(DataFolder::Path(), &lockError);
    if (!folderLock) {
        std::fprintf(stderr, "tumblix: %s; not starting\n", lockError.c_str());
        return 3;
    }
    if (!events.empty() && !EventLog::Open(events)) return 1;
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
        // With a script, the screenshot's frame is not known in advance: the script picks it after
        // its last press, and --frames only limits the run. Without one, the screenshot is taken
        // at frame --frames. Both script options need --screenshot, which excludes --headless, so
        // a window exists whenever they are given.
        if (!uiScript.clicks.empty() || !uiScript.report.empty()) {
            uiScript.screenshot = screenshot;
            client::UiScript::Start(uiScript, *window);
        } else if (!screenshot.empty()) {
            window->ScreenshotAt(frames, screenshot);
        }
    }
    client::StartTelemetry();
    // Clients with different nick names or data folders get different seeds, so they do not drop
    // the same datagrams in step.
    faults.seed = static_cast<uint64_t>(std::hash<std::string>{}(nick + dataDir));
    // Each connection draws its own losses: one that failed its handshake is not repeated datagram for
    // datagram.
    NetworkService::Configure(
        *settings, [faults](const NetworkSettings& s) mutable -> std::unique_ptr<ClientLink> {
            // The lambda is mutable and owns its copy of faults, so the seed goes on counting from
            // one connection to the next.
            ++faults.seed;
            auto link = std::make_unique<EnetClientLink>(s.host, s.port, faults);
            if (!link->Error().empty()) {
                Debug::LogError("net: cannot connect to " + s.host + ": " + link->Error());
                return nullptr;
            }
            // Taken before the move, which leaves link empty. The CountingLink owns the transport
            // that wire points to, so the pointer stays valid as long as the wrapper needs it.
            const EnetClientLink* wire = link.get();
            return std::make_unique<client::CountingLink>(std::move(link), wire);
        });
    if (!nick.empty()) NetworkService::SetNickName(nick);
    // The backend on the same server as the rooms when one is given, else in-process on the data folder.
    BackendClientConfig backend;
    // Asks whether the option was given, not whether server is empty: its default address would
    // otherwise always select a remote backend.
    if (app.count("--server") > 0) backend.server = server;
    backend.caFile = backendCa;
    BackendServices::Configure(backend);
    GameSettings::Use(settingsName);
    game::RegisterGameScenes();
    apps::RegisterRenderCheckScene();
    apps::RegisterViewCheckScenes();
    // Checked only after all scenes are registered, since a name registered later would be refused
    // here.
    if (!startScene.empty() && !SceneManager::IsRegistered(startScene)) {
        std::cerr << "tumblix: no scene named '" << startScene << "'\n";
        return 2;
    }
    if (startScene.empty())
        SceneManager::LoadScene(game::kBootSceneIndex);
    else
        SceneManager::LoadScene(startScene);
    if (autopilot) client::Autopilot::Start(pilot);
    // Blocks until the frame or time limit is reached or something calls Engine::Quit, such as a
    // signal.
    Engine::Run(frames, seconds);
    bool screenshotFailed = window && window->screenshotFailed();
    // Finish runs under the same condition as Start did, and before Engine::Reset, because it
    // still removes its system from the engine and reads the window's record.
    if (window && (!uiScript.clicks.empty() || !uiScript.report.empty()) && !client::UiScript::Finish(*window))
        screenshotFailed = true;
    Engine::Reset();
    // Written after the reset, so that "quit" follows any event logged while the engine is torn
    // down.
    EventLog::Write("quit");
    EventLog::Close();
    window.reset();
    // A failed screenshot or script decides the status before the autopilot's result is looked at.
    if (screenshotFailed) return 1;
    Debug::Log("tumblix: stopped");
    if (!autopilot) return 0;
    // Any nonzero autopilot status becomes 1, which keeps it apart from the 2 and 3 of a failed
    // start.
    return client::Autopilot::ExitStatus() == 0 ? 0 : 1;
}
