// The boot scene over the in-process backend on the manual clock: sign-in, the profile loaded or created
// with the default costume, the day check, and the menu one second of real time after it; failures show
// the connection-error panel and its retry goes on from where the boot stopped.
#include "game/scenes/GameScenes.h"

#include "engine/core/EventLog.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDriver.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "net/service/NetworkService.h"
#include "sdk/ads/MobileAds.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/LoginAnalytics.h"
#include "sdk/backend/BackendServices.h"
#include "tests/support/EngineTest.h"

#include <fstream>
#include <functional>
#include <sstream>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using SaveUtility::MSave;

namespace {

constexpr std::int64_t kNoonDec31 = 1798761600 - 12 * 3600; // 2026-12-31T12:00:00Z

class BootSceneTest : public tumblix::testing::EngineTest {
protected:
    void TearDown() override {
        EventLog::ClearObservers();
        UWorld::playerSaveData.reset();
        Time::SetTimeScale(1);
        EngineTest::TearDown();
    }
    // One start of the game on the data folder, up to the boot scene's first frame. Faults are injected
    // before the scene starts: the SDK's worker may finish a request within that first frame, and a fault
    // set after it would miss the request it was meant for.
    void Boot(float timeScale = 1, const std::function<void()>& faults = {}) {
        Engine::Reset();
        Engine::SetClock(clock);
        UWorld::playerSaveData.reset();
        NetworkService::Configure({}, [](const NetworkSettings&) { return nullptr; });
        ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
        BackendClientConfig backend;
        backend.clock = [this] { return now; };
        BackendServices::Configure(backend);
        if (faults) faults();
        saves = 0;
        EventLog::ClearObservers();
        EventLog::AddObserver([this](const std::string& e) { saves += e == "profile-saved"; });
        game::RegisterGameScenes();
        SceneManager::LoadScene(game::kBootSceneIndex);
        Time::SetTimeScale(timeScale);
        Engine::Step();
    }
    // Frames until the condition holds, letting the SDK workers finish between them.
    bool StepUntil(const std::function<bool()>& done, int frames = 300) {
        for (int i = 0; i < frames && !done(); ++i) {
            BackendServices::WaitIdle();
            LoginAnalytics::WaitIdle();
            ads::MobileAds::WaitIdle();
            Engine::Step();
        }
        return done();
    }
    static bool InMenu() { return SceneManager::GetActiveScene()->buildIndex() == game::kMenuSceneIndex; }
    static bool Shown(const std::string& path) {
        GameObject* go = UiDriver::Find(path);
        return go && go->activeInHierarchy();
    }
    static bool PanelShown() {
        GameObject* panel = UiDriver::Find("Canvas/ConnectionError");
        return panel && panel->activeSelf();
    }
    // The information lines of the boot, without those of the ads, store and lobby stand-ins.
    static std::vector<std::string> Infos(const LogCapture& log) {
        std::vector<std::string> lines;
        for (const auto& l : log.Lines()) {
            const std::string& t = l.text;
            // (The player id is random hex: "Signed in as: ad38..." is the boot's own line.)
            const bool adLine = t.find(" ad") != std::string::npos && t.rfind("Signed in as: ", 0) != 0;
            if (l.level != LogLevel::Info || adLine || t.rfind("Initialization complete", 0) == 0 ||
                t.rfind("OnInitialized", 0) == 0 || t.find("Lobby") != std::string::npos)
                continue;
            lines.push_back(t);
        }
        return lines;
    }
    // Until the menu: the unscaled time from the day check's log line to the menu's load.
    double MenuDelayAfterCheck(const LogCapture& log) {
        EXPECT_TRUE(StepUntil([&] { return log.Contains("$ Formate data"); }));
        const double checked = Time::unscaledTime();
        EXPECT_TRUE(StepUntil([] { return InMenu(); }, 200));
        return Time::unscaledTime() - checked;
    }
    std::string ProfileBytes() const {
        std::ifstream in(MSave::PathOf("playerData"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::int64_t now = kNoonDec31;
    int saves = 0;
};

// The first profile, byte for byte: the default costume (ids 0) owned, nothing else changed.
std::string FirstProfile(const std::string& name) {
    std::string cells;
    for (int i = 0; i < 200; ++i)
        cells += std::string(i ? "," : "") + (i % 20 == 0 && i < 140 ? "true" : "false");
    return R"({"name":")" + name +
           R"(","walletData":{"goldAmount":50,"gemAmount":0},"custumiseData":[0,0,0,0,0,0,0],"ownedCharacters":[0],)"
           R"("allChest":[0,0,0],"newChest":0,"ownedBodyElement":{"array":[)" +
           cells +
           R"(]},"rewards":{"isFreeSpin":true,"isFreePoint":true,"dailyChestPoint":0,"isOpened":false},)"
           R"("ads":{"characteAds":0},"setting":{"MusicSound":0.8,"UISound":0.8,"vibration":false},)"
           R"("spinPoint":0,"experience":{"battleExperience":0,"lvl":0,"isPremium":false},)"
           R"("creditedBattlePoint":0,"rateUsPaid":false})";
}

TEST_F(BootSceneTest, StartsSignInLoadOrCreateTheProfileAndCheckTheDay) {
    struct Run {
        const char* what;
        std::int64_t at; // the backend's clock
        float timeScale;
        bool firstStart, dayPassed;
    } runs[] = {
        {"first start", kNoonDec31, 1, true, false},
        {"later start, same day, time scale 0", kNoonDec31 + 3600, 0, false, false},
        {"later start, the next day", kNoonDec31 + 86400, 1, false, true},
        {"later start, the same day again", kNoonDec31 + 86400 + 60, 0, false, false},
    };
    std::string name, id, bytes;
    bool earned = false; // the file holds yesterday's points
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        now = r.at;
        if (r.dayPassed) {
            // Points earned and the spin taken yesterday.
            nlohmann::ordered_json j = nlohmann::ordered_json::parse(bytes);
            j["rewards"]["dailyChestPoint"] = 40;
            j["rewards"]["isFreeSpin"] = false;
            bytes = j.dump();
            earned = true;
            std::ofstream(MSave::PathOf("playerData"), std::ios::binary) << bytes;
        }
        LogCapture log;
        Boot(r.timeScale);
        const double delay = MenuDelayAfterCheck(log);
        if (r.dayPassed) {
            // The check ends once the backend has heard that the reset is kept: a round trip or two more.
            EXPECT_GT(delay, 1.0 - 1.0 / 120);
            EXPECT_LT(delay, 1.0 + 3.5 / 60);
        } else {
            EXPECT_NEAR(delay, 1.0, 1.5 / 60) << "one second of real time after the check";
        }
        ASSERT_TRUE(UWorld::playerSaveData);
        if (r.firstStart) {
            name = UWorld::playerSaveData->name;
            id = AuthenticationService::PlayerId();
            bytes = ProfileBytes();
            EXPECT_EQ(bytes, FirstProfile(name));
            EXPECT_EQ(saves, 7) << "one save per part of the default costume";
        } else if (r.dayPassed) {
            EXPECT_EQ(UWorld::playerSaveData->name, name);
            EXPECT_EQ(saves, 1) << "the day's reset is saved before the menu";
            nlohmann::json j = nlohmann::json::parse(bytes);
            j["rewards"] = {{"isFreeSpin", true}, {"isFreePoint", true}, {"dailyChestPoint", 0}, {"isOpened", false}};
            EXPECT_EQ(nlohmann::json::parse(ProfileBytes()), j);
            bytes = ProfileBytes();
        } else {
            EXPECT_EQ(UWorld::playerSaveData->name, name);
            EXPECT_EQ(AuthenticationService::PlayerId(), id) << "the kept sign-in";
            EXPECT_EQ(saves, 0);
            EXPECT_EQ(ProfileBytes(), bytes) << "the boot writes nothing on a later start of the same day";
        }
        const std::string day = r.at < kNoonDec31 + 43200 ? "12/31/2026" : "01/01/2027";
        const std::string last = r.dayPassed ? "12/31/2026" : day;
        std::vector<std::string> expected = {
            "Initialized",
            " Game initialized successfully False",
            "Signed in as: " + id,
            std::string("$ Formate data ") + (r.dayPassed ? "True" : "False") + " currentData:" + day +
                " 00:00:00, LastDAy: " + last + " 00:00:00",
        };
        if (r.dayPassed) expected.push_back("Reset");
        EXPECT_EQ(Infos(log), expected);
        const auto& rewards = UWorld::playerSaveData->rewards;
        EXPECT_EQ(rewards.dailyChestPoint, earned && !r.dayPassed ? 40 : 0);
        EXPECT_EQ(rewards.isFreeSpin, !earned || r.dayPassed);
        if (r.dayPassed) earned = false; // the file holds the reset now
        EXPECT_FALSE(PanelShown());
        EXPECT_EQ(Analytics::Events("error").size(), 0u);
        EXPECT_EQ(Analytics::Events("progression").size(), 1u) << "EnterGame";
        EXPECT_EQ(LoginAnalytics::Events().size(), 1u) << "login";
    }
}

// A day check whose reply is lost, or whose acknowledgement is lost, leaves the day to a later start: the
// reset reaches the file once the client has heard of it, and the backend forgets the day only once told.
TEST_F(BootSceneTest, ALostReplyOfTheDayCheckUsesUpNoDay) {
    Boot();
    ASSERT_TRUE(StepUntil(InMenu));
    auto spend = [this] {
        nlohmann::json j = nlohmann::json::parse(ProfileBytes());
        j["rewards"]["dailyChestPoint"] = 40;
        j["rewards"]["isFreeSpin"] = false;
        std::ofstream(MSave::PathOf("playerData"), std::ios::binary) << j.dump();
    };
    auto fileRewards = [this] { return nlohmann::json::parse(ProfileBytes())["rewards"]; };
    const nlohmann::json fresh = {
        {"isFreeSpin", true}, {"isFreePoint", true}, {"dailyChestPoint", 0}, {"isOpened", false}};
    spend();
    now += 86400;
    {
        SCOPED_TRACE("the check's reply lost after the backend served it");
        LogCapture log;
        Boot(1, [] { BackendServices::InjectFailures(BackendRequestKind::CloudReplyLost, 1); });
        ASSERT_TRUE(StepUntil(PanelShown));
        EXPECT_TRUE(log.Contains("cloud function HasPassedDay: reply lost (injected)"));
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(fileRewards()["dailyChestPoint"], 40);
    }
    {
        SCOPED_TRACE("the next start, the same day: the day is still passed; the acknowledgement is lost");
        LogCapture log;
        Boot(1, [] { BackendServices::InjectFailures(BackendRequestKind::CloudReplyLost, 1, 1); });
        ASSERT_TRUE(StepUntil(InMenu));
        EXPECT_TRUE(log.Contains("Reset"));
        EXPECT_TRUE(log.Contains("cloud function AcknowledgeDay: reply lost (injected)"));
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(fileRewards(), fresh);
    }
    {
        SCOPED_TRACE("a start after a lost acknowledgement: the backend has it, nothing more to reset");
        LogCapture log;
        spend();
        Boot();
        ASSERT_TRUE(StepUntil(InMenu));
        EXPECT_FALSE(log.Contains("Reset"));
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(fileRewards()["dailyChestPoint"], 40);
    }
}

TEST_F(BootSceneTest, AFailedSignInShowsThePanelAndEachRetryIsOneAttempt) {
    LogCapture log;
    Boot(1, [] { BackendServices::InjectFailures(BackendRequestKind::SignIn, 3); }); // the first and two retries
    ASSERT_TRUE(StepUntil(PanelShown));
    for (int retry = 1; retry <= 3; ++retry) {
        ASSERT_TRUE(PanelShown());
        EXPECT_EQ(Analytics::Events("error").size(), static_cast<size_t>(retry));
        EXPECT_EQ(Analytics::Events("error").back()["message"],
                  "Autentification Failed: sign-in: no reply (injected)");
        EXPECT_FALSE(UWorld::playerSaveData);
        EXPECT_FALSE(Shown("Canvas/Connecting"));
        EXPECT_EQ(UiDriver::FindWidget<Text>("Canvas/ConnectionError/Message")->text(),
                  retry == 1 ? "Could not connect. Check your connection and try again."
                             : "Could not connect (" + std::to_string(retry) +
                                   " tries). Check your connection and try again.");
        ASSERT_EQ(UiDriver::Click("Canvas/ConnectionError/Retry"), UiResult::Delivered);
        EXPECT_FALSE(PanelShown());
        EXPECT_TRUE(Shown("Canvas/Connecting")); // the retry is seen while it is on its way
        if (retry < 3) {
            ASSERT_TRUE(StepUntil(PanelShown));
        }
    }
    ASSERT_TRUE(StepUntil([] { return !Shown("Canvas/Connecting"); }));
    EXPECT_NEAR(MenuDelayAfterCheck(log), 1.0, 1.5 / 60);
    EXPECT_EQ(Analytics::Events("error").size(), 3u);
    EXPECT_EQ(ProfileBytes(), FirstProfile(UWorld::playerSaveData->name));
    EXPECT_EQ(log.Count("Signed in as: "), 1);
}

TEST_F(BootSceneTest, AFailedDayCheckShowsThePanelAndTheRetryResumesThere) {
    LogCapture log;
    Boot(1, [] { BackendServices::InjectFailures(BackendRequestKind::Cloud, 1); });
    ASSERT_TRUE(StepUntil(PanelShown));
    EXPECT_TRUE(log.Contains("cloud function HasPassedDay: no reply (injected)"));
    EXPECT_EQ(saves, 7);
    Engine::StepSeconds(2);
    EXPECT_FALSE(InMenu()) << "no menu with the check undone";
    ASSERT_EQ(UiDriver::Click("Canvas/ConnectionError/Retry"), UiResult::Delivered);
    EXPECT_NEAR(MenuDelayAfterCheck(log), 1.0, 1.5 / 60);
    EXPECT_EQ(saves, 7) << "the costume was not granted twice";
    EXPECT_EQ(log.Count(" Game initialized successfully "), 1);
    EXPECT_EQ(Analytics::Events("error").size(), 0u);
}

TEST_F(BootSceneTest, ADamagedProfileIsKeptAsideAndTheBootStartsAnew) {
    {
        std::ofstream out(MSave::PathOf("playerData"), std::ios::binary);
        out << R"({"name":"Play)";
    }
    LogCapture log;
    Boot();
    EXPECT_NEAR(MenuDelayAfterCheck(log), 1.0, 1.5 / 60);
    EXPECT_EQ(ProfileBytes(), FirstProfile(UWorld::playerSaveData->name));
    EXPECT_TRUE(log.Contains("kept aside"));
}

TEST_F(BootSceneTest, ReloadingTheBootSceneRunsTheChainOnceOnLiveHandlers) {
    LogCapture log;
    Boot();
    ASSERT_TRUE(StepUntil(InMenu));
    SceneManager::LoadScene(game::kBootSceneIndex);
    Engine::Step();
    ASSERT_TRUE(StepUntil(InMenu));
    EXPECT_EQ(log.Count("Signed in as: "), 2);
    EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

} // namespace
