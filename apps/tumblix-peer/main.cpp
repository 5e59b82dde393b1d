// A scripted peer for tests and operators: connects, runs its commands in order and prints every event it
// receives as one JSON line.
#include "net/Client.h"
#include "net/Log.h"
#include "net/enet/Enet.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

using namespace tumblix;
using nlohmann::json;

namespace {

// Printed as the footer of --help. The verbs here are matched by hand in Script::Step, so a
// command added or renamed there needs its line here too.
const char* kCommands = R"(Commands, run in order (each waits for the one before to finish):
  join-random              join a random open room
  join-or-create:NAME      join a random room, or create NAME (8 players) when none is free
  create:NAME[:MAX]        create a room (open, visible; MAX players, default 8)
  join:NAME                join a room by name
  leave                    leave the room
  room-props:JSON          write room properties, e.g. room-props:{"SHOW1":2}
  player-props:JSON        write the local player's properties
  player-props@ACTOR:JSON  write another player's properties (master only)
  open:0|1  visible:0|1    room flags (master only)
  master:ACTOR             hand the master role on
  object:TEMPLATE          create a networked object owned by this player
  room-object:TEMPLATE     create a room object (master only)
  call:VIEW:NAME:TO[:JSON] remote call; TO is all, others or an actor number; JSON an array of arguments
  load-scene:NAME          load a scene for the room (master only)
  wait:MS                  let MS milliseconds pass
  wait-players:N           wait until the room holds N players
Values: JSON integers are ints, other numbers floats; arrays of one kind become typed arrays, and arrays
of [x,y,z] triples vector3 arrays.)";

// What a script step answers while it waits for something.
const std::string kPending = "pending";

// ---- values to and from plain JSON

json ToJson(const PropertyValue& v) {
    // The lambda is compiled once per alternative of the variant. Its fixed json return type
    // matters: std::visit needs the same type back from every alternative.
    return std::visit(
        [](const auto& x) -> json {
            using T = std::decay_t<decltype(x)>;
            // Vector3 arrays become arrays of [x,y,z] triples, the same form FromJson reads back.
            if constexpr (std::is_same_v<T, std::vector<Vector3>>) {
                json a = json::array();
                for (const auto& p : x)
                    a.push_back({p.x, p.y, p.z});
                return a;
            } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
                // Elements of vector<bool> are proxy objects, so each is copied to a real bool
                // first and comes out as true or false.
                json a = json::array();
                for (bool b : x)
                    a.push_back(b);
                return a;
            } else {
                return x;
            }
        },
        v);
}

json ToJson(const Properties& props) {
    // Starting from an object makes an empty set print as {}; a default json value would print as
    // null.
    json o = json::object();
    for (const auto& [k, v] : props)
        o[k] = ToJson(v);
    return o;
}

// The JSON type picks the value's type, so how a number is written matters: 2 becomes an int and
// 2.0 a float. Null, an object and an array of mixed kinds give nullopt, which callers report as a
// bad command.
std::optional<PropertyValue> FromJson(const json& j) {
    if (j.is_boolean()) return PropertyValue{j.get<bool>()};
    if (j.is_number_integer()) return PropertyValue{j.get<int32_t>()};
    if (j.is_number_float()) return PropertyValue{j.get<float>()};
    if (j.is_string()) return PropertyValue{j.get<std::string>()};
    if (!j.is_array()) return std::nullopt;
    auto all = [&](auto pred) { return std::all_of(j.begin(), j.end(), pred); };
    // An empty array has no element to tell its kind, so it becomes an empty int array. Integers
    // must be tested before the general number test below, or [1,2] would turn into floats.
    if (j.empty() || all([](const json& e) { return e.is_number_integer(); }))
        return PropertyValue{j.get<std::vector<int32_t>>()};
    if (all([](const json& e) { return e.is_boolean(); })) return PropertyValue{j.get<std::vector<bool>>()};
    // All-integer arrays are gone by now, so this takes floats and mixtures: [1, 2.5] becomes the
    // floats 1.0 and 2.5.
    if (all([](const json& e) { return e.is_number(); })) return PropertyValue{j.get<std::vector<float>>()};
    if (all([](const json& e) { return e.is_string(); }))
        return PropertyValue{j.get<std::vector<std::string>>()};
    // For example [[1,2,3],[4,5,6]] becomes two vectors. A single inner array of another length
    // rejects the whole value.
    if (all([](const json& e) { return e.is_array() && e.size() == 3; })) {
        std::vector<Vector3> v;
        for (const auto& e : j)
            v.emplace_back(e[0].get<float>(), e[1].get<float>(), e[2].get<float>());
        return PropertyValue{v};
    }
    return std::nullopt;
}

