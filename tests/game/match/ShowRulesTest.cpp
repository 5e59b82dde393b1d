// The four qualification rules over a room of eight: this client and seven scripted peers, each case with
// its own start count and show flags.
#include "game/match/Show.h"
#include "game/match/ShowsDatabase.h"

#include "MatchFixture.h"
#include "game/match/TumblixGame.h"

#include <fstream>
#include <optional>

using namespace tumblix;
using tumblix::testing::MatchFixture;

namespace {

// Puts eight players in a room, raises the flag on a chosen number of them and checks what each
// show rule publishes, when it ends the show and whom it lets through. Arrange writes the room and
// player properties, runs a few frames and empties the record of events; the test then calls the
// show directly and compares what was heard. Both show events feed one list, so their relative
// order is checked too.
class ShowRulesTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        JoinRoom();
        for (int i = 1; i < 8; ++i)
            Joiner("p" + std::to_string(i));
        finish_ = Show::onShowFinish.Add([this] { heard.push_back("finish"); });
        progress_ = Show::onProgressionUpdate.Add([this](const std::string& t) { heard.push_back(t); });
    }
    void TearDown() override {
        // The events are static and outlive the fixture, while the callbacks capture this, so they
        // must be removed or a later event would write into a destroyed list.
        Show::onShowFinish.Remove(finish_);
        Show::onProgressionUpdate.Remove(progress_);
        MatchFixture::TearDown();
    }
    // "ShowPl" = start when given (else the room keeps what it has), and
    // the first `flagged` players' "SP" true, the rest false.
    void Arrange(std::optional<int> start, int flagged) {
        if (start) NetworkService::SetRoomProperties({{TumblixGame::ShowStartPlayersCountKey, *start}});
        // The local client counts as player 0 and the peers as 1 to 7. With flagged = 3, the
        // client, p1 and p2 get true and p3 to p7 get false; false is written explicitly so that
        // flags from the previous case do not linger.
        NetworkService::SetLocalPlayerProperties({{TumblixGame::ShowCheck, flagged > 0}});
        for (int i = 1; i < 8; ++i)
            peers[static_cast<size_t>(i - 1)]->conn.SetPlayerProperties(
                peers[static_cast<size_t>(i - 1)]->conn.LocalActor(),
                {{TumblixGame::ShowCheck, i < flagged}});
        Frames(3);
        // Events raised while the properties were spreading are dropped, leaving only what the
        // test itself triggers.
        heard.clear();
    }

    std::vector<std::string> heard;

private:
    CallbackToken finish_, progress_;
};

std::shared_ptr<Show> Race(float winPercent) {
    auto s = std::make_shared<ShowRace>();
    s->WinPercent = winPercent;
    return s;
}
std::shared_ptr<Show> Elimination(int target) {
    auto s = std::make_shared<ShowElimination>();
    s->EliminationTarget = target;
    return s;
}

struct RuleCase {
    const char* name;
    std::shared_ptr<Show> show;
    std::optional<int> start; // "ShowPl"
    int flagged;
    std::string opening;                 // what UpdateProgressionText publishes ("" for nothing)
    std::vector<std::string> afterCheck; // what CheckWinCondition raises, in order
    // The flag means opposite things: in a race a flagged player has qualified, in elimination and
    // survival a flagged player is out, and a plaza passes both.
    bool passedIfFlagged, passedIfNot;
};

TEST_F(ShowRulesTest, EachRuleEndsTheShowAndJudgesPlayersAsTheTableSays) {
    // No "ShowPl" yet: the start count is the room size, 8.
    EXPECT_EQ(TumblixGame::ShowStartPlayersCount(), 8);
    // The first row must stay first, since it relies on no start count having been set; later rows
    // write one that stays in the room. A race target is start times share, rounded down but at
    // least 1: 7 x 0.5 = 3.5 gives 3, and 1 x 0.9 gives 0, raised to 1. Elimination subtracts its
    // target from the start with the same minimum: 8 - 3 = 5, 8 - 10 = -2, raised to 1. Survival
    // shows the players still unflagged and finishes at exactly one, so 8 - 8 = 0 does not finish.
    const std::vector<RuleCase> cases = {
        {"race 8 x 0.5, three in", Race(0.5f), std::nullopt, 3, "0/4", {"3/4"}, true, false},
        {"race 8 x 0.5, the fourth ends it", Race(0.5f), 8, 4, "0/4", {"finish", "4/4"}, true, false},
        {"race 7 x 0.5: 3.5 rounds down", Race(0.5f), 7, 3, "0/3", {"finish", "3/3"}, true, false},
        {"race with share 0: target 1", Race(0.0f), 8, 0, "0/1", {"0/1"}, true, false},
        {"race of one below 1: target 1", Race(0.9f), 1, 1, "0/1", {"finish", "1/1"}, true, false},
        {"race with share 1: everyone", Race(1.0f), 8, 7, "0/8", {"7/8"}, true, false},
        {"race with more flags than the target", Race(0.5f), 4, 8, "0/2", {"finish", "8/2"}, true, false},
        {"elimination 8 - 3: the fifth out ends it",
         Elimination(3),
         8,
         5,
         "0/5",
         {"finish", "5/5"},
         false,
         true},
        {"elimination 8 - 3, four out", Elimination(3), 8, 4, "0/5", {"4/5"}, false, true},
        {"elimination 8 - 7: target 1", Elimination(7), 8, 1, "0/1", {"finish", "1/1"}, false, true},
        {"elimination 8 - 10: target 1", Elimination(10), 8, 0, "0/1", {"0/1"}, false, true},
        {"survival, one left", std::make_shared<ShowSurvivor>(), 8, 7, "1", {"finish", "1"}, false, true},
        {"survival, two left", std::make_shared<ShowSurvivor>(), 8, 6, "2", {"2"}, false, true},
        {"survival, none left: never ends", std::make_shared<ShowSurvivor>(), 8, 8, "0", {"0"}, false, true},
        {"plaza never ends", std::make_shared<ShowPlaza>(), 8, 8, "", {}, true, true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.start, c.flagged);
        EXPECT_EQ(Show::GetPlayerChecked(), c.flagged);
        // Race and elimination open at zero even though flags are already up, as in "0/4" with
        // three flagged, whereas survival opens with the live number left.
        c.show->UpdateProgressionText();
        EXPECT_EQ(heard,
                  c.opening.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opening});
        heard.clear();
        c.show->CheckWinCondition();
        // Comparing the whole list also catches extra events and a wrong order: finish comes
        // before the progress text.
        EXPECT_EQ(heard, c.afterCheck);
        EXPECT_EQ(c.show->HasPassed(true), c.passedIfFlagged);
        EXPECT_EQ(c.show->HasPassed(false), c.passedIfNot);
    }
}

TEST_F(ShowRulesTest, APlayerWhoLeftCountsNoMoreAgainstTheSameStart) {
    // Three flagged of 8 at the start; one of them leaves: the count drops, the target stays.
    Arrange(8, 3);
    auto race = Race(0.5f);
    // peers[0] is p1, one of the three flagged players, so the count falls to 2. The target
    // remains 8 x 0.5 = 4; taken from the seven still present it would be 3 and the text "2/3".
    peers[0]->conn.LeaveRoom();
    Frames(3);
    heard.clear();
    race->CheckWinCondition();
    EXPECT_EQ(heard, (std::vector<std::string>{"2/4"}));
}

} // namespace
