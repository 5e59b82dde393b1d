// The client's own bookkeeping: the server clock estimated from round trips, players online, leaving.
#include "NetTestKit.h"

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

class ClientTest : public HubTest {};

TEST_F(ClientTest, ServerClockEstimateStaysWithinHalfARoundTrip) {
    TestClient& far = Add("far", {.delayMs = 60, .jitterMs = 30});
    hub.Clock().Advance(5000); // the server clock has run before this client came
    for (int s = 0; s < 10; ++s) {
        Run(1000);
        const int32_t error = TimestampDiff(far.conn.ServerTimestamp(), hub.GetServer().Timestamp());
        if (s >= 2) {
            EXPECT_LE(std::abs(error), 45) << "after " << s + 1 << " s";
        }
    }
    EXPECT_GE(far.conn.RoundTripMs(), 120);
}

TEST_F(ClientTest, PlayersOnlineFollowsTheWholeServer) {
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
    b.conn.JoinRoom("Other");
    Run();
    EXPECT_FALSE(b.events.Heard("room {\"x\":1}"));
    ASSERT_TRUE(b.conn.InRoom());
    EXPECT_EQ(b.conn.Room()->name, "Other");
    const auto& l = b.events.lines;
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], "left room");
    EXPECT_EQ(l.back(), "joined");
    EXPECT_EQ(b.conn.LocalActor(), 2);
}

TEST_F(ClientTest, RequestsThatCannotBeSentSayWhy) {
    TestClient& a = Add("a");
    EXPECT_FALSE(a.conn.JoinRandomRoom()); // not welcomed yet
    Run();
    EXPECT_FALSE(a.conn.SetRoomProperties({{"x", int32_t(1)}}));
    a.conn.CreateRoom("R", {});
    Run();
    TestClient& b = InRoom("b");
    EXPECT_EQ(b.conn.CreateObject("SceneProp/Ball", {}, kIdentity, true), 0); // not master
    EXPECT_FALSE(b.conn.LoadScene("PlayScene"));
    Properties big;
    for (int i = 0; i < 20; ++i)
        big["k" + std::to_string(i)] = std::vector<std::string>(30, std::string(20, 'x'));
    EXPECT_FALSE(b.conn.SetPlayerProperties(2, big)); // over the message size
}

} // namespace