// All or nothing: one value that FromJson cannot convert drops the whole set, so a partial update
// is never sent.
std::optional<Properties> PropsFromJson(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // leaves by the same return as valid JSON of the wrong kind.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    Properties out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto v = FromJson(it.value());
        if (!v) return std::nullopt;
        out[it.key()] = *v;
    }
    return out;
}

void Print(json line) {
    // An indent of -1 keeps the output on one line, and line breaks inside strings are escaped.
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default would
    // throw.
    std::printf("%s\n", line.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    // Stdout is block buffered when it is a pipe, so without the flush a program reading the
    // events would get them late and in lumps.
    std::fflush(stdout);
}

json PlayerJson(const NetPlayer& p) {
    return {{"actor", p.actor}, {"nick", p.nick}, {"master", p.isMaster}, {"props", ToJson(p.props)}};
}

// ---- events

struct Printer : ClientEvents {
    // Not owned. Handlers use it without a null test, so main sets it before it registers the
    // printer and connects.
    ClientConnection* conn = nullptr;
    // Raised by a failed random join, create or join by name. Script clears it when a step begins
    // and reads it to learn that waiting for a room is over.
    bool failedJoin = false;
    // Never cleared: main checks it after each Service call and ends the program once it is set.
    bool disconnected = false;

    void OnConnectedToMaster() override {
        Print({{"event", "connected"}, {"online", conn->PlayersOnline()}});
    }
    void OnJoinRandomFailed(ErrorCode c, const std::string& m) override {
        failedJoin = true;
        Print({{"event", "join-random-failed"}, {"code", ToString(c)}, {"message", m}});
    }
    void OnCreatedRoom() override { Print({{"event", "created"}, {"room", conn->Room()->name}}); }
    void OnCreateRoomFailed(ErrorCode c, const std::string& m) override {
        failedJoin = true;
        Print({{"event", "create-failed"}, {"code", ToString(c)}, {"message", m}});
    }
    void OnJoinRoomFailed(ErrorCode c, const std::string& m) override {
        failedJoin = true;
        Print({{"event", "join-failed"}, {"code", ToString(c)}, {"message", m}});
    }
    void OnJoinedRoom() override {
        // The line carries the room and its full player list, so a reader can start from it and
        // then follow the smaller events.
        json players = json::array();
        for (const auto& p : conn->Players())
            players.push_back(PlayerJson(p));
        const RoomInfo& r = *conn->Room();
        Print({{"event", "joined"},
               {"room", r.name},
               {"actor", conn->LocalActor()},
               {"master", r.master},
               {"open", r.open},
               {"visible", r.visible},
               {"max", r.maxPlayers},
               {"scene", r.scene},
               {"props", ToJson(r.props)},
               {"players", players}});
    }
    void OnPlayerEntered(const NetPlayer& p) override {
        Print({{"event", "player-entered"}, {"player", PlayerJson(p)}});
    }
    void OnPlayerLeft(const NetPlayer& p) override { Print({{"event", "player-left"}, {"actor", p.actor}}); }
    void OnRoomPropertiesChanged(const Properties& p) override {
        Print({{"event", "room-props"}, {"props", ToJson(p)}});
    }
    void OnPlayerPropertiesChanged(const NetPlayer& t, const Properties& p) override {
        // Prints the properties passed with the event, not the player's full set in t.props.
        Print({{"event", "player-props"}, {"actor", t.actor}, {"props", ToJson(p)}});
    }
    void OnMasterSwitched(const NetPlayer& p) override { Print({{"event", "master"}, {"actor", p.actor}}); }
    void OnLeftRoom() override { Print({{"event", "left-room"}}); }
    void OnDisconnected(DisconnectCause c) override {
        disconnected = true;
        Print({{"event", "disconnected"}, {"cause", ToString(c)}});
    }
    void OnRefused(ErrorCode c, MsgType t, const std::string& m) override {
        Print({{"event", "refused"}, {"request", ToString(t)}, {"code", ToString(c)}, {"message", m}});
    }
    void OnCall(const NetCall& c) override {
        json args = json::array();
        for (const auto& a : c.args)
            args.push_back(ToJson(a));
        Print({{"event", "call"},
               {"sender", c.sender},
               {"view", c.view},
               {"name", c.name},
               {"args", args},
               {"reliable", c.channel == Channel::Reliable}});
    }
    void OnObjectCreated(const NetObjectInfo& o) override {
        Print({{"event", "object"},
               {"view", o.view},
               {"owner", o.owner},
               {"template", o.templateName},
               {"position", {o.position.x, o.position.y, o.position.z}}});
    }
    void OnObjectRemoved(const NetObjectInfo& o) override {
        Print({{"event", "object-removed"}, {"view", o.view}});
    }
    void OnSceneLoad(const std::string& s) override { Print({{"event", "scene"}, {"name", s}}); }
};

// Splits at the first separators only, and the last part keeps any that remain. With two parts,
// room-props:{"SHOW1":2} gives room-props and {"SHOW1":2}, leaving the colon in the JSON alone.
std::vector<std::string> Split(const std::string& s, char sep, size_t maxParts) {
    std::vector<std::string> out;
    size_t start = 0;
    // The +1 keeps a place for the tail added after the loop, so a limit of 2 cuts at most once.
    while (out.size() + 1 < maxParts) {
        size_t at = s.find(sep, start);
        if (at == std::string::npos) break;
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
    // Runs even when nothing was cut, so the result has at least one part and callers may read
    // element 0 without a test.
    out.push_back(s.substr(start));
    return out;
}

// One step of the script. Returns true when done; false to be asked again next tick.
class Script {
public:
    // Only references are kept, so the connection, the printer and the clock must outlive the
    // script. In main all three are declared before it.
    Script(ClientConnection& conn, Printer& printer, const MsClock& clock)
        : c_(conn), p_(printer), clock_(clock) {}

    // Empty when fine, else why the command is bad.
    std::string Step(const std::string& cmd, bool first) {
        // Three kinds of answer: an empty string means done, kPending means call again with the
        // same command and first false, and other text is an error that ends the run.
        auto parts = Split(cmd, ':', 2);
        const std::string& verb = parts[0];
        const std::string arg = parts.size() > 1 ? parts[1] : "";
        // Requests go out only on the first call of a step, since later calls merely poll.
        // Clearing failedJoin here keeps an earlier step's failure from ending this step's wait at
        // once.
        if (first) {
            started_ = clock_.NowMs();
            p_.failedJoin = false;
        }
        // A failed join or create also finishes the step, so the script moves on. Only the printed
        // event tells the two outcomes apart.
        auto waitRoom = [&]() -> std::string { return c_.InRoom() || p_.failedJoin ? "" : kPending; };
        if (verb == "join-random") {
            if (first) c_.JoinRandomRoom();
            return waitRoom();
        }
        if (verb == "join-or-create") {
            // Two stages: the first call asks for a random room, and a failure seen on a later
            // call leads to creating one.
            if (first) {
                c_.JoinRandomRoom();
                created_ = false;
            }
            // created_ limits this to one attempt. Clearing failedJoin makes waitRoom wait for the
            // answer to the create; a second failure then ends the step.
            if (p_.failedJoin && !created_) {
                created_ = true;
                p_.failedJoin = false;
                c_.CreateRoom(arg, {true, true, 8});
            }
            return waitRoom();
        }
        if (verb == "create") {
            // create:arena:4 arrives here as arena:4 and gives room arena for 4 players; plain
            // arena gives 8.
            auto a = Split(arg, ':', 2);
            if (first) c_.CreateRoom(a[0], {true, true, a.size() > 1 ? std::atoi(a[1].c_str()) : 8});
            return waitRoom();
        }
        if (verb == "join") {
            if (first) c_.JoinRoom(arg);
            return waitRoom();
        }
        // Counted from the step's first call. Text that is not a number reads as 0, which finishes
        // the step at once.
        if (verb == "wait") return clock_.NowMs() - started_ >= std::atoll(arg.c_str()) ? "" : kPending;
        // Outside a room this keeps waiting. More than N players also counts, so a burst of
        // arrivals cannot step over the target.
        if (verb == "wait-players")
            return c_.Room() && c_.Room()->playerCount >= std::atoi(arg.c_str()) ? "" : kPending;
        // Done as soon as the call is accepted; the step does not wait for the left-room event.
        if (verb == "leave") return c_.LeaveRoom() ? "" : "not in a room";
        // rfind with position 0 is a prefix test, so that player-props@3 matches as well. The @
        // part is still in the verb because the command was cut at its first colon.
        if (verb == "room-props" || verb.rfind("player-props", 0) == 0) {
            auto props = PropsFromJson(arg);
            if (!props) return "properties must be a JSON object of values";
            if (verb == "room-props") return c_.SetRoomProperties(*props) ? "" : "not sent";
            // Without an @ the target is the local player; player-props@3 makes it actor 3.
            int32_t actor = c_.LocalActor();
            if (auto at = verb.find('@'); at != std::string::npos) actor = std::atoi(verb.c_str() + at + 1);
            return c_.SetPlayerProperties(actor, *props) ? "" : "not sent";
        }
        // Only the exact text 1 opens the room; other text closes it. The same holds for visible
        // below.
        if (verb == "open") return c_.SetRoomOpen(arg == "1") ? "" : "not sent";
        if (verb == "visible") return c_.SetRoomVisible(arg == "1") ? "" : "not sent";
        if (verb == "master") return c_.SetMaster(std::atoi(arg.c_str())) ? "" : "not sent";
        if (verb == "object" || verb == "room-object") {
            const int32_t view = c_.CreateObject(arg, {}, Quaternion(1, 0, 0, 0), verb == "room-object");
            // A view number of 0 means that no object was made.
            if (!view) return "not created";
            // Reports the new view number, which a call command needs as its VIEW. The name
            // differs from the object event that OnObjectCreated prints.
            Print({{"event", "object-created"}, {"view", view}, {"template", arg}});
            return "";
        }
        if (verb == "load-scene") return c_.LoadScene(arg) ? "" : "not sent";
        if (verb == "call") {
            // At most four parts, so colons in the JSON survive: 12:Hit:3:["a:b"] gives 12, Hit, 3
            // and ["a:b"].
            auto a = Split(arg, ':', 4);
            if (a.size() < 3) return "call:VIEW:NAME:TO[:JSON]";
            // Words other than all and others are taken as an actor number, which is converted
            // when the call is sent.
            CallTarget to = a[2] == "all"      ? CallTarget::All
                            : a[2] == "others" ? CallTarget::Others
                                               : CallTarget::One;
            std::vector<PropertyValue> args;
            if (a.size() == 4) {
                json j = json::parse(a[3], nullptr, false);
                if (!j.is_array()) return "call arguments must be a JSON array";
                for (const auto& e : j) {
                    auto v = FromJson(e);
                    // One argument that cannot be converted stops the command before anything is
                    // sent.
                    if (!v) return "unsupported argument " + e.dump();
                    args.push_back(*v);
                }
            }
            return c_.Call(std::atoi(a[0].c_str()), a[1], to,
                           to == CallTarget::One ? std::atoi(a[2].c_str()) : 0, args)
                       ? ""
                       : "not sent";
        }
        return "unknown command";
    }

private:
    ClientConnection& c_;
    Printer& p_;
    const MsClock& clock_;
    // Start of the current step on the script's clock; the wait command measures from it.
    int64_t started_ = 0;
    // Whether the current join-or-create has already asked for a new room; its first call resets
    // this.
    bool created_ = false;
};

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"tumblix-peer: a scripted client of tumblix-server"};
    app.footer(kCommands);
    std::string host = "127.0.0.1", nick = "peer", version = ClientSettings{}.version;
    int port = 5055;
    int64_t lingerMs = 0, timeoutMs = 10000;
    std::vector<std::string> commands;
    app.add_option("--host", host, "server address");
    app.add_option("--port", port, "server UDP port")->check(CLI::Range(1, 65535));
    app.add_option("--nick", nick, "nick name");
    app.add_option("--version", version, "client version sent in the handshake");
    app.add_option("--linger", lingerMs, "milliseconds to stay and print events after the script");
    app.add_option("--timeout", timeoutMs, "give up when the script has not finished after this many ms");
    app.add_option("commands", commands, "the script");
    CLI11_PARSE(app, argc, argv);

    // Log text is wrapped as an event too, so that a reader can parse each line of stdout as JSON.
    netlog::SetSink([](netlog::Level level, const std::string& text) {
        Print({{"event", "log"}, {"level", level == netlog::Level::Info ? "info" : "error"}, {"text", text}});
    });

    SteadyMsClock clock;
    ClientConnection conn(ClientSettings{"tumblix", version, nick}, clock);
    Printer printer;
    printer.conn = &conn;
    conn.SetEvents(&printer);
    auto link = std::make_unique<EnetClientLink>(host, static_cast<uint16_t>(port));
    // Checked before the link is moved into the connection, as the local pointer is empty
    // afterwards.
    if (!link->Error().empty()) {
        Print({{"event", "error"}, {"message", link->Error()}});
        return 1;
    }
    conn.Connect(std::move(link));

    Script script(conn, printer, clock);
    // One deadline covers connecting and the whole script, not each command. The linger time is
    // not bound by it.
    const int64_t deadline = clock.NowMs() + timeoutMs;
    size_t next = 0;
    bool first = true;
    // -1 means that the script has not finished yet; the linger time counts from the moment it
    // does.
    int64_t doneAt = -1;
    // Stays true after the first connection, so a later loss is told apart from a server that was
    // never reached.
    bool everConnected = false;
    while (true) {
        conn.Service();
        everConnected = everConnected || conn.IsConnected();
        // Losing the connection is a success only after the last command, for instance while
        // lingering. With commands left the exit code is 1.
        if (printer.disconnected) return everConnected && next == commands.size() ? 0 : 1;
        if (!everConnected && clock.NowMs() > deadline) {
            Print({{"event", "error"}, {"message", "no connection to " + host + ":" + std::to_string(port)}});
            return 1;
        }
        // At most one Step call per pass, so the connection is serviced between any two commands.
        if (conn.IsConnected() && next < commands.size()) {
            std::string result = script.Step(commands[next], first);
            first = false;
            if (result.empty()) {
                ++next;
                first = true;
            } else if (result != kPending) {
                // A bad or refused command exits with 2, while timeouts and connection trouble
                // exit with 1, so a caller can tell them apart.
                Print({{"event", "error"}, {"command", commands[next]}, {"message", result}});
                conn.Disconnect();
                return 2;
            } else if (clock.NowMs() > deadline) {
                // Reached only while a step is pending: a step that finishes after the deadline
                // still counts, and the next one is still tried.
                Print({{"event", "error"}, {"command", commands[next]}, {"message", "timed out"}});
                conn.Disconnect();
                return 1;
            }
        }
        // Also true from the start for an empty script, which then just connects, lingers and
        // leaves. With a linger of 0 the loop ends in this same pass.
        if (conn.IsConnected() && next == commands.size()) {
            if (doneAt < 0) doneAt = clock.NowMs();
            if (clock.NowMs() - doneAt >= lingerMs) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    conn.Disconnect();
    // Keeps servicing for about 100 ms (50 turns of 2 ms), giving the disconnect time to go out
    // before the process ends.
    for (int i = 0; i < 50; ++i) {
        conn.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}
