// The client's own bookkeeping: the server clock estimated from round trips, players online, leaving.
#include "NetTestKit.h"

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

class ClientTest : public HubTest {};

TEST_F(ClientTest, ServerClockEstimateStaysWithinHalfARoundTrip) {
    // With the server 5000 ms ahead, a client that simply counted from its own start would be far
    // outside the limit.
    hub.Clock().Advance(5000); // the server clock has run before this client came
    // The delay applies to each direction, so two legs of 60 ms give the minimum round trip of 120
    // checked at the end.
    TestClient& far = Add("far", {.delayMs = 60, .jitterMs = 30});
    for (int s = 0; s < 10; ++s) {
        Run(1000);
        const int32_t error = TimestampDiff(far.conn.ServerTimestamp(), hub.GetServer().Timestamp());
        // The first two seconds are not judged, which gives the estimate time to gather samples.
        if (s >= 2) {
            EXPECT_LE(std::abs(error), 45) << "after " << s + 1 << " s";
        }
    }
    EXPECT_GE(far.conn.RoundTripMs(), 120);
}

TEST_F(ClientTest, PlayersOnlineFollowsTheWholeServer) {
    // Alone in its room, yet it must see 3 players: the count covers all rooms.
    TestClient& a = InRoom("a", "R1");
    InRoom("b", "R2");
    InRoom("c", "R2");
    Run(1100); // one ping later
    EXPECT_EQ(a.conn.PlayersOnline(), 3);
}

TEST_F(ClientTest, LeavingIgnoresTheOldRoomAndAJoinRightAfterWorks) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    InRoom("c", "Other");
    a.conn.SetRoomProperties({{"x", int32_t(1)}}); // in flight while b leaves
    b.conn.LeaveRoom();
    EXPECT_FALSE(b.conn.InRoom());
    // Asked for without servicing the connection in between, so the join is queued while the leave
    // is still under way.
    b.conn.JoinRoom("Other");
    Run();
    EXPECT_FALSE(b.events.Heard("room {\"x\":1}"));
    ASSERT_TRUE(b.conn.InRoom());
    EXPECT_EQ(b.conn.Room()->name, "Other");
    const auto& l = b.events.lines;
    ASSERT_GE(l.size(), 2u);
    // The leave must be reported before the join, even though both were requested together.
    EXPECT_EQ(l[l.size() - 2], "left room");
    EXPECT_EQ(l.back(), "joined");
    // Actor numbers belong to the room: the player already in Other is 1, so this one becomes 2.
    EXPECT_EQ(b.conn.LocalActor(), 2);
}

// A link on which the test plays the server.
struct ScriptedLink final : ClientLink {
    // Not owned. The test declares the queue before the connection, so it outlives the link that
    // reads from it.
    std::deque<Packet>* inbox;
    explicit ScriptedLink(std::deque<Packet>* in) : inbox(in) {}
    void Send(Channel, std::span<const uint8_t>) override {}
    bool Receive(Packet& out) override {
        // False means nothing is waiting, which lets the client finish its service pass.
        if (inbox->empty()) return false;
        out = std::move(inbox->front());
        inbox->pop_front();
        return true;
    }
    LinkState State() const override { return LinkState::Connected; }
    void Close() override {}
};

TEST(ClientClockTest, PongsThatAnswerNoPingAreNoSample) {
    ManualMsClock clock(5000);
    std::deque<Packet> inbox;
    ClientConnection c(ClientSettings{}, clock);
    c.Connect(std::make_unique<ScriptedLink>(&inbox));
    c.Service(); // says hello
    clock.Advance(40);
    inbox.push_back({Channel::Reliable, Encode(ServerMessage{msg::Welcome{1000, 1}})});
    c.Service();
    clock.Advance(40);
    // A genuine answer: it echoes the client time 5040 and arrives at 5080, a round trip of 40 ms.
    // The estimate and round trip taken next are the values that must not move.
    inbox.push_back({Channel::Reliable, Encode(ServerMessage{msg::Pong{5040, 1040, 1}})});
    c.Service();
    const int32_t estimate = c.ServerTimestamp();
    const int64_t rtt = c.RoundTripMs();
    // 0 and 4999 lie before the client clock's start at 5000, and 5081 is one millisecond ahead of
    // its present 5080. The two extremes would overflow a plain subtraction. The server time sent
    // along is so far off that accepting any of them would visibly shift the estimate.
    for (int64_t forged : {INT64_MIN, int64_t(0), int64_t(4999), int64_t(5081), INT64_MAX}) {
        inbox.push_back({Channel::Reliable, Encode(ServerMessage{msg::Pong{forged, -777777, 1}})});
        c.Service();
        EXPECT_EQ(c.ServerTimestamp(), estimate) << forged;
        EXPECT_EQ(c.RoundTripMs(), rtt) << forged;
    }
}

TEST_F(ClientTest, RequestsThatCannotBeSentSayWhy) {
    TestClient& a = Add("a");
    EXPECT_FALSE(a.conn.JoinRandomRoom()); // not welcomed yet
    Run();
    // Welcomed by now, but not in a room, so there are no room properties to set.
    EXPECT_FALSE(a.conn.SetRoomProperties({{"x", int32_t(1)}}));
    a.conn.CreateRoom("R", {});
    Run();
    TestClient& b = InRoom("b");
    // Creation returns an object id, and 0 stands for a refused request.
    EXPECT_EQ(b.conn.CreateObject("SceneProp/Ball", {}, kIdentity, true), 0); // not master
    EXPECT_FALSE(b.conn.LoadScene("PlayScene"));
    // 20 keys with 30 strings of 20 characters each make 12000 characters before any encoding
    // overhead.
    Properties big;
    for (int i = 0; i < 20; ++i)
        big["k" + std::to_string(i)] = std::vector<std::string>(30, std::string(20, 'x'));
    EXPECT_FALSE(b.conn.SetPlayerProperties(2, big)); // over the message size
}

} // namespace
