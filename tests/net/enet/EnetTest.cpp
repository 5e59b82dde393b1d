// The server behind ENet on loopback, with clients in the same process on a free port.
#include "net/enet/Enet.h"

#include "engine/core/Log.h"

#include "NetTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <numeric>
#include <random>

using namespace tumblix;
using namespace tumblix::testkit;
using ::testing::ElementsAre;

namespace {

// Runs a real ENet server and its clients in one process and one thread, so nothing moves unless a
// test pumps it. SetUp starts the server first, because clients need the port it was given. A test
// then queues requests on a client's conn and calls Until, which services the server and the
// clients in turn until an expected state or recorded event shows up. The clock is shared by both
// sides, and the clients' recorded events are what the checks read. A derived fixture changes only
// the server's configuration, to start its timestamps near the 32-bit wrap.
class EnetTest : public ::testing::Test {
protected:
    virtual ServerConfig Config() {
        ServerConfig config;
        config.scenes = {"PlayScene", "MainMenu"};
        return config;
    }
    // Config is called here and not from a constructor, so a derived fixture's override is the one
    // that runs, and it may already use the clock member.
    void SetUp() override {
        ServerConfig config = Config();
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The real
        // number is known only after Start, which is why Add asks the server for it.
        server = std::make_unique<EnetServer>(config, EnetServer::Settings{"127.0.0.1", 0, 64}, clock);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        ASSERT_NE(server->Port(), 0);
    }

    // Only begins the connection; the caller waits for IsConnected with Until. The reference stays
    // good when more clients are added, because the vector holds pointers and moves only those
    // when it grows.
    TestClient& Add(const std::string& nick, const std::string& version = "1") {
        clients.push_back(std::make_unique<TestClient>(clock, nick));
        // The version is set before Connect, so it is in place when the client introduces itself.
        clients.back()->conn.Settings().version = version;
        clients.back()->conn.Connect(std::make_unique<EnetClientLink>("127.0.0.1", server->Port()));
        return *clients.back();
    }
    // Serves everyone until `done` holds; real time, bounded.
    bool Until(const std::function<bool()>& done, int64_t timeoutMs = 3000) {
        const int64_t until = clock.NowMs() + timeoutMs;
        while (clock.NowMs() < until) {
            server->Service(1);
            for (auto& c : clients)
                c->conn.Service();
            // Checked after a full round, so a condition that already holds still costs one round.
            // A condition that never holds turns the call into a plain wait that keeps everyone
            // serviced, as the 100 ms settling waits below do.
            if (done()) return true;
        }
        return false;
    }
    // Takes any room with a place, or makes one named after the nick. In an empty server
    // Joined("a") creates Room_ID_a, and Joined("b") then lands in that same room as player 2. The
    // checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    TestClient& Joined(const std::string& nick) {
        TestClient& c = Add(nick);
        EXPECT_TRUE(Until([&] { return c.conn.IsConnected(); }));
        c.conn.JoinRandomRoom();
        // Either outcome ends the wait; waiting for InRoom alone would run into the timeout for
        // the first client, which finds no room.
        EXPECT_TRUE(Until([&] { return c.conn.InRoom() || c.events.Heard("random failed NoMatchFound"); }));
        if (!c.conn.InRoom()) {
            c.conn.CreateRoom("Room_ID_" + nick, {true, true, 8});
            EXPECT_TRUE(Until([&] { return c.conn.InRoom(); }));
        }
        return c;
    }

    // Declared first because the server and the clients are built with it: members are destroyed
    // in reverse order, so the clients go first, then the server, and the clock last.
    SteadyMsClock clock;
    std::unique_ptr<EnetServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;
};

