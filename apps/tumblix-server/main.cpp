// The room server: hosts many rooms on one UDP port and relays between the clients of each room.
#include "net/Log.h"
#include "net/backend/BackendHttp.h"
#include "net/enet/Enet.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>

namespace {

// Written by the signal handler and read by the main loop, hence atomic.
std::atomic<bool> stopRequested{false};

// A handler may interrupt code at nearly any point, where printing or freeing could deadlock. It
// therefore only sets the flag, and main does the stopping.
void OnSignal(int) {
    stopRequested = true;
}

// The game's scene and template names, the only ones peers may use: {"scenes": [...], "templates": [...]}.
bool LoadNames(const std::string& path, tumblix::ServerConfig& config, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the name list " + path;
        return false;
    }
    try {
        // Bad JSON, a missing field and a name that is not a string all throw nlohmann exceptions,
        // so the one catch below turns each of them into an error text.
        const auto doc = nlohmann::json::parse(in);
        for (const char* field : {"scenes", "templates"}) {
            // A reference, so names go straight into the caller's config. After a failure it may
            // be partly filled; main exits in that case.
            auto& into = std::string(field) == "scenes" ? config.scenes : config.templates;
            for (const auto& name : doc.at(field))
                into.insert(name.get<std::string>());
            if (into.empty()) {
                error = path + ": \"" + field + "\" is empty, which would let peers name anything";
                return false;
            }
        }
    } catch (const nlohmann::json::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    return true;
}

} // namespace

