// The lobby of the menu scene on the in-process hub, this process's client driven through its buttons,
// scripted peers as the other players.
#include "game/rooms/LobbyManager.h"

#include "NetTestKit.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiDriver.h"
#include "game/profile/UWorld.h"
#include "game/scenes/GameScenes.h"
#include "net/service/NetworkService.h"
#include "tests/support/EngineTest.h"
#include "tests/support/HubFrames.h"

#include <climits>

using namespace tumblix;
using namespace tumblix::testkit;
using Assets::Scripts::GameManager::UWorld;

namespace {

// Runs the real lobby against a server in the same process. The network service gets its links and
// its clock from the hub, scripted peers connect to the same hub, and time moves only when a test
// calls Frames or Seconds, so delays and countdowns are exact. Tests press buttons by name and
// then compare what the lobby shows with what the server and the peers have recorded.
class LobbyTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override { Start(ServerConfig{}); }
    // Separate from SetUp so that a derived fixture can start the same environment with another
    // server configuration.
    void Start(ServerConfig config) {
        EngineTest::SetUp();
        hub = std::make_unique<Hub>(std::move(config));
        UWorld::playerSaveData = std::make_unique<Player>();
        for (int i = 0; i < Player::kCostumeSlots; ++i)
            UWorld::playerSaveData->custumiseData[static_cast<size_t>(i)] = 10 + i;
        // The lambda makes a new link for each connect, which lets the client connect again after
        // its link is cut. It reads the hub through this fixture, and the clock belongs to the hub
        // too, so the hub must exist as long as the service uses them.
        NetworkService::Configure(
            {}, [this](const NetworkSettings&) { return hub->Connect(); }, &hub->Clock());
        NetworkService::SetNickName("me");
        SceneManager::Register("PlayScene", -1, [](Scene& s) { s.CreateObject("match"); });
        game::RegisterMenuScene();
    }
    // The order matters: the engine goes down while the hub, whose links and clock the network
    // service uses, still exists, and the peers, which were built on the hub's clock, go before
    // the hub.
    void TearDown() override {
        EngineTest::TearDown();
        peers.clear();
        hub.reset();
        UWorld::playerSaveData.reset();
    }
    // Opens the menu and its lobby panel; the lobby connects.
    LobbyManager& OpenMenu() {
        // Loading the scene and clicking each need frames to take effect. The second wait also
        // covers the connect, so the returned lobby is normally ready for Play.
        SceneManager::LoadScene(game::kMenuScene);
        Frames();
        UiDriver::Click("OpenLobby");
        Frames();
        return *FindObjectOfType<LobbyManager>();
    }
    // Connects a player without entering a room. The peers are held by pointer, so the returned
    // reference stays valid when the list grows later.
    TestClient& Peer(const std::string& nick) {
        peers.push_back(std::make_unique<TestClient>(hub->Clock(), nick));
        peers.back()->conn.Connect(hub->Connect());
        Frames(2);
        return *peers.back();
    }
    // A peer that joins the engine's room (or any open room) at random.
    TestClient& Joiner(const std::string& nick) {
        // The room is picked by the server, so a test that wants a certain room must make it the
        // only one that is open and visible.
        TestClient& p = Peer(nick);
        p.conn.JoinRandomRoom();
        Frames(3);
        EXPECT_TRUE(p.conn.InRoom()) << nick;
        return p;
    }
    void Frames(int n = 5) { tumblix::testing::HubFrames(*hub, peers, n); }
    // A frame is 0.02 s, so one second is 50 frames. The added half rounds to the nearest frame,
    // so a quotient that comes out just below a whole number, as 4.1 / 0.02 can, still gives 205.
    void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5)); }

    // A widget that does not exist counts as not shown, and so does one that is active itself
    // under an inactive parent.
    static bool Shown(const std::string& name) {
        GameObject* go = UiDriver::Find(name);
        return go && go->activeInHierarchy();
    }
    static std::string Count() { return UiDriver::FindWidget<RichText>("PlayerCount")->text(); }
    // Counts the scene loads this peer was told of. The whole line must match, so a repeated load
    // shows up as 2.
    static int Scenes(const TestClient& p) {
        return static_cast<int>(std::count(p.events.lines.begin(), p.events.lines.end(), "scene PlayScene"));
    }
    // Reads the server's record of the room, not the client's. It is a copy, so tests call this
    // again after a change, and it needs the client to be in a room.
    Server::RoomSummary Room() {
        Server::RoomSummary s;
        EXPECT_TRUE(hub->GetServer().Summarize(NetworkService::CurrentRoom()->name, s));
        return s;
    }
    // Twenty players online elsewhere: rooms created now wait for their players.
    void Crowd() {
        for (int i = 0; i < 20; ++i)
            Peer("idle" + std::to_string(i));
    }

    std::unique_ptr<Hub> hub;
    std::vector<std::unique_ptr<TestClient>> peers;
};

