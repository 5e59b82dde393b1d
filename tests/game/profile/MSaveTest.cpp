// The profile file: exact bytes, round trips, lenient loads, and what a bad or failed file does.
#include "game/profile/MSave.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/Random.h"
#include "game/profile/PlayerJson.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FileSizeLimit.h"

#include <cmath>
#include <csignal>
#include <functional>

using SaveUtility::MSave;
using tumblix::LogCapture;
using tumblix::LogLevel;

namespace {

// The fixture gives access to the raw file beside MSave. Tests write bytes and load them through
// MSave, or save through MSave and read the bytes, so that a mistake shared by saving and loading
// cannot hide itself.
class MSaveTest : public tumblix::testing::EngineTest {
protected:
    std::filesystem::path File() const { return dataDir / "playerData.data"; }
    // The placeholder keeps a missing file apart from an empty one, which reads as an empty
    // string.
    std::string Bytes() const { return tumblix::ReadFile(File()).value_or("<missing>"); }
    // A failed assertion in this helper ends the helper and not the calling test, as is usual with
    // GoogleTest.
    void WriteBytes(const std::string& bytes) { ASSERT_TRUE(tumblix::WriteFileAtomic(File(), bytes)); }
    // Listing the whole folder also reveals leftovers such as a temporary file from an unfinished
    // write.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dataDir))
            names.push_back(e.path().filename());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared or indexed.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A record with every stored field away from its default.
Player Changed() {
    Player p;
    // Quotes, a backslash and a tab must be escaped in JSON, so the name tests the escaping in
    // both directions.
    p.name = "Renamed \"quoted\" \\ tab\t";
    // These are the two ends of the 32-bit range. The lower one is written as a subtraction
    // because 2147483648 by itself does not fit an int.
    p.walletData = {2147483647, -2147483647 - 1};
    p.custumiseData = {1, 2, 3, 4, 5, 6, 19};
    // The repeated 3 shows that the list keeps its duplicates and its order.
    p.ownedCharacters = {3, 0, 3};
    p.allChest = {4, 5, -6};
    p.newChest = 2;
    // The three cells lie at flat positions 0, 2 * 20 + 5 = 45 and 199, so the first, an inner and
    // the last cell are covered.
    p.ownedBodyElement(0, 0) = true;
    p.ownedBodyElement(2, 5) = true;
    p.ownedBodyElement(9, 19) = true;
    p.rewards = {false, false, 77, true};
    p.ads.characteAds = 9;
    p.setting = {0.1f, 1.0f / 3.0f};
    // Vibration is set after the volumes because the assignment above replaces the whole setting
    // record and would put it back to its default.
    p.setting.vibration = true;
    p.spinPoint = 11;
    p.experience = {4321, 12, true};
    return p;
}

} // namespace

TEST_F(MSaveTest, NewProfileFileHasTheExactBytes) {
    tumblix::Random::InitState(99);
    std::string name = "Player " + std::to_string(tumblix::Random::Range(1000, 2000));
    // Seeding again replays the same draw, so the record built in the save call gets the number
    // already used for the expected name.
    tumblix::Random::InitState(99);
    ASSERT_TRUE(MSave::SaveData(Player(), "playerData"));

    // Builds 200 values with 199 commas, the first value having none in front.
    std::string cells;
    for (int i = 0; i < 200; ++i)
        cells += i ? ",false" : "false";
    // The comparison fixes the key order and the absence of spaces as well as the values. The
    // volume must appear as 0.8 and not as 0.800000011920929, which is what the float becomes when
    // widened to a double.
    EXPECT_EQ(Bytes(),
              R"({"name":")" + name +
                  R"(","walletData":{"goldAmount":50,"gemAmount":0},"custumiseData":[0,0,0,0,0,0,0],)"
                  R"("ownedCharacters":[],"allChest":[0,0,0],"newChest":0,"ownedBodyElement":{"array":[)" +
                  cells +
                  R"(]},"rewards":{"isFreeSpin":true,"isFreePoint":true,"dailyChestPoint":0,)"
                  R"("isOpened":false},"ads":{"characteAds":0},)"
                  R"("setting":{"MusicSound":0.8,"UISound":0.8,"vibration":false},"spinPoint":0,)"
                  R"("experience":{"battleExperience":0,"lvl":0,"isPremium":false},"creditedBattlePoint":0,)"
                  R"("rateUsPaid":false})");
    EXPECT_TRUE(MSave::Exist());
    // A single entry shows that saving left no temporary file behind.
    EXPECT_EQ(Files(), std::vector<std::string>{"playerData.data"});
}

