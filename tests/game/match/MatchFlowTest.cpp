// The match as one client plays it: this process's client with scripted peers as the master ("host") and
// as another player ("other"), on the real match scene with small test maps.
#include "game/match/TumblixGameManager.h"

#include "MatchFixture.h"
#include "engine/av/DollyCart.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UiDriver.h"
#include "game/character/CharacterCamera.h"
#include "game/character/CharacterController.h"
#include "game/character/LoockController.h"
#include "game/character/CharacterTemplate.h"
#include "game/character/ThePlayer.h"
#include "game/course/MapLoader.h"
#include "game/match/CourseTriggers.h"
#include "game/match/ShowDataContainer.h"
#include "game/match/TumblixGame.h"
#include "game/match/UiScreens.h"
#include "game/profile/MSave.h"
#include "game/profile/UWorld.h"
#include "game/scenes/GameScenes.h"
#include "net/service/NetworkView.h"
#include "tests/support/EngineTest.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Gameplay::TumblixGameManager;
using testkit::TestClient;

namespace {

// Verdicts are calls to this fixed view id, so a scripted peer can address the match manager
// without having its object.
constexpr int32_t kView = game::kMatchManagerViewId;

std::shared_ptr<const ShowRace> Race(const std::string& map) {
    auto s = std::make_shared<ShowRace>();
    s->ShowMapName = map;
    s->WinPercent = 0.5f;
    s->ProgresionText = "Qualified";
    return s;
}

// A map with its container and start grid; "MapA" also has a one-second intro on dolly carts.
void RegisterMap(const std::string& name, bool intro) {
    // The builder runs at each later load of the map, so it keeps its own copy of the flag.
    SceneManager::Register(name, -1, [intro](Scene& scene) {
        GameObject& grid = scene.CreateObject("Grid");
        grid.transform().SetPosition(Vector3(10, 0, 0));
        GameObject& data = scene.CreateObject("ShowData");
        auto& container = data.AddComponent<ShowDataContainer>();
        container.SpawnPoint = &grid;
        if (!intro) return;
        GameObject& introObject = scene.CreateObject("Intro");
        introObject.SetActive(false);
        auto& cinematic = introObject.AddComponent<CinematicIntro>();
        // Goes over the addresses of the two cart members, so the assignment at the end of the
        // body fills in each of them.
        for (auto* cart : {&cinematic.dollyTarget, &cinematic.dollyCamera}) {
            GameObject& track = introObject.CreateChild("Track");
            auto& path = track.AddComponent<DollyPath>();
            path.SetWaypoints({Vector3(0), Vector3(0, 0, 10)});
            auto& c = track.CreateChild("Cart").AddComponent<DollyCart>();
            c.path = &path;
            c.speed = 1;
            *cart = &c;
        }
        container.cinematicIntro = &cinematic;
    });
}

// Plays whole matches as one client, with a scripted "host" as master and "other" as a third
// player. The usual path is OpenRoom, StartMatch, the host's start time after the intro, the
// countdown, Finish, and then the host's verdict, which leads to the next show or to the end. This
// client's manager reacts to room properties and calls from the hub, so the helpers run frames
// after each message. Show index, show state and profile are static and shared with the game code,
// which is why SetUp renews them.
class MatchFlowTest : public tumblix::testing::MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        // Some tests read a preference with a default to see that it was not written, so values
        // kept in memory from an earlier test must not remain.
        Prefs::Reload();
        UWorld::playerSaveData = std::make_unique<Player>();
        game::RegisterSoundPlayer();
        game::RegisterPlayScene();
        SceneManager::Register(game::kMenuScene, game::kMenuSceneIndex,
                               [](Scene& s) { s.CreateObject("Menu"); });
        RegisterMap("MapA", true);
        RegisterMap("MapB", false);
        SceneManager::Register("Bare", -1, [](Scene&) {});
        game::RegisterCharacterTemplate();
        auto db = std::make_shared<ShowsDatabase>();
        auto fallsOut = std::make_shared<ShowRace>(*Race("MapB"));
        fallsOut->ShowType = ShowType::Elimination;
        // The room's SHOW1 to SHOW3 properties are indices into this list: 0 is MapA, 1 MapB, 2
        // the map without a container and 3 the elimination show. The value -1 picks TestShow.
        db->RaceShows = {Race("MapA"), Race("MapB"), Race("Bare"), fallsOut};
        db->TestShow = Race("MapB");
        shows = db;
        // The index is static and would still hold the last show of the test before.
        TumblixGameManager::ShowIndex = 1;
        introToken = ShowDataContainer::CinematicFinished.Add([this] { ++intros; });
    }
    void TearDown() override {
        // The event is static and its handler holds this fixture, so it has to go before the
        // fixture does.
        ShowDataContainer::CinematicFinished.Remove(introToken);
        MatchFixture::TearDown();
        // Released only after the engine is down, so components that are still closing can read
        // the profile.
        UWorld::playerSaveData.reset();
    }

    // The host's room: show 1 on MapA, show 2 on MapA again, show 3 on MapB; slots 0, 1, 2; this client
    // joins, then "other", who is loaded at once and never plays.
    void OpenRoom(const Properties& shows = {{"SHOW1", 0}, {"SHOW2", 0}, {"SHOW3", 1}}) {
        // The order of joining fixes the actor numbers: the host is 1, this client 2 and "other"
        // 3. The slots and the expected log lines rely on it.
        host = &Peer("host");
        JoinRoom(host);
        other = &Joiner("other");
        Properties room = shows;
        room[TumblixGame::ShowStartPlayersCountKey] = 3;
        host->conn.SetRoomProperties(room);
        for (int32_t actor : {1, 2, 3})
            host->conn.SetPlayerProperties(actor, {{TumblixGame::ShowStartID, actor - 1}});
        // The third player reports its intro as over from the start, so no show has to wait for
        // it.
        other->conn.SetPlayerProperties(other->conn.LocalActor(),
                                        {{TumblixGame::PLAYER_FINISH_CINEMATIC, true}});
        Frames(3);
        me = NetworkService::LocalPlayer().actor;
        ASSERT_EQ(me, 2);
    }
    TumblixGameManager& StartMatch() {
        SceneManager::LoadScene(game::kPlayScene);
        TumblixGameManager* m = TumblixGameManager::Existing();
        EXPECT_TRUE(m);
        // The scene load has already made the manager; the test's shows are put in before the
        // first frame, in which it begins the show.
        m->GameShows = shows;
        Frames(2);
        return *m;
    }
    // Looked up on each call, because loading the match scene again makes a new manager. Valid
    // only while there is one.
    TumblixGameManager& M() { return *TumblixGameManager::Existing(); }

    // Checks before each 0.02 second frame, so a condition that already holds costs no time. The
    // default of 30 seconds is 1500 frames, and the result is checked once more after the last.
    bool WaitFor(const std::function<bool()>& done, double seconds = 30) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02) && !done(); ++i)
            Frames(1);
        return done();
    }
    bool MyFlag(const std::string& key) {
        // Kept as a local copy, since the pointer below leads into its properties.
        const NetPlayer self = NetworkService::LocalPlayer();
        const bool* v = Find<bool>(self.props, key);
        return v && *v;
    }
    bool IntroDone() { return MyFlag(TumblixGame::PLAYER_FINISH_CINEMATIC); }
    // A parent that is switched off hides the widget too. A path that finds nothing also counts as
    // not shown, so a misspelt path would pass a check for false.
    static bool Shown(const std::string& path) {
        GameObject* go = UiDriver::Find(path);
        return go && go->activeInHierarchy();
    }
    // This client's intro of the current show is over and the room knows it.
    void WaitForIntroEnd() {
        // Each show ends one intro on this client, so the count has to reach the show's number; in
        // show 2 the first show's intro alone is not enough.
        ASSERT_TRUE(WaitFor([&] { return intros >= TumblixGameManager::ShowIndex; }));
        Frames(2);
        ASSERT_TRUE(IntroDone());
    }
    // The host's part of the show's start: the start time once this client's intro is over.
    void HostStartsCountdown() {
        WaitForIntroEnd();
        // Uses the server's time, which all clients share, and not the clock of one of them.
        host->conn.SetRoomProperties({{"StartTime", host->conn.ServerTimestamp()}});
    }
    void WaitForShowOn() {
        ASSERT_TRUE(WaitFor([] { return TumblixGameManager::ShowOn; }));
    }
    // This client's avatar crosses the finish line.
    void Finish() {
        // Calls the trigger directly with the avatar's own collider, so no run over the course is
        // needed. The frames afterwards carry the finish flag to the room and back.
        ThePlayer* rig = M().LocalPlayer.get();
        ASSERT_TRUE(rig && rig->Controller);
        GameObject& line = GameObject::Create("FinishLine");
        line.AddComponent<FilishPoint>().OnTriggerEnter(rig->Controller->GetComponent<Collider>());
        Destroy(&line);
        Frames(3);
    }
    // Leaving out the recipient, or passing 0, sends the verdict to this client. Actor numbers
    // begin at 1, so 0 is free for that.
    void HostSends(const std::string& verdict, int32_t to = 0) {
        host->conn.Call(kView, verdict, CallTarget::One, to ? to : me, {});
        Frames(3);
    }
    // A whole show with the host as master, ending in the host's verdict for this client.
    void PlayShowWithHost(const std::string& verdict) {
        // The order matters: a verdict that arrives before the show has started on this client is
        // ignored.
        HostStartsCountdown();
        WaitForShowOn();
        Finish();
        EXPECT_FALSE(TumblixGameManager::ShowOn);
        HostSends(verdict);
    }
    // The rest of the match with this client as the master, until it has won.
    void PlayToTheEndAsMaster() {
        while (TumblixGameManager::ShowIndex <= TumblixGame::LastShowIndex) {
            const int show = TumblixGameManager::ShowIndex;
            // When the handover comes after this client has finished, the show has already ended
            // here and only the verdict is missing, so a second finish is skipped.
            if (!M().showEnded()) {
                WaitForShowOn();
                Finish();
            }
            ASSERT_TRUE(WaitFor([&] { return M().hasVerdict(); })) << "show " << show;
            // The last show has no successor; waiting for the index to move on would fail.
            if (show == TumblixGame::LastShowIndex) break;
            // Ten seconds leave room for the five-second pause between two shows.
            ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == show + 1; }, 10));
        }
        EXPECT_TRUE(Shown("Canvas/Finish/Win"));
    }
    int DailyChestPoints() const { return UWorld::playerSaveData->rewards.dailyChestPoint; }
    std::vector<std::string> Progressions() {
        std::vector<std::string> out;
        // Gives one entry per event, such as "Start Level1", in the order in which they were
        // reported.
        for (const auto& e : Analytics::Events("progression"))
            out.push_back(e["status"].get<std::string>() + " " + e["progression01"].get<std::string>());
        return out;
    }

    std::shared_ptr<const ShowsDatabase> shows;
    TestClient* host = nullptr;
    TestClient* other = nullptr;
    int32_t me = 0;
    int intros = 0; // intro ends on this client
    CallbackToken introToken;
};

