// The puppet behaviour in a real Bullet world: knock-out by hits, falling, getting up by orientation,
// regaining balance, and the switches a remote copy turns off.
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "tests/engine/ragdoll/RagdollFixture.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tumblix::testing {
namespace {

// Records the puppet's balance and get-up events as strings in the order they fire, so a test can
// compare a whole sequence or just count one kind. Tests disturb the puppet with a hit on the
// chest, sent through its broadcaster, or by changing its state, then check the events, the state
// and the pin weights. The two parameterised suites run the same fixture over a table of hits and
// a table of falls.
class PuppetTest : public RagdollTest {
protected:
    void SetUp() override {
        RagdollTest::SetUp();
        // The listeners go on the puppet that the base SetUp provides, so the base call has to
        // come first.
        puppet().onLoseBalance().Add([this] { events.push_back("lose"); });
        puppet().onRegainBalance().Add([this] { events.push_back("regain"); });
        puppet().onGetUpProne().Add([this] { events.push_back("prone"); });
        puppet().onGetUpSupine().Add([this] { events.push_back("supine"); });
    }
    int Count(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }
    void HitChest(float unpin, const Vector3& impulse) {
        Rigidbody& chest = body(HumanBone::Spine);
        // The point of the hit is 0.1 above the body's position, which gives an impulse along z a
        // lever arm to tip the body as well as push it.
        chest.GetComponent<CollisionBroadcaster>()->Hit(unpin, impulse,
                                                        chest.position() + Vector3(0, 0.1f, 0));
    }
    std::vector<std::string> events;
};

struct HitCase {
    const char* name;
    float unpin;
    float impulse; // N s, along +z
    bool losesBalance;
};

class PuppetHit : public PuppetTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PuppetHit, HitAboveTheThresholdLosesBalanceOnce) {
    const HitCase& c = GetParam();
    // With getting up allowed, a puppet that was knocked out might already be rising after two
    // seconds, and the Unpinned check would fail.
    puppet().canGetUp = false;
    Steps(Seconds(0.5f));
    HitChest(c.unpin, Vector3(0, 0, c.impulse));
    // Checked before any step: the hit lowers the pin weight at once, for the light case and the
    // one without an impulse too.
    EXPECT_LT(ragdoll().muscles()[static_cast<int>(HumanBone::Spine)].pinWeightMultiplier, 1.0f);
    Steps(Seconds(2));
    EXPECT_EQ(Count("lose"), c.losesBalance ? 1 : 0);
    EXPECT_EQ(puppet().state(), c.losesBalance ? PuppetState::Unpinned : PuppetState::Puppet);
    // A puppet that kept its balance has to recover completely, with each pin weight back at
    // exactly 1 and the bodies on their targets.
    if (!c.losesBalance) {
        for (const Muscle& m : ragdoll().muscles())
            EXPECT_EQ(m.pinWeightMultiplier, 1.0f) << m.name;
        EXPECT_LT(MaxError(), 0.01f);
    }
}

