// The new profile record and its ownership matrix.
#include "game/profile/Player.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>
#include <set>

// The expected number is drawn first and the generator seeded again, so the constructor repeats
// the draw. This works as long as its first draw after the seed uses the same range.
TEST(Player, NewRecordHoldsEveryDefault) {
    tumblix::Random::InitState(1234);
    int drawn = tumblix::Random::Range(1000, 2000);
    tumblix::Random::InitState(1234);
    Player p;

    EXPECT_EQ(p.name, "Player " + std::to_string(drawn));
    EXPECT_EQ(p.walletData.goldAmount, 50);
    EXPECT_EQ(p.walletData.gemAmount, 0);
    EXPECT_EQ(p.custumiseData, (std::array<std::int32_t, 7>{}));
    EXPECT_TRUE(p.ownedCharacters.empty());
    EXPECT_EQ(p.allChest, (std::array<std::int32_t, 3>{}));
    EXPECT_EQ(p.newChest, 0);
    EXPECT_EQ(p.ownedBodyElement.rows(), 10);
    EXPECT_EQ(p.ownedBodyElement.columns(), 20);
    EXPECT_EQ(p.ownedBodyElement.cells(), std::vector<bool>(200, false));
    EXPECT_TRUE(p.rewards.isFreeSpin);
    EXPECT_TRUE(p.rewards.isFreePoint);
    EXPECT_EQ(p.rewards.dailyChestPoint, 0);
    EXPECT_FALSE(p.rewards.isOpened);
    EXPECT_EQ(p.ads.characteAds, 0);
    EXPECT_EQ(p.setting.MusicSound, 0.8f);
    EXPECT_EQ(p.setting.UISound, 0.8f);
    EXPECT_FALSE(p.setting.vibration);
    EXPECT_EQ(p.spinPoint, 0);
    EXPECT_EQ(p.experience.battleExperience, 0);
    EXPECT_EQ(p.experience.lvl, 0);
    EXPECT_FALSE(p.experience.isPremium);
}

TEST(Player, NameNumberIsFourDigitsFrom1000To1999) {
    // The fixed seed makes the run repeatable, and 5000 draws from 1000 possible numbers are
    // enough for this seed to reach both ends.
    tumblix::Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        std::string name = Player().name;
        ASSERT_EQ(name.rfind("Player ", 0), 0u) << name;
        // The prefix with its space is seven characters long, so the digits start at index 7.
        std::string digits = name.substr(7);
        ASSERT_EQ(digits.size(), 4u) << name;
        seen.insert(std::stoi(digits));
    }
    EXPECT_EQ(*seen.begin(), 1000);
    // The upper bound of 2000 is exclusive, so 1999 is the largest number.
    EXPECT_EQ(*seen.rbegin(), 1999);
}

TEST(Matrix, CellsAreRowMajorAndBoundsAreChecked) {
    SaveUtility::Matrix<bool> m(10, 20);
    m(1, 0) = true;
    m(9, 19) = true;
    std::vector<bool> expected(200, false);
    // With 20 columns, cell (1, 0) lies at 1 * 20 + 0 = 20 and cell (9, 19) at 9 * 20 + 19 = 199.
    expected[20] = true;
    expected[199] = true;
    EXPECT_EQ(m.cells(), expected);
    EXPECT_TRUE(m(1, 0));

    // Column 20 of row 0 would be cell (1, 0) in the flat array: it must not alias.
    for (auto [i, j] : {std::pair{0, 20}, {10, 0}, {-1, 5}, {3, -1}}) {
        EXPECT_THROW(m(i, j) = true, std::out_of_range) << i << "," << j;
        // Reading through a const reference selects the const access, which needs its own bounds
        // check.
        const auto& read = m;
        EXPECT_THROW((void)read(i, j), std::out_of_range) << i << "," << j;
    }
    // The refused writes must have changed no cell.
    EXPECT_EQ(m.cells(), expected);
}
