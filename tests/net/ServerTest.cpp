// The room server through clients on the in-process hub: matchmaking, room state, calls, objects, master.
#include "NetTestKit.h"

#include "engine/core/Log.h"

using namespace tumblix;
using namespace tumblix::testkit;
using ::testing::ElementsAre;

namespace {

// Runs clients and a room server on one simulated hub and checks both what the clients hear and
// what the server holds. Requests take effect only as the hub advances, so a test issues calls,
// runs the hub, then reads the recorded events or the room state. Actor numbers follow the order
// of joining from 1, and the first player is the master, which is why literal numbers such as 2 or
// 3 below depend on the order in which clients enter. The last test builds its own hub, because it
// needs a different clock origin.
class ServerTest : public HubTest {};

TEST_F(ServerTest, RandomJoinFailsThenCreateThenOthersJoinIt) {
    TestClient& a = Add("a");
    Run();
    ASSERT_TRUE(a.conn.IsConnected());
    // No room exists yet, so matchmaking has nothing to offer. The failure does not make a room;
    // the client has to ask for one itself.
    a.conn.JoinRandomRoom();
    Run();
    EXPECT_TRUE(a.events.Heard("random failed NoMatchFound"));
    a.conn.CreateRoom("Room_ID_1234", {true, true, 8});
    Run();
    // Comparing the whole list fixes the order too: the creator hears "created" before "joined",
    // and hears each once.
    EXPECT_THAT(a.events.lines, ElementsAre("connected", "random failed NoMatchFound", "created", "joined"));
    EXPECT_TRUE(a.conn.IsMaster());
    EXPECT_EQ(a.conn.LocalActor(), 1);

    TestClient& b = Add("b");
    Run();
    b.conn.JoinRandomRoom();
    Run();
    EXPECT_THAT(b.events.lines, ElementsAre("connected", "joined"));
    EXPECT_EQ(b.conn.Room()->name, "Room_ID_1234");
    EXPECT_EQ(b.conn.LocalActor(), 2);
    EXPECT_FALSE(b.conn.IsMaster());
    EXPECT_TRUE(a.events.Heard("entered 2"));
    // An ASSERT, because the next line indexes the second player and must not run on a shorter
    // list.
    ASSERT_EQ(a.conn.Players().size(), 2u);
    EXPECT_EQ(a.conn.Players()[1].nick, "b");
    EXPECT_EQ(b.conn.Room()->playerCount, 2);
    EXPECT_EQ(hub.GetServer().PlayersOnline(), 2);
    EXPECT_EQ(b.conn.PlayersOnline(), 2);
}

TEST_F(ServerTest, RoomNamesAreUniqueOnTheServer) {
    InRoom("a", "Same");
    TestClient& b = Add("b");
    Run();
    // Default options with a name already in use: the request is refused as a whole, and b is not
    // put into the existing room instead.
    b.conn.CreateRoom("Same", {});
    Run();
    EXPECT_TRUE(b.events.Heard("create failed NameTaken"));
    EXPECT_FALSE(b.conn.InRoom());
}

// One way a room can turn away a random join. The text in what becomes the suffix of the test
// name, so it must be unique and hold only characters that a test name allows.
struct AccessCase {
    const char* what;
    int maxPlayers;
    // Applied by the master after the second player is in, so these flags never hinder the setup
    // itself.
    bool close, hide;
    const char* byName; // what joining by name gives
};

class RoomAccessTest : public HubTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(RoomAccessTest, RandomJoinFindsNoPlaceJoinByNameAsTheRoomAllows) {
    const AccessCase& c = GetParam();
    // With b the room holds two players. In the "full" case that is 2 of 2 places; in the others 2
    // of 8, so there only the flag can keep a random join out.
    TestClient& master = InRoom("m", "R", c.maxPlayers);
    InRoom("b");
    if (c.close) master.conn.SetRoomOpen(false);
    if (c.hide) master.conn.SetRoomVisible(false);
    Run();
    EXPECT_EQ(Room().open, !c.close);
    EXPECT_EQ(Room().visible, !c.hide);
    TestClient& late = Add("late");
    Run();
    // The same client tries both ways in. A failed random join must leave it connected and free to
    // join by name.
    late.conn.JoinRandomRoom();
    Run();
    EXPECT_TRUE(late.events.Heard("random failed NoMatchFound"));
    late.conn.JoinRoom("R");
    Run();
    EXPECT_TRUE(late.events.Heard(c.byName));
}

// Only "hidden" lets the newcomer in by name: visibility takes a room out of matchmaking, while a
// closed or full room refuses every newcomer tried here, each with its own error.
INSTANTIATE_TEST_SUITE_P(Rooms, RoomAccessTest,
                         ::testing::Values(AccessCase{"full", 2, false, false, "join failed RoomFull"},
                                           AccessCase{"closed", 8, true, false, "join failed RoomClosed"},
                                           AccessCase{"hidden", 8, false, true, "joined"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ServerTest, PropertyWritesReachEveryoneInOrderWriterIncluded) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    // Drops the lines from connecting and joining, so the full comparison below sees property
    // notices only.
    a.events.lines.clear();
    b.events.lines.clear();
    a.conn.SetRoomProperties({{"StartTime", int32_t(5)}});
    // Writes the same key again before the first write has arrived. Both notices must still come,
    // 5 and then 6, rather than being merged into one.
    a.conn.SetRoomProperties({{"StartTime", int32_t(6)}, {"SHOW1", int32_t(2)}});
    b.conn.SetPlayerProperties(2, {{"SP", true}});
    b.conn.SetPlayerProperties(2, {{"C1", int32_t(3)}, {"Pos", std::vector<Vector3>{{1, 2, 3}}}});
    // The writer's own copy changes only when its notice arrives.
    EXPECT_EQ(a.conn.Room()->props.count("StartTime"), 0u);
    Run();
    // Keys print in sorted order, so SHOW1 stands before StartTime although it was written after
    // it.
    const std::vector<std::string> expected = {"room {\"StartTime\":5}", "room {\"SHOW1\":2,\"StartTime\":6}",
                                               "player 2 {\"SP\":true}",
                                               "player 2 {\"C1\":3,\"Pos\":[(1,2,3)]}"};
    EXPECT_EQ(a.events.lines, expected);
    EXPECT_EQ(b.events.lines, expected);
    EXPECT_EQ(*Find<int32_t>(b.conn.Room()->props, "StartTime"), 6);
    // The later write to player 2 named only C1 and Pos. SP still being true shows that a write
    // merges into the properties and does not replace them.
    EXPECT_EQ(*Find<bool>(a.conn.FindPlayer(2)->props, "SP"), true);
}

TEST_F(ServerTest, MasterWritesOtherPlayersPropertiesOthersMayNot) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    TestClient& c = InRoom("c");
    a.conn.SetPlayerProperties(3, {{"SwId", int32_t(2)}});
    // Actor 2 is neither the master nor player 3. Had this later write been accepted, SwId would
    // end as 0 instead of 2.
    b.conn.SetPlayerProperties(3, {{"SwId", int32_t(0)}});
    Run();
    EXPECT_EQ(*Find<int32_t>(c.conn.LocalPlayer()->props, "SwId"), 2);
    EXPECT_THAT(b.events.refusals, ElementsAre(ErrorCode::NotAllowed));
}

TEST_F(ServerTest, CallsReachAllOthersOrOneWithTheTrueSender) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    TestClient& c = InRoom("c");
    // The last argument chooses the owner: false makes the object the caller's own, true makes it
    // a room object with owner 0.
    const int32_t view = b.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    // The number after the target matters only for CallTarget::One, where it is the receiving
    // actor; the other targets pass 0.
    b.conn.Call(view, "DisableCharacter", CallTarget::All, 0, {false});
    b.conn.Call(view, "RpcLoseBalance", CallTarget::Others, 0, {});
    b.conn.Call(view, "ResetPuppetJoints", CallTarget::One, 3, {});
    a.conn.Call(7, "PassedShow", CallTarget::One, 2, {}); // a scene view, called by the master
    Run();
    // Gives "name@sender" in order of arrival, so one comparison covers the calls, their order and
    // the sender reported.
    auto names = [](const TestClient& t) {
        std::vector<std::string> out;
        for (const auto& call : t.events.calls)
            out.push_back(call.name + "@" + std::to_string(call.sender));
        return out;
    };
    EXPECT_THAT(names(a), ElementsAre("DisableCharacter@2", "RpcLoseBalance@2"));
    // b hears its own call to All but not its own call to Others, and the call meant for actor 3
    // does not show up here.
    EXPECT_THAT(names(b), ElementsAre("DisableCharacter@2", "PassedShow@1"));
    EXPECT_THAT(names(c), ElementsAre("DisableCharacter@2", "RpcLoseBalance@2", "ResetPuppetJoints@2"));
    ASSERT_EQ(a.events.calls[0].args.size(), 1u);
    EXPECT_EQ(std::get<bool>(a.events.calls[0].args[0]), false);
}