TEST_F(LobbyTest, NoFreeRoomCreatesOneWithShowsCostumeAndAnAutoStartThatStartsTheMatch) {
    LogCapture log;
    OpenMenu();
    EXPECT_TRUE(Shown("Play"));
    EXPECT_FALSE(Shown("PanelLoading"));
    ASSERT_EQ(UiDriver::Click("Play"), UiResult::Delivered);
    Frames();
    ASSERT_TRUE(NetworkService::IsMasterClient());
    const std::string name = NetworkService::CurrentRoom()->name;
    ASSERT_EQ(name.rfind("Room_ID_", 0), 0u);
    // The digits start after the 8 characters of "Room_ID_". The number has four digits, 1000 to
    // 9999.
    const int number = std::stoi(name.substr(8));
    EXPECT_TRUE(number >= 1000 && number < 10000);
    EXPECT_TRUE(log.Contains("Entered ROOM :" + name));
    EXPECT_TRUE(Shown("PanelStartGame"));
    EXPECT_FALSE(Shown("PanelSelect"));
    EXPECT_FALSE(Shown("PanelLoading"));
    EXPECT_EQ(Count(), "1 / 8");
    EXPECT_TRUE(Shown("ForceStart"));
    EXPECT_FALSE(Shown("Start"));

    Server::RoomSummary room = Room();
    EXPECT_EQ(room.maxPlayers, 8);
    for (const char* key : {"SHOW1", "SHOW2", "SHOW3"}) {
        const int32_t show = std::get<int32_t>(room.props.at(key));
        EXPECT_TRUE(show >= 0 && show < 3) << key;
    }
    ASSERT_TRUE(room.props.count("AutoCon"));
    // The costume values 10 to 16 differ, so the text proves that each slot landed under its own
    // key.
    EXPECT_EQ(ToText(room.playerProps.at(1)),
              R"({"C1":10,"C2":11,"C3":12,"C4":13,"C5":14,"C6":15,"C7":16,"PlayerLoadLevel":false})");

    // The auto-start: the last seconds in the label, then the match with the one player in the room.
    Seconds(1.0);
    EXPECT_EQ(UiDriver::FindWidget<RichText>("Seconds")->text(), " 4 ");
    TestClient& other = Joiner("other");
    // Together with the 5 frames the joining peer took, this passes the end of the countdown by a
    // few tenths of a second.
    Seconds(4.1);
    EXPECT_EQ(UiDriver::FindWidget<RichText>("Seconds")->text(), "");
    EXPECT_EQ(log.Count("START GAME"), 1);
    EXPECT_TRUE(log.Contains("Player count : 2"));
    room = Room();
    EXPECT_FALSE(room.open);
    EXPECT_FALSE(room.visible);
    EXPECT_EQ(ToText(room.props.at("ShowPl")), "2");
    // Slots count from 0 while actors count from 1, so the creator has slot 0 and the peer slot 1.
    EXPECT_EQ(std::get<int32_t>(room.playerProps.at(1).at("SwId")), 0);
    EXPECT_EQ(std::get<int32_t>(room.playerProps.at(2).at("SwId")), 1);
    EXPECT_TRUE(Shown("PanelLoading"));
    // The scene load follows the start after a delay of about two seconds. This check falls
    // shortly before its end, the next one 0.7 s later shortly after it.
    Seconds(1.5);
    EXPECT_EQ(Scenes(other), 0);
    Seconds(0.7);
    EXPECT_EQ(Scenes(other), 1);
    Frames();
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "PlayScene");
    EXPECT_TRUE(NetworkService::InRoom()); // the load takes the lobby away, not the room
}

