// Load test: replays a recorded show (what 8 real clients sent in it; record one with
// TUMBLIX_RECORD_SHOW_DIR=DIR set for the clients of a match) into N rooms at once against one tumblix-server
// process, and prints the server's CPU and the messages delivered and lost.
//
//   bench_load_rooms --server build/apps/tumblix-server/tumblix-server --recording DIR --rooms 500
//       --server-cpu 2 --client-cpus 4-11 [--seconds 20] [--threads 8]
//
// Each room's 8 clients join in the recorded actors' order, create the objects their recordings did before
// the show ended, then send the show's calls and property writes on their recorded times, over and over,
// the rooms staggered across the show. Messages a client sends are counted as they should arrive (7 for a
// call to the others, 8 for one to all or a property write, echoed to the writer); what arrives is counted
// by channel. Lost = expected - delivered, after a drain.
#include "net/Client.h"
#include "net/Log.h"
#include "net/enet/Enet.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

using namespace tumblix;
namespace fs = std::filesystem;

namespace {

// Send multiplies by this when it counts what should arrive, so the counts hold only for full
// rooms. That is why main refuses a folder with any other number of recordings.
constexpr int kPlayers = 8;

// One message of the show with its actor and view ids already translated by MakeScript, so the
// same entry can be sent in every room.
struct Timed {
    int64_t at = 0; // ms into the show
    Channel channel = Channel::Reliable;
    ClientMessage message;
};

// No view id is kept: MakeScript works out the id from the place in the creation order, and Work
// has to create the objects in that same order.
struct Creation {
    std::string templateName;
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    bool roomObject = false;
};

// One client's file as Load reads it. A zero in actor, showStart or showEnd means that its record
// was not found.
struct Recording {
    std::string name;
    int32_t actor = 0;
    int64_t showStart = 0, showEnd = 0;
    std::vector<std::pair<int64_t, std::pair<Channel, ClientMessage>>> messages; // epoch ms
};

// Reads records of 8 bytes of time, a kind byte, a channel byte, 4 bytes of length and then the
// payload, in the machine's own byte order. Kinds other than 0 to 3 are skipped. If kind 1, 2 or 3
// occurs more than once, the last one counts.
bool Load(const fs::path& path, Recording& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read " + path.string(), false;
    out.name = path.stem().string();
    for (;;) {
        int64_t ms;
        uint8_t head[2];
        uint32_t length;
        // Running out of bytes here ends the file normally; running out further into a record is
        // an error.
        if (!in.read(reinterpret_cast<char*>(&ms), 8)) break;
        // The length is checked before the buffer is allocated, so a damaged file cannot ask for
        // gigabytes.
        if (!in.read(reinterpret_cast<char*>(head), 2) || !in.read(reinterpret_cast<char*>(&length), 4) ||
            length > wire::kMaxClientMessageBytes)
            return error = path.string() + ": a record is cut short", false;
        Bytes bytes(length);
        if (length && !in.read(reinterpret_cast<char*>(bytes.data()), length))
            return error = path.string() + ": a record is cut short", false;
        switch (head[0]) {
        case 0: {
            auto d = DecodeClientMessage(bytes);
            if (!d.message) return error = path.string() + ": " + d.error, false;
            // The mask keeps the channel at 0 or 1, which later indexes the two-element expected
            // and got arrays.
            out.messages.push_back({ms, {static_cast<Channel>(head[1] & 1), std::move(*d.message)}});
            break;
        }
        case 1:
            // A payload of another size leaves actor as it was; if it is still 0 at the end, the
            // file is rejected below.
            if (length == 4) std::memcpy(&out.actor, bytes.data(), 4);
            break;
        case 2:
            out.showStart = ms;
            break;
        case 3:
            out.showEnd = ms;
            break;
        }
    }
    if (out.actor == 0 || out.showStart == 0 || out.showEnd <= out.showStart)
        return error = path.string() + ": no whole show in it", false;
    return true;
}

// The show as one room plays it, the recorded actors mapped to 1..8 in their order and the recorded view ids
// to the ones the load clients' creations get.
struct Script {
    int64_t length = 0;                           // ms
    std::vector<std::vector<Creation>> creations; // per player, in order
    std::vector<std::vector<Timed>> timeline;     // per player, by time
};

// Works in two passes: the first numbers every created object, the second translates the messages.
// They cannot be merged, because a client may call on a view that a client later in the list
// created. Sorts recs in place.
bool MakeScript(std::vector<Recording>& recs, Script& script, std::string& error) {
    std::sort(recs.begin(), recs.end(), [](const auto& a, const auto& b) { return a.actor < b.actor; });
    std::map<int32_t, int32_t> actors; // recorded -> load
    for (size_t i = 0; i < recs.size(); ++i)
        actors[recs[i].actor] = static_cast<int32_t>(i + 1);
    // The window runs from the earliest start to the earliest end, so it stops as soon as one
    // client's show is over. Starts of 1000 and 1040 with ends of 61000 and 60900 give 1000 to
    // 60900, a length of 59900 ms.
    int64_t start = INT64_MAX, end = INT64_MAX;
    for (const auto& r : recs)
        start = std::min(start, r.showStart), end = std::min(end, r.showEnd);
    script.length = end - start;
    // This also keeps the length above zero, which Work divides by.
    if (script.length < 1000) return error = "the show lasts less than a second", false;
    std::map<int32_t, int32_t> views; // recorded -> load
    script.creations.resize(recs.size());
    script.timeline.resize(recs.size());
    for (size_t i = 0; i < recs.size(); ++i)
        for (const auto& [ms, m] : recs[i].messages) {
            const auto* c = std::get_if<msg::CreateObject>(&m.second);
            // Objects made before the show's start are kept, since calls during the show may use
            // them. A view id seen before is skipped, so an object is created once.
            if (!c || ms >= end || views.count(c->view)) continue;
            script.creations[i].push_back({c->templateName, c->position, c->rotation, c->roomObject});
            // This predicts the id the load client's connection will give the object. The size is
            // taken after the push, so counting starts at 1: the third creation of the second
            // player (i = 1) becomes 2 * kViewsPerActor + 3. Work does not look at the ids
            // CreateObject returns, so a change in numbering or order there must be matched here.
            views[c->view] = static_cast<int32_t>((i + 1) * kViewsPerActor + script.creations[i].size());
        }
    // Returns 0 for a view that no kept creation accounts for, and the caller then drops the
    // message.
    auto view = [&](int32_t v) -> int32_t {
        if (v > 0 && v < kViewsPerActor) return v; // a scene view
        auto it = views.find(v);
        return it == views.end() ? 0 : it->second;
    };
    auto actor = [&](int32_t a) -> int32_t {
        auto it = actors.find(a);
        return it == actors.end() ? 0 : it->second;
    };
    for (size_t i = 0; i < recs.size(); ++i)
        for (auto& [ms, m] : recs[i].messages) {
            // Unlike the creations, messages from before the start are left out too, so every time
            // in the timeline lies from 0 up to, but not including, length.
            if (ms < start || ms >= end) continue;
            Timed t{ms - start, m.first, m.second};
            if (auto* c = std::get_if<msg::Call>(&t.message)) {
                c->view = view(c->view);
                // The actor matters only for a call to one player; for other targets the recorded
                // number stays and is not checked.
                if (c->target == CallTarget::One) c->actor = actor(c->actor);
                if (c->view == 0 || (c->target == CallTarget::One && c->actor == 0)) continue;
            } else if (auto* p = std::get_if<msg::SetPlayerProps>(&t.message)) {
                if ((p->actor = actor(p->actor)) == 0) continue;
            } else if (!std::holds_alternative<msg::SetRoomProps>(t.message)) {
                continue; // joins, pings, objects, scene loads: set up once, or the connection's own
            }
            // Entries stay in the order of the file. Work's binary search and its forward-moving
            // cursor both need times that do not go down.
            script.timeline[i].push_back(std::move(t));
        }
    return true;
}

// Plain integers are enough: a client is serviced by one Work thread, and main reads the totals
// after joining it.
struct Counts : ClientEvents {
    uint64_t got[2] = {0, 0};
    uint64_t refused = 0;
    void OnCall(const NetCall& c) override { ++got[static_cast<int>(c.channel)]; }
    // Property changes count on channel 0, whatever channel was recorded, to match what Send adds
    // to expected.
    void OnRoomPropertiesChanged(const Properties&) override { ++got[0]; }
    void OnPlayerPropertiesChanged(const NetPlayer&, const Properties&) override { ++got[0]; }
    void OnRefused(ErrorCode, MsgType, const std::string&) override { ++refused; }
};

struct LoadClient {
    Counts events;
    std::unique_ptr<ClientConnection> conn;
    size_t cursor = 0;
    // -1 until the client asks for its room, -2 once it has asked, then the number of the pass
    // through the show it is playing.
    int64_t cycle = -1;
    uint64_t expected[2] = {0, 0};
};

// A room belongs wholly to one Work thread, so its fields need no locking.
struct Room {
    int index = 0;
    int64_t offset = 0; // ms into the show at the replay's start
    // Doubles as the index of the client whose turn it is to join.
    int joined = 0;     // clients in the room so far, in order
    std::vector<LoadClient> clients;
};

// Main moves the phase forward and the workers follow it. During Drain nothing new is sent, but
// connections are still serviced so that messages under way can be counted.
enum class Phase { Connect, Join, Create, Replay, Drain, Stop };

struct Shared {
    const Script* script = nullptr;
    uint16_t port = 0;
    std::atomic<Phase> phase{Phase::Connect};
    std::atomic<int64_t> replayStartMs{0};
    // These count worker threads, not clients: each thread adds one when all of its rooms have
    // finished the step.
    std::atomic<int> connected{0}, inRooms{0}, ready{0};
};

// Sends one entry and adds its deliveries to expected, but only if the connection accepted it, so
// a message that was not sent is not reported as lost.
void Send(LoadClient& c, const Timed& t) {
    const int idx = static_cast<int>(t.channel);
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, msg::Call>) {
                if (c.conn->Call(m.view, m.name, m.target, m.actor, m.args, t.channel))
                    c.expected[idx] += m.target == CallTarget::One      ? 1
                                       : m.target == CallTarget::Others ? kPlayers - 1
                                                                        : kPlayers;
            } else if constexpr (std::is_same_v<M, msg::SetRoomProps>) {
                // Sent only while this client is the room's master; otherwise the write is skipped
                // and nothing is expected for it.
                if (c.conn->IsMaster() && c.conn->SetRoomProperties(m.props)) c.expected[0] += kPlayers;
            } else if constexpr (std::is_same_v<M, msg::SetPlayerProps>) {
                if (c.conn->SetPlayerProperties(m.actor, m.props)) c.expected[0] += kPlayers;
            }
        },
        t.message);
}

