// Network views: identity, ownership, and remote calls dispatched by name with the true sender.
#include "ServiceFixture.h"

using namespace tumblix;
using namespace tumblix::testkit;
using ::testing::ElementsAre;

namespace {

class NetworkViewTest : public ServiceTest {};

// Awake runs inside Instantiate, and the avatar copies its view's id and ownership there. Both
// must therefore be set on the view before any component awakes; if they came later, viewAtAwake
// would not be 100001 and mineAtAwake would stay false.
TEST_F(NetworkViewTest, OwnCopyKnowsItIsMineBeforeItsComponentsAwake) {
    EngineMastersRoom(1);
    GameObject* go = NetworkService::Instantiate("Character", {1, 2, 3}, kIdentity);
    ASSERT_NE(go, nullptr);
    auto* view = go->GetComponent<NetworkView>();
    EXPECT_EQ(view->ViewID(), 100001);
    EXPECT_EQ(view->OwnerActorNr(), 1);
    EXPECT_TRUE(view->IsMine());
    auto* avatar = go->GetComponent<Avatar>();
    EXPECT_EQ(avatar->viewAtAwake, 100001);
    EXPECT_TRUE(avatar->mineAtAwake);
    EXPECT_EQ(go->transform().position(), Vector3(1, 2, 3));
    // The checks above need no frames because the local copy is complete on return. The peer hears
    // of the object through the hub, which takes frames.
    Frames();
    EXPECT_TRUE(peers[0]->events.Heard("object 100001 Character"));
}

TEST_F(NetworkViewTest, CallsReachEveryHandlerOfTheObjectSwitchedOffOnesIncluded) {
    EngineMastersRoom(1);
    TestClient& peer = *peers[0];
    GameObject* mine = NetworkService::Instantiate("Character", {}, kIdentity);
    // The peer works on its bare connection and gets the view id at once. The engine builds its
    // own copy from the Character template while the frames run, so FindView is asked after them.
    const int32_t theirs = peer.conn.CreateObject("Character", {}, kIdentity, false);
    Frames();
    NetworkView* copy = NetworkService::FindView(theirs);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsMine());
    EXPECT_FALSE(copy->GetComponent<Avatar>()->mineAtAwake);
    EXPECT_EQ(copy->Owner()->nick, "peer0");

    mine->GetComponent<NetworkView>()->RPC("DisableCharacter", RpcTarget::All, false);
    peer.conn.Call(theirs, "DisableCharacter", CallTarget::All, 0, {true});
    // Sync takes no RpcInfo, so its record has no sender: two lists of three vectors and 0.5f
    // become "Sync 3 3 0.500000", since std::to_string prints six decimals.
    peer.conn.Call(theirs, "RpcSyncRigidbodyVelocities", CallTarget::Others, 0,
                   {std::vector<Vector3>(3), std::vector<Vector3>(3), 0.5f}, Channel::Unreliable);
    Frames();
    EXPECT_THAT(mine->GetComponent<Avatar>()->heard, ElementsAre("DisableCharacter false from 1"));
    // One call reaches two components: Avatar records it and MeshSwitch counts it though the
    // template disabled it. The count stays 1 because the peer's calls name the other view.
    EXPECT_EQ(mine->GetComponent<MeshSwitch>()->calls, 1);
    EXPECT_FALSE(mine->GetComponent<MeshSwitch>()->enabled());
    EXPECT_THAT(copy->GetComponent<Avatar>()->heard,
                ElementsAre("DisableCharacter true from 2", "Sync 3 3 0.500000"));
    EXPECT_EQ(copy->GetComponent<MeshSwitch>()->calls, 1);
    EXPECT_TRUE(peer.events.Heard("call DisableCharacter from 1"));
}

