// The static service: callbacks while enabled, networked objects from the template registry, scene sync.
#include "ServiceFixture.h"

#include <utility>

using namespace tumblix;
using namespace tumblix::testkit;
using ::testing::ElementsAre;

namespace {

// Drives the static NetworkService against a server and peer clients in the same process, with
// Frames moving everything forward. A test makes a service or peer call, runs Frames so that the
// messages travel and the callbacks fire, and then checks the recorded lines, the views or what a
// peer heard. Frames must stand between steps that need each other's answer, such as connecting
// and joining. Listener writes callbacks down as text so that their order can be compared, and one
// derived from it also acts from inside them.
struct Listener : NetworkCallbacksBehaviour {
    std::vector<std::string> lines;
    void OnConnectedToMaster() override { lines.push_back("connected"); }
    void OnJoinRandomFailed(ErrorCode c, const std::string&) override {
        lines.push_back(std::string("random failed ") + ToString(c));
    }
    void OnCreatedRoom() override {
        // Asking during the callback checks that the master role is already settled when it fires;
        // the bool is printed as 1.
        lines.push_back("created master=" + std::to_string(NetworkService::IsMasterClient()));
    }
    // Reads the room through CurrentRoom, so the service must have the room in place before it
    // makes this callback.
    void OnJoinedRoom() override { lines.push_back("joined " + NetworkService::CurrentRoom()->name); }
    void OnPlayerEnteredRoom(const NetPlayer& p) override { lines.push_back("entered " + p.nick); }
    void OnPlayerLeftRoom(const NetPlayer& p) override { lines.push_back("left " + p.nick); }
    void OnRoomPropertiesChanged(const Properties& p) override { lines.push_back("room " + ToText(p)); }
    void OnPlayerPropertiesChanged(const NetPlayer& t, const Properties& p) override {
        lines.push_back("player " + t.nick + " " + ToText(p));
    }
    void OnMasterClientSwitched(const NetPlayer& p) override { lines.push_back("master " + p.nick); }
    void OnLeftRoom() override { lines.push_back("left room"); }
    void OnDisconnected(DisconnectCause c) override {
        lines.push_back(std::string("disconnected ") + ToString(c));
    }
};

class NetworkServiceTest : public ServiceTest {};

TEST_F(NetworkServiceTest, CallbacksReachEnabledComponentsOnly) {
    Listener& l = SceneManager::GetActiveScene()->CreateObject("lobby").AddComponent<Listener>();
    NetworkService::SetNickName("me");
    NetworkService::ConnectUsingSettings();
    Frames();
    NetworkService::JoinRandomRoom();
    Frames();
    NetworkService::CreateRoom("Room_ID_1000", {true, true, 8});
    Frames();
    NetworkService::SetRoomProperties({{"SHOW1", int32_t(0)}});
    NetworkService::SetLocalPlayerProperties({{"PlayerLoadLevel", false}});
    // The peer connects only after both property changes were requested, so its entry is the last
    // line in the list below.
    TestClient& p = Peer("other");
    Frames();
    p.conn.JoinRandomRoom();
    Frames();
    EXPECT_THAT(l.lines, ElementsAre("connected", "random failed NoMatchFound", "created master=1",
                                     "joined Room_ID_1000", "room {\"SHOW1\":0}",
                                     "player me {\"PlayerLoadLevel\":false}", "entered other"));
    EXPECT_EQ(NetworkService::PlayerList().size(), 2u);
    Frames(60); // the online count comes with the next round trip
    EXPECT_EQ(NetworkService::CountOfPlayersOnline(), 2);
    // Within a frame: messages wait for the frame's dispatch, which the estimate cannot see.
    EXPECT_NEAR(TimestampDiff(NetworkService::ServerTimestamp(), hub->GetServer().Timestamp()), 0, 20);

    // With its object inactive the listener must not hear of SHOW2, so its last line stays the one
    // from before.
    l.gameObject().SetActive(false);
    NetworkService::SetRoomProperties({{"SHOW2", int32_t(1)}});
    Frames();
    EXPECT_EQ(l.lines.back(), "entered other");
    l.gameObject().SetActive(true);
    NetworkService::LeaveRoom();
    Frames();
    EXPECT_EQ(l.lines.back(), "left room");
}

// Drops the connection from inside a callback and connects again from the disconnect callback.
struct Reconnector : Listener {
    bool once = true;
    void OnJoinedRoom() override {
        // Recorded before disconnecting, so "joined R" stands ahead of the disconnect line even if
        // that callback comes from within the call.
        Listener::OnJoinedRoom();
        // exchange clears the flag before Disconnect runs, so a join after the reconnect would not
        // drop the connection again.
        if (std::exchange(once, false)) NetworkService::Disconnect();
    }
    void OnDisconnected(DisconnectCause c) override {
        Listener::OnDisconnected(c);
        NetworkService::ConnectUsingSettings();
    }
};

TEST_F(NetworkServiceTest, CallbackMayDisconnectAndConnectAgainMidDispatch) {
    Reconnector& r = SceneManager::GetActiveScene()->CreateObject("lobby").AddComponent<Reconnector>();
    NetworkService::ConnectUsingSettings();
    Frames();
    NetworkService::CreateRoom("R", {true, true, 8});
    Frames();
    // The second "connected" comes from the Connect made inside the disconnect callback. The room
    // is not rejoined, hence InRoom is false below.
    EXPECT_THAT(r.lines, ElementsAre("connected", "created master=1", "joined R",
                                     "disconnected ClientRequest", "connected"));
    EXPECT_TRUE(NetworkService::IsConnected());
    EXPECT_FALSE(NetworkService::InRoom());
}

TEST_F(NetworkServiceTest, PeerTemplateNamesComeFromTheRegistryOnly) {
    EngineMastersRoom(1);
    LogCapture log;
    // The server passes this name on, as the refused count of 0 at the end shows. It is the
    // receiving engine that looks it up in its registry and builds nothing when it is missing.
    peers[0]->conn.CreateObject("Assets/../../secret", {}, kIdentity, false);
    Frames();
    EXPECT_TRUE(log.Contains("template 'Assets/../../secret', which is not registered"));
    EXPECT_EQ(NetworkService::FindView(200001), nullptr);
    EXPECT_EQ(NetworkService::Instantiate("Nowhere", {}, kIdentity), nullptr);
    EXPECT_EQ(hub->GetServer().GetStats().refused, 0u); // nothing unknown was sent
}

TEST_F(NetworkServiceTest, LateJoinerBuildsCachedObjectsAndOwnersTakeTheirsAlong) {
    TestClient& host = PeerMastersRoom();
    // The service leaves before the objects are made, so on its return it can know them only from
    // the server's cache.
    NetworkService::LeaveRoom();
    Frames();
    // One object belongs to the host and one to the room. When the host leaves, the avatar goes
    // with it, while the ball stays and passes to the service as the new master.
    const int32_t avatar = host.conn.CreateObject("Character", {0, 1, 0}, kIdentity, false);
    const int32_t ball = host.conn.CreateObject("Character", {0, 9, 0}, kIdentity, true);
    Frames();
    NetworkService::JoinRoom("R");
    Frames();
    ASSERT_NE(NetworkService::FindView(avatar), nullptr);
    ASSERT_NE(NetworkService::FindView(ball), nullptr);
    EXPECT_EQ(NetworkService::FindView(ball)->gameObject().transform().position(), Vector3(0, 9, 0));
    host.conn.LeaveRoom();
    Frames();
    EXPECT_EQ(NetworkService::FindView(avatar), nullptr);
    NetworkView* kept = NetworkService::FindView(ball);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(NetworkService::IsMasterClient());
    EXPECT_TRUE(kept->IsMine());
    // Leaving takes every networked copy with it.
    NetworkService::LeaveRoom();
    Frames();
    EXPECT_EQ(NetworkService::FindView(ball), nullptr);
}

TEST_F(NetworkServiceTest, DestroyRemovesEveryCopyOnlyFromItsController) {
    EngineMastersRoom(1);
    TestClient& peer = *peers[0];
    GameObject* ball = NetworkService::InstantiateRoomObject("Character", {0, 5, 0}, kIdentity);
    ASSERT_NE(ball, nullptr);
    // The id is read now because ball must not be used once Destroy has taken the object.
    const int32_t ballView = ball->GetComponent<NetworkView>()->ViewID();
    const int32_t peerAvatar = peer.conn.CreateObject("Character", {}, kIdentity, false);
    Frames();
    ASSERT_NE(NetworkService::FindView(peerAvatar), nullptr);
    LogCapture log;
    // Being master is not enough: the avatar is the peer's. The plain object in the next check has
    // not come from the network at all, and it is turned down too.
    EXPECT_FALSE(NetworkService::Destroy(&NetworkService::FindView(peerAvatar)->gameObject()));
    EXPECT_FALSE(NetworkService::Destroy(&SceneManager::GetActiveScene()->CreateObject("plain")));
    EXPECT_TRUE(log.Contains("is destroyed only by its owner"));

    EXPECT_TRUE(NetworkService::Destroy(ball));
    Frames();
    EXPECT_EQ(NetworkService::FindView(ballView), nullptr);
    EXPECT_TRUE(peer.events.Heard("removed " + std::to_string(ballView)));
    peer.conn.DestroyObject(peerAvatar);
    Frames();
    EXPECT_EQ(NetworkService::FindView(peerAvatar), nullptr);
    // The two failed Destroy calls were stopped locally; had they been sent, the server would have
    // counted refusals.
    EXPECT_EQ(hub->GetServer().GetStats().refused, 0u);
}

TEST_F(NetworkServiceTest, RoomSceneLoadHoldsLaterMessagesUntilTheSceneIsThere) {
    TestClient& host = PeerMastersRoom();
    NetworkService::SetAutomaticallySyncScene(true);
    host.conn.LoadScene("PlayScene");
    // Sent right behind the scene load, so it can arrive while the old scene is still active.
    // Built at once, the copy would belong to the old scene; the check on its scene below shows
    // that it waited.
    const int32_t avatar = host.conn.CreateObject("Character", {}, kIdentity, false);
    Frames();
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "PlayScene");
    NetworkView* copy = NetworkService::FindView(avatar);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject().scene()->name(), "PlayScene");

    // A scene the registry does not hold is not loaded.
    LogCapture log;
    host.conn.LoadScene("NoSuchMap");
    // The failed load must leave the current scene active, not an empty one.
    Frames();
    EXPECT_TRUE(log.Contains("'NoSuchMap' is not registered"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "PlayScene");
}

TEST_F(NetworkServiceTest, MasterLoadsForTheRoomOthersMayNot) {
    EngineMastersRoom(1);
    NetworkService::LoadLevel("PlayScene");
    Frames();
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "PlayScene");
    EXPECT_TRUE(peers[0]->events.Heard("scene PlayScene"));
    NetworkService::SetMasterClient(2);
    // The handover has to come back from the server before the next call, or the service would
    // still take itself for the master.
    Frames();
    LogCapture log;
    NetworkService::LoadLevel("Lobby");
    Frames();
    // The call is stopped with a log line on the former master's side, and its own scene does not
    // change either.
    EXPECT_TRUE(log.Contains("only the master client loads a scene"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "PlayScene");
}

} // namespace