// A stream goes by name until its room agreed an id, by the id after; every client hears the name.
TEST_F(ServerTest, StreamsGoByTheIdTheirRoomAgreedForTheName) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t view = a.conn.CreateObject("Character", {}, kIdentity, false);
    const int32_t other = b.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    const std::vector<PropertyValue> pose{int32_t(77), std::vector<float>{1.5f, -2, 0.25f}};
    // Read before and after a call with no Run between, so the difference is what that one call
    // sent.
    auto sent = [&] { return a.conn.GetTraffic().bytesSent; };
    uint64_t before = sent();
    a.conn.Call(view, "Pose", CallTarget::Others, 0, pose, Channel::Unreliable);
    const uint64_t byName = sent() - before;
    Run();
    // Read anew after Run, so that whatever a sent meanwhile is not counted towards the second
    // call.
    before = sent();
    a.conn.Call(view, "Pose", CallTarget::Others, 0, pose, Channel::Unreliable);
    const uint64_t byId = sent() - before;
    // b asks for the same name and gets a's id; its own stream is heard by name too.
    b.conn.Call(other, "Pose", CallTarget::All, 0, pose, Channel::Unreliable);
    Run();
    b.conn.Call(other, "Pose", CallTarget::All, 0, pose, Channel::Unreliable);
    Run();
    EXPECT_LT(byId, byName / 2) << "the name and the asking travel only once";
    // Two streams from a plus b's own two, which come back because they go to All. Index 1 is a's
    // second and index 3 is b's second, the ones sent after an id could be agreed.
    ASSERT_EQ(b.events.calls.size(), 4u);
    for (const NetCall& c : b.events.calls) {
        EXPECT_EQ(c.name, "Pose");
        EXPECT_EQ(c.channel, Channel::Unreliable);
        EXPECT_EQ(c.args, pose);
    }
    EXPECT_EQ(b.events.calls[1].sender, 1);
    EXPECT_EQ(b.events.calls[3].sender, 2);
    ASSERT_EQ(a.events.calls.size(), 2u);

    // A late joiner learns the room's ids with the room; reliable calls keep their names.
    TestClient& c = InRoom("c");
    // c hears this stream and the next call only; streams sent before it joined are not replayed.
    a.conn.Call(view, "Pose", CallTarget::Others, 0, pose, Channel::Unreliable);
    a.conn.Call(view, "RpcGetUp", CallTarget::Others, 0, {});
    Run();
    ASSERT_EQ(c.events.calls.size(), 2u);
    EXPECT_EQ(c.events.calls[0].name, "Pose");
    EXPECT_EQ(c.events.calls[1].name, "RpcGetUp");

    // A room agrees a bounded number of names; past it, streams go on by name.
    for (size_t i = 2; i <= wire::kMaxCallIds; ++i)
        a.conn.Call(view, "S" + std::to_string(i), CallTarget::Others, 0, {}, Channel::Unreliable);
    Run();
    LogCapture log;
    a.conn.Call(view, "OneTooMany", CallTarget::Others, 0, {}, Channel::Unreliable);
    Run();
    // What is refused is the request for an id, not the stream, which is why the name is still
    // heard below.
    EXPECT_TRUE(a.events.Heard("refused DeclareCall LimitReached"));
    a.conn.Call(view, "OneTooMany", CallTarget::Others, 0, {}, Channel::Unreliable);
    Run();
    EXPECT_EQ(b.events.calls.back().name, "OneTooMany");
    EXPECT_EQ(c.events.calls.back().name, "OneTooMany");
}