// Touch mode comes first, and its look pad turns the camera: a drag to the right over it turns the view to
// the right while the pointer moves, and nothing once it has left.
TEST_F(MatchFlowTest, InTouchModeADragOverTheLookPadTurnsTheCamera) {
    OpenRoom();
    StartMatch();
    HostStartsCountdown();
    WaitForShowOn();
    ASSERT_TRUE(M().LocalPlayer && M().OrbitCamera);
    EXPECT_TRUE(M().LocalPlayer->MobileInput);
    const LoockController* pad = UiDriver::FindWidget<LoockController>("LookPad");
    ASSERT_NE(pad, nullptr);
    // With a sensitivity of 0 the view could not turn, and the drag below would fail for a reason
    // that is hard to see.
    EXPECT_GT(pad->cameraSensitivity, 0);
    CharacterCamera& orbit = *M().OrbitCamera;
    const Vector3 before = orbit.PlanarDirection;
    ASSERT_EQ(UiDriver::Hover("LookPad"), UiResult::Delivered);
    for (int i = 0; i < 10; ++i) {
        UiDriver::HoverMove({20, 0});
        Frames(1);
    }
    const Vector3 turned = orbit.PlanarDirection;
    // 20 canvas units a frame for 10 frames: 200 units of the pad's 960, about 40 degrees at 12 a second.
    EXPECT_GT(Angle(before, turned), 20);
    EXPECT_GT(Cross(before, turned).y, 0) << "to the right, about the vertical";
    UiDriver::Unhover();
    Frames(3);
    // The pointer is off the pad, so the view keeps its direction apart from rounding.
    EXPECT_LT(Angle(turned, orbit.PlanarDirection), 0.01f);
}