// Player numbers follow the order of joining: a is 1, b is 2 and c is 3. The ids and senders
// checked below depend on that.
TEST_F(EnetTest, RoomLifeOverLoopback) {
    TestClient& a = Joined("a");
    EXPECT_THAT(a.events.lines, ElementsAre("connected", "random failed NoMatchFound", "created", "joined"));
    TestClient& b = Joined("b");
    EXPECT_EQ(b.conn.Room()->name, "Room_ID_a");

    // Properties come back to everyone, the writer included, in one order: the server's.
    a.conn.SetRoomProperties({{"SHOW1", int32_t(1)}});
    a.conn.SetRoomProperties({{"SHOW1", int32_t(2)}});
    b.conn.SetPlayerProperties(2, {{"SP", true}});
    auto propLines = [](const TestClient& t) {
        std::vector<std::string> out;
        for (const auto& l : t.events.lines)
            if (l.rfind("room ", 0) == 0 || l.rfind("player ", 0) == 0) out.push_back(l);
        return out;
    };
    // Two room changes from a and one player change from b make three lines on each side. Where
    // b's line falls among a's is not fixed, so the whole lists are compared only with each other,
    // and just the two room lines with a known order.
    ASSERT_TRUE(Until([&] { return propLines(a).size() == 3 && propLines(b).size() == 3; }));
    EXPECT_EQ(propLines(a), propLines(b));
    std::vector<std::string> roomOnly;
    for (const auto& l : propLines(a))
        if (l.rfind("room ", 0) == 0) roomOnly.push_back(l);
    EXPECT_THAT(roomOnly, ElementsAre("room {\"SHOW1\":1}", "room {\"SHOW1\":2}"));

    // Objects, calls with the true sender, a streamed call, a scene load.
    const int32_t avatar = b.conn.CreateObject("Character", {1, 0, 0}, kIdentity, false);
    // The last argument makes this a room object. It is listed with owner 0 instead of its
    // creator's number, so it outlives a's departure, while b's avatar has owner 2 and goes with
    // b.
    const int32_t ball = a.conn.CreateObject("SceneProp/Ball", {0, 2, 0}, kIdentity, true);
    b.conn.Call(avatar, "DisableCharacter", CallTarget::All, 0, {true});
    // Sent on the unreliable channel, so no check below waits for it.
    b.conn.Call(avatar, "RpcSyncRigidbodyVelocities", CallTarget::Others, 0,
                {std::vector<Vector3>(12, Vector3(1, 2, 3)), std::vector<Vector3>(12), 0.5f},
                Channel::Unreliable);
    a.conn.Call(3, "PassedShow", CallTarget::One, 2, {});
    a.conn.LoadScene("PlayScene");
    ASSERT_TRUE(
        Until([&] { return b.events.Heard("call PassedShow from 1") && b.events.Heard("scene PlayScene"); }));
    // CallTarget::All includes the caller: both a and b must hear this call, with 2 as its sender.
    ASSERT_TRUE(Until([&] { return a.events.Heard("call DisableCharacter from 2"); }));
    EXPECT_TRUE(b.events.Heard("call DisableCharacter from 2"));

    // A late joiner gets the cached objects and the room's scene.
    TestClient& c = Joined("c");
    ASSERT_TRUE(Until([&] { return c.events.created.size() == 2; }));
    EXPECT_EQ(c.conn.Objects().at(avatar).owner, 2);
    EXPECT_EQ(c.conn.Objects().at(ball).owner, 0);
    EXPECT_EQ(c.conn.Room()->scene, "PlayScene");

    // The master leaves: its room object stays with the new master, b's avatar is untouched.
    a.conn.Disconnect();
    // Both views are awaited, since c may learn of the new master before b does or after.
    ASSERT_TRUE(Until([&] { return c.events.Heard("master 2") && b.conn.IsMaster(); }));
    // The ball's controller is now the new master. Both objects are still there, because a owned
    // neither of them.
    EXPECT_EQ(c.conn.ControllerOf(ball), 2);
    EXPECT_EQ(c.conn.Objects().size(), 2u);
    b.conn.Disconnect();
    ASSERT_TRUE(Until([&] { return c.events.Heard("removed " + std::to_string(avatar)); }));
    EXPECT_TRUE(c.conn.IsMaster());
}