// The body of one client thread. It loops over its rooms, servicing every connection and doing
// what the current phase asks, until main sets Stop.
void Work(Shared& shared, std::vector<Room>& rooms) {
    SteadyMsClock clock;
    const Script& script = *shared.script;
    for (auto& room : rooms)
        for (auto& c : room.clients) {
            c.conn = std::make_unique<ClientConnection>(ClientSettings{"tumblix", "1", "load"}, clock);
            // The connection is given the address of the client's counters, so the rooms must stay
            // where they are in memory; main has finished filling them before it starts the
            // threads.
            c.conn->SetEvents(&c.events);
            c.conn->Connect(std::make_unique<EnetClientLink>("127.0.0.1", shared.port));
        }
    // Each flag makes the thread report its step once, however many rounds the phase lasts.
    bool counted = false, joinedAll = false, createdAll = false;
    while (shared.phase != Phase::Stop) {
        const int64_t began = clock.NowMs();
        // Read once per round, so that all rooms in the round act on the same phase even if main
        // changes it meanwhile.
        const Phase phase = shared.phase;
        bool allConnected = true, allInRooms = true;
        for (auto& room : rooms) {
            for (auto& c : room.clients) {
                c.conn->Service();
                allConnected = allConnected && c.conn->IsConnected();
            }
            // Clients join one at a time, each waiting until the one before is in the room. The
            // script's actor numbers 1 to 8 and the view ids built from them rely on this order;
            // joining together could mix them up.
            if (phase == Phase::Join && room.joined < kPlayers) {
                LoadClient& next = room.clients[room.joined];
                if (next.conn->InRoom()) {
                    ++room.joined;
                } else if (next.conn->IsConnected() && next.cycle == -1) {
                    // Without this mark the client would ask again on every round until the answer
                    // came.
                    next.cycle = -2; // asked
                    const std::string name = "load-" + std::to_string(room.index);
                    if (room.joined == 0)
                        next.conn->CreateRoom(name, {false, true, kPlayers});
                    else
                        next.conn->JoinRoom(name);
                }
            }
            allInRooms = allInRooms && room.joined == kPlayers;
            if (phase == Phase::Replay) {
                // With a 60000 ms show and an offset of 15000, a room is at 65000 when 50000 ms
                // have gone by: pass 1, 5000 ms into the show. The start time comes from main's
                // own clock object, so the clocks must share an origin.
                const int64_t elapsed = clock.NowMs() - shared.replayStartMs + room.offset;
                const int64_t cycle = elapsed / script.length, at = elapsed % script.length;
                for (size_t i = 0; i < room.clients.size(); ++i) {
                    LoadClient& c = room.clients[i];
                    const auto& line = script.timeline[i];
                    // On the first pass the cursor goes to the first message later than the
                    // current time: at 5000, with messages at 4990, 5000 and 5010, it becomes 2.
                    // Later passes begin at 0. Entries left over when a pass turns are not sent,
                    // and so not expected either.
                    if (c.cycle != cycle) {
                        // The first pass starts where the room's offset puts it, without catching up.
                        c.cursor = c.cycle < 0 ? static_cast<size_t>(std::upper_bound(line.begin(), line.end(), at,
                                                                                      [](int64_t v, const Timed& t) {
                                                                                          return v < t.at;
                                                                                      }) -
                                                                     line.begin())
                                              : 0;
                        // Set after the cursor, because choosing the cursor depends on whether the
                        // old value was negative.
                        c.cycle = cycle;
                    }
                    // Sends everything that has come due, so a slow round is made up for in the
                    // next one.
                    while (c.cursor < line.size() && line[c.cursor].at <= at)
                        Send(c, line[c.cursor++]);
                }
            }
        }
        if (phase == Phase::Connect && allConnected && !counted) counted = true, ++shared.connected;
        if (phase == Phase::Join && allInRooms && !joinedAll) joinedAll = true, ++shared.inRooms;
        // Waits for the Create phase so that all eight clients are present. The loop follows the
        // script's order per player, which the predicted view ids depend on.
        if (phase == Phase::Create && !createdAll) {
            createdAll = true;
            for (auto& room : rooms)
                for (size_t i = 0; i < room.clients.size(); ++i)
                    for (const Creation& k : script.creations[i])
                        room.clients[i].conn->CreateObject(k.templateName, k.position, k.rotation, k.roomObject);
            ++shared.ready;
        }
        // A short round yields the CPU for a moment; a round of 1 ms or more goes straight on to
        // the next.
        if (clock.NowMs() - began < 1) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    for (auto& room : rooms)
        for (auto& c : room.clients)
            c.conn->Disconnect();
}

// The port in the address is left at 0, so the kernel picks a free one, which getsockname then
// reads back.
uint16_t FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// User and system CPU seconds of a process so far.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The process name stands in parentheses and may itself contain spaces or parentheses, so
    // fields are counted from the last closing one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skipping the parenthesis and the space makes the first field read number 3, where the loop
    // starts. Fields 14 and 15 are user and system time in clock ticks: 250 ticks at 100 a second
    // are 2.5 s.
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Datagrams the kernel dropped for want of room in a socket's buffer: the server's, and every other UDP
// socket's on the machine (the load clients' among them).
std::pair<uint64_t, uint64_t> KernelDrops(uint16_t serverPort) {
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    uint64_t server = 0, others = 0;
    char portHex[8];
    // The table writes ports as four upper-case hex digits, so port 40000 is matched as ":9C40".
    std::snprintf(portHex, sizeof portHex, ":%04X", serverPort);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::vector<std::string> cols;
        for (std::string c; f >> c;)
            cols.push_back(c);
        if (cols.size() < 13) continue;
        // The drop count is the last column, and the second column holds the local address and
        // port that decide whose socket it is.
        const uint64_t drops = std::stoull(cols.back());
        (cols[1].ends_with(portHex) ? server : others) += drops;
    }
    return {server, others};
}

