// Preferences: defaults, round trips through the file, type mismatches and a file that does not parse.
#include "engine/core/Prefs.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "tests/engine/core/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tumblix;

namespace {

// Gives each test a folder of its own and loads the preferences afresh, so values held in memory
// by an earlier test are not seen.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataFolder::Override(dir.Path());
        Prefs::Reload();
    }
    void TearDown() override { DataFolder::Override({}); }

    // Lists the copies set aside from unreadable files. rfind with position 0 can match only at
    // the start of the name, so it serves as a prefix test.
    std::vector<std::filesystem::path> Asides() const {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) found.push_back(e.path());
        return found;
    }

    test::TempFolder dir;
};

} // namespace

TEST_F(PrefsTest, MissingKeysReadAsDefaults) {
    EXPECT_EQ(Prefs::GetInt("BattlePoint"), 0);
    EXPECT_EQ(Prefs::GetInt("BattlePoint", 7), 7);
    EXPECT_EQ(Prefs::GetFloat("Volume"), 0.0f);
    EXPECT_EQ(Prefs::GetFloat("Volume", 0.5f), 0.5f);
    EXPECT_EQ(Prefs::GetString("Name"), "");
    EXPECT_EQ(Prefs::GetString("Name", "Guest"), "Guest");
    // Asking for a key with a default does not store it, and reading alone does not create the
    // file.
    EXPECT_FALSE(Prefs::HasKey("BattlePoint"));
    EXPECT_FALSE(std::filesystem::exists(Prefs::FilePath()));
}

TEST_F(PrefsTest, ValuesSurviveAReload) {
    Prefs::SetInt("BattlePoint", 350);
    // The smallest int, written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    Prefs::SetInt("Negative", -2147483647 - 1);
    Prefs::SetFloat("Volume", 0.1f);
    // A whole float has to come back as a float. Were it saved as the integer 1, GetFloat would
    // treat it as another type and return the default.
    Prefs::SetFloat("Whole", 1.0f);
    Prefs::SetString("Name", "Zoë \"the\" quick\n");
    Prefs::SetInt("Gone", 1);
    Prefs::DeleteKey("Gone");
    EXPECT_EQ(Prefs::FilePath(), dir / "prefs.json");
    // Save has not been called: the setters have written the file themselves.
    ASSERT_TRUE(std::filesystem::exists(Prefs::FilePath()));

    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("BattlePoint"), 350);
    EXPECT_EQ(Prefs::GetInt("Negative"), -2147483647 - 1);
    EXPECT_EQ(Prefs::GetFloat("Volume"), 0.1f);
    EXPECT_EQ(Prefs::GetFloat("Whole"), 1.0f);
    EXPECT_EQ(Prefs::GetString("Name"), "Zoë \"the\" quick\n");
    EXPECT_TRUE(Prefs::HasKey("Name"));
    EXPECT_FALSE(Prefs::HasKey("Gone"));

    Prefs::DeleteAll();
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("BattlePoint"));
    // Deleting everything leaves a file with an empty object in it, not a missing file.
    EXPECT_EQ(nlohmann::json::parse(*ReadFile(Prefs::FilePath())), nlohmann::json::object());
}

TEST_F(PrefsTest, AnotherTypeReadsAsTheDefault) {
    Prefs::SetInt("i", 3);
    Prefs::SetFloat("f", 2.0f);
    Prefs::SetString("s", "12");
    Prefs::Reload();
    // There is no conversion between number types: the stored integer 3 reads as the given
    // default, -1, and not as 3.0.
    EXPECT_EQ(Prefs::GetFloat("i", -1), -1);
    EXPECT_EQ(Prefs::GetString("i", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("f", -1), -1);
    EXPECT_EQ(Prefs::GetInt("s", -1), -1);
    // Setting a key replaces its type along with its value, so the integer reading falls back to 0
    // from here on.
    Prefs::SetFloat("i", 4.5f);
    EXPECT_EQ(Prefs::GetInt("i"), 0);
    EXPECT_EQ(Prefs::GetFloat("i"), 4.5f);
}

TEST_F(PrefsTest, FileThatDoesNotParseIsKeptAside) {
    // An object cut off in the middle, valid JSON whose top level is not an object, and bytes that
    // are not text JSON can hold.
    for (std::string corrupt :
         {std::string("{\"RateUs\": 5,"), std::string("[1, 2]"), std::string("\xff\xfe")}) {
        ASSERT_TRUE(WriteFileAtomic(Prefs::FilePath(), corrupt));
        LogCapture log;
        Prefs::Reload();
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << corrupt;
        EXPECT_TRUE(log.Contains((dir / "prefs.json").string())) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains("kept aside")) << log.Lines()[0].text;
        EXPECT_EQ(Prefs::GetInt("RateUs"), 0);

        Prefs::SetInt("RateUs", 4);
        Prefs::Reload();
        EXPECT_EQ(Prefs::GetInt("RateUs"), 4);
        std::vector<std::filesystem::path> asides = Asides();
        // Saving RateUs wrote a new file and left the copy alone. There is one copy per failure,
        // with the original bytes unchanged.
        ASSERT_EQ(asides.size(), 1u);
        EXPECT_EQ(ReadFile(asides[0]), corrupt);
        // Removed so that the next round again expects exactly one.
        std::filesystem::remove(asides[0]);
    }
}

TEST_F(PrefsTest, EntriesOfOtherTypesAreKept) {
    ASSERT_TRUE(WriteFileAtomic(Prefs::FilePath(), R"({"RateUs": 2, "Extra": [1, {"a": true}]})"));
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("RateUs"), 2);
    // An array cannot be read by any of the getters used here, so the default comes back, but the
    // entry must survive the save that SetInt makes.
    EXPECT_EQ(Prefs::GetInt("Extra", 9), 9);
    Prefs::SetInt("RateNo", 1);
    auto saved = nlohmann::json::parse(*ReadFile(Prefs::FilePath()));
    EXPECT_EQ(saved["Extra"], nlohmann::json::parse(R"([1, {"a": true}])"));
    EXPECT_EQ(saved["RateNo"], 1);
}

TEST_F(PrefsTest, FailedSaveIsReportedAndValuesStayInMemory) {
    // An ordinary file stands where a parent folder would be needed, so no folder can be created
    // below it and each save must fail.
    ASSERT_TRUE(WriteFileAtomic(dir / "file", "x"));
    LogCapture log;
    DataFolder::Override(dir / "file" / "data");
    Prefs::Reload();
    Prefs::SetInt("BattlePoint", 10);
    EXPECT_EQ(Prefs::GetInt("BattlePoint"), 10);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_TRUE(log.Contains("Prefs: cannot write"));
}

// Preferences belong to their data folder: another folder (a new test's, another run's) starts from its own
// file, and nothing of the first is written into it.
TEST_F(PrefsTest, AnotherDataFolderHasItsOwnPreferences) {
    Prefs::SetInt("BattlePoint", 350);
    test::TempFolder other;
    DataFolder::Override(other.Path());
    // Changing the folder is enough for the other file to be used; no Reload is called here.
    EXPECT_FALSE(Prefs::HasKey("BattlePoint"));
    Prefs::SetInt("RateUs", 1);
    EXPECT_FALSE(nlohmann::json::parse(*ReadFile(other / "prefs.json")).contains("BattlePoint"));
    DataFolder::Override(dir.Path());
    // Going back finds the first folder's value again, and the key set in the other folder has not
    // come along.
    EXPECT_EQ(Prefs::GetInt("BattlePoint"), 350);
    EXPECT_FALSE(Prefs::HasKey("RateUs"));
}