TEST_F(ServerTest, LateJoinerSeesCachedObjectsAndTheScene) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t avatar = b.conn.CreateObject("Character", {1, 2, 3}, kIdentity, false);
    const int32_t ball = a.conn.CreateObject("SceneProp/Ball", {0, 5, 0}, kIdentity, true);
    a.conn.LoadScene("PlayScene");
    Run();
    EXPECT_TRUE(b.events.Heard("object " + std::to_string(ball) + " SceneProp/Ball"));
    EXPECT_TRUE(b.events.Heard("scene PlayScene"));
    EXPECT_FALSE(a.events.Heard("scene PlayScene")); // the master loads it itself

    TestClient& c = InRoom("c");
    // Read without another Run, since InRoom returns only once the join is done. The objects come
    // in order of creation, b's avatar before the ball.
    ASSERT_EQ(c.events.created.size(), 2u);
    EXPECT_EQ(c.events.created[0].view, avatar);
    EXPECT_EQ(c.events.created[0].owner, 2);
    EXPECT_EQ(c.events.created[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(c.events.created[1].view, ball);
    EXPECT_EQ(c.events.created[1].owner, 0);
    EXPECT_EQ(c.conn.Room()->scene, "PlayScene");
}

TEST_F(ServerTest, OwnerLeavingTakesItsObjectsRoomObjectsStayWithTheNewMaster) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    TestClient& c = InRoom("c");
    const int32_t avatarA = a.conn.CreateObject("Character", {}, kIdentity, false);
    const int32_t ball = a.conn.CreateObject("SceneProp/Ball", {}, kIdentity, true);
    const int32_t avatarB = b.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    // Actor 1 is both an owner and the master, so one departure must remove its avatar, keep the
    // ball and pass on the master role.
    a.conn.LeaveRoom();
    Run();
    EXPECT_TRUE(a.events.Heard("left room"));
    EXPECT_THAT(Room().views, ElementsAre(ball, avatarB));
    for (TestClient* t : {&b, &c}) {
        EXPECT_TRUE(t->events.Heard("removed " + std::to_string(avatarA)));
        EXPECT_TRUE(t->events.Heard("left 1"));
        EXPECT_TRUE(t->events.Heard("master 2"));
        EXPECT_EQ(t->conn.Objects().count(ball), 1u);
        // Room objects follow the master role: control of the ball moves from 1 to 2 without a new
        // object being made.
        EXPECT_EQ(t->conn.ControllerOf(ball), 2);
    }
    // The new master drives the ball; the old master's calls on it would now be refused.
    b.conn.Call(ball, "Grow", CallTarget::Others, 0, {0.5f});
    Run();
    EXPECT_TRUE(c.events.Heard("call Grow from 2"));
}