TEST_F(NetworkViewTest, BadCallsAreLoggedAndHarmNoOtherHandler) {
    EngineMastersRoom(1);
    TestClient& peer = *peers[0];
    const int32_t theirs = peer.conn.CreateObject("Character", {}, kIdentity, false);
    Frames();
    Avatar* avatar = NetworkService::FindView(theirs)->GetComponent<Avatar>();
    LogCapture log;
    // An int32_t is not converted to the bool the handlers take. The one valid call comes last, so
    // its arrival shows that a mismatch, an unknown name and a throwing handler do not stop later
    // calls.
    peer.conn.Call(theirs, "DisableCharacter", CallTarget::Others, 0, {int32_t(1)}); // wrong type
    peer.conn.Call(theirs, "NoSuchCall", CallTarget::Others, 0, {});
    peer.conn.Call(theirs, "Boom", CallTarget::Others, 0, {});
    peer.conn.Call(theirs, "DisableCharacter", CallTarget::Others, 0, {true});
    Frames();
    EXPECT_TRUE(log.Contains("'DisableCharacter' on 'Character' not run: argument types do not match"));
    EXPECT_TRUE(log.Contains("handles the call 'NoSuchCall'"));
    EXPECT_TRUE(log.Contains("handler failed"));
    EXPECT_THAT(avatar->heard, ElementsAre("DisableCharacter true from 2"));
}

// A handler that adds components to its own object while the call is being dispatched to it.
struct Grower : NetworkBehaviour {
    int calls = 0;
    Grower() { RegisterRpc("Grow", &Grower::Grow); }
    void Grow() {
        ++calls;
        // The object starts with three components and gains eight while its call is still being
        // dispatched. A dispatch loop that kept iterators into a growing component list could be
        // left with dangling ones.
        for (int i = 0; i < 8; ++i)
            gameObject().AddComponent<MeshSwitch>();
    }
};

TEST_F(NetworkViewTest, HandlerMayAddComponentsToItsObjectDuringTheCall) {
    Templates::Register("Grower", [](GameObject& root) {
        root.AddComponent<NetworkView>();
        // Grower stands before Avatar, so dispatch still has a component to visit after the list
        // has grown.
        root.AddComponent<Grower>();
        root.AddComponent<Avatar>();
    });
    EngineMastersRoom(1);
    const int32_t view = peers[0]->conn.CreateObject("Grower", {}, kIdentity, false);
    Frames();
    ASSERT_NE(NetworkService::FindView(view), nullptr);
    peers[0]->conn.Call(view, "Grow", CallTarget::Others, 0, {});
    Frames();
    GameObject& go = NetworkService::FindView(view)->gameObject();
    EXPECT_EQ(go.GetComponent<Grower>()->calls, 1);
    EXPECT_EQ(go.GetComponents<MeshSwitch>().size(), 8u);
}

TEST_F(NetworkViewTest, SceneViewsAreTheMastersAndFollowTheSwitch) {
    TestClient& host = PeerMastersRoom();
    // The engine must follow the host's scene load, because the PlayScene builder is what creates
    // view 1 here.
    NetworkService::SetAutomaticallySyncScene(true);
    host.conn.LoadScene("PlayScene");
    Frames();
    NetworkView* manager = NetworkService::FindView(1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->ControllerActorNr(), 1);
    EXPECT_FALSE(manager->IsMine());
    // The host created the room and is actor 1; the engine joined second, so target 2 is the
    // engine.
    host.conn.Call(1, "PassedShow", CallTarget::One, 2, {});
    Frames();
    EXPECT_THAT(manager->GetComponent<Manager>()->passedFrom, ElementsAre(1));
    host.conn.SetMaster(2);
    Frames();
    EXPECT_TRUE(manager->IsMine());
    // The new master's verdict to itself comes back to it; the old master's is refused.
    manager->RPC("PassedShow", NetworkService::LocalPlayer());
    // This same call got through while actor 1 was master. Now it must add nothing: passedFrom
    // holds the earlier 1 and the engine's own 2.
    host.conn.Call(1, "PassedShow", CallTarget::One, 2, {});
    Frames();
    EXPECT_THAT(manager->GetComponent<Manager>()->passedFrom, ElementsAre(1, 2));
}

} // namespace
