// Several clients on one in-process hub, each recording what it hears as short lines.
#pragma once

#include "engine/core/Log.h"
#include "engine/math/Types.h"
#include "net/Client.h"
#include "net/Hub.h"
#include "net/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tumblix {
// GoogleTest finds this by argument-dependent lookup when a comparison of two summaries fails, so
// it has to stay in the namespace of Server::RoomSummary and not move to testkit. Without it a
// failure would show the struct as raw bytes.
inline void PrintTo(const Server::RoomSummary& s, std::ostream* os) {
    *os << s.name << " master " << s.master << " open " << s.open << " visible " << s.visible << " scene '"
        << s.scene << "' props " << ToText(s.props) << " views";
    for (int32_t v : s.views)
        *os << ' ' << v;
    for (const auto& [a, p] : s.playerProps)
        *os << " player " << a << ' ' << ToText(p);
}
} // namespace tumblix

namespace tumblix::testkit {

// The networking core's lines go to the engine log, where the tests' log captures read them.
inline const bool kNetLogToEngine = [] {
    // Whatever is not Info goes out as an error, so a warning level would land there too.
    netlog::SetSink([](netlog::Level level, const std::string& text) {
        level == netlog::Level::Info ? Debug::Log(text) : Debug::LogError(text);
    });
    // The value is of no interest; it gives the variable an initializer, so that the sink is
    // installed during start-up, once for the program however many test files include this header.
    return true;
}();

// Turns callbacks into lines that tests match as whole strings, so the wording here is part of
// what the tests rely on. Calls, refusals and objects are also kept as values, for checks on
// arguments, codes and counts.
struct Recorder : ClientEvents {
    std::vector<std::string> lines;
    std::vector<NetCall> calls;
    std::vector<ErrorCode> refusals;
    std::vector<NetObjectInfo> created, removed;

    void Add(std::string s) { lines.push_back(std::move(s)); }
    void OnConnectedToMaster() override { Add("connected"); }
    void OnJoinRandomFailed(ErrorCode c, const std::string&) override {
        Add(std::string("random failed ") + ToString(c));
    }
    void OnCreatedRoom() override { Add("created"); }
    void OnCreateRoomFailed(ErrorCode c, const std::string&) override {
        Add(std::string("create failed ") + ToString(c));
    }
    void OnJoinRoomFailed(ErrorCode c, const std::string&) override {
        Add(std::string("join failed ") + ToString(c));
    }
    void OnJoinedRoom() override { Add("joined"); }
    void OnPlayerEntered(const NetPlayer& p) override { Add("entered " + std::to_string(p.actor)); }
    void OnPlayerLeft(const NetPlayer& p) override { Add("left " + std::to_string(p.actor)); }
    void OnRoomPropertiesChanged(const Properties& p) override { Add("room " + ToText(p)); }
    void OnPlayerPropertiesChanged(const NetPlayer& t, const Properties& p) override {
        Add("player " + std::to_string(t.actor) + " " + ToText(p));
    }
    void OnMasterSwitched(const NetPlayer& p) override { Add("master " + std::to_string(p.actor)); }
    void OnLeftRoom() override { Add("left room"); }
    void OnDisconnected(DisconnectCause c) override { Add(std::string("disconnected ") + ToString(c)); }
    // Kept twice: the code for counting and for looking at the last one, and a line such as
    // "refused Hello VersionMismatch". The explanatory text is dropped.
    void OnRefused(ErrorCode c, MsgType t, const std::string&) override {
        refusals.push_back(c);
        Add(std::string("refused ") + ToString(t) + " " + ToString(c));
    }
    void OnCall(const NetCall& c) override {
        calls.push_back(c);
        Add("call " + c.name + " from " + std::to_string(c.sender));
    }
    void OnObjectCreated(const NetObjectInfo& o) override {
        created.push_back(o);
        Add("object " + std::to_string(o.view) + " " + o.templateName);
    }
    void OnObjectRemoved(const NetObjectInfo& o) override {
        removed.push_back(o);
        Add("removed " + std::to_string(o.view));
    }
    void OnSceneLoad(const std::string& s) override { Add("scene " + s); }

    // Matches a whole line, so "player 2" does not find "player 2 {...}". It tells neither how
    // often the line came nor in what order.
    bool Heard(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// The connection holds a pointer to its sibling recorder, so a TestClient must stay at one
// address. Declaring events first means conn is destroyed while the recorder still exists.
struct TestClient {
    Recorder events;
    ClientConnection conn;
    TestClient(const MsClock& clock, std::string nick)
        : conn(ClientSettings{"tumblix", "1", std::move(nick)}, clock) {
        conn.SetEvents(&events);
    }
};

class HubTest : public ::testing::Test {
protected:
    // The seed and the start time have fixed defaults, so a test begins from the same state on
    // each run.
    explicit HubTest(ServerConfig config = {}, uint64_t seed = 1, int64_t startMs = 0)
        : hub(std::move(config), seed, startMs) {}

    // Only opens the link: no time passes here, so the client is not connected until Run. The
    // reference stays valid as more clients are added, because the vector holds pointers and the
    // clients themselves do not move.
    TestClient& Add(const std::string& nick, const LinkConditions& conditions = {}) {
        clients.push_back(std::make_unique<TestClient>(hub.Clock(), nick));
        clients.back()->conn.Connect(hub.Connect(conditions));
        return *clients.back();
    }
    // Moves the hub's clock on and services the clients from inside Advance, in the order they
    // were added, so they can answer while the time is passing.
    void Run(int64_t ms = 50) {
        hub.Advance(ms, [this] {
            for (auto& c : clients)
                c->conn.Service();
        });
    }
    // A connected client in a room: the first creates `room`, the others join it by name.
    TestClient& InRoom(const std::string& nick, const std::string& room = "R", int maxPlayers = 8) {
        TestClient& c = Add(nick);
        // The hello must be answered before a room can be asked for; the second Run below then
        // brings the reply to that request.
        Run();
        if (!hub.GetServer().Summarize(room, summary_))
            c.conn.CreateRoom(room, {true, true, maxPlayers});
        else
            c.conn.JoinRoom(room);
        Run();
        // Not an ASSERT, which returns nothing and so cannot be used in a function that returns a
        // reference.
        EXPECT_TRUE(c.conn.InRoom()) << nick;
        return c;
    }
    Server::RoomSummary Room(const std::string& name = "R") {
        Server::RoomSummary s;
        EXPECT_TRUE(hub.GetServer().Summarize(name, s));
        return s;
    }

    // Declared before the clients so that it outlives them: their connections are built on its
    // clock and its links.
    Hub hub;
    std::vector<std::unique_ptr<TestClient>> clients;

private:
    // Somewhere for Summarize to write when InRoom only wants to know whether the room exists.
    Server::RoomSummary summary_;
};

} // namespace tumblix::testkit