TEST_F(LobbyTest, JoiningAnExistingRoomShowsTheCountAndTheCancelButtonUpToFourPlayers) {
    TestClient& host = Peer("host");
    // The flags are visible and open, followed by the player limit. Play can only find this room
    // because both are set.
    host.conn.CreateRoom("Room_ID_4242", {true, true, 8});
    Frames();
    host.conn.SetRoomProperties({{"SHOW1", int32_t(1)}});
    Joiner("second");
    OpenMenu();
    // Play first looks for an open room and creates one only if there is none, so here it joins as
    // the third player.
    UiDriver::Click("Play");
    Frames();
    ASSERT_TRUE(NetworkService::InRoom());
    EXPECT_EQ(NetworkService::CurrentRoom()->name, "Room_ID_4242");
    EXPECT_FALSE(NetworkService::IsMasterClient());
    EXPECT_EQ(Count(), "3 / 8");
    EXPECT_FALSE(Shown("ForceStart"));
    EXPECT_FALSE(Shown("Start"));
    EXPECT_TRUE(Shown("Cancel"));
    EXPECT_FALSE(Room().props.count("AutoCon")); // only a creator starts the countdown

    Joiner("fourth");
    EXPECT_EQ(Count(), "4 / 8");
    EXPECT_TRUE(Shown("Cancel"));
    Joiner("fifth");
    EXPECT_EQ(Count(), "5 / 8");
    EXPECT_FALSE(Shown("Cancel"));

    // A non-master's start only logs.
    LogCapture log;
    // The start buttons are hidden from a client that is not master, so the method is called
    // directly. It must leave the room open and assign nothing.
    FindObjectOfType<LobbyManager>()->OnBtnStartGame();
    Frames();
    EXPECT_TRUE(log.Contains("START GAME"));
    EXPECT_FALSE(log.Contains("Player count"));
    EXPECT_TRUE(Room().open);
}

