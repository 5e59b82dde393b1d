// Several busy rooms on links that lose and duplicate a quarter of their datagrams: reliable state converges.
#include "NetTestKit.h"

#include <set>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

constexpr int kRooms = 4;
constexpr int kPlayersPerRoom = 5;
constexpr LinkConditions kBad{.delayMs = 15, .jitterMs = 20, .loss = 0.25, .duplicate = 0.25};

class SoakTest : public HubTest {
protected:
    SoakTest() : HubTest(ServerConfig{}, 7) {}

    // Polls for at most 100 steps and goes on once the handshake is through, since lost datagrams
    // make its length vary. It uses EXPECT because gtest's ASSERT macros need a function returning
    // void.
    TestClient& Connected(const std::string& nick) {
        TestClient& c = Add(nick, kBad);
        for (int i = 0; i < 100 && !c.conn.IsConnected(); ++i)
            Run(20);
        EXPECT_TRUE(c.conn.IsConnected()) << nick;
        return c;
    }
    // Waits until the player is in, for up to 200 steps, so the creator's room exists before the
    // next player asks to join it.
    void Enter(TestClient& c, const std::string& room, bool create) {
        if (create)
            c.conn.CreateRoom(room, {true, true, 8});
        else
            c.conn.JoinRoom(room);
        for (int i = 0; i < 200 && !c.conn.InRoom(); ++i)
            Run(20);
        ASSERT_TRUE(c.conn.InRoom()) << c.conn.Settings().nick;
    }
};

TEST_F(SoakTest, ReliableStateConvergesUnderLossAndDuplication) {
    std::vector<std::vector<TestClient*>> rooms(kRooms);
    for (int r = 0; r < kRooms; ++r)
        for (int p = 0; p < kPlayersPerRoom; ++p) {
            TestClient& c = Connected("p" + std::to_string(r) + "-" + std::to_string(p));
            Enter(c, "soak-" + std::to_string(r), p == 0);
            // Pointers are kept while more clients are added, so the references from Add must stay
            // valid.
            rooms[r].push_back(&c);
        }

    // Traffic: every player writes its own properties and calls on its avatar; the master writes the room,
    // hands out start slots and makes room objects.
    for (auto& members : rooms)
        for (TestClient* c : members)
            c->conn.CreateObject("Character", {}, kIdentity, false);
    for (int round = 0; round < 40; ++round) {
        for (auto& members : rooms) {
            // The creator sits at index 0 and the churn below removes index 2, so it stays in the
            // room and writes as master to the end.
            TestClient& master = *members[0];
            master.conn.SetRoomProperties(
                {{"ShowPl", int32_t(round)}, {"StartTime", master.conn.ServerTimestamp()}});
            if (round % 10 == 0)
                master.conn.CreateObject("SceneProp/Ball", {0, float(round), 0}, kIdentity, true);
            for (size_t k = 0; k < members.size(); ++k) {
                TestClient& c = *members[k];
                const int32_t me = c.conn.LocalActor();
                // Two writers touch one player's properties, but under different keys: the player
                // sets SP and C1, the master SwId. The end state therefore does not depend on
                // whose write arrives first.
                c.conn.SetPlayerProperties(me, {{"SP", round % 2 == 0}, {"C1", int32_t(round)}});
                master.conn.SetPlayerProperties(me, {{"SwId", int32_t(k)}});
                // The argument is the round number, so a receiver can tell a missing or repeated
                // call from the numbers alone.
                c.conn.Call(me * kViewsPerActor + 1, "N", CallTarget::Others, 0, {int32_t(round)});
            }
        }
        Run(25);
        if (round == 20) {
            // Churn: one player of every room leaves, a newcomer joins.
            for (int r = 0; r < kRooms; ++r) {
                rooms[r][2]->conn.LeaveRoom();
                // Later members move up one place, so the master gives them a new SwId next round:
                // the one at index 3 now gets 2. The newcomer takes index 4.
                rooms[r].erase(rooms[r].begin() + 2);
                TestClient& late = Connected("late" + std::to_string(r));
                Enter(late, "soak-" + std::to_string(r), false);
                late.conn.CreateObject("Character", {}, kIdentity, false);
                rooms[r].push_back(&late);
            }
        }
    }
    // Quiet time for resends still under way; comparing sooner could catch a client behind the
    // server.
    Run(5000);

    // Without these two checks, links that lost and duplicated nothing would let the test pass and
    // prove nothing.
    ASSERT_GT(hub.GetStats().lost, 1000u);
    ASSERT_GT(hub.GetStats().duplicated, 1000u);
    for (int r = 0; r < kRooms; ++r) {
        SCOPED_TRACE("room " + std::to_string(r));
        const Server::RoomSummary truth = Room("soak-" + std::to_string(r));
        EXPECT_EQ(*Find<int32_t>(truth.props, "ShowPl"), 39);
        const std::set<int32_t> views(truth.views.begin(), truth.views.end());
        for (TestClient* c : rooms[r]) {
            SCOPED_TRACE(c->conn.Settings().nick);
            ASSERT_TRUE(c->conn.InRoom());
            EXPECT_EQ(c->conn.Room()->props, truth.props);
            EXPECT_EQ(c->conn.Room()->master, truth.master);
            std::vector<int32_t> actors;
            for (const auto& p : c->conn.Players()) {
                actors.push_back(p.actor);
                EXPECT_EQ(p.props, truth.playerProps.at(p.actor)) << "player " << p.actor;
            }
            EXPECT_EQ(actors, truth.actors);
            std::set<int32_t> seen;
            for (const auto& kv : c->conn.Objects())
                seen.insert(kv.first);
            EXPECT_EQ(seen, views);
            // Per sender, the reliable calls form one unbroken run: nothing lost, nothing twice.
            std::map<int32_t, std::vector<int32_t>> bySender;
            for (const auto& call : c->events.calls)
                bySender[call.sender].push_back(std::get<int32_t>(call.args[0]));
            // A run may start at any round, since a newcomer joins midway, but must then rise by
            // one: 24, 25, 26 passes, while 24, 26 and 24, 24 fail.
            for (const auto& [sender, ns] : bySender)
                for (size_t i = 1; i < ns.size(); ++i)
                    ASSERT_EQ(ns[i], ns[i - 1] + 1) << "from " << sender;
        }
    }
}

} // namespace
