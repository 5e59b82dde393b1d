// Experience credits: one level per credit, the remainder carried, the level hooks and analytics told of
// each new level with the record already complete, the stored battle points cleared.
#include "game/progression/PlayerExperience.h"

#include "engine/core/Prefs.h"
#include "game/profile/UWorld.h"
#include "sdk/analytics/Analytics.h"
#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>

#include <vector>

using Assets::BattlePass::PlayerExperience;
using Assets::Scripts::GameManager::UWorld;
using namespace tumblix;

namespace {

class PlayerExperienceTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Analytics::Initialize();
        token_ = UWorld::OnLevelPassed.Add([this](int level) { levels.push_back(level); });
    }
    void TearDown() override {
        UWorld::OnLevelPassed.Remove(token_);
        EngineTest::TearDown();
    }
    std::vector<int> levels;

private:
    CallbackToken token_;
};

TEST_F(PlayerExperienceTest, ANewRecordHasTheFixedTable) {
    PlayerExperience e;
    EXPECT_EQ(e.lvl, 0);
    EXPECT_EQ(e.battleExperience, 0);
    EXPECT_FALSE(e.isPremium);
    EXPECT_EQ(e.GNeedXP(), 125);
    EXPECT_EQ(e.GetTotalXP(), 260000);
    ASSERT_EQ(e.levelTable().size(), 65u);
    for (const auto& [k, need] : e.levelTable())
        EXPECT_EQ(need, 125 * k) << "level " << k;
}

TEST_F(PlayerExperienceTest, CreditsGainOneLevelAtATime) {
    struct Row {
        int startLevel, startXp;
        std::vector<int> credits;
        int level, xp;
        std::vector<int> levelsRaised;
    };
    const Row rows[] = {
        {0, 0, {100}, 0, 100, {}},
        {0, 0, {125}, 1, 0, {1}},
        {0, 0, {350, 0}, 1, 225, {1}},
        {0, 0, {1000, 0, 0, 0}, 3, 250, {1, 2, 3}},
        {5, 10, {0}, 5, 10, {}},
        {0, 50, {-80}, 0, -30, {}},
        // The top level: no level past 64, its need stays what the bar shows, nothing overflows.
        {63, 7000, {1000}, 64, 0, {64}},
        {64, 100, {100000}, 64, 8000, {}},
        {64, 8000, {2147483647}, 64, 8000, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("from level " + std::to_string(r.startLevel) + " xp " + std::to_string(r.startXp));
        levels.clear();
        PlayerExperience e;
        e.lvl = r.startLevel;
        e.battleExperience = r.startXp;
        for (int c : r.credits) {
            Prefs::SetInt("BattlePoint", 350);
            e.AddExperience(c);
            EXPECT_EQ(Prefs::GetInt("BattlePoint", -1), 0);
        }
        EXPECT_EQ(e.lvl, r.level);
        EXPECT_EQ(e.battleExperience, r.xp);
        EXPECT_EQ(levels, r.levelsRaised);
    }
    PlayerExperience top;
    top.lvl = 64;
    EXPECT_EQ(top.GNeedXP(), 8000);
}

TEST_F(PlayerExperienceTest, ALevelUpIsReportedOnceWithTheLevelGained) {
    PlayerExperience e;
    e.AddExperience(125);
    const auto events = Analytics::Events("progression");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "Complete");
    EXPECT_EQ(events[0]["progression01"], "BattlePass");
    EXPECT_EQ(events[0]["score"], 1);
}

// A level hook that credits again (a battle-pass piece paying experience) sees the finished record: the
// second credit builds on the remainder of the first and nothing is lost or goes negative.
TEST_F(PlayerExperienceTest, AHookThatCreditsAgainLosesNothing) {
    PlayerExperience e;
    std::vector<std::pair<int, int>> seen; // level, experience as the hook saw them
    auto token = UWorld::OnLevelPassed.Add([&](int) {
        seen.emplace_back(e.lvl, e.battleExperience);
        if (seen.size() == 1) e.AddExperience(e.GNeedXP() * 24 / 100); // 60 of the 250 to level 2
    });
    e.AddExperience(150);
    UWorld::OnLevelPassed.Remove(token);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(1, 25));
    EXPECT_EQ(e.lvl, 1);
    EXPECT_EQ(e.battleExperience, 85);
    EXPECT_EQ(levels, std::vector<int>{1});
}

} // namespace