TEST_F(LobbyTest, TheMastersStartButtonFromFourPlayersAndAFullRoomStartsAtOnceWithDistinctSlots) {
    // The crowd connects before the lobby creates its room, since the creator decides on the
    // auto-start at that moment.
    Crowd();
    OpenMenu();
    UiDriver::Click("Play");
    Frames();
    ASSERT_TRUE(NetworkService::IsMasterClient());
    EXPECT_FALSE(Room().props.count("AutoCon")); // twenty players online: no auto-start
    std::vector<TestClient*> others;
    // With two peers the room holds three players, one short of what the Start button needs; the
    // next peer is the fourth and brings it up.
    for (int i = 0; i < 2; ++i)
        others.push_back(&Joiner("p" + std::to_string(i)));
    EXPECT_EQ(Count(), "3 / 8");
    EXPECT_FALSE(Shown("Start"));
    EXPECT_TRUE(Shown("ForceStart"));
    others.push_back(&Joiner("p2"));
    EXPECT_TRUE(Shown("Start"));

    // Nobody presses a button from here on, so the one start counted is the one caused by the
    // eighth player.
    LogCapture log;
    for (int i = 3; i < 7; ++i)
        others.push_back(&Joiner("p" + std::to_string(i)));
    EXPECT_EQ(log.Count("START GAME"), 1);
    Server::RoomSummary room = Room();
    EXPECT_FALSE(room.open);
    EXPECT_EQ(ToText(room.props.at("ShowPl")), "8");
    // A set drops duplicates, so eight players filling 0 to 7 means that no slot was given twice.
    std::set<int32_t> slots;
    for (const auto& [actor, props] : room.playerProps)
        slots.insert(std::get<int32_t>(props.at("SwId")));
    EXPECT_EQ(slots, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    Seconds(2.2);
    for (TestClient* p : others)
        EXPECT_EQ(Scenes(*p), 1);
}

TEST_F(LobbyTest, StartsWithinTheDelayMakeOneStartAndOneSceneLoad) {
    OpenMenu();
    UiDriver::Click("Play");
    Frames();
    TestClient& other = Joiner("other");
    // About 3.7 s of the 5 s countdown are gone after this, so it ends some 1.3 s after the forced
    // start, inside the delay of about two seconds before the scene load.
    Seconds(3.5); // the auto-start ends within the delay
    LogCapture log;
    ASSERT_EQ(UiDriver::Click("ForceStart"), UiResult::Delivered);
    FindObjectOfType<LobbyManager>()->OnBtnStartGame();
    // Lets the countdown run out but stays inside the delay, so the call after it is one more
    // start while the first load is still waiting.
    Seconds(1.5);
    ASSERT_FALSE(FindObjectOfType<LobbyCountdownTimer>()->isRunning());
    FindObjectOfType<LobbyManager>()->OnBtnStartGame();
    Seconds(3.0);
    // All four attempts are logged: the button, the direct call, the end of the countdown and the
    // late call. Only the first goes on to count the players and assign slots, so the peer hears
    // one slot for each of the two players and one scene load.
    EXPECT_EQ(log.Count("START GAME"), 4);
    EXPECT_EQ(log.Count("Player count : 2"), 1);
    EXPECT_EQ(Scenes(other), 1);
    EXPECT_EQ(std::count_if(other.events.lines.begin(), other.events.lines.end(),
                            [](const std::string& l) { return l.find("\"SwId\"") != std::string::npos; }),
              2);
}

TEST_F(LobbyTest, TheMasterLeavingDuringTheDelayLoadsNothingAndTheNextMasterCanStart) {
    // With the crowd online no countdown runs, so the starts in this test are the ones it clicks.
    Crowd();
    // This client starts and leaves within the delay: its scene load does not fire.
    OpenMenu();
    UiDriver::Click("Play");
    Frames();
    TestClient& a = Joiner("a");
    TestClient& b = Joiner("b");
    UiDriver::Click("ForceStart");
    Frames();
    UiDriver::Click("Cancel");
    // Longer than the start delay, so a load that had survived the leaving would have reached both
    // peers by now.
    Seconds(2.5);
    EXPECT_EQ(Scenes(a), 0);
    EXPECT_EQ(Scenes(b), 0);
    EXPECT_TRUE(Shown("PanelSelect"));
    EXPECT_FALSE(Shown("PanelLoading"));

    // A peer master starts and leaves within the delay: this client becomes master and starts itself.
    TestClient& host = Peer("host");
    host.conn.CreateRoom("Room_ID_5000", {true, true, 8});
    Frames();
    // The start closed the first room, so the random join cannot return to it and finds the host's
    // room.
    UiDriver::Click("Play");
    Frames();
    ASSERT_EQ(NetworkService::CurrentRoom()->name, "Room_ID_5000");
    TestClient& c = Joiner("c");
    // These two requests leave the room as a started match does: closed, with a slot already given
    // to this client. The host then leaves before it sends a scene load.
    host.conn.SetRoomOpen(false);
    host.conn.SetPlayerProperties(NetworkService::LocalPlayer().actor, {{"SwId", int32_t(1)}});
    Frames();
    host.conn.LeaveRoom();
    Frames();
    // Becoming master has to bring back the start button even though the room is closed, or the
    // players left in it could not begin a match.
    ASSERT_TRUE(NetworkService::IsMasterClient());
    EXPECT_TRUE(Shown("ForceStart"));
    UiDriver::Click("ForceStart");
    Seconds(2.2);
    EXPECT_EQ(Scenes(c), 1);
}

TEST_F(LobbyTest, ATakenRoomNameIsDrawnAgain) {
    // Seeding and drawing once tells the test which number the lobby will draw first. The range
    // must be the one the lobby uses, or the name taken here would not collide.
    Random::InitState(77);
    const int first = Random::Range(1000, 10000);
    TestClient& hidden = Peer("hidden");
    // The room is invisible, so Play finds nothing to join and goes on to create a room, yet its
    // name is taken on the server.
    hidden.conn.CreateRoom("Room_ID_" + std::to_string(first), {false, true, 8}); // not found at random
    Frames();
    OpenMenu();
    // Seeded again directly before the click, because opening the menu may have drawn numbers in
    // between.
    Random::InitState(77);
    UiDriver::Click("Play");
    // Gives time for the refused first creation and the second one with a new number.
    Frames(10);
    ASSERT_TRUE(NetworkService::IsMasterClient());
    EXPECT_NE(NetworkService::CurrentRoom()->name, "Room_ID_" + std::to_string(first));
}

TEST_F(LobbyTest, AnEmptyRaceListRefusesToCreateARoom) {
    LobbyManager& lobby = OpenMenu();
    // Replaces the show list after the menu has opened and before Play reads it.
    lobby.Shows = std::make_shared<ShowsDatabase>();
    LogCapture log;
    UiDriver::Click("Play");
    Frames();
    EXPECT_FALSE(NetworkService::InRoom());
    EXPECT_TRUE(log.Contains("Lobby: the show database has no race show; no room is created"));
    EXPECT_TRUE(Shown("PanelSelect"));
    EXPECT_FALSE(Shown("PanelLoading"));
    // Asks the server itself, which shows that the refusal came before a room was made and not by
    // leaving one afterwards.
    EXPECT_EQ(hub->GetServer().RoomCount(), 0u);
}

TEST_F(LobbyTest, ALostConnectionBringsTheSelectPanelBackWithANoticeAndPlayConnectsAgain) {
    OpenMenu();
    UiDriver::Click("Play");
    Frames();
    ASSERT_TRUE(NetworkService::InRoom());
    // No peer has connected in this test, so the last peer of the hub is this client's own link.
    hub->Sever(hub->LastPeer());
    Seconds(1.0);
    EXPECT_TRUE(Shown("PanelSelect"));
    EXPECT_FALSE(Shown("PanelStartGame"));
    EXPECT_FALSE(Shown("PanelLoading"));
    EXPECT_EQ(UiDriver::FindWidget<Text>("Notice")->text(), "The connection to the server was lost.");
    // One click has to do two things here, connect again and then enter a room, hence the ten
    // frames.
    UiDriver::Click("Play");
    Frames(10);
    EXPECT_TRUE(NetworkService::InRoom());
    EXPECT_EQ(UiDriver::FindWidget<Text>("Notice")->text(), "");
}

TEST_F(LobbyTest, BackInTheMenuWhileConnectedShowsNoLoadingOverlay) {
    OpenMenu();
    LogCapture log;
    // The connection outlives the scene, so the new lobby finds itself already connected when it
    // opens. No connect event will follow that could take a loading overlay away, so none may be
    // shown.
    SceneManager::LoadScene(game::kMenuScene);
    Frames();
    UiDriver::Click("OpenLobby");
    Frames();
    EXPECT_TRUE(log.Contains("CONNECTED, WHY?????"));
    EXPECT_FALSE(Shown("PanelLoading"));
    EXPECT_TRUE(Shown("PanelSelect"));
}

// The menu alone does not connect; the lobby's first showing does, behind its loading overlay.
TEST_F(LobbyTest, TheFirstOpenWhileNotConnectedShowsTheLoadingOverlayAndConnects) {
    LogCapture log;
    SceneManager::LoadScene(game::kMenuScene);
    Frames(10);
    // Three views of the same state: no finished connection, no link still on its way, and no peer
    // on the server.
    EXPECT_FALSE(NetworkService::IsConnected());
    EXPECT_FALSE(NetworkService::Connection() && NetworkService::Connection()->HasLink());
    EXPECT_EQ(hub->GetServer().PeerCount(), 0u);

    ASSERT_EQ(UiDriver::Click("OpenLobby"), UiResult::Delivered);
    // Checked before a frame has passed, so the overlay must go up within the click itself.
    EXPECT_TRUE(Shown("PanelLoading"));
    Frames();
    EXPECT_TRUE(NetworkService::IsConnected());
    EXPECT_FALSE(Shown("PanelLoading"));
    EXPECT_TRUE(Shown("Play"));
    EXPECT_FALSE(log.Contains("CONNECTED, WHY?????"));
}

// Back from the lobby's panel leaves the room, master or not, so that the room goes on without this
// client; opening the lobby again shows the select panel. A room-wide scene load keeps the room.
TEST_F(LobbyTest, BackFromTheLobbyLeavesTheRoomASceneLoadDoesNot) {
    for (const bool master : {true, false}) {
        SCOPED_TRACE(master ? "master" : "joined");
        TestClient& other = Peer(master ? "joiner" : "host");
        // The joined case needs a room to exist before Play; in the master case the peer joins the
        // room only after this client has created it.
        if (!master) {
            other.conn.CreateRoom("Room_ID_4242", {true, true, 8});
            Frames();
        }
        OpenMenu();
        UiDriver::Click("Play");
        Frames();
        if (master) {
            other.conn.JoinRandomRoom();
            Frames();
        }
        ASSERT_TRUE(NetworkService::InRoom());
        ASSERT_EQ(NetworkService::IsMasterClient(), master);
        const std::string name = NetworkService::CurrentRoom()->name;
        const int32_t me = NetworkService::LocalPlayer().actor;

        ASSERT_EQ(UiDriver::Click("BackButton"), UiResult::Delivered);
        Frames();
        EXPECT_FALSE(NetworkService::InRoom());
        EXPECT_TRUE(NetworkService::IsConnected());
        EXPECT_TRUE(other.events.Heard("left " + std::to_string(me)));
        Server::RoomSummary room;
        ASSERT_TRUE(hub->GetServer().Summarize(name, room));
        // Actor numbers follow the order of joining. As master this client was 1 and leaves actor
        // 2 behind; as the one who joined it was 2 and the host, actor 1, remains.
        EXPECT_THAT(room.actors, ::testing::ElementsAre(master ? 2 : 1));
        if (master) {
            EXPECT_EQ(room.master, 2);
        }
        Seconds(6); // the countdown of a room this client made ends with nobody listening
        EXPECT_FALSE(NetworkService::InRoom());
        EXPECT_EQ(Scenes(other), 0);

        LogCapture log;
        UiDriver::Click("OpenLobby");
        Frames();
        EXPECT_TRUE(log.Contains("CONNECTED, WHY?????"));
        EXPECT_TRUE(Shown("PanelSelect"));
        EXPECT_FALSE(Shown("PanelStartGame"));
        EXPECT_FALSE(Shown("PanelLoading"));
        // Empties the room, so that Play in the next pass cannot land in it instead of the room
        // made for that pass.
        other.conn.LeaveRoom();
        Frames();
    }

    // A room-wide scene load from the master takes this client to the match, still in its room.
    TestClient& host = Peer("loader");
    host.conn.CreateRoom("Room_ID_5151", {true, true, 8});
    Frames();
    OpenMenu();
    UiDriver::Click("Play");
    Frames();
    ASSERT_TRUE(NetworkService::InRoom());
    // The host sends the load directly, without a lobby of its own. This client is actor 2, and
    // the host must not hear it leave while the scenes change.
    host.conn.LoadScene("PlayScene");
    Frames(10);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "PlayScene");
    EXPECT_TRUE(NetworkService::InRoom());
    EXPECT_FALSE(host.events.Heard("left 2"));
}

