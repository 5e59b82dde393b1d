// The hub's channels under loss, duplication and reordering: reliable stays exact, unreliable stays fresh.
#include "NetTestKit.h"

using namespace tumblix;
using namespace tumblix::testkit;

namespace {

// HubTest with a poor link at hand. The first client joins over default conditions and the client
// being watched is added with kBad, so its link is the one that has to cope.
class LossyHubTest : public HubTest {
protected:
    // With 15 ms of jitter, packets sent 1 or 2 ms apart can overtake one another, so reordering
    // needs no setting of its own.
    static constexpr LinkConditions kBad{.delayMs = 20, .jitterMs = 15, .loss = 0.25, .duplicate = 0.25};
};

TEST_F(LossyHubTest, ReliableCallsArriveOnceEachInOrder) {
    TestClient& a = InRoom("a");
    TestClient& b = Add("b", kBad);
    Run(400); // hello and welcome, retried through the loss
    ASSERT_TRUE(b.conn.IsConnected());
    b.conn.JoinRoom("R");
    Run(400);
    ASSERT_TRUE(b.conn.InRoom());
    const int32_t view = a.conn.CreateObject("Character", {}, kIdentity, false);
    for (int i = 0; i < 300; ++i) {
        a.conn.Call(view, "N", CallTarget::Others, 0, {int32_t(i)});
        Run(1);
    }
    Run(2000);
    // Asserted rather than expected, because the loop below indexes 300 entries and would read
    // past the end of a shorter list.
    ASSERT_EQ(b.events.calls.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(std::get<int32_t>(b.events.calls[i].args[0]), i);
    // Without these counters, a link that happened to lose nothing would let the test pass without
    // a single retry.
    EXPECT_GT(hub.GetStats().lost, 0u);
    EXPECT_GT(hub.GetStats().duplicated, 0u);
    EXPECT_GT(hub.GetStats().retransmitted, 0u);
}

TEST_F(LossyHubTest, UnreliableStreamDropsLostAndStaleNeverRepeats) {
    TestClient& a = InRoom("a");
    TestClient& b = Add("b", kBad);
    Run(400);
    b.conn.JoinRoom("R");
    Run(400);
    ASSERT_TRUE(b.conn.InRoom());
    const int32_t view = a.conn.CreateObject("Character", {}, kIdentity, false);
    // Lets the reliable creation settle before the stream starts, since an unreliable call that
    // comes too early is not sent again.
    Run(400);
    for (int i = 0; i < 300; ++i) {
        a.conn.Call(view, "Pose", CallTarget::Others, 0, {int32_t(i)}, Channel::Unreliable);
        Run(2);
    }
    Run(500);
    const auto& calls = b.events.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_LT(calls.size(), 300u);
    // Strictly rising numbers rule out both repeats and late arrivals: 4, 4 fails, and so does 4,
    // 6, 5.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LT(std::get<int32_t>(calls[i - 1].args[0]), std::get<int32_t>(calls[i].args[0]));
    for (const auto& c : calls)
        EXPECT_EQ(c.channel, Channel::Unreliable);
}

TEST_F(LossyHubTest, ServerClosingALinkDeliversWhatItSentFirst) {
    TestClient& old = Add("old", kBad);
    old.conn.Settings().version = "0";
    Run(2000);
    // The refusal is reliable and comes before the close, whatever the loss.
    EXPECT_TRUE(old.events.Heard("refused Hello VersionMismatch"));
    EXPECT_TRUE(old.events.Heard("disconnected VersionMismatch"));
}

} // namespace