TEST_F(MatchFlowTest, ThreeShowsFromStartToTheWinWithTheSameMapDrawnTwice) {
    LogCapture log;
    OpenRoom();
    TumblixGameManager& manager = StartMatch();
    EXPECT_TRUE(log.Contains("Start Show : 1"));
    EXPECT_FALSE(TumblixGameManager::ShowOn);
    EXPECT_FALSE(MyFlag(TumblixGame::ShowCheck));
    ASSERT_TRUE(SceneManager::GetSceneByName("MapA"));
    // The rig stands on slot 1 of the grid at (10, 0, 0), facing as the manager does.
    ASSERT_TRUE(manager.LocalPlayer);
    // Row 1 of the first column: 1.5 * (1 - 5) = -6 along z and -1.5 along x, which from the
    // grid's origin gives (8.5, 0, -6).
    const Vector3 slot1 = Vector3(10, 0, 0) + Vector3(0, 0, 1) * (1.5f * (1 - 5)) + Vector3(1, 0, 0) * -1.5f;
    EXPECT_NEAR(glm::distance(manager.LocalPlayer->transform().position(), slot1), 0, 1e-4);
    EXPECT_EQ(UiDriver::FindWidget<RichText>("ShowProgress")->text(), "0/1");
    EXPECT_EQ(UiDriver::FindWidget<RichText>("ProgresionText")->text(), "Qualified");

    // The intro ends at the look-at cart's arrival plus a second; the host starts the countdown.
    Seconds(1.9);
    EXPECT_FALSE(IntroDone());
    Seconds(0.4);
    EXPECT_TRUE(IntroDone());
    EXPECT_EQ(log.Count("Finished Cinematic"), 1);
    HostStartsCountdown();
    // Just short of the ten-second countdown, so the show must still be off.
    Seconds(9.8);
    EXPECT_FALSE(TumblixGameManager::ShowOn);
    WaitForShowOn();
    EXPECT_TRUE(log.Contains("Game Started"));
    Finish();
    EXPECT_TRUE(Shown("Canvas/Finish/Passed"));
    EXPECT_TRUE(log.Contains("Show Finished NEXT!!!"));
    EXPECT_FALSE(log.Contains("Player has : ")) << "only the master judges";
    HostSends("PassedShow");
    EXPECT_TRUE(log.Contains("PassedShow"));

    // Show 2 on the same map: unloaded and built afresh five seconds later; the rig is teleported.
    Ref<ShowDataContainer> first = FindObjectOfType<ShowDataContainer>();
    // Together with the short wait below this brackets the five seconds: not yet after 4.9, but
    // within 0.2 more.
    Seconds(4.9);
    EXPECT_EQ(TumblixGameManager::ShowIndex, 1);
    ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == 2; }, 0.2));
    Frames(3);
    EXPECT_FALSE(first);
    EXPECT_TRUE(FindObjectOfType<ShowDataContainer>());
    EXPECT_EQ(SceneManager::sceneCount(), 2) << "the match scene and one map";
    EXPECT_FALSE(Shown("Canvas/Finish/Passed"));
    // Cleared for the new show; left over from show 1 it would count this player as finished
    // already.
    EXPECT_FALSE(MyFlag(TumblixGame::ShowCheck));
    // The avatar is teleported back onto its slot (it may have dropped since: the test maps have no floor).
    const Vector3 avatarAt = manager.LocalPlayer->Controller->transform().position();
    EXPECT_NEAR(avatarAt.x, slot1.x, 1e-3);
    EXPECT_NEAR(avatarAt.z, slot1.z, 1e-3);
    PlayShowWithHost("PassedShow");

    // Show 3 on MapB, which has no intro: its end comes a second after the load.
    ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == 3; }, 6));
    Seconds(0.9);
    // Shows 1 and 2 gave one intro end each, and the third is still to come.
    EXPECT_EQ(intros, 2);
    Seconds(0.2);
    EXPECT_EQ(intros, 3);
    EXPECT_TRUE(log.Contains("No Cinematic"));
    EXPECT_TRUE(SceneManager::GetSceneByName("MapB"));
    EXPECT_FALSE(SceneManager::GetSceneByName("MapA"));
    PlayShowWithHost("GameWon");
    EXPECT_TRUE(Shown("Canvas/Finish/Win"));
    EXPECT_EQ(DailyChestPoints(), 25);
    EXPECT_EQ(Prefs::GetInt("BattlePoint"), 350);
    EXPECT_EQ(Prefs::GetInt("ShowRateUS"), 1);
    EXPECT_TRUE(SaveUtility::MSave::Exist());
    EXPECT_TRUE(log.Contains("Chest Added"));
    // A start and a completion for each show in order, and no failure among them.
    EXPECT_EQ(Progressions(),
              (std::vector<std::string>{"Start Level1", "Complete Level1", "Start Level2", "Complete Level2",
                                        "Start Level3", "Complete Level3"}));

    // The winner stays until it quits.
    Seconds(10);
    EXPECT_TRUE(Shown("Canvas/Finish/Win"));
    ASSERT_EQ(UiDriver::Click("Canvas/Finish/Win/Quit"), UiResult::Delivered);
    Frames(3);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), game::kMenuScene);
    EXPECT_FALSE(NetworkService::InRoom());
}

