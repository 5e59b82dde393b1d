// Real client processes killed with SIGKILL at the points of a grant (before, inside and after its saves
// and the preference it resets), then started again: what the player was granted is in the profile
// exactly once.
#include "engine/core/Files.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "tests/support/EngineTest.h"

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tumblix;

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    std::string out;
};

// One run of the client; a run that has not ended after a generous limit is killed and reported.
Outcome RunClient(const std::filesystem::path& dir, const std::string& action, const std::string& event = "",
            int at = 0) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::string count = std::to_string(at);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (event.empty())
            execl(GRANT_CLIENT, GRANT_CLIENT, dir.c_str(), action.c_str(), static_cast<char*>(nullptr));
        else
            execl(GRANT_CLIENT, GRANT_CLIENT, dir.c_str(), action.c_str(), event.c_str(), count.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Outcome o;
    for (int waited = 0; waited < 60000;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) == 0) {
            waited += 100;
            continue;
        }
        char buf[256];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        o.out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 30000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; waited += 10)
        usleep(10000);
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        o.out += "(still running: killed)";
        return o;
    }
    // The figures are the last line; the client's log lines come before them.
    const std::size_t last = o.out.rfind("\ngold ");
    if (last != std::string::npos) o.out.erase(0, last + 1);
    o.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

nlohmann::json FileOf(const std::filesystem::path& path) {
    auto bytes = ReadFile(path);
    return bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
}

class GrantProcessTest : public ::testing::Test {
protected:
    void SetUp() override { dir = tumblix::testing::MakeTempDir("grant"); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A profile (a new player's unless given: 50 gold, level 0) and the preferences the last match left.
    void Prepare(const nlohmann::json& prefs, const Player& player = Player()) {
        std::ofstream(dir / "playerData.data") << SaveUtility::MSave::Bytes(player);
        std::ofstream(dir / "prefs.json") << prefs.dump();
    }
    nlohmann::json Profile() const { return FileOf(dir / "playerData.data"); }
    nlohmann::json Prefs() const { return FileOf(dir / "prefs.json"); }

    std::filesystem::path dir;
};

// The figures the restarted client prints, from the files it found.
std::string Figures(int gold, int gems, int level, int experience, int spin, int freePoint, int skinAds,
                    int battlePoint, int rateUs) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "gold %d gems %d level %d experience %d spin %d freePoint %d skinAds %d battlePoint %d "
                  "rateUs %d\n",
                  gold, gems, level, experience, spin, freePoint, skinAds, battlePoint, rateUs);
    return text;
}

// The battle points the last match left, whichever point the first start died at: a win's 350 on a new
// profile (level 1, whose reward of 500 gold saves from inside the credit, and 225 experience), and 200 at
// level 2 (level 3, whose reward credits 24% of the next need, 120, from inside the credit: 185).
TEST_F(GrantProcessTest, TheMatchCreditReachesTheProfileOnceWhereverTheClientDies) {
    struct Scenario {
        const char* what;
        int points, level, experience;
        std::string figures;
    } scenarios[] = {
        {"a win on a new profile", 350, 0, 0, Figures(550, 0, 1, 225, 0, 1, 0, 0, 0)},
        {"a level whose reward is experience", 200, 2, 240, Figures(50, 0, 3, 185, 0, 1, 0, 0, 0)},
    };
    struct Point {
        const char* event;
        int at;
        const char* what;
    } points[] = {
        {"start", 1, "before anything"},
        {"profile-saved", 1, "after the level's reward saved, inside the credit"},
        {"profile-saved", 2, "after the credit's save, before the preference is reset"},
        {"menu-credit", 1, "after the preference's reset, before the note goes"},
        {"profile-saved", 3, "after the note went"},
    };
    for (const Scenario& s : scenarios) {
        for (const Point& p : points) {
            SCOPED_TRACE(std::string(s.what) + ": " + p.what);
            Player player;
            player.experience.lvl = s.level;
            player.experience.battleExperience = s.experience;
            Prepare({{"BattlePoint", s.points}, {"ShowRateUS", 0}}, player);
            const Outcome first = RunClient(dir, "menu", p.event, p.at);
            ASSERT_TRUE(first.killed) << first.exitCode << " " << first.out;
            const Outcome again = RunClient(dir, "menu");
            ASSERT_EQ(again.exitCode, 0) << again.out;
            EXPECT_EQ(again.out, s.figures);
            EXPECT_EQ(Profile()["creditedBattlePoint"], 0);
            EXPECT_EQ(Prefs()["BattlePoint"], 0);
        }
    }
}

// The first rating's 20 gems: the profile saved with them and its note, then the rating stored. A kill
// between the two, and a second rating after the restart, pays nothing more.
TEST_F(GrantProcessTest, TheFirstRatingsGemsArePaidOnceWhereverTheClientDies) {
    struct Point {
        const char* event;
        int at;
        const char* what;
    } points[] = {
        {"profile-saved", 1, "after the gems' save, before the rating is stored"},
        {"done", 1, "after the rating"},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.what);
        Prepare(nlohmann::json::object());
        ASSERT_TRUE(RunClient(dir, "rate-us", p.event, p.at).killed);
        EXPECT_EQ(Profile()["walletData"]["gemAmount"], 20) << "the gems reached the file";
        const Outcome again = RunClient(dir, "rate-us");
        ASSERT_EQ(again.exitCode, 0) << again.out;
        EXPECT_EQ(again.out, Figures(50, 20, 0, 0, 0, 1, 0, 0, 5));
    }
}

// Each of the other grants, killed right after it is made: the restart finds it in the profile.
TEST_F(GrantProcessTest, EveryOtherGrantIsInTheProfileWhenTheClientDiesRightAfterIt) {
    struct Grant {
        const char* action;
        std::string figures; // as the restart finds them
    } grants[] = {
        {"coin", Figures(300, 0, 0, 0, 0, 1, 0, 0, 0)},        // reward hook: 250 gold
        {"gem", Figures(50, 20, 0, 0, 0, 1, 0, 0, 0)},         // reward hook: 20 gems
        {"xp", Figures(50, 0, 0, 30, 0, 1, 0, 0, 0)},          // reward hook: 24% of 125
        {"spin-point", Figures(50, 0, 0, 0, 1, 1, 0, 0, 0)},   // reward hook: one spin point
        {"spin-ad", Figures(50, 0, 0, 0, 1, 0, 0, 0, 0)},      // the wheel's ad: a point, the day's offer used
        {"skin-ad", Figures(50, 0, 0, 0, 0, 1, 1, 0, 0)},      // an ad-priced element's watched ad
        {"wheel-coins", Figures(250, 0, 0, 0, 0, 1, 0, 0, 0)}, // the wheel's flying coins, 200 gold
    };
    for (const Grant& g : grants) {
        SCOPED_TRACE(g.action);
        Prepare(nlohmann::json::object());
        const Outcome first = RunClient(dir, g.action, "done", 1);
        ASSERT_TRUE(first.killed) << first.exitCode << " " << first.out;
        const Outcome again = RunClient(dir, "menu");
        ASSERT_EQ(again.exitCode, 0) << again.out;
        EXPECT_EQ(again.out, g.figures);
    }
}

} // namespace
