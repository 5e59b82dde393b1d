// The avatar's root pose from its owner to a copy: interpolated a little behind, through loss, snapping on a
// teleport, refusing malformed or foreign snapshots.
#include "AvatarFixture.h"

#include "engine/av/Animator.h"
#include "engine/math/Math.h"

#include <cmath>

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// Checks the snapshots that carry an avatar's root pose and two animator values from its owner to
// the copies. Where a scripted peer is the owner, it sends states stamped with server time, and
// the engine's copy is compared with the point the path had reached 0.1 s before the present
// server time. One test reverses the roles and counts what the engine sends for its own avatar.
// Both sides work from the server's clock, so stamps and expected positions can be compared
// directly.
class TransformSyncTest : public AvatarTest {
protected:
    // The owner runs a circle of radius 6 at 4 m/s, in server time.
    static Vector3 Path(double seconds) {
        // Angle is distance over radius: 4 m/s on a 6 m circle is about 0.67 rad/s, so a 10 s run
        // covers slightly more than one lap, starting at (6, 0, 0).
        const double a = seconds * 4.0 / 6.0;
        return Vector3(static_cast<float>(6 * std::cos(a)), 0, static_cast<float>(6 * std::sin(a)));
    }
    // Position, an identity rotation (x, y, z), "Forward" 0.5 and "OnGround" true.
    static std::vector<float> State(const Vector3& p) { return {p.x, p.y, p.z, 0, 0, 0, 0.5f, 1}; }
};

TEST_F(TransformSyncTest, ACopyFollowsItsOwnerThroughAQuarterOfTheSnapshotsLost) {
    // The room starts without ordinary peers; the owner joins afterwards over its own lossy link.
    EngineMastersRoom(0);
    LinkConditions lossy;
    lossy.loss = 0.25;
    lossy.jitterMs = 10;
    TestClient& owner = LossyPeer("owner", lossy);
    Frames(5);
    owner.conn.JoinRoom("R");
    Frames(10);
    ASSERT_TRUE(owner.conn.InRoom());
    const int32_t view = owner.conn.CreateObject("Character", Path(0), kIdentity, false);
    Frames(5);
    GameObject& copy = NetworkService::FindView(view)->gameObject();
    auto* animator = copy.GetComponent<CharacterController>()->CharacterAnimator.get();

    const int32_t start = owner.conn.ServerTimestamp();
    float worst = 0, total = 0;
    int measured = 0;
    int64_t nextSend = 0;
    for (int64_t ms = 0; ms <= 10000; ms += 20) {
        hub->Advance(20, [&] {
            for (auto& p : peers)
                p->conn.Service();
            const int32_t now = owner.conn.ServerTimestamp();
            // Widened before subtracting, so the difference of two 32-bit timestamps cannot
            // overflow.
            const int64_t t = static_cast<int64_t>(now) - start;
            // Sending depends on elapsed server time and not on how often this callback runs,
            // which keeps snapshots at least 100 ms apart.
            if (t >= nextSend) {
                owner.conn.Call(view, TransformSync::kCall, CallTarget::Others, 0,
                                {now, State(Path(t / 1000.0))}, Channel::Unreliable);
                nextSend = t + 100;
            }
        });
        Engine::Step(0.02);
        // The first half second is left out, while the copy is still collecting its first
        // snapshots and some of those may be lost.
        if (ms < 500) continue;
        // The copy is drawn 0.1 s behind: 3000 ms after the start it should stand at Path(2.9).
        const double shown = (NetworkService::ServerTimestamp() - start) / 1000.0 - 0.1;
        const float error = Distance(copy.transform().position(), Path(shown));
        worst = std::max(worst, error);
        total += error;
        ++measured;
    }
    // At 4 m/s, 0.5 m is an eighth of a second of running, and the mean limit of 0.1 m is 25 ms.
    EXPECT_LT(worst, 0.5f);
    EXPECT_LT(total / measured, 0.1f);
    EXPECT_NEAR(animator->GetFloat("Forward"), 0.5f, 1e-4f);
    EXPECT_TRUE(animator->GetBool("OnGround"));
    RecordProperty("worstErrorMetres", std::to_string(worst));
}

// Snaps the copy far away first, so that any bad snapshot let through would pull it visibly from
// (50, 0, 0).
TEST_F(TransformSyncTest, ATeleportSnapsAndBadSnapshotsAreRefusedWhole) {
    EngineMastersRoom(2);
    TestClient& owner = *peers[0];
    const int32_t view = owner.conn.CreateObject("Character", Vector3(0, 0, 0), kIdentity, false);
    Frames(5);
    GameObject& copy = NetworkService::FindView(view)->gameObject();
    auto* sync = copy.GetComponent<TransformSync>();

    owner.conn.Call(view, TransformSync::kSnapCall, CallTarget::Others, 0,
                    {owner.conn.ServerTimestamp(), State(Vector3(50, 0, 0))}, Channel::Unreliable);
    Frames(1);
    EXPECT_EQ(copy.transform().position(), Vector3(50, 0, 0)) << "at once, not 100 ms later";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withNan = State(Vector3(1, 1, 1));
    withNan[2] = nan;
    struct Case {
        const char* name;
        std::vector<float> state;
        int32_t sender;
        const char* log;
    };
    // The fourth case has a rotation whose x and y squares add up to 1.62. A unit quaternion's
    // squares sum to 1, so no w could complete it.
    const Case cases[] = {
        {"too short", {0, 1, 2, 3}, 2, "refused"},
        {"too long", std::vector<float>(20, 0.0f), 2, "refused"},
        {"not finite", withNan, 2, "refused"},
        {"not a rotation", {1, 1, 1, 0.9f, 0.9f, 0, 0, 1}, 2, "refused"},
        {"from a player who does not control it", State(Vector3(1, 1, 1)), 3, "does not control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The stamp is current, so a refusal comes from the state or the sender and not from the
        // snapshot's age.
        Forge(*sync, TransformSync::kCall, {NetworkService::ServerTimestamp(), c.state}, c.sender);
        EXPECT_TRUE(log.Contains(c.log));
        // The one snapshot left is the teleport's own; a refused one must not enter the buffer
        // even for a moment.
        EXPECT_EQ(sync->bufferedSnapshots(), 1);
    }
    // Ten frames are 0.2 s, longer than the 0.1 s display delay, so a wrongly buffered pose would
    // have come into view by now.
    Frames(10);
    EXPECT_EQ(copy.transform().position(), Vector3(50, 0, 0));
}

} // namespace