// The parameter is the number of the show in which this client is eliminated.
class EliminationTest : public MatchFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(EliminationTest, RewardsByShowThenBackToTheMenu) {
    const int show = GetParam();
    // A value of -1 for battlePoints means the preference was never written, since that is the
    // default it is read with.
    struct Reward {
        int points, battlePoints;
    };
    // Indexed by show - 1. Passing a show adds no points itself: going out in show 2 gives 20, not
    // 15 + 20.
    const Reward expected[] = {{15, 100}, {20, 200}, {5, -1}};
    LogCapture log;
    OpenRoom();
    StartMatch();
    // Passes the shows before the tested one, so the elimination meets a match in the usual state.
    for (int s = 1; s < show; ++s) {
        PlayShowWithHost("PassedShow");
        ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == s + 1; }, 6));
    }
    PlayShowWithHost("EliminatePlayer");
    Time::SetTimeScale(0); // the wait before leaving runs on unscaled time
    EXPECT_TRUE(log.Contains("PlayerEliminated"));
    EXPECT_TRUE(Shown("Canvas/Finish/Eliminated"));
    EXPECT_EQ(Shown("Canvas/Finish/EliminatedReward"), show == 3);
    EXPECT_EQ(DailyChestPoints(), expected[show - 1].points);
    EXPECT_EQ(Prefs::GetInt("BattlePoint", -1), expected[show - 1].battlePoints);
    // 2.9 seconds and then 0.2 more bracket the three-second wait before the client leaves.
    Seconds(2.9);
    EXPECT_TRUE(NetworkService::InRoom());
    Seconds(0.2);
    EXPECT_FALSE(NetworkService::InRoom());
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), game::kMenuScene);
}