// Start-up goes from options to names, backend and then the two listeners, and a failure at one of
// these stages returns 1. After that the loop runs until SIGINT or SIGTERM, and an orderly stop
// returns 0.
int main(int argc, char** argv) {
    using namespace tumblix;
    CLI::App app{"tumblix-server: the room server of Tumblix"};
    int port = 5055;
    ServerConfig config;
    EnetServer::Settings transport;
    app.add_option("--port", port,
                   "UDP port of the rooms, and TCP port of the backend unless --http-port (0: a number free for both)")->check(CLI::Range(0, 65535));
    int tickMs = 20;
    // Options write directly into these variables and config structs, so an omitted one keeps the
    // default already there. capture_default_str reads that value now, for the help text, so
    // defaults must be set before this point.
    app.add_option("--tick-ms", tickMs,
                   "ms of one service tick: what it collects for a client leaves at its end, together")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    app.add_option("--max-rooms", config.maxRooms, "rooms the server holds at most")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--max-clients", transport.maxClients,
                   "connections held at once; the transport's last slots answer \"server full\"")
        ->check(CLI::Range(size_t{1}, EnetServer::kMaxClients))
        ->capture_default_str();
    app.add_option("--max-per-address", transport.maxPerAddress, "connections one IP address may hold")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    app.add_option("--handshake-timeout-ms", transport.handshakeTimeoutMs,
                   "ms a connection may take to complete the transport's handshake")
        ->check(CLI::Range(100, 60000))
        ->capture_default_str();
    app.add_option("--hello-timeout-ms", config.helloTimeoutMs, "ms a new connection has to say hello")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--max-players-per-room", config.maxPlayersPerRoom, "players a room holds at most")
        ->check(CLI::Range(1, 255))
        ->capture_default_str();
    app.add_option("--messages-per-second", config.messagesPerSecond,
                   "sustained messages per connection (bursts of twice that pass)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--bytes-per-second", config.bytesPerSecond,
                   "sustained message bytes per connection (bursts of four times that pass)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // -1 means not given, and the backend then takes the UDP port's number. It differs from an
    // explicit 0; the range check keeps -1 from being typed in.
    int httpPort = -1;
    std::string db;
    app.add_option("--http-port", httpPort, "TCP port of the backend (default: the UDP port's number)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--db", db,
                   "the backend's SQLite database (default: server/backend.sqlite3 in the data folder)");
    BackendHttpConfig front;
    app.add_option("--http-max-connections", front.maxConnections,
                   "backend connections held at once; more are answered 503 and closed")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--http-max-per-address", front.maxConnectionsPerAddress,
                   "backend connections one IP address may hold; more are answered 429 and closed")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--http-backlog", front.listenBacklog, "backend connections queued until they are accepted")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    app.add_option("--http-first-request-ms", front.firstRequestTimeoutMs,
                   "ms a new backend connection has to send its first byte (TLS handshake included)")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--http-idle-ms", front.idleTimeoutMs, "ms a kept-alive backend connection may stay idle")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--http-request-ms", front.requestTimeoutMs,
                   "ms from a request's first byte to its last, headers and body, however slowly it comes")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--http-write-ms", front.writeTimeoutMs, "ms a reply may take to be sent")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--http-max-header-bytes", front.maxHeaderBytes,
                   "bytes of a request's line and headers; more: 431")
        ->check(CLI::Range(std::size_t{256}, std::size_t{1} << 20))
        ->capture_default_str();
    app.add_option("--http-max-headers", front.maxHeaders, "header lines of a request; more: 431")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--signups-per-minute", front.signupsPerMinute,
                   "new anonymous players one IP address may sign up per minute; more: 429")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--signup-burst", front.signupBurst,
                   "new players one IP address may sign up at once after a quiet spell")
        ->check(CLI::Range(1.0, 1e9))
        ->capture_default_str();
    app.add_option("--tls-cert", front.tlsCertFile,
                   "PEM certificate chain: the backend speaks HTTPS (with --tls-key); without, plain HTTP")
        ->check(CLI::ExistingFile);
    app.add_option("--tls-key", front.tlsKeyFile, "PEM private key of --tls-cert")->check(CLI::ExistingFile);
    // The default path is a macro fixed when the program is built; --names replaces it at run
    // time.
    std::string names = TUMBLIX_NAMES_FILE;
    app.add_option("--names", names, "the game's scene and template names (JSON)")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    // True when exactly one of the two is given. The log sink is not set yet, so the message goes
    // straight to stderr.
    if (front.tlsCertFile.empty() != front.tlsKeyFile.empty()) {
        std::fprintf(stderr, "--tls-cert and --tls-key go together\n");
        return 1;
    }
    // Worked out after parsing so that the bursts follow the options: 50 messages per second allow
    // a burst of 100, and 1000 bytes per second a burst of 4000.
    config.messageBurst = 2 * config.messagesPerSecond;
    config.byteBurst = 4 * config.bytesPerSecond;

    // Everything to stdout, errors included, one line each.
    netlog::SetSink([](netlog::Level level, const std::string& text) {
        // Flushed line by line, so a supervisor or test reading through a pipe sees each message
        // at once.
        std::printf("%s%s\n", level == netlog::Level::Info ? "" : "error: ", text.c_str());
        std::fflush(stdout);
    });

    // The braces zero the struct, so SA_RESTART is not set and a signal can cut a blocking system
    // call short. With the handlers in place this early, a signal during start-up is remembered
    // and the main loop ends before its first tick.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    // Each backend connection is a descriptor, and so is each refusal while it is answered: lift the soft
    // limit (often 1024) toward what the caps allow, as far as the hard limit lets.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // Room for one refusal beside each allowed connection, plus 256 for everything else: 1000
        // connections ask for 2256.
        const rlim_t want = 2 * static_cast<rlim_t>(front.maxConnections) + 256;
        // The limit is only ever raised; a higher one that is already set stays.
        if (files.rlim_cur < want) {
            // With a soft limit of 1024, a hard limit of 2000 and 2256 wanted, the result is 2000.
            // Going up to the hard limit needs no privilege. If the call fails, the server carries
            // on with the old limit.
            files.rlim_cur = files.rlim_max == RLIM_INFINITY ? want : std::min(want, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
        }
    }

    std::string error;
    if (!LoadNames(names, config, error)) {
        netlog::Error("tumblix-server: " + error);
        return 1;
    }
    // The backend first: a server that cannot keep its players' records must not serve rooms either.
    std::unique_ptr<Backend> backend;
    // Declared outside the try because the body limit and the database path are read again further
    // down.
    BackendConfig backendConfig;
    try {
        // The default path is looked up only when --db is absent.
        backendConfig.database = db.empty() ? Backend::DefaultServerDatabase() : std::filesystem::path(db);
        backend = std::make_unique<Backend>(backendConfig);
    } catch (const BackendError& e) {
        netlog::Error(std::string("tumblix-server: backend: ") + e.what());
        return 1;
    }
    // Rooms on UDP and the backend on TCP under one number. With --port 0 the UDP port is the system's pick,
    // whose TCP twin may be taken by anything else on the machine: then another pick, a few times.
    SteadyMsClock clock;
    // Declared after the backend and the clock, which both are built on. Locals are destroyed in
    // reverse order, so the HTTP server and the room server go before what they use.
    std::unique_ptr<EnetServer> server;
    std::unique_ptr<BackendHttpServer> http;
    // Another try helps only when the system picks the UDP port and the backend has to match it.
    // With a fixed --port or an explicit --http-port, a failed start is final.
    const bool anyPort = port == 0 && httpPort < 0;
    constexpr int kPortPicks = 16;
    for (int pick = 1;; ++pick) {
        transport.port = static_cast<uint16_t>(port);
        // A fresh server on each turn: with port 0 its Start asks the system for a new number. A
        // failure to start on UDP is not retried.
        server = std::make_unique<EnetServer>(config, transport, clock);
        if (!server->Start(&error)) {
            netlog::Error("tumblix-server: " + error);
            return 1;
        }
        // Port() gives the number really bound, so if the system picked 40312 for UDP, TCP tries
        // 40312 as well. That is why the room server must start first.
        front.port = httpPort >= 0 ? httpPort : server->Port();
        // Taken from the backend's own config, so the HTTP front and the backend work with one
        // body limit.
        front.maxBodyBytes = backendConfig.maxBodyBytes;
        http = std::make_unique<BackendHttpServer>(*backend, front);
        // The only way out of the loop without an error, and it leaves both servers running.
        if (http->Start(&error)) break;
        // Both are dropped before the next turn, which gives up the UDP port that had no free TCP
        // twin.
        http.reset();
        server.reset();
        // After the 16th pick the last TCP error is reported; a fixed port gets here on its first
        // failure.
        if (!anyPort || pick == kPortPicks) {
            netlog::Error("tumblix-server: backend: " + error);
            return 1;
        }
    }
    // Logged only once both servers are up. With --port 0 this line and the next tell which
    // numbers were chosen.
    netlog::Info("tumblix-server: listening on UDP port " + std::to_string(server->Port()) + ", at most " +
                 std::to_string(config.maxRooms) + " rooms, " + std::to_string(transport.maxClients) +
                 " connections, " + std::to_string(config.templates.size()) + " templates, " +
                 std::to_string(config.scenes.size()) + " scenes");
    netlog::Info("tumblix-server: backend on TCP port " + std::to_string(http->Port()) + ", database " +
                 backendConfig.database.string() + (front.tlsCertFile.empty() ? "" : ", HTTPS"));
    // The flag is looked at between ticks, so a stop request waits for the current Service call to
    // return.
    while (!stopRequested)
        server->Service(tickMs);
    // The figures are taken before the shutdown, so they describe the server as it was while
    // running.
    netlog::Info("tumblix-server: stopping; " + std::to_string(server->GetServer().PlayersOnline()) +
                 " players online, " + std::to_string(server->GetServer().RoomCount()) + " rooms; " +
                 std::to_string(server->DatagramsSent()) + " datagrams sent (" +
                 std::to_string(server->DatagramsSentAtTickEnd()) + " at the ends of ticks), " +
                 std::to_string(server->DatagramsReceived()) + " received");
    // The HTTP front stops while the backend it was given still exists; the backend itself goes
    // when main returns.
    http->Stop();
    server->Shutdown(500);
    netlog::Info("tumblix-server: stopped");
    return 0;
}