// A server that answers no connect: the link gives up after its connect limit, as the transport's does.
class UnansweredLink final : public ClientLink {
public:
    // The deadline is fixed at construction, so each connect attempt, which makes a new link, gets
    // the full limit again. The clock is only referenced and must outlive the link.
    UnansweredLink(const MsClock& clock, int64_t limitMs) : clock_(clock), until_(clock.NowMs() + limitMs) {}
    void Send(Channel, std::span<const uint8_t>) override {}
    bool Receive(Packet&) override { return false; }
    // Nothing has to tick this link: the state follows from the clock whenever it is asked for. It
    // goes from Connecting straight to Closed and is never reported as connected.
    LinkState State() const override {
        return closed_ || clock_.NowMs() >= until_ ? LinkState::Closed : LinkState::Connecting;
    }
    void Close() override { closed_ = true; }

private:
    const MsClock& clock_;
    int64_t until_;
    bool closed_ = false;
};

// An unreachable server: the overlay says it is connecting, the notice comes when the link gives up, and
// each retry from the Play button shows the overlay again and then a notice that counts the tries; once
// the server answers, Play connects and finds a room.
TEST_F(LobbyTest, AnUnreachableServerIsToldAndEachRetryIsSeen) {
    // The factory captures this by reference and reads it at each connect, so setting it later
    // decides only what the next attempt meets.
    bool reachable = false;
    NetworkService::Configure(
        {},
        [&](const NetworkSettings&) -> std::unique_ptr<ClientLink> {
            if (reachable) return hub->Connect();
            return std::make_unique<UnansweredLink>(hub->Clock(), 4000);
        },
        &hub->Clock());
    const auto notice = [] { return UiDriver::FindWidget<Text>("Notice")->text(); };
    const auto caption = [] { return UiDriver::FindWidget<Text>("Canvas/Lobby/PanelLoading/Text")->text(); };
    OpenMenu();
    EXPECT_TRUE(Shown("PanelLoading"));
    EXPECT_EQ(caption(), "Connecting...");
    // With the frames of OpenMenu about 3.9 s of the 4 s limit have passed, so the link is still
    // trying. The next 0.4 s take it past the limit.
    Seconds(3.8);
    EXPECT_TRUE(Shown("PanelLoading"));
    Seconds(0.4);
    EXPECT_FALSE(Shown("PanelLoading"));
    EXPECT_TRUE(Shown("PanelSelect"));
    EXPECT_EQ(notice(), "Could not reach the server.");

    // The overlay must appear and the old notice must go within the click, before any frame runs,
    // so that a retry is visible even if it ends with the same result.
    ASSERT_EQ(UiDriver::Click("Play"), UiResult::Delivered);
    EXPECT_TRUE(Shown("PanelLoading"));
    EXPECT_EQ(caption(), "Connecting...");
    EXPECT_EQ(notice(), "");
    Seconds(4.2);
    // The first failure is told without a number; from the second one on the notice carries the
    // count.
    EXPECT_EQ(notice(), "Could not reach the server (2 tries).");

    reachable = true;
    ASSERT_EQ(UiDriver::Click("Play"), UiResult::Delivered);
    Frames(10);
    EXPECT_TRUE(NetworkService::InRoom());
    EXPECT_EQ(notice(), "");
}