INSTANTIATE_TEST_SUITE_P(Shows, EliminationTest, ::testing::Values(1, 2, 3));

TEST_F(MatchFlowTest, QuittingBeforeTheEliminationWaitIsOverLeavesOnce) {
    OpenRoom();
    StartMatch();
    PlayShowWithHost("EliminatePlayer");
    // Five seconds run past the three-second wait. If it were still pending after the click, the
    // menu would load a second time and the count would be 2.
    int menus = 0;
    auto loaded = SceneManager::sceneLoaded().Add(
        [&](Scene& s, LoadSceneMode) { menus += s.name() == game::kMenuScene; });
    ASSERT_EQ(UiDriver::Click("Canvas/Finish/Eliminated/Quit"), UiResult::Delivered);
    Seconds(5);
    // The handler refers to a local variable, so it has to be removed before the test returns.
    SceneManager::sceneLoaded().Remove(loaded);
    EXPECT_EQ(menus, 1);
}

TEST_F(MatchFlowTest, AMapWithoutContainerStartsAtTheWorldOriginAndAFallInAnEliminationShowIsOut) {
    LogCapture log;
    // Show 1 uses the map without a container; shows 2 and 3 use the elimination show on MapB.
    OpenRoom({{"SHOW1", 2}, {"SHOW2", 3}, {"SHOW3", 3}});
    TumblixGameManager& manager = StartMatch();
    EXPECT_TRUE(log.Contains("Map \"Bare\" has no ShowDataContainer"));
    // The same slot 1 without a grid to start from: (-1.5, 0, -6) along the world axes.
    const Vector3 slot1 = Vector3(0, 0, 1) * (1.5f * (1 - 5)) + Vector3(1, 0, 0) * -1.5f;
    ASSERT_TRUE(manager.LocalPlayer);
    EXPECT_NEAR(glm::distance(manager.LocalPlayer->transform().position(), slot1), 0, 1e-4);
    // Without a container the intro end still comes, one second after the load: not at 0.9, but by
    // 1.1.
    Seconds(0.9);
    EXPECT_EQ(intros, 0);
    Seconds(0.2);
    EXPECT_EQ(intros, 1);
    PlayShowWithHost("PassedShow");

    // Show 2's asset says Elimination: a fall takes the player out, and the race rule counts it finished.
    ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == 2; }, 6));
    HostStartsCountdown();
    WaitForShowOn();
    ThePlayer* rig = manager.LocalPlayer.get();
    GameObject& pit = GameObject::Create("Pit");
    // Passes the avatar's collider straight to the kill zone, as a fall into it would.
    pit.AddComponent<KillZone>().OnTriggerEnter(rig->Controller->GetComponent<Collider>());
    Frames(3);
    EXPECT_TRUE(MyFlag(TumblixGame::ShowCheck));
    EXPECT_TRUE(manager.showEnded());
    EXPECT_FALSE(rig->Controller->MeshRoot->activeSelf()) << "hidden on every client";
}

