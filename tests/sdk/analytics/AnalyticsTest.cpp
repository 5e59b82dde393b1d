// The analytics stand-in: one JSON line per event, nothing before Initialize, rotation, and many threads.
#include "sdk/analytics/Analytics.h"

#include "engine/core/Files.h"
#include "tests/support/EngineTest.h"

#include <sstream>
#include <thread>

namespace tumblix {
namespace {

class AnalyticsTest : public testing::EngineTest {
protected:
    // Reads one JSON value per line. A torn line makes parse throw, which fails the test, so the
    // tests need no separate check for whole lines. A file that cannot be read gives an empty
    // list.
    static std::vector<nlohmann::json> FileLines(const std::filesystem::path& path) {
        std::vector<nlohmann::json> out;
        std::istringstream in(ReadFile(path).value_or(""));
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(AnalyticsTest, EventsBeforeInitializeAreDroppedWithOneErrorLine) {
    LogCapture log;
    Analytics::NewProgressionEvent(ProgressionStatus::Start, "Level1");
    Analytics::NewErrorEvent(ErrorSeverity::Warning, "lost");
    // Two events are dropped but one error line is logged, and it names the first event's kind.
    // The Dropped counter still counts both.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("progression event dropped"));
    EXPECT_EQ(Analytics::Dropped(), 2);
    EXPECT_FALSE(std::filesystem::exists(Analytics::FilePath()));

    Analytics::Initialize();
    Analytics::NewProgressionEvent(ProgressionStatus::Start, "Level1");
    // One line, not three: the events dropped earlier are not kept back and written once
    // Initialize has run.
    EXPECT_EQ(FileLines(Analytics::FilePath()).size(), 1u);

    Engine::Reset(); // a new run starts unstarted
    EXPECT_FALSE(Analytics::IsInitialized());
    EXPECT_TRUE(Analytics::Events().empty());
}

TEST_F(AnalyticsTest, EachKindIsOneLineWithItsFields) {
    Analytics::Initialize();
    Analytics::NewProgressionEvent(ProgressionStatus::Complete, "Level3");
    Analytics::NewProgressionEvent(ProgressionStatus::Complete, "BattlePass", 4);
    Analytics::NewDesignEvent("menu:open", 2.5);
    Analytics::NewResourceEvent(ResourceFlowType::Sink, "Gem", 49.5, "Purchase", "goldPack");
    Analytics::NewBusinessEventGooglePlay("USD", 99, "pack_1", "pack_1", "IAP_SHOP", "{\"a\":1}", "c2ln");
    Analytics::NewAdEvent(AdAction::Show, AdType::RewardedVideo, "admob", "REW_SPIN");
    Analytics::NewErrorEvent(ErrorSeverity::Warning, "Autentification Failed: ");

    const auto lines = FileLines(Analytics::FilePath());
    ASSERT_EQ(lines.size(), 7u);
    // The in-memory list and the file must hold the same events in the same order.
    EXPECT_EQ(lines, Analytics::Events());
    struct Case {
        const char* type;
        nlohmann::json fields;
    };
    // Rows follow the order of the calls above, since they are matched by index. An event without
    // a score has no score field at all, as the first two rows show.
    const Case cases[] = {
        {"progression", {{"status", "Complete"}, {"progression01", "Level3"}}},
        {"progression", {{"status", "Complete"}, {"progression01", "BattlePass"}, {"score", 4}}},
        {"design", {{"eventId", "menu:open"}, {"value", 2.5}}},
        {"resource",
         {{"flow", "Sink"},
          {"currency", "Gem"},
          {"amount", 49.5},
          {"itemType", "Purchase"},
          {"itemId", "goldPack"}}},
        {"business",
         {{"store", "google_play"},
          {"currency", "USD"},
          {"amount", 99},
          {"itemType", "pack_1"},
          {"itemId", "pack_1"},
          {"cartType", "IAP_SHOP"},
          {"receipt", "{\"a\":1}"},
          {"signature", "c2ln"}}},
        {"ad",
         {{"action", "Show"}, {"adType", "RewardedVideo"}, {"sdkName", "admob"}, {"placement", "REW_SPIN"}}},
        {"error", {{"severity", "Warning"}, {"message", "Autentification Failed: "}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto line = lines[i];
        EXPECT_EQ(line["type"], cases[i].type);
        EXPECT_EQ(line["seq"], i + 1);
        EXPECT_TRUE(line.contains("time"));
        line.erase("type");
        line.erase("seq");
        line.erase("time");
        EXPECT_EQ(line, cases[i].fields);
    }
    EXPECT_EQ(Analytics::Events("progression").size(), 2u);
}

TEST_F(AnalyticsTest, FileIsRotatedPastTheLimitAndNoLineIsSplit) {
    Analytics::Configure({.rotateBytes = 1000});
    Analytics::Initialize();
    for (int i = 0; i < 30; ++i)
        Analytics::NewDesignEvent("event:" + std::to_string(i));
    auto rotated = Analytics::FilePath();
    // Appends to the file name itself; the / operator would make a path inside it.
    rotated += ".1";
    const auto current = FileLines(Analytics::FilePath());
    const auto previous = FileLines(rotated);
    // Both files must stay within the limit, so rotation has to happen before the line that would
    // cross it, not after.
    EXPECT_LE(std::filesystem::file_size(Analytics::FilePath()), 1000u);
    EXPECT_LE(std::filesystem::file_size(rotated), 1000u);
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(previous.empty());
    // The newest events are in the current file and the ones just before them in the rotated one.
    EXPECT_EQ(current.back()["eventId"], "event:29");
    // The last number in the rotated file and the first in the current one must be neighbours: if
    // one ends at 20, the other starts at 21. A gap would mean an event lost during rotation.
    EXPECT_EQ(previous.back()["seq"].get<int>() + 1, current.front()["seq"].get<int>());
}

TEST_F(AnalyticsTest, EventsFromManyThreadsAreWholeLines) {
    Analytics::Initialize();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Each thread repeats its own letter 50 times, 'a' to 'd', and the four together write
            // 4 x 200 = 800 events. The cast is needed because 'a' + t is an int.
            for (int i = 0; i < 200; ++i)
                Analytics::NewErrorEvent(ErrorSeverity::Info, std::string(50, static_cast<char>('a' + t)));
        });
    // All writers must finish before the file is read, and destroying a thread that is still
    // joinable would end the program.
    for (auto& t : threads)
        t.join();
    const auto lines = FileLines(Analytics::FilePath());
    ASSERT_EQ(lines.size(), 800u);
    // File order must equal number order, so taking a number and writing its line have to happen
    // as one step. Otherwise two threads could write 6 before 5.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]["seq"], i + 1);
}

TEST_F(AnalyticsTest, FailedInitializeKeepsDropping) {
    // Has to come before Initialize, which reads no argument of its own.
    Analytics::Configure({.failInitialize = true});
    LogCapture log;
    Analytics::Initialize();
    Analytics::NewDesignEvent("x");
    EXPECT_FALSE(Analytics::IsInitialized());
    EXPECT_EQ(Analytics::Dropped(), 1);
    // One error for the failed Initialize and one for the first dropped event.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

} // namespace
} // namespace tumblix