TEST_F(ServerTest, DestroyedObjectsLeaveEveryCopyAndTheLateJoinersList) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t ball = a.conn.CreateObject("SceneProp/Ball", {}, kIdentity, true);
    const int32_t keptBall = a.conn.CreateObject("SceneProp/Ball", {}, kIdentity, true);
    const int32_t avatar = b.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    // Only the controller destroys: the master a room object, the owner its own.
    EXPECT_FALSE(b.conn.DestroyObject(ball));
    // The client has just turned this down locally, so the raw messages go round that check to
    // show that the server makes its own.
    b.conn.SendRaw(msg::DestroyObject{ball});
    a.conn.SendRaw(msg::DestroyObject{avatar});
    // No object has this number, so the answer is UnknownView and not NotAllowed.
    b.conn.SendRaw(msg::DestroyObject{999});
    Run();
    EXPECT_THAT(b.events.refusals, ElementsAre(ErrorCode::NotAllowed, ErrorCode::UnknownView));
    EXPECT_THAT(a.events.refusals, ElementsAre(ErrorCode::NotAllowed));
    EXPECT_THAT(Room().views, ElementsAre(ball, keptBall, avatar));

    EXPECT_TRUE(a.conn.DestroyObject(ball));
    EXPECT_TRUE(b.conn.DestroyObject(avatar));
    EXPECT_EQ(a.conn.Objects().count(ball), 0u); // the local copy goes at once
    Run();
    EXPECT_TRUE(b.events.Heard("removed " + std::to_string(ball)));
    EXPECT_TRUE(a.events.Heard("removed " + std::to_string(avatar)));
    EXPECT_FALSE(a.events.Heard("removed " + std::to_string(ball))); // not echoed to the destroyer
    EXPECT_THAT(Room().views, ElementsAre(keptBall));
    TestClient& c = InRoom("c");
    ASSERT_EQ(c.events.created.size(), 1u);
    EXPECT_EQ(c.events.created[0].view, keptBall);
    // A destroyed object no longer counts against its owner's limit, and calls on it are refused.
    EXPECT_EQ(b.conn.CreateObject("Character", {}, kIdentity, false), avatar + 1);
    b.conn.Call(avatar, "X", CallTarget::All, 0, {});
    Run();
    EXPECT_EQ(b.events.refusals.back(), ErrorCode::UnknownView);
    EXPECT_TRUE(c.events.Heard("object " + std::to_string(avatar + 1) + " Character"));
}