// The moments in the order of a show, each leaving a different part of the master's work undone.
enum class MasterLeaves { BeforeItsIntroEnds, DuringTheCountdown, DuringTheShow, BeforeTheVerdicts };

class MasterLeavesTest : public MatchFlowTest, public ::testing::WithParamInterface<MasterLeaves> {};

TEST_P(MasterLeavesTest, TheNewMasterCarriesTheMatchToItsEnd) {
    LogCapture log;
    OpenRoom();
    StartMatch();
    // This client is the next to become master once the host is gone, and the frames let that news
    // arrive. The check inside ends only the lambda when it fails, not the test.
    auto hostLeaves = [&] {
        host->conn.LeaveRoom();
        Frames(3);
        ASSERT_TRUE(NetworkService::IsMasterClient());
    };
    switch (GetParam()) {
    case MasterLeaves::BeforeItsIntroEnds:
        // In show 2 the room still holds show 1's start time: the new master must not take it for this one.
        PlayShowWithHost("PassedShow");
        ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == 2; }, 6));
        // Waits for this client's intro but sends no start time for show 2, so only the old one is
        // in the room when the host leaves.
        WaitForIntroEnd();
        hostLeaves();
        break;
    case MasterLeaves::DuringTheCountdown:
        HostStartsCountdown();
        // Three of about ten seconds: the start time is set, but the show is not on yet.
        Seconds(3);
        hostLeaves();
        break;
    case MasterLeaves::DuringTheShow:
        HostStartsCountdown();
        WaitForShowOn();
        hostLeaves();
        break;
    case MasterLeaves::BeforeTheVerdicts:
        HostStartsCountdown();
        WaitForShowOn();
        Finish();
        ASSERT_TRUE(M().showEnded());
        // The scripted host stays silent and this client is not the master yet, so no verdict may
        // appear in this second. It has to come after the handover.
        Seconds(1);
        EXPECT_FALSE(M().hasVerdict());
        hostLeaves();
        break;
    }
    PlayToTheEndAsMaster();
    // The full reward once, and a single "GameWon" line below: the change of master neither loses
    // nor doubles the win.
    EXPECT_EQ(DailyChestPoints(), 25);
    EXPECT_EQ(log.Count("GameWon"), 1);
}

INSTANTIATE_TEST_SUITE_P(Moments, MasterLeavesTest,
                         ::testing::Values(MasterLeaves::BeforeItsIntroEnds, MasterLeaves::DuringTheCountdown,
                                           MasterLeaves::DuringTheShow, MasterLeaves::BeforeTheVerdicts));