// Counts the packets a link hands over, by channel.
class PacketCounter final : public ClientLink {
public:
    // counts is borrowed, not owned. It needs one entry for each channel and must be alive
    // whenever Receive is called.
    PacketCounter(std::unique_ptr<ClientLink> inner, int* counts) : inner_(std::move(inner)), counts_(counts) {}
    void Send(Channel channel, std::span<const uint8_t> bytes) override { inner_->Send(channel, bytes); }
    void Service() override { inner_->Service(); }
    bool Receive(Packet& out) override {
        // An empty poll returns before the count, so only packets really handed over are counted.
        if (!inner_->Receive(out)) return false;
        ++counts_[static_cast<int>(out.channel)];
        return true;
    }
    LinkState State() const override { return inner_->State(); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<ClientLink> inner_;
    int* counts_;
};

TEST_F(EnetTest, WhatATickCollectsGoesToEachPeerAsOnePacketPerChannelInOrder) {
    TestClient& a = Joined("a");
    int packets[kChannelCount] = {0, 0};
    // Built by hand instead of through Add, which makes its own link and would leave no place for
    // the counter around it.
    clients.push_back(std::make_unique<TestClient>(clock, "b"));
    TestClient& b = *clients.back();
    b.conn.Connect(std::make_unique<PacketCounter>(std::make_unique<EnetClientLink>("127.0.0.1", server->Port()),
                                                   packets));
    ASSERT_TRUE(Until([&] { return b.conn.IsConnected(); }));
    b.conn.JoinRoom("Room_ID_a");
    const int32_t avatar = a.conn.CreateObject("Character", {}, kIdentity, false);
    a.conn.Call(avatar, "Pose", CallTarget::Others, 0, {int32_t(0)}, Channel::Unreliable); // agrees an id
    ASSERT_TRUE(Until([&] { return b.conn.InRoom() && b.events.created.size() == 1; }));
    // Join traffic and the first Pose must be through before the counters are reset, or they would
    // be counted with the burst.
    Until([] { return false; }, 100); // everything settles

    constexpr int kCalls = 30;
    for (int i = 0; i < kCalls; ++i) {
        a.conn.Call(avatar, "Step", CallTarget::Others, 0, {int32_t(i)});
        a.conn.Call(avatar, "Pose", CallTarget::Others, 0, {int32_t(i), std::vector<float>(9, 0.5f)},
                    Channel::Unreliable);
    }
    // All 60 calls have to be at the server before its next tick. Left to the loop in Until, the
    // server would be serviced before a had sent them.
    a.conn.Service(); // out to the server at once
    // The Pose that agreed the id may already be in the list, so the burst is read from this index
    // on.
    const size_t before = b.events.calls.size();
    packets[0] = packets[1] = 0;
    server->Service(50); // one tick takes them all in
    ASSERT_TRUE(Until([&] { return b.events.calls.size() >= before + 2 * kCalls; }));
    // Sixty calls sent one by one would give 30 packets on each channel. The unreliable bound is
    // looser because each Pose also carries nine floats, 36 bytes, so 30 of them hold 1080 bytes
    // of floats before names and framing.
    EXPECT_LE(packets[0], 2) << "reliable packets for " << kCalls << " calls";
    EXPECT_LE(packets[1], 3) << "unreliable packets for " << kCalls << " streams";
    // Split by name because the two channels have no order between them; only the order within
    // each is promised.
    std::vector<int32_t> steps, poses;
    for (size_t i = before; i < b.events.calls.size(); ++i) {
        const NetCall& c = b.events.calls[i];
        EXPECT_EQ(c.sender, 1);
        (c.name == "Step" ? steps : poses).push_back(std::get<int32_t>(c.args[0]));
    }
    std::vector<int32_t> inOrder(kCalls);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    // Comparing with 0 to 29 catches a lost, a doubled and a swapped call alike.
    EXPECT_EQ(steps, inOrder);
    EXPECT_EQ(poses, inOrder);
}

// Peers whose messages of a tick are the same share one packet; the others must still get exactly theirs.
TEST_F(EnetTest, ATicksPacketsHoldEachPeersOwnMessagesWhenRoomsAndSendersMix) {
    TestClient& a = Joined("a");
    TestClient& b = Add("b");
    TestClient& c = Add("c");
    TestClient& d = Add("d"); // in a room of its own, talking at the same time
    ASSERT_TRUE(Until([&] { return b.conn.IsConnected() && c.conn.IsConnected() && d.conn.IsConnected(); }));
    // The expected maps below name b as sender 2 and c as sender 3, so b's join has to come before
    // c's.
    b.conn.JoinRoom("Room_ID_a");
    c.conn.JoinRoom("Room_ID_a");
    d.conn.CreateRoom("Room_ID_d", {false, true, 8});
    ASSERT_TRUE(Until([&] { return b.conn.InRoom() && c.conn.InRoom() && d.conn.InRoom(); }));
    std::map<TestClient*, int32_t> avatar;
    for (TestClient* t : {&a, &b, &c, &d})
        avatar[t] = t->conn.CreateObject("Character", {}, kIdentity, false);
    for (TestClient* t : {&a, &b, &c, &d})
        t->conn.Call(avatar[t], "Pose", CallTarget::Others, 0, {int32_t(-1)}, Channel::Unreliable); // agrees an id
    // Three avatars stand in the shared room, and each client records only the two made by others.
    // d is alone and has none to wait for.
    ASSERT_TRUE(Until([&] { return a.events.created.size() == 2 && b.events.created.size() == 2 &&
                                   c.events.created.size() == 2; }));
    Until([] { return false; }, 100);
    for (TestClient* t : {&a, &b, &c, &d})
        t->events.calls.clear();

    // a and b to the others, c to all (itself too), d to its empty room; big streams force a second packet.
    const std::vector<float> big(250, 0.25f);
    for (int i = 0; i < 6; ++i) {
        a.conn.Call(avatar[&a], "Step", CallTarget::Others, 0, {int32_t(100 + i)});
        // 250 floats are 1000 bytes, so a's six Pose calls bring 6000 bytes of floats into one
        // tick, far more than a single datagram takes.
        a.conn.Call(avatar[&a], "Pose", CallTarget::Others, 0, {int32_t(100 + i), big}, Channel::Unreliable);
        b.conn.Call(avatar[&b], "Pose", CallTarget::Others, 0, {int32_t(200 + i)}, Channel::Unreliable);
        c.conn.Call(avatar[&c], "Step", CallTarget::All, 0, {int32_t(300 + i)});
        d.conn.Call(avatar[&d], "Step", CallTarget::All, 0, {int32_t(400 + i)});
    }
    // Every client sends before the server runs, so that the calls of both rooms meet in the same
    // tick.
    for (TestClient* t : {&a, &b, &c, &d})
        t->conn.Service();
    server->Service(50);
    auto heard = [](TestClient& t) {
        // Grouping by name and sender drops the interleaving between senders and channels, which
        // is not fixed, and keeps the order within each group, which is checked.
        std::map<std::pair<std::string, int32_t>, std::vector<int32_t>> got; // (name, sender) -> values
        for (const NetCall& call : t.events.calls)
            got[{call.name, call.sender}].push_back(std::get<int32_t>(call.args[0]));
        return got;
    };
    auto values = [](int32_t from) {
        // values(200) gives 200 to 205, the six numbers one sender put into its calls.
        std::vector<int32_t> v(6);
        std::iota(v.begin(), v.end(), from);
        return v;
    };
    using Got = std::map<std::pair<std::string, int32_t>, std::vector<int32_t>>;
    // a hears b's Pose and c's Step but not its own calls, which went to Others. c does find its
    // own Step in forC, because it called All.
    const Got forA{{{"Pose", 2}, values(200)}, {{"Step", 3}, values(300)}};
    const Got forB{{{"Pose", 1}, values(100)}, {{"Step", 1}, values(100)}, {{"Step", 3}, values(300)}};
    const Got forC{{{"Pose", 1}, values(100)}, {{"Pose", 2}, values(200)}, {{"Step", 1}, values(100)},
                   {{"Step", 3}, values(300)}};
    // Numbers are given per room: d is player 1 in its own, just as a is in the other. Mixing up
    // the rooms would show here as extra entries or wrong values.
    const Got forD{{{"Step", 1}, values(400)}};
    ASSERT_TRUE(Until([&] { return heard(a) == forA && heard(b) == forB && heard(c) == forC && heard(d) == forD; }))
        << "a " << heard(a).size() << ", b " << heard(b).size() << ", c " << heard(c).size() << ", d "
        << heard(d).size() << " kinds of calls";
    Until([] { return false; }, 100); // nothing more comes
    // The maps have matched once already; checking again after the wait catches duplicates or
    // strays that arrive late.
    EXPECT_EQ(heard(a), forA);
    EXPECT_EQ(heard(b), forB);
    EXPECT_EQ(heard(c), forC);
    EXPECT_EQ(heard(d), forD);
}

TEST_F(EnetTest, ForgedAndOversizedMessagesAreRefusedOverTheWire) {
    TestClient& a = Joined("a");
    TestClient& b = Joined("b");
    LogCapture log;
    // b joined second and is not the master. The message is sent raw, so it is the server's answer
    // that is tested here.
    b.conn.SendRaw(msg::SetRoomProps{{{"StartTime", int32_t(0)}}});
    b.conn.SendBytes(Bytes(20000, 0xc1)); // above the decoder's bound: refused with an answer
    b.conn.SendRaw(msg::LoadScene{"../etc"});
    ASSERT_TRUE(Until([&] { return b.events.refusals.size() >= 3; }));
    // Three answers in the order of sending show that the unreadable message in the middle did not
    // cost b its connection.
    EXPECT_THAT(b.events.refusals,
                ElementsAre(ErrorCode::NotAllowed, ErrorCode::BadMessage, ErrorCode::NotAllowed));
    EXPECT_TRUE(log.Contains("SetRoomProps refused (NotAllowed)"));
    // The refused property must not have reached the room that a sees.
    EXPECT_TRUE(a.conn.Room()->props.empty());
    // A permitted change still goes through afterwards, so the refusals left b a working member of
    // the room.
    b.conn.SetPlayerProperties(2, {{"ok", true}});
    EXPECT_TRUE(Until([&] { return a.events.Heard("player 2 {\"ok\":true}"); }));
}

TEST_F(EnetTest, StrangersDatagramsDoNoHarm) {
    TestClient& a = Joined("a");
    // A plain UDP socket, so the bytes reach the server's port without any ENet peer behind them.
    int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A fixed seed repeats the same junk on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        // The size may be 0, which sends an empty datagram; that case is wanted too.
        std::vector<uint8_t> junk(std::uniform_int_distribution<int>(0, 1400)(rng));
        for (auto& byte : junk)
            byte = static_cast<uint8_t>(rng());
        ::sendto(sock, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Serviced at 0, 100 and so on up to 1900, 20 times in all. Without these rounds the
        // socket's receive buffer could fill up and the system would drop much of the junk before
        // the server read it.
        if (i % 100 == 0) server->Service(0);
    }
    ::close(sock);
    // A packet above ENet's bound is dropped unread; it jams only its sender's reliable channel.
    TestClient& jammer = Add("jammer");
    ASSERT_TRUE(Until([&] { return jammer.conn.IsConnected(); }));
    jammer.conn.SendBytes(Bytes(100000, 0xc1));
    // A new client connecting, matching and joining after the jam shows that the server still
    // serves the others.
    TestClient& b = Joined("b");
    EXPECT_EQ(b.conn.Room()->name, "Room_ID_a");
    a.conn.SetRoomProperties({{"alive", true}});
    EXPECT_TRUE(Until([&] { return b.events.Heard("room {\"alive\":true}"); }));
}

TEST_F(EnetTest, FullAndClosedRoomsOverTheWire) {
    TestClient& a = Add("a");
    ASSERT_TRUE(Until([&] { return a.conn.IsConnected(); }));
    a.conn.CreateRoom("Pair", {true, true, 2});
    ASSERT_TRUE(Until([&] { return a.conn.InRoom(); }));
    // Joined tries a random match first, so b takes the second and last place in Pair instead of
    // making a room.
    TestClient& b = Joined("b");
    EXPECT_EQ(b.conn.Room()->name, "Pair");
    TestClient& c = Add("c");
    ASSERT_TRUE(Until([&] { return c.conn.IsConnected(); }));
    c.conn.JoinRoom("Pair");
    ASSERT_TRUE(Until([&] { return c.events.Heard("join failed RoomFull"); }));
    b.conn.LeaveRoom();
    a.conn.SetRoomOpen(false);
    // Both changes must be through before c tries again: with b still inside, the answer could be
    // RoomFull and the closed case would go untested.
    ASSERT_TRUE(Until([&] { return b.events.Heard("left room") && !a.conn.Room()->open; }));
    c.conn.JoinRoom("Pair");
    ASSERT_TRUE(Until([&] { return c.events.Heard("join failed RoomClosed"); }));
    // Random matching passes over the closed room as well, although one of its two places is free.
    c.conn.JoinRandomRoom();
    EXPECT_TRUE(Until([&] { return c.events.Heard("random failed NoMatchFound"); }));
}

class EnetWrapTest : public EnetTest {
protected:
    static constexpr int64_t kWrapInMs = 1000; // from the server's start: ample time to connect first
    ServerConfig Config() override {
        ServerConfig config;
        // The server's timestamp is the clock plus this origin. With the clock at 5000 the origin
        // is 2147477647, so the timestamp starts at 2147482647 and passes INT32_MAX 1000 ms later.
        // The sum is done in 64 bits because the clock's reading may be large.
        config.timestampOriginMs = int64_t(INT32_MAX) - kWrapInMs - clock.NowMs();
        return config;
    }
};

TEST_F(EnetWrapTest, ClientClockFollowsTheServerAcrossTheWrap) {
    TestClient& a = Add("a");
    ASSERT_TRUE(Until([&] { return a.conn.IsConnected(); }));
    const int32_t before = a.conn.ServerTimestamp();
    const int64_t start = clock.NowMs();
    // Fails if connecting took longer than the second before the wrap, since the test would then
    // never see the crossing.
    ASSERT_GT(before, INT32_MAX - kWrapInMs);
    // Waits for the client's estimate to cross the wrap, then a little beyond it.
    ASSERT_TRUE(Until([&] { return a.conn.ServerTimestamp() < 0; }, 3 * kWrapInMs));
    Until([&] { return TimestampDiff(a.conn.ServerTimestamp(), INT32_MIN) >= 100; }, 3 * kWrapInMs);
    const int32_t after = a.conn.ServerTimestamp();
    // TimestampDiff counts across the wrap: from INT32_MAX - 600 to INT32_MIN + 100 it gives 701,
    // where a plain 32-bit subtraction would overflow. The result must match the real time passed
    // to within 50 ms.
    EXPECT_NEAR(TimestampDiff(after, before), clock.NowMs() - start, 50);
    EXPECT_NEAR(TimestampDiff(after, server->GetServer().Timestamp()), 0, 50);
}

TEST_F(EnetTest, WrongVersionIsToldAndClosed) {
    TestClient& old = Add("old", "0");
    // Only the disconnect is awaited. The refusal is expected to be there by then, so the reason
    // has to reach the client before the link closes.
    ASSERT_TRUE(Until([&] { return old.events.Heard("disconnected VersionMismatch"); }));
    EXPECT_TRUE(old.events.Heard("refused Hello VersionMismatch"));
}

// The test option of the client link: a quarter of the datagrams lost and a quarter sent twice, each way;
// ENet's reliable channel still delivers every message once and in order.
TEST_F(EnetTest, AFaultyClientLinkStillDeliversReliableMessagesOnceInOrder) {
    TestClient& a = Joined("a");
    clients.push_back(std::make_unique<TestClient>(clock, "b"));
    TestClient& b = *clients.back();
    b.conn.Connect(std::make_unique<EnetClientLink>("127.0.0.1", server->Port(), LinkFaults{0.25, 0.25, 7}));
    // The longer limits leave time for retransmissions, which a link losing a quarter of its
    // datagrams needs again and again.
    ASSERT_TRUE(Until([&] { return b.conn.IsConnected(); }, 10000));
    b.conn.JoinRoom("Room_ID_a");
    ASSERT_TRUE(Until([&] { return b.conn.InRoom(); }, 10000));
    for (int i = 0; i < 40; ++i)
        b.conn.SetPlayerProperties(2, {{"n", int32_t(i)}});
    // On an ordered channel the last value arrives after all the others, so nothing else has to be
    // awaited.
    ASSERT_TRUE(Until([&] { return a.events.Heard("player 2 {\"n\":39}"); }, 10000));
    std::vector<std::string> seen;
    for (const std::string& l : a.events.lines)
        if (l.rfind("player 2 {\"n\"", 0) == 0) seen.push_back(l);
    // Forty lines for forty writes to the same key: none lost, none doubled, and none merged into
    // a later value.
    ASSERT_EQ(seen.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], "player 2 {\"n\":" + std::to_string(i) + "}");
}

} // namespace