// UnpinOnly takes away as much pin weight as Heavy but adds no impulse. It shows that weaker pins
// alone do not cost the puppet its balance.
INSTANTIATE_TEST_SUITE_P(Hits, PuppetHit,
                         ::testing::Values(HitCase{"Light", 1, 20, false}, HitCase{"Heavy", 10, 400, true},
                                           HitCase{"UnpinOnly", 10, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FallCase {
    const char* name;
    float push; // along the body's forward
    // The one event expected between "lose" and "regain".
    const char* getUp;
};

class PuppetFall : public PuppetTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(PuppetFall, ComesToRestGetsUpByOrientationAndRegainsBalance) {
    const FallCase& c = GetParam();
    Steps(Seconds(0.5f));
    // The puppet is unpinned first, so the hit that follows needs no unpin value and serves only
    // as a push: 80 sends it onto its face, -80 onto its back.
    puppet().Unpin();
    HitChest(0, Vector3(0, 0, c.push));
    // -1 means no get-up seen yet. Only the first speed is kept, and the later check for at least
    // 0 proves that one was caught.
    float speedAtGetUp = -1;
    ASSERT_TRUE(StepUntil(12,
                          [&] {
                              if (speedAtGetUp < 0 && puppet().state() == PuppetState::GetUp)
                                  speedAtGetUp = Magnitude(body(HumanBone::Hips).velocity());
                              return puppet().state() == PuppetState::Puppet;
                          }))
        << "still " << static_cast<int>(puppet().state());
    EXPECT_EQ(events, (std::vector<std::string>{"lose", c.getUp, "regain"}));
    EXPECT_GE(speedAtGetUp, 0);
    EXPECT_LT(speedAtGetUp, puppet().maxRestSpeed);
    // The animated body stands where the ragdoll fell, and the ragdoll stands in it.
    const Vector3 root = avatar->transform().position();
    // The absolute value serves both rows, since the backward fall ends at negative z.
    EXPECT_GT(std::abs(root.z), 0.3f);
    // Heights are set to 0 on both sides, because the root and the hips are at different heights
    // and only the spot on the ground matters.
    EXPECT_LT(Distance(Vector3(root.x, 0, root.z),
                       Vector3(body(HumanBone::Hips).position().x, 0, body(HumanBone::Hips).position().z)),
              0.1f);
    Steps(Seconds(1));
    EXPECT_LT(MaxError(), 0.02f);
    EXPECT_EQ(puppet().state(), PuppetState::Puppet);
    for (const Muscle& m : ragdoll().muscles())
        EXPECT_EQ(m.pinWeightMultiplier, 1.0f) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Falls, PuppetFall,
                         ::testing::Values(FallCase{"Forward", 80, "prone"},
                                           FallCase{"Backward", -80, "supine"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PuppetTest, WithoutGetUpItStaysDownUntilTold) {
    puppet().canGetUp = false;
    // Keeps the avatar where it is while the ragdoll lies down, which the exact comparison with
    // the origin below relies on.
    puppet().canMoveTarget = false;
    puppet().knockOutDistance = Mathf::Infinity;
    Steps(Seconds(0.5f));
    // The same hit as the Heavy case, which does knock the puppet out at the default distance.
    HitChest(10, Vector3(0, 0, 400));
    Steps(Seconds(1));
    EXPECT_EQ(puppet().state(), PuppetState::Puppet) << "no knock-out at infinite distance";
    puppet().Unpin();
    Steps(Seconds(5));
    EXPECT_EQ(puppet().state(), PuppetState::Unpinned);
    EXPECT_EQ(avatar->transform().position(), Vector3(0, 0, 0));
    puppet().SetState(PuppetState::GetUp);
    EXPECT_TRUE(
        StepUntil(puppet().getUpDuration + 0.1f, [&] { return puppet().state() == PuppetState::Puppet; }));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "lose");
    // Either side is accepted, since the test does not control which way the ragdoll comes to lie.
    EXPECT_TRUE(events[1] == "prone" || events[1] == "supine");
    EXPECT_EQ(events[2], "regain");
}

TEST_F(PuppetTest, EventsFireOncePerChangeAndListenersComeAndGo) {
    int extra = 0;
    CallbackToken token = puppet().onLoseBalance().Add([&] { ++extra; });
    // A listener's exception must not escape from Unpin(): it has to end up in the log, with the
    // other listeners still counted once.
    puppet().onLoseBalance().Add([] { throw std::runtime_error("listener fault"); });
    LogCapture log;
    puppet().Unpin();
    puppet().Unpin();
    // The third request for a state the puppet is already in. Only a change fires, so one "lose"
    // is expected from all three.
    puppet().SetState(PuppetState::Unpinned);
    EXPECT_EQ(Count("lose"), 1);
    EXPECT_EQ(extra, 1);
    EXPECT_TRUE(log.Contains("listener fault"));
    // Going straight from Unpinned to Puppet counts as regaining balance, even though no get-up
    // was asked for; the repeat below adds nothing.
    puppet().SetState(PuppetState::Puppet);
    puppet().SetState(PuppetState::Puppet);
    EXPECT_EQ(Count("regain"), 1);
    // After the removal the extra count stays at 1, while the fixture's own listener goes on to 2.
    puppet().onLoseBalance().Remove(token);
    puppet().Unpin();
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(Count("lose"), 2);
}

} // namespace
} // namespace tumblix::testing