namespace {

// Counts the engine's sends in four situations: resting, running straight, turning and lying down.
// The count only grows, so each phase compares it with a value taken at its start.
TEST_F(TransformSyncTest, TheOwnerSendsWhatTheCopiesCannotPredict) {
    EngineMastersRoom(1);
    Floor(0, 200);
    TestClient& peer = *peers[0];
    GameObject* mine = NetworkService::Instantiate("Character", Vector3(0, 0, 0), kIdentity);
    auto* controller = mine->GetComponent<CharacterController>();
    Frames(60);
    auto count = [&] { return Heard(peer, TransformSync::kCall).size(); };
    const size_t resting = count();
    Frames(100); // 2 s at rest
    // At rest about one snapshot per second still goes out; the tolerance of 1 allows for where
    // the interval falls.
    EXPECT_NEAR(static_cast<double>(count() - resting), 2, 1);

    // Straight on, the copies' extrapolation holds: one snapshot per 0.25 s is enough.
    size_t before = count();
    PlayerCharacterInputs run;
    run.MoveAxisForward = 1;
    run.CameraRotation = kIdentity;
    for (int i = 0; i < 100; ++i) {
        controller->SetInputs(run);
        Frames(1);
    }
    // Two seconds at 0.25 s spacing give 8 snapshots. The upper limit leaves room for extra ones
    // while the avatar speeds up, which extrapolation cannot foresee.
    EXPECT_GE(count() - before, 8u);
    EXPECT_LE(count() - before, 12u);
    // Turning, every 0.1 s.
    before = count();
    for (int i = 0; i < 100; ++i) {
        // Turns the camera by 3 degrees per 0.02 s step, 150 degrees per second. The run's
        // direction follows it, so a straight prediction soon goes wrong.
        run.CameraRotation = AngleAxis(static_cast<float>(i) * 3, Vector3Up);
        controller->SetInputs(run);
        Frames(1);
    }
    EXPECT_NEAR(static_cast<double>(count() - before), 20, 2);

    mine->GetComponent<Character>()->UnpinPuppet();
    Frames(5);
    const size_t down = count();
    const size_t streamed = Heard(peer, "RpcSyncRigidbodyVelocities").size();
    Frames(50);
    EXPECT_LE(count() - down, 2u) << "the ragdoll's stream carries the fall";
    EXPECT_GE(Heard(peer, "RpcSyncRigidbodyVelocities").size() - streamed, 4u);
}

} // namespace

namespace {

// Uses an ordinary link and a constant speed, so the remaining error comes from how the copy fills
// the gaps.
TEST_F(TransformSyncTest, ACopyExtrapolatesAStraightRunBetweenSparseSnapshots) {
    EngineMastersRoom(1);
    TestClient& owner = *peers[0];
    const int32_t view = owner.conn.CreateObject("Character", Vector3(0, 0, 0), kIdentity, false);
    Frames(5);
    GameObject& copy = NetworkService::FindView(view)->gameObject();
    const int32_t start = owner.conn.ServerTimestamp();
    const auto at = [](double s) { return Vector3(0, 0, static_cast<float>(8 * s)); };
    float worst = 0;
    int64_t nextSend = 0;
    for (int64_t ms = 0; ms <= 4000; ms += 20) {
        hub->Advance(20, [&] {
            owner.conn.Service();
            const int32_t now = owner.conn.ServerTimestamp();
            if (now - start >= nextSend) {
                owner.conn.Call(view, TransformSync::kCall, CallTarget::Others, 0,
                                {now, State(at((now - start) / 1000.0))}, Channel::Unreliable);
                // At 8 m/s, snapshots 250 ms apart lie 2 m apart. Drawn 0.1 s behind, the copy
                // must run up to about 0.15 s past the newest one; holding still there would leave
                // it about 1.2 m short, far over the 0.1 m limit.
                nextSend = now - start + 250;
            }
        });
        Engine::Step(0.02);
        // Extrapolating needs a speed, so measuring starts after the first few snapshots have
        // arrived.
        if (ms < 600) continue;
        const double shown = (NetworkService::ServerTimestamp() - start) / 1000.0 - 0.1;
        worst = std::max(worst, Distance(copy.transform().position(), at(shown)));
    }
    EXPECT_LT(worst, 0.1f);
}

} // namespace
