// Show assets and the show database: the game's own data loads whole; a bad asset is refused with one
// error line naming the file and the field.
#include "game/match/ShowsDatabase.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/support/EngineTest.h"

#include <fstream>

using namespace tumblix;

namespace {

// Loads show assets and show databases through the resource loader and checks both what comes back
// and what is logged. The first test reads the game's own database under the default root, while
// the second points the root at a scratch folder, writes small JSON files there and loads them by
// path without the extension. A LogCapture must exist before the load it observes, because the
// expectations read the lines it collected. The root is set for the whole process, so teardown
// puts it back before the base fixture cleans up.
class ShowAssetsTest : public tumblix::testing::EngineTest {
protected:
    void TearDown() override {
        Resources::SetRoot({});
        EngineTest::TearDown();
    }
    void Write(const std::string& path, const std::string& json) {
        std::filesystem::create_directories((dataDir / "assets" / path).parent_path());
        // The temporary stream closes at the end of this statement, so the JSON is fully on disk
        // before a later load reads it.
        std::ofstream(dataDir / "assets" / (path + ".json")) << json;
    }
};

TEST_F(ShowAssetsTest, TheGameDatabaseHoldsThreeRaceShowsOnTheAgreedMapsAndOneShowOfEveryOtherKind) {
    LogCapture log;
    auto db = ShowsDatabase::Load();
    // A null database stops the test here, before it is dereferenced below; the message shows the
    // first captured line, guarded because front() on an empty list is undefined.
    ASSERT_TRUE(db) << (log.Lines().empty() ? "" : log.Lines().front().text);
    ASSERT_EQ(db->RaceShows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(db->RaceShows[i]->ShowMapName, "RaceMap" + std::to_string(i + 1));
        EXPECT_EQ(db->RaceShows[i]->ShowType, ShowType::Race);
    }
    ASSERT_TRUE(db->TestShow);
    EXPECT_EQ(db->TestShow->ShowMapName, "TestMap");
    ASSERT_EQ(db->EliminationShow.size(), 1u);
    EXPECT_EQ(db->EliminationShow[0]->ShowMapName, "EliminationMap");
    EXPECT_EQ(db->EliminationShow[0]->ShowType, ShowType::Elimination);
    ASSERT_EQ(db->SurvivorsShow.size(), 1u);
    EXPECT_EQ(db->SurvivorsShow[0]->ShowMapName, "SurvivalMap");
    ASSERT_EQ(db->PlazasShow.size(), 1u);
    EXPECT_EQ(db->PlazasShow[0]->ShowMapName, "PlazaMap");
    EXPECT_FALSE(db->TheDebug());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(ShowAssetsTest, BadAssetsAreRefusedNamingTheFileAndTheField) {
    Resources::SetRoot(dataDir / "assets");
    const std::string common = R"("ShowType": "Race", "ShowMapName": "RaceMap1")";
    Write("shows/Good", R"({"kind": "ShowRace", "WinPercent": 0.5, )" + common + "}");
    // The shared fields give this elimination show the type "Race", and it must still load for the
    // "Fine" database below, so kind and ShowType need not agree.
    Write("shows/Elim", R"({"kind": "ShowElimination", "EliminationTarget": 3, )" + common + "}");
    Write("shows/Kind", R"({"kind": "ShowRelay", )" + common + "}");
    Write("shows/NoMap", R"({"kind": "ShowRace", "WinPercent": 0.5, "ShowType": "Race"})");
    Write("shows/EmptyMap",
          R"({"kind": "ShowRace", "WinPercent": 0.5, "ShowType": "Race", "ShowMapName": ""})");
    // Everything except the share is valid here, so the single error can only come from 1.5; the
    // accepted assets use 0.5.
    Write("shows/Share", R"({"kind": "ShowRace", "WinPercent": 1.5, )" + common + "}");
    Write("shows/Target", R"({"kind": "ShowElimination", "EliminationTarget": 11, )" + common + "}");
    Write("shows/Type", R"({"kind": "ShowPlaza", "ShowType": "None", "ShowMapName": "PlazaMap"})");

    struct Case {
        std::string show, file, field;
    };
    const std::vector<Case> cases = {
        {"shows/Kind", "Kind.json", "kind"},
        {"shows/NoMap", "NoMap.json", "ShowMapName"},
        {"shows/EmptyMap", "EmptyMap.json", "ShowMapName"},
        {"shows/Share", "Share.json", "WinPercent"},
        {"shows/Target", "Target.json", "EliminationTarget"},
        {"shows/Type", "Type.json", "ShowType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        // A fresh capture for each case keeps the count of exactly one error from including the
        // previous asset's line.
        LogCapture log;
        EXPECT_EQ(Resources::Load<ShowAsset>(c.show), nullptr);
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(c.file));
        EXPECT_TRUE(log.Contains(c.field));
    }

    // A race list entry that is another kind, and a list entry that does not load, fail the database.
    const std::string rest = R"(, "TestShow": "shows/Good"})";
    // shows/Elim loads by itself; what fails is its place in a race list, and the zero-based index
    // [1] in the error points to that second entry.
    Write("WrongKind", R"({"RaceShows": ["shows/Good", "shows/Elim"])" + rest);
    Write("Broken", R"({"RaceShows": ["shows/Share"])" + rest);
    // This one closes its own brace instead of appending rest, which leaves TestShow out.
    Write("NoTest", R"({"RaceShows": ["shows/Good"]})");
    for (const auto& [db, field] : std::vector<std::pair<std::string, std::string>>{
             {"WrongKind", "RaceShows[1]"}, {"Broken", "RaceShows[0]"}, {"NoTest", "TestShow"}}) {
        SCOPED_TRACE(db);
        LogCapture log;
        EXPECT_EQ(Resources::Load<ShowsDatabase>(db), nullptr);
        EXPECT_TRUE(log.Contains(db + ".json"));
        EXPECT_TRUE(log.Contains(field));
    }
    Write("Fine", R"({"RaceShows": ["shows/Good"], "EliminationShow": ["shows/Elim"])" + rest);
    auto fine = Resources::Load<ShowsDatabase>("Fine");
    ASSERT_TRUE(fine);
    EXPECT_FLOAT_EQ(fine->RaceShows[0]->WinPercent, 0.5f);
    EXPECT_EQ(fine->EliminationShow[0]->EliminationTarget, 3);
    // shows/Good does not set this text, so the value is the field's default, spelling included.
    EXPECT_EQ(fine->RaceShows[0]->ProgresionText, "Progresion");
    // The same path appears in the race list and as TestShow, and comparing pointers proves both
    // refer to one object rather than equal copies.
    EXPECT_EQ(fine->RaceShows[0], fine->TestShow) << "one asset, one shared show";
}

} // namespace
