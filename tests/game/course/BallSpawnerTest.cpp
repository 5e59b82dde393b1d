#include "game/course/BallSpawner.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/CourseTriggers.h"
#include "net/service/NetworkView.h"
#include "net/service/TransformSync.h"
#include "tests/net/service/ServiceFixture.h"

using namespace tumblix;
using namespace tumblix::game;

namespace {

class BallSpawnerTest : public tumblix::testkit::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        RegisterBallTemplate();
    }
    // A launcher leaning 30 degrees back about x, its launch point a child, placed as a map places it.
    BallSpawner& Launcher(float shootingDelay = 0.5f) {
        GameObject& g = GameObject::Create("Launcher");
        g.SetActive(false);
        g.transform().SetPositionAndRotation(Vector3(0, 2, 0), Euler(-30, 0, 0));
        GameObject& point = g.CreateChild("Left [Projectile Parent]");
        point.transform().SetLocalPosition(Vector3(0, 1, 0));
        auto& s = g.AddComponent<BallSpawner>();
        s.shootingDelay = shootingDelay;
        s.power = 10;
        g.SetActive(true);
        return s;
    }
    static int Balls() {
        int n = 0;
        for (auto* ball : FindObjectsOfType<CourseBall>())
            n += ball->gameObject().destroyQueued() ? 0 : 1;
        return n;
    }
    // Frames of one physics step each.
    void Steps(int n) { Frames(n); }
};

TEST_F(BallSpawnerTest, TheMasterGrowsWaitsShootsAndPreparesTheNextBall) {
    EngineMastersRoom(1);
    auto& peer = *peers[0];
    BallSpawner& s = Launcher();
    Steps(1);
    GameObject* ball = s.currentArrow.get();
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(Approximately(ball->transform().position(), s.arrowsParent->transform().position()));
    EXPECT_TRUE(ball->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(s.arrowReady);
    Steps(12); // 0.25 s of growth
    EXPECT_TRUE(s.arrowReady);
    EXPECT_EQ(ball->transform().localScale(), Vector3(1));
    EXPECT_TRUE(ball->GetComponent<Rigidbody>()->isKinematic());
    Steps(26); // the wait, then the launch along the launcher's up axis
    Rigidbody* body = ball->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic());
    EXPECT_GT(s.delayToSpawn, 0);
    const Vector3 up = s.transform().up();
    EXPECT_NEAR(Dot(body->velocity(), up), 10 / body->mass(), 0.3f);
    Steps(52); // a second of flight, then a new ball
    EXPECT_NE(s.currentArrow.get(), ball);
    EXPECT_NE(s.currentArrow.get(), nullptr);
    EXPECT_FALSE(s.arrowReady);
    // The peer got a copy of each.
    EXPECT_EQ(peer.events.created.size(), 2u);
}

TEST_F(BallSpawnerTest, OnlyTheMasterLaunchesAndANewMasterTakesOverWithAFreshBall) {
    auto& host = PeerMastersRoom();
    BallSpawner& s = Launcher();
    Steps(60);
    EXPECT_EQ(s.currentArrow.get(), nullptr);
    EXPECT_EQ(Balls(), 0);
    LogCapture log;
    host.conn.LeaveRoom();
    Steps(5);
    ASSERT_TRUE(NetworkService::IsMasterClient());
    EXPECT_TRUE(log.Contains("Im the new MasterClient " + NetworkService::NickName()));
    ASSERT_NE(s.currentArrow.get(), nullptr);
    EXPECT_EQ(Balls(), 1);
}