TEST_F(MSaveTest, RecordWithEveryFieldChangedRoundTrips) {
    Player saved = Changed();
    ASSERT_TRUE(MSave::SaveData(saved, "playerData"));
    // The record passed in supplies the fallback values. It differs from the saved one, so a field
    // that was not read from the file would break the equality below.
    std::optional<Player> loaded = MSave::LoadData(Player(), "playerData");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, saved);
    // The file holds the cells as a flat array without dimensions, so the 10 by 20 shape has to
    // come from the record.
    EXPECT_EQ(loaded->ownedBodyElement.rows(), 10);
    EXPECT_EQ(loaded->ownedBodyElement.columns(), 20);
}

TEST_F(MSaveTest, VolumesReadBackAsTheSameFloat) {
    // The list includes both ends of the allowed range, the float just below 1, the smallest
    // positive float and fractions with no exact binary form.
    for (float v : {0.0f, 1.0f, 0.8f, 0.1f, 0.7f, 1.0f / 3.0f, 1e-7f, std::nextafter(1.0f, 0.0f),
                    std::numeric_limits<float>::denorm_min(), 0.123456789f}) {
        Player p;
        // The second volume is the next float towards 1, so too few digits in the file would merge
        // the two. For 1.0 the neighbour is 1.0 itself, which keeps the value in range.
        p.setting = {v, std::nextafter(v, 1.0f)};
        ASSERT_TRUE(MSave::SaveData(p, "playerData"));
        Player loaded = *MSave::LoadData(Player(), "playerData");
        EXPECT_EQ(loaded.setting.MusicSound, p.setting.MusicSound) << Bytes();
        EXPECT_EQ(loaded.setting.UISound, p.setting.UISound) << Bytes();
    }
}

TEST_F(MSaveTest, SecondSaveReplacesTheWholeFile) {
    Player longer = Changed();
    // The first file is made much longer than the second, so that a save which overwrote in place
    // without cutting the file would leave a visible tail.
    longer.name = std::string(500, 'x');
    ASSERT_TRUE(MSave::SaveData(longer, "playerData"));
    Player shorter;
    ASSERT_TRUE(MSave::SaveData(shorter, "playerData"));
    EXPECT_EQ(Bytes(), ToJson(shorter).dump());
}

TEST_F(MSaveTest, NonAsciiNameCharactersAreStoredAsQuestionMarks) {
    Player p;
    p.name = "Zo\xC3\xAB \xF0\x9F\x98\x80 \xE2\x82\xAC!"; // an e with diaeresis, an emoji, a euro sign
    ASSERT_TRUE(MSave::SaveData(p, "playerData"));
    std::string bytes = Bytes();
    // One mark replaces a character, not a byte: the two, four and three bytes of the encoded
    // characters become three marks in all.
    EXPECT_NE(bytes.find(R"("name":"Zo? ? ?!")"), std::string::npos) << bytes;
    // The loop variable is unsigned because plain char may be signed, in which case a byte above
    // 127 would be negative and pass the test.
    for (unsigned char c : bytes)
        ASSERT_LT(c, 128);
    EXPECT_EQ(MSave::LoadData(Player(), "playerData")->name, "Zo? ? ?!");

    // Bytes above 127 in a file read as question marks too.
    WriteBytes("{\"name\":\"A\xE9Z\"}");
    EXPECT_EQ(MSave::LoadData(Player(), "playerData")->name, "A?Z");
}