TEST_F(MatchFlowTest, VerdictsCountOnlyFromTheCurrentMasterOncePerShowAndOnlyOnceItHasStarted) {
    LogCapture log;
    OpenRoom();
    StartMatch();
    HostSends("PassedShow");
    EXPECT_TRUE(log.Contains("ignored: show 1 has not started on this client"));
    HostStartsCountdown();
    WaitForShowOn();

    // Another player's call is turned down by the server; one that got through is turned down here.
    other->conn.Call(kView, "GameWon", CallTarget::One, me, {});
    Frames(3);
    EXPECT_FALSE(other->events.refusals.empty());
    // Hands the call straight to the view, past the server, so the client's own check of the
    // sender is what turns it down.
    NetworkService::FindView(kView)->Dispatch(NetCall{other->conn.LocalActor(), kView, "GameWon", {}});
    EXPECT_TRUE(log.Contains("Verdict \"GameWon\" from player 3 ignored: not from the master client"));
    EXPECT_FALSE(M().hasVerdict());
    EXPECT_EQ(DailyChestPoints(), 0);

    Finish();
    HostSends("PassedShow");
    EXPECT_TRUE(M().hasVerdict());
    HostSends("EliminatePlayer");
    EXPECT_TRUE(
        log.Contains("Verdict \"EliminatePlayer\" from player 1 ignored: show 1 has had its verdict"));
    // Passing gives no points and the late elimination was ignored, so its 15 points for show 1
    // are missing.
    EXPECT_EQ(DailyChestPoints(), 0);
    EXPECT_FALSE(Shown("Canvas/Finish/Eliminated"));
    // The first verdict still holds: the match goes on to show 2.
    ASSERT_TRUE(WaitFor([&] { return TumblixGameManager::ShowIndex == 2; }, 6));
}

TEST_F(MatchFlowTest, ASecondManagerRemovesItselfAndLeavesTheMatchAlone) {
    LogCapture log;
    OpenRoom();
    TumblixGameManager& manager = StartMatch();
    HostStartsCountdown();
    WaitForShowOn();
    GameObject::Create("Another").AddComponent<TumblixGameManager>();
    // The newcomer needs frames to find the existing manager and remove itself.
    Frames(3);
    EXPECT_EQ(TumblixGameManager::Existing(), &manager);
    EXPECT_EQ(FindObjectsOfType<TumblixGameManager>().size(), 1u);
    EXPECT_TRUE(TumblixGameManager::ShowOn);
    // A second start line would mean that the newcomer had begun the show again.
    EXPECT_EQ(log.Count("Start Show : "), 1);
}

TEST_F(MatchFlowTest, ALostConnectionShowsANoticeThenGoesBackToTheMenu) {
    OpenRoom();
    StartMatch();
    HostStartsCountdown();
    WaitForShowOn();
    // Cuts the line from the hub's side, so this client does not leave on its own and has to
    // notice the loss.
    hub->Sever(myPeer);
    Frames(3);
    EXPECT_TRUE(Shown("Notice"));
    EXPECT_EQ(Progressions(), (std::vector<std::string>{"Start Level1", "Fail Level1"}));
    EXPECT_FALSE(TumblixGameManager::ShowOn);
    // The notice stays about three seconds: the menu is not there after 2.8, but is after 0.4
    // more.
    Seconds(2.8);
    EXPECT_NE(SceneManager::GetActiveScene()->name(), game::kMenuScene);
    Seconds(0.4);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), game::kMenuScene);
}

TEST_F(MatchFlowTest, AShowIndexOfTheWrongTypeOrRangeFallsBackToTheFirstRaceShow) {
    struct Case {
        const char* name;
        Properties room;
        std::string map, line;
    };
    // Room properties stay from case to case and each one overwrites SHOW1, so the case without it
    // has to be the first. The values -1 and 1 are valid and have no log line to look for.
    const std::vector<Case> cases = {
        {"missing", {}, "MapA", "NEVER EVER SHOUD THIS HAPPEN"},
        {"past the list", {{"SHOW1", 4}}, "MapA", "\"SHOW1\" = 4 is not a race show (0 to 3)"},
        {"negative", {{"SHOW1", -2}}, "MapA", "\"SHOW1\" = -2 is not a race show"},
        {"a text", {{"SHOW1", std::string("1")}}, "MapA", "\"SHOW1\" = \"1\" is not a race show"},
        {"the test show", {{"SHOW1", -1}}, "MapB", ""},
        {"the second race show", {{"SHOW1", 1}}, "MapB", ""},
    };
    OpenRoom({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        if (!c.room.empty()) host->conn.SetRoomProperties(c.room); // "missing" comes first
        Frames(2);
        StartMatch();
        ASSERT_TRUE(M().TheShow);
        EXPECT_EQ(M().TheShow->ShowMapName, c.map);
        if (!c.line.empty()) {
            EXPECT_TRUE(log.Contains(c.line));
        }
        // Leaves the match scene but not the room, so the next case gets a new manager and the
        // host can still set properties.
        SceneManager::LoadScene(game::kMenuScene);
        Frames(2);
    }
    // A database without race shows leaves the match.
    LogCapture log;
    // StartMatch hands this member to the manager, so replacing it here is enough to start with an
    // empty list.
    shows = std::make_shared<ShowsDatabase>();
    StartMatch();
    EXPECT_TRUE(log.Contains("The show database has no race show: leaving the match"));
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), game::kMenuScene);
    EXPECT_FALSE(NetworkService::InRoom());
}