// Checks the condition before the deadline, so it is tested at least once, then every 20 ms.
bool WaitFor(const std::function<bool()>& done, int64_t ms) {
    SteadyMsClock clock;
    const int64_t until = clock.NowMs() + ms;
    while (!done()) {
        if (clock.NowMs() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"bench_load_rooms: a recorded show replayed into many rooms against one tumblix-server"};
    std::string serverPath, recordingDir, serverCpu, clientCpus;
    int rooms = 50, threads = 8;
    double seconds = 20, warmup = 3;
    app.add_option("--server", serverPath, "the tumblix-server executable")->required();
    app.add_option("--recording", recordingDir, "the folder of the 8 clients' .rec files")->required();
    app.add_option("--rooms", rooms, "rooms of 8 playing at once")->check(CLI::Range(1, 500));
    app.add_option("--threads", threads, "threads running the load clients")->check(CLI::Range(1, 64));
    app.add_option("--seconds", seconds, "seconds the server's CPU is measured over")->check(CLI::PositiveNumber);
    app.add_option("--warmup", warmup, "seconds of replay before measuring")->check(CLI::NonNegativeNumber);
    app.add_option("--server-cpu", serverCpu, "pin the server to this CPU (taskset -c)");
    app.add_option("--client-cpus", clientCpus, "pin the load clients to these CPUs (taskset -c list)");
    std::vector<std::string> serverArgs;
    app.add_option("--server-arg", serverArgs, "one more option for the server (--server-arg=--tick-ms=33)");
    std::string during;
    app.add_option("--during", during,
                   "a shell command run over the measured window, with SERVER_PID and MEASURE_SECONDS set "
                   "(e.g. 'perf stat -p $SERVER_PID -- sleep $MEASURE_SECONDS')");
    CLI11_PARSE(app, argc, argv);

    // Static, so that the sink can use them without a capture. The lock is needed because the
    // client threads may log at the same time.
    static std::mutex logMutex;
    static std::map<std::string, int> logLines;
    netlog::SetSink([](netlog::Level, const std::string& line) {
        std::lock_guard lock(logMutex);
        // Lines are grouped by their first 90 characters, so repeats become a count, printed when
        // LOAD_DEBUG is set.
        ++logLines[line.substr(0, 90)];
    });
    std::vector<Recording> recs;
    std::string error;
    for (const auto& e : fs::directory_iterator(recordingDir)) {
        if (e.path().extension() != ".rec") continue;
        Recording r;
        if (!Load(e.path(), r, error)) {
            std::fprintf(stderr, "bench_load_rooms: %s\n", error.c_str());
            return 1;
        }
        recs.push_back(std::move(r));
    }
    if (recs.size() != kPlayers) {
        std::fprintf(stderr, "bench_load_rooms: %zu recordings in %s, not %d\n", recs.size(), recordingDir.c_str(),
                     kPlayers);
        return 1;
    }
    Script script;
    if (!MakeScript(recs, script, error)) {
        std::fprintf(stderr, "bench_load_rooms: %s\n", error.c_str());
        return 1;
    }
    size_t lines = 0;
    for (const auto& l : script.timeline)
        lines += l.size();
    std::printf("show of %.1f s: %zu messages from %d clients\n", script.length / 1000.0, lines, kPlayers);

    // One socket per load client.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Raises the soft limit to the hard one. This comes before the fork, so the server inherits it
    // too.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < static_cast<rlim_t>(rooms * kPlayers + 64)) {
        std::fprintf(stderr, "bench_load_rooms: %llu files allowed, too few for %d clients\n",
                     static_cast<unsigned long long>(files.rlim_cur), rooms * kPlayers);
        return 1;
    }

    const fs::path temp = fs::temp_directory_path() / ("tumblix-load-" + std::to_string(getpid()));
    fs::create_directories(temp);
    Shared shared;
    shared.script = &script;
    shared.port = FreeUdpPort();
    // Text still in the buffer would be copied into the child by fork and could be printed twice.
    std::fflush(stdout);
    // The fork comes before any client thread is started, so the child does not copy a process
    // with other threads in mid-work.
    const pid_t server = fork();
    if (server == 0) {
        const std::string log = (temp / "server.log").string();
        freopen(log.c_str(), "w", stdout);
        std::vector<std::string> args;
        // taskset replaces itself with the server, so the pid from fork is still the server's when
        // its CPU is read and when it is stopped.
        if (!serverCpu.empty()) args = {"taskset", "-c", serverCpu};
        const std::string db = (temp / "backend.sqlite3").string();
        // The limit of 4095 per address leaves room for the largest run, 500 rooms of 8, or 4000
        // clients, all coming from 127.0.0.1.
        for (std::string a : {serverPath, std::string("--port"), std::to_string(shared.port),
                              std::string("--http-port"), std::string("0"), std::string("--db"), db,
                              std::string("--max-per-address"), std::string("4095")})
            args.push_back(a);
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        // These pointers refer to the strings in args, which must not change after this point;
        // execvp also needs the closing null.
        std::vector<char*> argvServer;
        for (auto& a : args)
            argvServer.push_back(a.data());
        argvServer.push_back(nullptr);
        execvp(argvServer[0], argvServer.data());
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Done after the server is forked, so its CPUs are unaffected, and before the client threads
    // start, so they inherit the setting.
    if (!clientCpus.empty()) {
        const std::string pin = "taskset -a -c -p " + clientCpus + " " + std::to_string(getpid()) + " >/dev/null";
        if (std::system(pin.c_str()) != 0) std::fprintf(stderr, "bench_load_rooms: could not pin the clients\n");
    }

    std::vector<std::vector<Room>> work(threads);
    for (int r = 0; r < rooms; ++r) {
        Room room;
        room.index = r;
        // Spreads the rooms evenly over the show: four rooms of a 60000 ms show start at 0, 15000,
        // 30000 and 45000.
        room.offset = script.length * r / rooms;
        room.clients.resize(kPlayers);
        work[r % threads].push_back(std::move(room));
    }
    // With more threads than rooms some shares are empty. Dropping them here, before the threads
    // take references into work, keeps busy equal to the number of threads started.
    std::erase_if(work, [](const auto& w) { return w.empty(); });
    std::vector<std::thread> pool;
    for (auto& w : work)
        pool.emplace_back([&shared, &w] { Work(shared, w); });
    const int busy = static_cast<int>(work.size());
    int status = 0;
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "bench_load_rooms: %s\n", what);
        status = 1;
    };
    // After a failure the later waits are skipped, but the code still runs on to Stop, so the
    // threads are joined and the server is ended.
    if (!WaitFor([&] { return shared.connected == busy; }, 60000)) fail("clients did not all connect");
    shared.phase = Phase::Join;
    if (!status && !WaitFor([&] { return shared.inRooms == busy; }, 120000)) fail("clients did not all join");
    shared.phase = Phase::Create;
    if (!status && !WaitFor([&] { return shared.ready == busy; }, 10000)) fail("objects were not created");
    // The workers report ready once they have issued the creations; this pause gives the objects
    // time to reach the other clients.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double cpu = 0, wall = 0;
    if (!status) {
        SteadyMsClock clock;
        // Must be set before the phase, or a worker could see Replay and work out its position
        // from a start time of 0.
        shared.replayStartMs = clock.NowMs();
        shared.phase = Phase::Replay;
        std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
        pid_t hook = -1;
        if (!during.empty()) {
            std::fflush(stdout);
            hook = fork();
            if (hook == 0) {
                setenv("SERVER_PID", std::to_string(server).c_str(), 1);
                setenv("MEASURE_SECONDS", std::to_string(seconds).c_str(), 1);
                execl("/bin/sh", "sh", "-c", during.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        const double cpu0 = CpuSeconds(server);
        const int64_t t0 = clock.NowMs();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        cpu = CpuSeconds(server) - cpu0;
        wall = (clock.NowMs() - t0) / 1000.0;
        // The replay keeps running until the command has finished, so a command that outlasts the
        // window still sees a server under load.
        if (hook > 0) waitpid(hook, nullptr, 0);
        shared.phase = Phase::Drain;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Read while the sockets are still open, since a closed socket disappears from the
        // kernel's table along with its count.
        const auto [serverDrops, otherDrops] = KernelDrops(shared.port);
        std::printf("kernel drops: %llu at the server's socket, %llu at other sockets\n",
                    static_cast<unsigned long long>(serverDrops), static_cast<unsigned long long>(otherDrops));
    }
    shared.phase = Phase::Stop;
    for (auto& t : pool)
        t.join();
    kill(server, SIGTERM);
    // Waiting for the server to exit means its log is complete before it is read below.
    waitpid(server, nullptr, 0);

    uint64_t expected[2] = {0, 0}, got[2] = {0, 0}, refused = 0;
    for (const auto& w : work)
        for (const auto& room : w)
            for (const auto& c : room.clients) {
                for (int ch = 0; ch < 2; ++ch)
                    expected[ch] += c.expected[ch], got[ch] += c.events.got[ch];
                refused += c.events.refused;
            }
    if (std::getenv("LOAD_DEBUG"))
        for (const auto& [line, n] : logLines)
            std::fprintf(stderr, "%6d  %s\n", n, line.c_str());
    if (status) {
        fs::remove_all(temp);
        return status;
    }
    // The values are unsigned, so receiving more than expected must be caught or the difference
    // would wrap: 1000 expected and 990 received gives 10, 100 and 103 gives 0.
    auto lost = [&](int ch) { return expected[ch] > got[ch] ? expected[ch] - got[ch] : 0; };
    std::printf("rooms %d (%d players): server CPU %.1f%% of a core over %.0f s; delivered %llu reliable, %llu "
                "unreliable; lost %llu reliable, %llu unreliable (%.3f%%); refused %llu\n",
                rooms, rooms * kPlayers, 100 * cpu / wall, wall, static_cast<unsigned long long>(got[0]),
                static_cast<unsigned long long>(got[1]), static_cast<unsigned long long>(lost(0)),
                static_cast<unsigned long long>(lost(1)),
                expected[1] ? 100.0 * static_cast<double>(lost(1)) / static_cast<double>(expected[1]) : 0.0,
                static_cast<unsigned long long>(refused));
    std::ifstream log(temp / "server.log");
    for (std::string line; std::getline(log, line);)
        if (line.find("datagrams sent") != std::string::npos) std::printf("%s\n", line.c_str());
    fs::remove_all(temp);
    return 0;
}