TEST_F(MSaveTest, LoadLaysStoredValuesOverANewRecord) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const Player&)> check;
        std::vector<std::string> errors; // fragments, one error line each
        // The keys the load could not keep, which the copy line names: the file is copied aside.
        std::string notKept = "";
    };
    // A file without the wallet key logs this line, so it recurs in the cases below that leave the
    // wallet out.
    const std::string noWallet = "\"walletData\" is missing; the wallet starts at 50 gold and 0 gems";
    const Player defaults;
    const std::vector<Case> cases = {
        {"empty object",
         "{}",
         [&](const Player& p) {
             Player expected;
             // A new record draws a random name, so the name is copied over before the rest is
             // compared with the defaults.
             expected.name = p.name;
             EXPECT_EQ(p, expected);
         },
         {noWallet}},
        {"missing keys",
         R"({"newChest":3,"allChest":[1,2,3]})",
         [](const Player& p) {
             EXPECT_EQ(p.newChest, 3);
             EXPECT_EQ(p.spinPoint, 0);
             EXPECT_EQ(p.ownedBodyElement.cells(), std::vector<bool>(200, false));
             EXPECT_EQ(p.ownedBodyElement.columns(), 20);
         },
         {noWallet}},
        {"extra keys",
         R"({"future":{"a":[1,2]},"newChest":4,"rewards":{"bonus":true,"isOpened":true}})",
         [](const Player& p) {
             // Unknown keys get no error line of their own. They are named in the copy line, so
             // this case logs two errors: the missing wallet and the copy.
             EXPECT_EQ(p.newChest, 4);
             EXPECT_TRUE(p.rewards.isOpened);
         },
         {noWallet},
         R"("future", "rewards.bonus")"},
        {"shuffled keys",
         R"({"experience":{"isPremium":true,"lvl":2,"battleExperience":5},"spinPoint":6,)"
         R"("setting":{"vibration":true,"UISound":0.25,"MusicSound":0.5},"name":"Shuffled",)"
         R"("walletData":{"gemAmount":8,"goldAmount":9}})",
         [](const Player& p) {
             EXPECT_EQ(p.name, "Shuffled");
             EXPECT_EQ(p.experience, (Assets::BattlePass::PlayerExperience{5, 2, true}));
             EXPECT_EQ(p.spinPoint, 6);
             EXPECT_EQ(p.setting.MusicSound, 0.5f);
             EXPECT_EQ(p.setting.UISound, 0.25f);
             EXPECT_TRUE(p.setting.vibration);
             EXPECT_EQ(p.walletData, (Assets::Scripts::Wallet::WalletCurrensy{9, 8}));
         },
         {}},
        {"short arrays",
         R"({"custumiseData":[4,5],"allChest":[7],"ownedBodyElement":{"array":[true,false,true]}})",
         [](const Player& p) {
             // Stored entries fill the front of the array and the rest keep their defaults. The
             // wrong length is logged, but no stored value was lost, so the file is not copied.
             EXPECT_EQ(p.custumiseData, (std::array<std::int32_t, 7>{4, 5, 0, 0, 0, 0, 0}));
             EXPECT_EQ(p.allChest, (std::array<std::int32_t, 3>{7, 0, 0}));
             std::vector<bool> cells(200, false);
             cells[0] = cells[2] = true;
             EXPECT_EQ(p.ownedBodyElement.cells(), cells);
             EXPECT_FALSE(p.ownedBodyElement(9, 19));
         },
         {"\"custumiseData\" has 2 entries, not 7", "\"allChest\" has 1 entries, not 3",
          "\"ownedBodyElement.array\" has 3 entries, not 200", noWallet}},
        {"long arrays",
         R"({"custumiseData":[1,2,3,4,5,6,7,8,9],"allChest":[1,2,3,4]})",
         [](const Player& p) {
             // The entries beyond the fixed size are dropped, here 8 and 9. Since stored values
             // are lost, this case does expect a copy, unlike the short arrays.
             EXPECT_EQ(p.custumiseData, (std::array<std::int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
             EXPECT_EQ(p.allChest, (std::array<std::int32_t, 3>{1, 2, 3}));
         },
         {"\"custumiseData\" has 9 entries, not 7", "\"allChest\" has 4 entries, not 3", noWallet},
         R"("custumiseData", "allChest")"},
        {"wrong types",
         R"({"name":5,"walletData":[1],"allChest":[1,"two",3],"newChest":1.5,"ownedCharacters":[4,null,6],)"
         R"("rewards":null,"setting":{"MusicSound":"loud","vibration":1},"experience":{"isPremium":"yes"}})",
         [&](const Player& p) {
             EXPECT_EQ(p.name.rfind("Player ", 0), 0u);
             EXPECT_EQ(p.walletData, defaults.walletData);
             // In a fixed array the bad entry becomes 0, so the later ones keep their index. In
             // the free-length list of characters the bad entry is left out, and [4, null, 6]
             // loads as {4, 6}.
             EXPECT_EQ(p.allChest, (std::array<std::int32_t, 3>{1, 0, 3}));
             EXPECT_EQ(p.newChest, 0);
             EXPECT_EQ(p.ownedCharacters, (std::vector<std::int32_t>{4, 6}));
             EXPECT_EQ(p.rewards, defaults.rewards);
             EXPECT_EQ(p.setting, defaults.setting);
             EXPECT_FALSE(p.experience.isPremium);
         },
         {"\"name\" is not a string", "\"walletData\" is not an object", "\"allChest[1]\" is not an integer",
          "\"newChest\" is not an integer", "\"ownedCharacters[1]\" is not an integer",
          "\"rewards\" is not an object", "\"setting.MusicSound\" is not a number",
          "\"setting.vibration\" is not a boolean", "\"experience.isPremium\" is not a boolean"},
         R"("name", "walletData", "ownedCharacters[1]", "allChest[1]", "newChest", "rewards", )"
         R"("setting.MusicSound", "setting.vibration", "experience.isPremium")"},
        {"out of range",
         R"({"newChest":2147483648,"spinPoint":-2147483649,"setting":{"UISound":1.5,"MusicSound":-0.1}})",
         [&](const Player& p) {
             // Both numbers miss the 32-bit range by one, 2147483648 above it and -2147483649
             // below it. The default is kept, with no wrapping and no clamping. The volumes follow
             // the same rule: 1.5 gives 0.8 and not 1.
             EXPECT_EQ(p.newChest, 0);
             EXPECT_EQ(p.spinPoint, 0);
             EXPECT_EQ(p.setting, defaults.setting);
         },
         {"\"newChest\" is outside the 32-bit range", "\"spinPoint\" is outside the 32-bit range",
          "\"setting.MusicSound\" is outside 0 to 1; keeping 0.8", "\"setting.UISound\" is outside 0 to 1",
          noWallet},
         R"("newChest", "setting.MusicSound", "setting.UISound", "spinPoint")"},
        {"partial nested records",
         R"({"walletData":{"gemAmount":9},"rewards":{"dailyChestPoint":12},"experience":{"lvl":3},)"
         R"("setting":{"vibration":true},"ownedBodyElement":{}})",
         [](const Player& p) {
             // A key missing inside a present object keeps its default without an error line: the
             // gold stays at 50 while the gems become 9.
             EXPECT_EQ(p.walletData, (Assets::Scripts::Wallet::WalletCurrensy{50, 9}));
             EXPECT_EQ(p.rewards, (Assets::RewardSystem::RewardSave{true, true, 12, false}));
             EXPECT_EQ(p.experience, (Assets::BattlePass::PlayerExperience{0, 3, false}));
             EXPECT_EQ(p.setting.MusicSound, 0.8f);
             EXPECT_TRUE(p.setting.vibration);
             EXPECT_EQ(p.ownedBodyElement.cells().size(), 200u);
         },
         {}},
        {"whole numbers written as floats",
         R"({"walletData":{"goldAmount":50.0,"gemAmount":12345.0},"spinPoint":-3.0,"newChest":1e2})",
         [](const Player& p) {
             EXPECT_EQ(p.walletData, (Assets::Scripts::Wallet::WalletCurrensy{50, 12345}));
             EXPECT_EQ(p.spinPoint, -3);
             // A number counts as whole by its value and not by its spelling, so 1e2 loads as 100.
             EXPECT_EQ(p.newChest, 100);
         },
         {}},
        {"numbers that are no integers",
         R"({"walletData":{"goldAmount":7,"gemAmount":12345.5},"spinPoint":3e10,"newChest":-0.5})",
         [](const Player& p) {
             // A fraction is refused and not rounded, so 12345.5 leaves the gems at 0, while the
             // valid gold beside it is kept. 3e10 is whole but too large, and so gets the range
             // message instead.
             EXPECT_EQ(p.walletData, (Assets::Scripts::Wallet::WalletCurrensy{7, 0}));
             EXPECT_EQ(p.spinPoint, 0);
         },
         {"\"walletData.gemAmount\" is not an integer; keeping 0", "\"spinPoint\" is outside the 32-bit range",
          "\"newChest\" is not an integer"},
         R"("walletData.gemAmount", "newChest", "spinPoint")"},
        {"negative amounts",
         R"({"walletData":{"goldAmount":-5,"gemAmount":-1}})",
         [](const Player& p) { EXPECT_EQ(p.walletData, (Assets::Scripts::Wallet::WalletCurrensy{-5, -1})); },
         {"\"walletData.goldAmount\" is negative (-5)", "\"walletData.gemAmount\" is negative (-1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for every case, since a copy kept from an earlier one would upset
        // the file count below.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        WriteBytes(c.text);
        LogCapture log;
        std::optional<Player> p = MSave::LoadData(Player(), "playerData");
        ASSERT_TRUE(p);
        c.check(*p);
        const bool copied = !c.notKept.empty();
        // The copy adds one line to the listed errors. The wrong types case lists nine and so must
        // log exactly ten, which also catches an error that nobody expected.
        EXPECT_EQ(log.Count(LogLevel::Error), static_cast<int>(c.errors.size()) + (copied ? 1 : 0));
        for (const std::string& e : c.errors)
            EXPECT_EQ(log.Count(e), 1) << e;
        EXPECT_EQ(Bytes(), c.text) << "loading never rewrites the file";
        const std::vector<std::string> files = Files();
        ASSERT_EQ(files.size(), copied ? 2u : 1u) << "a copy only of a file whose values were not all kept";
        if (!copied) continue;
        // The profile's name is a prefix of the copy's name and therefore sorts first, so index 1
        // is the copy.
        const std::filesystem::path copy = dataDir / files[1];
        EXPECT_EQ(files[1].rfind("playerData.data.corrupt-", 0), 0u) << files[1];
        EXPECT_EQ(tumblix::ReadFile(copy), c.text) << "the file as it was";
        EXPECT_EQ(log.Count("Profile " + File().string() + ": " + c.notKept +
                            " could not be kept; the file as it was is kept as " + copy.string()),
                  1);
    }
}

TEST_F(MSaveTest, LoadWithoutFileWritesAndReturnsTheDefault) {
    ASSERT_FALSE(MSave::Exist());
    Player fresh;
    fresh.name = "Fresh";
    std::optional<Player> p = MSave::LoadData(std::move(fresh), "playerData");
    ASSERT_TRUE(p);
    // The name shows that the record handed in is the one returned, not another new one.
    EXPECT_EQ(p->name, "Fresh");
    EXPECT_EQ(Bytes(), ToJson(*p).dump());
}

TEST_F(MSaveTest, UnreadableProfileIsKeptAsideAndTheGameGoesOnWithout) {
    // The inputs are an empty file, cut-off JSON, valid JSON that is not an object, and binary
    // data. The last is given a length of 10, since its two closing zero bytes would otherwise end
    // the string early.
    for (std::string bytes : {std::string(), std::string(R"({"name":"Pla)"), std::string("[1,2,3]"),
                              std::string("null"), std::string("\x89PNG\r\n\x1a\n\0\0", 10)}) {
        SCOPED_TRACE(bytes);
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        WriteBytes(bytes);
        LogCapture log;
        // Nothing could be read, so no record is returned and no default is written. The file is
        // moved and not copied, which is why the profile no longer exists while one file remains.
        EXPECT_FALSE(MSave::LoadData(Player(), "playerData"));
        EXPECT_FALSE(MSave::Exist());
        // This has to stop the test on failure, because the next line reads the first log entry.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("kept aside as")) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains("going on as with no profile"));

        std::vector<std::string> files = Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].rfind("playerData.data.corrupt-", 0), 0u) << files[0];
        EXPECT_EQ(tumblix::ReadFile(dataDir / files[0]), bytes) << "the old bytes are kept";

        // The next save has to work with the kept file beside it, giving two files.
        ASSERT_TRUE(MSave::SaveData(Player(), "playerData"));
        EXPECT_EQ(Files().size(), 2u) << "a new profile never overwrites the kept one";
    }
}

TEST_F(MSaveTest, SaveKilledMidWriteLeavesTheOldFile) {
    // The old record differs from the default one saved below, so a partly or wholly replaced file
    // would show.
    Player old = Changed();
    ASSERT_TRUE(MSave::SaveData(old, "playerData"));
    const std::string before = Bytes();

    // The file-size limit makes the write fail part-way through, as a full disk or a kill would.
    LogCapture log;
    // Declared outside the block so that the limit object is gone before the result and the files
    // are examined.
    bool ok;
    {
        // A profile cannot fit in 100 bytes: its 200 cells take at least 200 * 5 + 199 = 1199
        // characters.
        tumblix::testing::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        ok = MSave::SaveData(Player(), "playerData");
    }

    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("Profile not saved")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_EQ(Bytes(), before);
    // The failed attempt must also clear away whatever it had written so far.
    EXPECT_EQ(Files(), std::vector<std::string>{"playerData.data"});
    EXPECT_EQ(*MSave::LoadData(Player(), "playerData"), old);
}

TEST_F(MSaveTest, SaveThatCannotBeWrittenIsAFailure) {
    std::filesystem::path blocked = dataDir / "blocked";
    // An empty file is written and renamed, which leaves a plain file at the path then used as the
    // data folder. Nothing can be created below it, so the save must fail.
    WriteBytes("");
    std::filesystem::rename(File(), blocked);
    tumblix::DataFolder::Override(blocked); // a file where the folder should be
    LogCapture log;
    EXPECT_FALSE(MSave::SaveData(Player(), "playerData"));
    EXPECT_TRUE(log.Contains("Profile not saved"));
    EXPECT_FALSE(MSave::Exist());
}
