// The event log: whole JSON lines in order, nothing before Open, and the observer told once per event.
#include "engine/core/EventLog.h"

#include "tests/support/EngineTest.h"

#include <fstream>

using namespace tumblix;

namespace {

class EventLogTest : public tumblix::testing::EngineTest {
protected:
    // Observers go first: the one in the test below captures that test's locals, which no longer
    // exist by now.
    void TearDown() override {
        EventLog::ClearObservers();
        EventLog::Close();
        EngineTest::TearDown();
    }
    // A cut-off or malformed line makes parse throw, so reading the file back also proves that
    // each line is whole JSON.
    std::vector<nlohmann::json> Lines(const std::filesystem::path& path) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

TEST_F(EventLogTest, WritesOneFlushedLinePerEventWithItsFieldsAndTellsTheObserver) {
    EventLog::Write("lost"); // not open: nothing, no error
    const auto path = dataDir / "events.jsonl";
    ASSERT_TRUE(EventLog::Open(path));
    std::vector<std::string> seen;
    EventLog::AddObserver([&](const std::string& e) {
        seen.push_back(e);
        // Writes from inside the callback. The nested event gets its own line after the verdict,
        // but observers are not told of it, which prevents endless recursion.
        if (e == "verdict") EventLog::Write("bytes", {{"sentPerSecond", 10}});
    });
    EventLog::Write("scene", {{"name", "MainMenu"}});
    // The byte 0xff is not valid UTF-8, which the JSON library rejects by default when writing;
    // the event must still come out as a readable line.
    EventLog::Write("verdict", {{"verdict", "GameWon"}, {"nick", std::string("bad \xff byte")}});
    auto lines = Lines(path); // readable before Close: each line is flushed
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "scene");
    EXPECT_EQ(lines[0]["name"], "MainMenu");
    EXPECT_TRUE(lines[0]["t"].is_number());
    EXPECT_EQ(lines[1]["verdict"], "GameWon");
    EXPECT_EQ(lines[2]["event"], "bytes");
    EXPECT_EQ(seen, (std::vector<std::string>{"scene", "verdict"}));
    // A failed Open also closes the log that was open before.
    EXPECT_FALSE(EventLog::Open(dataDir / "no" / "such" / "folder.jsonl"));
    EXPECT_FALSE(EventLog::IsOpen());
}

} // namespace
