// Analytics start-up: the first service by platform and prompt answer, the second after its dependency
// check, whose continuation runs on the check's worker thread.
#include "game/services/AnalyticsInit.h"
#include "game/services/LoginAnalyticsInit.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "sdk/analytics/LoginAnalytics.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace tumblix;

// The first test ends with the platform on IPhonePlayer, so TearDown puts LinuxPlayer back itself
// before the base class takes the engine down.
class AnalyticsStartupTest : public tumblix::testing::EngineTest {
protected:
    void TearDown() override {
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        EngineTest::TearDown();
    }
};

TEST_F(AnalyticsStartupTest, TheFirstServiceStartsOnEveryPlatformAndReportsEnterGameOffIPhone) {
    struct Case {
        RuntimePlatform platform;
        TrackingAnswer answer;
        // Both the expected number of progression events and, at the end of the loop, the switch
        // for looking into the event: 0 on iPhone whatever the prompt answer was, 1 elsewhere even
        // when it was Denied.
        size_t enterGame;
    } cases[] = {
        {RuntimePlatform::Android, TrackingAnswer::Denied, 1},
        {RuntimePlatform::LinuxPlayer, TrackingAnswer::Authorized, 1},
        {RuntimePlatform::IPhonePlayer, TrackingAnswer::NotDetermined, 0},
        {RuntimePlatform::IPhonePlayer, TrackingAnswer::Restricted, 0},
        {RuntimePlatform::IPhonePlayer, TrackingAnswer::Denied, 0},
        {RuntimePlatform::IPhonePlayer, TrackingAnswer::Authorized, 0},
    };
    for (const Case& c : cases) {
        // The order matters: the reset gives each case a fresh engine, and the answer and platform
        // are in place before the component exists, so start-up cannot read the previous case's
        // values.
        Engine::Reset();
        AnalyticsConfig config;
        config.trackingAnswer = c.answer;
        Analytics::Configure(config);
        Application::SetPlatform(c.platform);
        GameObject::Create("Analytics").AddComponent<AnalyticsInit>();
        Engine::Step();
        EXPECT_TRUE(Analytics::IsInitialized()) << ToString(c.platform);
        auto events = Analytics::Events("progression");
        // ASSERT rather than EXPECT, because events[0] below must not be indexed when the list is
        // empty.
        ASSERT_EQ(events.size(), c.enterGame) << ToString(c.platform);
        if (c.enterGame) {
            EXPECT_EQ(events[0]["status"], "Undefined");
            EXPECT_EQ(events[0]["progression01"], "EnterGame");
        }
    }
}

TEST_F(AnalyticsStartupTest, TheLoginEventFollowsAnAvailableCheckOnly) {
    for (DependencyStatus status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
        Engine::Reset();
        LoginAnalytics::Configure({.status = status});
        LogCapture log;
        GameObject::Create("Analytics").AddComponent<LoginAnalyticsInit>();
        Engine::Step();
        // The continuation runs on the check's worker thread, so the step alone does not guarantee
        // that the event and the log line are there yet. Reading them without this wait would race
        // with it.
        LoginAnalytics::WaitIdle();
        const bool available = status == DependencyStatus::Available;
        ASSERT_EQ(LoginAnalytics::Events().size(), available ? 1u : 0u);
        if (available) {
            EXPECT_EQ(LoginAnalytics::Events()[0]["event"], "login");
        }
        // Both outcomes log exactly one line at Error level, the available one too; only the text
        // tells them apart.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(available ? "ready to use" : "dependencies: UnavailableMissing"));
    }
    // Looked at after the second pass, which records no login event of its own.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "login-analytics.jsonl"));
}

} // namespace