TEST_F(ServerTest, BothEndsCountTheSameBytesAndMessages) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t view = a.conn.CreateObject("Character", {}, kIdentity, false);
    for (int i = 0; i < 50; ++i)
        a.conn.Call(view, "Sync", CallTarget::Others, 0, {std::vector<Vector3>(20), 0.5f});
    Run(1100);
    for (TestClient* t : {&a, &b}) {
        // Peer numbers follow the order of connecting, so a is 1 and b is 2.
        const PeerId peer = t == &a ? 1 : 2;
        const Traffic& mine = t->conn.GetTraffic();
        const Traffic* server = hub.GetServer().PeerTraffic(peer);
        ASSERT_NE(server, nullptr);
        // The pairs are crossed, one side's sent against the other's received. They match only
        // when nothing is still under way, hence the long Run before.
        EXPECT_EQ(mine.bytesSent, server->bytesReceived);
        EXPECT_EQ(mine.bytesReceived, server->bytesSent);
        EXPECT_EQ(mine.messagesSent, server->messagesReceived);
        EXPECT_EQ(mine.messagesReceived, server->messagesSent);
    }
    // 50 calls of 20 packed vectors: about 250 bytes each, not the 300 and more of floats one by one.
    EXPECT_GT(b.conn.GetTraffic().bytesReceived, 50u * 240);
    // Twenty vectors of three four-byte floats take 240 bytes, so 50 calls give a floor of 12,000
    // bytes and this ceiling of 15,000.
    EXPECT_LT(b.conn.GetTraffic().bytesReceived, 50u * 300);
    // 12,000 bytes over 1.2 seconds make 10,000 a second, which leaves slack for a measuring
    // window a little longer than one second.
    EXPECT_GT(b.conn.BytesReceivedPerSecond(), 50.0 * 240 / 1.2);
    EXPECT_EQ(hub.GetServer().PeerTraffic(99), nullptr);
}

TEST_F(ServerTest, DisconnectCountsAsLeavingAndEmptyRoomsGo) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    const int32_t avatar = a.conn.CreateObject("Character", {}, kIdentity, false);
    Run();
    // Cuts a's connection without a LeaveRoom. The others must still see the object removed and
    // the master role passed on.
    hub.Sever(1);
    Run();
    EXPECT_TRUE(b.events.Heard("removed " + std::to_string(avatar)));
    EXPECT_TRUE(b.events.Heard("master 2"));
    EXPECT_EQ(hub.GetServer().PlayersOnline(), 1);
    b.conn.Disconnect();
    Run();
    // The last player's going removes the room as well, so no empty room is left behind.
    EXPECT_EQ(hub.GetServer().RoomCount(), 0u);
    EXPECT_EQ(hub.GetServer().PlayersOnline(), 0);
}

TEST_F(ServerTest, MasterSwitchGoesToTheLowestActorAndOnRequest) {
    TestClient& a = InRoom("a");
    TestClient& b = InRoom("b");
    TestClient& c = InRoom("c");
    TestClient& d = InRoom("d");
    a.conn.SetMaster(3);
    Run();
    EXPECT_TRUE(c.conn.IsMaster());
    EXPECT_TRUE(a.events.Heard("master 3"));
    // Actors 1, 2 and 4 remain. The role goes to 1, not to the next number after 3.
    c.conn.LeaveRoom();
    Run();
    EXPECT_TRUE(a.conn.IsMaster()); // lowest actor left is 1
    EXPECT_TRUE(d.events.Heard("master 1"));
    b.conn.SetMaster(4); // b is not master
    Run();
    EXPECT_THAT(b.events.refusals, ElementsAre(ErrorCode::NotAllowed));
    EXPECT_EQ(Room().master, 1);
}

TEST_F(ServerTest, ServerClockWrapsAsSigned32Bit) {
    // Clock origin 200 ms before the wrap.
    ServerConfig config;
    // The timestamp starts 200 below the largest 32-bit value, so it turns negative 200 ms into
    // the test.
    config.timestampOriginMs = int64_t(INT32_MAX) - 200;
    Hub wrapping(config, 1, 0);
    ClientConnection a(ClientSettings{}, wrapping.Clock());
    a.Connect(wrapping.Connect({.delayMs = 10}));
    wrapping.Advance(100, [&] { a.Service(); });
    const int32_t start = a.ServerTimestamp();
    // After 100 ms the clock should read about INT32_MAX - 100; the bound leaves 50 ms for error
    // in the estimate.
    EXPECT_GT(start, INT32_MAX - 150);
    wrapping.Advance(300, [&] { a.Service(); });
    const int32_t now = a.ServerTimestamp();
    EXPECT_LT(now, 0);
    // 400 ms in, the clock is about 200 ms past the wrap. Plain subtraction of these two stamps
    // would overflow a signed int, so differences have to go through TimestampDiff, which still
    // gives 300.
    EXPECT_NEAR(TimestampDiff(now, start), 300, 5);
    EXPECT_NEAR(TimestampDiff(now, wrapping.GetServer().Timestamp()), 0, 15);
    // Round trips on both sides of the wrap make one estimate.
    wrapping.Advance(2500, [&] { a.Service(); });
    EXPECT_NEAR(TimestampDiff(a.ServerTimestamp(), wrapping.GetServer().Timestamp()), 0, 15);
}

} // namespace