TEST_F(BallSpawnerTest, AMasterSwitchDuringAFlightStillLaunchesTheNewBall) {
    EngineMastersRoom(1);
    BallSpawner& s = Launcher(0);
    Steps(16);
    ASSERT_GT(s.delayToSpawn, 0); // the first ball is flying
    // Taking over again (as after a switch back to this client) prepares a fresh ball...
    LogCapture log;
    s.OnMasterClientSwitched(NetworkService::LocalPlayer());
    GameObject* fresh = s.currentArrow.get();
    Steps(20);
    // ...which is launched, not replaced by another when the old flight's countdown runs out.
    EXPECT_FALSE(fresh->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(Balls(), 2);
}

TEST_F(BallSpawnerTest, AWaitingBallThatIsGoneIsReplacedAndFallenBallsLeaveEveryClient) {
    EngineMastersRoom(1);
    auto& peer = *peers[0];
    BallSpawner& s = Launcher(2);
    Steps(20);
    const int32_t waiting = s.currentArrow->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(NetworkService::Destroy(s.currentArrow.get()));
    Steps(100);
    ASSERT_NE(s.currentArrow.get(), nullptr);
    EXPECT_NE(s.currentArrow->GetComponent<NetworkView>()->ViewID(), waiting);
    // A ball that has fallen below the course is removed by the master, on the peer as well.
    GameObject* ball = s.currentArrow.get();
    const int32_t view = ball->GetComponent<NetworkView>()->ViewID();
    ball->transform().SetPosition(Vector3(0, -40, 0));
    Steps(3);
    EXPECT_EQ(NetworkService::FindView(view), nullptr);
    EXPECT_TRUE(peer.events.Heard("removed " + std::to_string(view)));
    // So is one that enters a kill zone.
    GameObject& zone = GameObject::Create("KillZone");
    zone.transform().SetPosition(Vector3(20, 0, 0));
    zone.AddComponent<BoxCollider>(Vector3(4, 4, 4)).SetTrigger(true);
    zone.AddComponent<KillZone>();
    for (int i = 0; i < 300 && !s.currentArrow; ++i)
        Steps(1);
    ASSERT_NE(s.currentArrow.get(), nullptr);
    const int32_t next = s.currentArrow->GetComponent<NetworkView>()->ViewID();
    s.currentArrow->transform().SetPosition(Vector3(20, 0, 0));
    Steps(3);
    EXPECT_EQ(NetworkService::FindView(next), nullptr);
}

// The master's balls are kinematic copies here, moved by its stream. When it leaves, this client controls
// them: a ball in flight flies on with the velocity its stream last showed (falling, not hanging in the air),
// the ball it held at the launch point goes, and the other clients follow this client's stream.
TEST_F(BallSpawnerTest, ANewMasterTakesOverTheBallsInFlightWithTheirLastVelocity) {
    auto& host = PeerMastersRoom();
    auto& other = Peer("other");
    Steps(3);
    other.conn.JoinRoom("R");
    Steps(3);
    ASSERT_TRUE(other.conn.InRoom());
    BallSpawner& s = Launcher();
    Steps(2);
    const Vector3 launchPoint = s.arrowsParent->transform().position();
    const int32_t flying = host.conn.CreateObject(CourseBall::kTemplate, Vector3(0, 10, 0), kIdentity, true);
    const int32_t waiting = host.conn.CreateObject(CourseBall::kTemplate, launchPoint, kIdentity, true);
    Steps(3);
    GameObject* ball =
        NetworkService::FindView(flying) ? &NetworkService::FindView(flying)->gameObject() : nullptr;
    ASSERT_NE(ball, nullptr);
    Rigidbody* body = ball->GetComponent<Rigidbody>();
    EXPECT_TRUE(body->isKinematic()) << "a copy follows the stream";
    // The host's stream: the ball flies at (3, 4, 0) units per second, ten snapshots a second.
    const Vector3 velocity(3, 4, 0);
    Vector3 at(0, 10, 0);
    for (int i = 0; i < 10; ++i) {
        host.conn.Call(flying, TransformSync::kCall, CallTarget::Others, 0,
                       {host.conn.ServerTimestamp(), std::vector<float>{at.x, at.y, at.z, 0, 0, 0}},
                       Channel::Unreliable);
        Steps(5);
        at += velocity * 0.1f;
    }
    ASSERT_GT(ball->transform().position().x, 1.5f) << "the copy follows the stream";
    const std::size_t heardBefore = other.events.calls.size();

    LogCapture log;
    host.conn.LeaveRoom();
    Steps(2);
    ASSERT_TRUE(NetworkService::IsMasterClient());
    EXPECT_TRUE(log.Contains("Im the new MasterClient"));
    const Vector3 takenAt = ball->transform().position();
    EXPECT_FALSE(body->isKinematic());
    EXPECT_NEAR(body->velocity().x, velocity.x, 0.3f);
    EXPECT_NEAR(body->velocity().y, velocity.y, 0.5f);
    EXPECT_EQ(NetworkService::FindView(waiting), nullptr) << "the held ball is not left at the launch point";
    EXPECT_NE(s.currentArrow.get(), nullptr) << "a fresh one grows there";
    Steps(25); // half a second on: on along x, and falling
    const Vector3 later = ball->transform().position();
    EXPECT_NEAR(later.x - takenAt.x, velocity.x * 0.5f, 0.3f);
    EXPECT_LT(body->velocity().y, velocity.y - 4);
    int streamed = 0;
    for (std::size_t i = heardBefore; i < other.events.calls.size(); ++i)
        streamed +=
            other.events.calls[i].name == TransformSync::kCall && other.events.calls[i].view == flying;
    EXPECT_GT(streamed, 0) << "the other clients now follow this client's stream";
    EXPECT_TRUE(other.events.Heard("removed " + std::to_string(waiting)));
}

} // namespace