// A show map cut in half builds nothing: no finish line, no intro end. Whether this client plays in the room
// or is its master, the attempt ends with the notice and the menu, and nothing of the show begins.
TEST_F(MatchFlowTest, AShowMapThatFailsToLoadEndsTheAttemptWithANoticeAndTheMenu) {
    // The real assets, with a truncated copy of a shipped map beside them.
    const std::filesystem::path assets = Resources::Root();
    const std::filesystem::path root = tumblix::testing::MakeTempDir("broken-map");
    // Links everything except the maps folder, which is made anew, so the broken map is written
    // beside the shipped files and not among them.
    for (const auto& entry : std::filesystem::directory_iterator(assets))
        if (entry.path().filename() != "maps")
            std::filesystem::create_directory_symlink(entry, root / entry.path().filename());
    std::filesystem::create_directories(root / "maps");
    std::ifstream in(assets / "maps" / "ShortTestMap.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(text.size(), 100u);
    // Half of a JSON document lacks its closing brackets and cannot be parsed.
    std::ofstream(root / "maps" / "Broken.json") << text.substr(0, text.size() / 2);
    Resources::SetRoot(root);
    game::Maps::RegisterScene("Broken");
    // The shared database is read-only, so a copy is extended. The broken show goes to the end as
    // index 4, and the other indices keep their meaning.
    auto db = std::make_shared<ShowsDatabase>(*shows);
    db->RaceShows.push_back(Race("Broken"));
    shows = db;
    const int32_t broken = static_cast<int32_t>(db->RaceShows.size()) - 1;

    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "the master" : "a player");
        LogCapture log;
        if (master) {
            other = &Peer("other");
            // Without a creator this client opens the room itself and so is its master; "other" is
            // connected before but joins only afterwards.
            JoinRoom();
            other->conn.JoinRoom("R");
            Frames(2);
            NetworkService::SetRoomProperties({{"SHOW1", broken}});
            Frames(2);
            ASSERT_TRUE(NetworkService::IsMasterClient());
        } else {
            OpenRoom({{"SHOW1", broken}});
        }
        TumblixGameManager& manager = StartMatch();
        EXPECT_TRUE(log.Contains("Broken.json"));
        EXPECT_TRUE(log.Contains("Show map \"Broken\" failed to load: leaving the match"));
        // A map that failed to load must not be taken for one that loaded without a container,
        // which would start the show at the world origin.
        EXPECT_FALSE(log.Contains("has no ShowDataContainer"));
        EXPECT_TRUE(Shown("Notice"));
        EXPECT_FALSE(manager.LocalPlayer) << "no player on an empty map";
        Seconds(2.8);
        // Near the end of the notice, still no intro end was reported and no show begun, so the
        // room never counts this client as ready.
        EXPECT_FALSE(IntroDone());
        EXPECT_FALSE(TumblixGameManager::ShowOn);
        EXPECT_EQ(intros, 0);
        Seconds(0.4);
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), game::kMenuScene);
        EXPECT_FALSE(NetworkService::InRoom());
        if (master) {
            Frames(3);
            EXPECT_TRUE(other->conn.IsMaster()) << "the room goes on without it";
        }
        // The peers go and the hub gets frames to notice, because the next round creates a room
        // "R" again. The pointers to them are invalid from here until they are set anew.
        peers.clear();
        Frames(2);
    }
    // The root goes back to the default before the folder it points to is deleted.
    Resources::SetRoot({});
    std::filesystem::remove_all(root);
}

} // namespace
