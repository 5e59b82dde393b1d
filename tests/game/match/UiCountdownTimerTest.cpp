// The room-synchronized countdown and the game timer on a server clock that wraps during the count.
#include "game/match/UiCountdownTimer.h"

#include "MatchFixture.h"
#include "engine/core/Log.h"
#include "game/match/TumblixGame.h"
#include "game/match/TumblixGameManager.h"

#include <climits>

using namespace tumblix;
using Assets::Scripts::Gameplay::TumblixGameManager;

namespace {

class UiCountdownTimerTest : public tumblix::testing::MatchFixture {
protected:
    // The server clock starts 3 s before the 32-bit wrap.
    void SetUp() override { StartHub(static_cast<int64_t>(INT32_MAX) - 3000); }
    void TearDown() override {
        TumblixGame::GameTime = 15011;
        TumblixGameManager::ShowOn = false;
        UiCountdownTimer::OnCountdownTimerHasExpired.Remove(expired_);
        MatchFixture::TearDown();
    }
    UiCountdownTimer& MakeTimer(const std::string& name) {
        GameObject& go = GameObject::Create(name);
        go.SetActive(false);
        auto& timer = go.AddComponent<UiCountdownTimer>();
        timer.Text = &go.CreateChild("Text").AddComponent<RichText>();
        timer.Bg = &go.CreateChild("Bg");
        timer.Bg->SetActive(false);
        go.SetActive(true);
        return timer;
    }
    std::string Label(const UiCountdownTimer& t) { return t.Text->text(); }

    int expiries = 0;
    CallbackToken expired_ = UiCountdownTimer::OnCountdownTimerHasExpired.Add([this] { ++expiries; });
};

TEST_F(UiCountdownTimerTest, CountsDownAcrossTheWrapThenTheGameTimerEndsOnce) {
    TumblixGame::GameTime = 15;
    JoinRoom();
    UiCountdownTimer& timer = MakeTimer("Countdown");
    Frames(1);
    EXPECT_FALSE(timer.isRunning()) << "no start time in the room yet";
    UiCountdownTimer::SetStartTime();
    Frames(2);
    ASSERT_TRUE(timer.isRunning());
    EXPECT_EQ(Label(timer), " 10 ");
    EXPECT_TRUE(timer.Bg->activeSelf());

    Seconds(8.9);
    EXPECT_LT(NetworkService::ServerTimestamp(), 0) << "the server clock has wrapped";
    EXPECT_EQ(Label(timer), " 1 ");
    EXPECT_EQ(expiries, 0);
    Seconds(0.7);
    EXPECT_EQ(Label(timer), " 0 ");
    Seconds(0.5);
    EXPECT_EQ(expiries, 1);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(Label(timer), "");
    EXPECT_FALSE(timer.Bg->activeSelf());
    EXPECT_NEAR(timer.GameTimeRemaining(), 5.0f, 0.2f);

    // The show is on: the last seconds of the game time overwrite the label, then it fires once.
    TumblixGameManager::ShowOn = true;
    Seconds(1.0);
    EXPECT_EQ(Label(timer), " 4 ");
    EXPECT_TRUE(timer.Bg->activeSelf());
    Seconds(4.5);
    EXPECT_FALSE(timer.Bg->activeSelf());
    const std::string last = Label(timer);
    Seconds(1.0);
    EXPECT_EQ(Label(timer), last) << "silent until the next start time";

    // A client that sees a start time already older than the countdown opens the show at once.
    MakeTimer("Late");
    EXPECT_EQ(expiries, 2);
}

} // namespace