class LobbyWrapTest : public LobbyTest {
protected:
    void SetUp() override {
        ServerConfig config;
        // The clock starts 2.5 s before the largest 32-bit value, so it turns negative halfway
        // through the 5 s countdown.
        config.timestampOriginMs = INT32_MAX - 2500; // the countdown spans the server clock's wrap
        Start(config);
    }
};

TEST_F(LobbyWrapTest, TheAutoStartCountdownRunsAcrossTheServerClocksWrap) {
    OpenMenu();
    LogCapture log;
    UiDriver::Click("Play");
    Frames();
    // The room stores the moment the countdown started, which is still a large positive number
    // here. The end, 5 s later, lies beyond the wrap.
    const int32_t at = std::get<int32_t>(Room().props.at("AutoCon"));
    EXPECT_GT(at, INT32_MAX - 2500);
    auto* timer = FindObjectOfType<LobbyCountdownTimer>();
    ASSERT_TRUE(timer && timer->isRunning());
    EXPECT_NEAR(timer->TimeRemaining(), 5.0f, 0.2f);
    EXPECT_TRUE(log.Contains("Timer \"AutoCon\" started."));
    // The remaining time is right only if the elapsed time is taken modulo 2^32. From INT32_MAX -
    // 2400, for example, 3000 ms later the clock reads INT32_MIN + 599, and the wrapped difference
    // is still 3000, leaving 2 s.
    Seconds(3.0); // past the wrap
    EXPECT_LT(NetworkService::ServerTimestamp(), 0);
    EXPECT_NEAR(timer->TimeRemaining(), 2.0f, 0.2f);
    EXPECT_EQ(log.Count("START GAME"), 0);
    // Brings the total to about 5.3 s, just past the end, so the one start must come from the
    // countdown running out and neither from the wrap nor from a repeat.
    Seconds(2.2);
    EXPECT_EQ(log.Count("START GAME"), 1);
    EXPECT_FALSE(timer->isRunning());
}

} // namespace
