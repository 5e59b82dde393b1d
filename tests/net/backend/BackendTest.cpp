#include "net/backend/Backend.h"
#include "net/backend/BackendHttp.h"

#include "tests/support/EngineTest.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace tumblix {
namespace {

using nlohmann::json;

BackendConfig OnFile(const std::filesystem::path& file) {
    BackendConfig c;
    c.database = file;
    return c;
}

constexpr std::int64_t kMidnight = 1798761600; // 2027-01-01T00:00:00Z

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing::MakeTempDir("backend"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<Backend> Open() {
        return std::make_unique<Backend>(
            BackendConfig{dir / "db" / "backend.sqlite3", 4096, [this] { return now; }});
    }
    static BackendResponse Post(Backend& b, std::string_view path, std::string_view body,
                                std::string_view auth = {}) {
        return b.Handle({"POST", path, auth, body});
    }
    static BackendCredentials SignUp(Backend& b) {
        BackendResponse r = Post(b, "/v1/auth/anonymous", "{}");
        EXPECT_EQ(r.status, 200) << r.body;
        json j = json::parse(r.body);
        return {j["playerId"], j["token"]};
    }
    static BackendResponse Acknowledge(Backend& b, const std::string& token, const std::string& day) {
        return Post(b, "/v1/cloud/AcknowledgeDay", json{{"day", day}}.dump(), "Bearer " + token);
    }
    static json DayCheck(Backend& b, const std::string& token) {
        BackendResponse r = Post(b, "/v1/cloud/HasPassedDay", "", "Bearer " + token);
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body, nullptr, false);
    }

    std::filesystem::path dir;
    std::int64_t now = kMidnight - 1; // 2026-12-31T23:59:59Z
};

// Servers started together on one new database race for the journal-mode switch and the table's creation;
// each connection must wait its turn, not fail.
TEST_F(BackendTest, ConnectionsOpeningOneNewDatabaseAtOnceAllSucceed) {
    constexpr int kRounds = 50, kOpeners = 6;
    for (int round = 0; round < kRounds; ++round) {
        const std::filesystem::path file = dir / ("round" + std::to_string(round)) / "backend.sqlite3";
        std::atomic<int> ready{0};
        std::vector<std::string> errors(kOpeners);
        std::vector<std::unique_ptr<Backend>> opened(kOpeners);
        std::vector<std::thread> threads;
        for (int i = 0; i < kOpeners; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < kOpeners)
                    std::this_thread::yield();
                try {
                    opened[i] = std::make_unique<Backend>(OnFile(file));
                    opened[i]->SignUpAnonymous();
                } catch (const BackendError& e) {
                    errors[i] = e.what();
                }
            });
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < kOpeners; ++i)
            ASSERT_EQ(errors[i], "") << "round " << round << ", opener " << i;
        EXPECT_EQ(opened[0]->PlayerCount(), kOpeners);
    }
}

TEST_F(BackendTest, ADatabaseThatCannotBeOpenedIsNamedInTheError) {
    const std::filesystem::path file = dir / "not-a-database.sqlite3";
    std::ofstream(file) << std::string(4096, 'x');
    try {
        Backend b(OnFile(file));
        FAIL() << "opened a file that is not a database";
    } catch (const BackendError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

TEST_F(BackendTest, HasPassedDayAcrossUtcMidnight) {
    auto b = Open();
    const BackendCredentials c = SignUp(*b);
    EXPECT_EQ(c.playerId.size(), 32u);
    EXPECT_EQ(c.token.size(), 64u);

    // A new player has had its day: deleting the sign-in earns no reset.
    EXPECT_EQ(DayCheck(*b, c.token), (json{{"currentDay", "2026-12-31T00:00:00Z"},
                                           {"isDayPassed", false},
                                           {"lastDay", "2026-12-31T00:00:00Z"}}));
    now = kMidnight;
    const json passed{
        {"currentDay", "2027-01-01T00:00:00Z"}, {"isDayPassed", true}, {"lastDay", "2026-12-31T00:00:00Z"}};
    EXPECT_EQ(DayCheck(*b, c.token), passed);
    // A reply lost on the way uses up nothing: the day stays passed until the client acknowledges it.
    EXPECT_EQ(DayCheck(*b, c.token), passed);
    EXPECT_EQ(Acknowledge(*b, c.token, "2027-01-01T00:00:00Z").status, 200);
    now = kMidnight + 86399;
    EXPECT_EQ(DayCheck(*b, c.token)["isDayPassed"], false);
    // Days missed count as one new day; the last day survives a reopening of the database.
    now = kMidnight + 5 * 86400 + 7;
    b = Open();
    EXPECT_EQ(DayCheck(*b, c.token), (json{{"currentDay", "2027-01-06T00:00:00Z"},
                                           {"isDayPassed", true},
                                           {"lastDay", "2027-01-01T00:00:00Z"}}));
}

TEST_F(BackendTest, AcknowledgeDayMovesTheLastDayForwardOnlyUpToToday) {
    auto b = Open();
    const BackendCredentials c = SignUp(*b); // last day 2026-12-31
    now = kMidnight + 86400;                  // 2027-01-02
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* lastDay; // after the call
    } cases[] = {
        {"no day", "{}", 400, "2026-12-31T00:00:00Z"},
        {"a number", R"({"day":20270101})", 400, "2026-12-31T00:00:00Z"},
        {"another form", R"({"day":"2027-01-01"})", 400, "2026-12-31T00:00:00Z"},
        {"no such date", R"({"day":"2027-02-30T00:00:00Z"})", 400, "2026-12-31T00:00:00Z"},
        {"signs", R"({"day":"+027-01-01T00:00:00Z"})", 400, "2026-12-31T00:00:00Z"},
        {"the day before", R"({"day":"2027-01-01T00:00:00Z"})", 200, "2027-01-01T00:00:00Z"},
        {"an earlier day", R"({"day":"2026-06-01T00:00:00Z"})", 200, "2027-01-01T00:00:00Z"},
        {"a day to come", R"({"day":"2030-01-01T00:00:00Z"})", 200, "2027-01-02T00:00:00Z"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Post(*b, "/v1/cloud/AcknowledgeDay", k.body, "Bearer " + c.token).status, k.status) << k.what;
        EXPECT_EQ(DayCheck(*b, c.token)["lastDay"], k.lastDay) << k.what;
    }
    EXPECT_EQ(Post(*b, "/v1/cloud/AcknowledgeDay", R"({"day":"2027-01-02T00:00:00Z"})", "").status, 401);
}

TEST_F(BackendTest, RefusesForgedTokensAndBadRequests) {
    auto b = Open();
    const BackendCredentials c = SignUp(*b);
    std::string flipped = c.token;
    flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
    struct Case {
        const char* what;
        std::string method, path, auth, body;
        int status;
    } cases[] = {
        {"no header", "POST", "/v1/cloud/HasPassedDay", "", "", 401},
        {"no bearer", "POST", "/v1/cloud/HasPassedDay", c.token, "", 401},
        {"one digit changed", "POST", "/v1/cloud/HasPassedDay", "Bearer " + flipped, "", 401},
        {"the player id", "POST", "/v1/cloud/HasPassedDay", "Bearer " + c.playerId, "", 401},
        {"upper case", "POST", "/v1/cloud/HasPassedDay", "Bearer " + std::string(64, 'A'), "", 401},
        {"SQL", "POST", "/v1/cloud/HasPassedDay", "Bearer ' OR '1'='1' --", "", 401},
        {"too long", "POST", "/v1/cloud/HasPassedDay", "Bearer " + c.token + "00", "", 401},
        {"unknown function", "POST", "/v1/cloud/GrantGems", "Bearer " + c.token, "", 404},
        {"unknown path", "POST", "/v1/players", "", "", 404},
        {"GET", "GET", "/v1/auth/anonymous", "", "", 405},
        {"not JSON", "POST", "/v1/auth/anonymous", "", "{\"playerId\":", 400},
        {"array", "POST", "/v1/auth/anonymous", "", "[]", 400},
        {"id not a string", "POST", "/v1/auth/anonymous", "", R"({"playerId":1,"token":"x"})", 400},
        {"body over 4 KiB", "POST", "/v1/auth/anonymous", "", "{\"x\":\"" + std::string(4096, 'a') + "\"}",
         413},
    };
    for (const Case& k : cases) {
        BackendResponse r = b->Handle({k.method, k.path, k.auth, k.body});
        EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body;
        EXPECT_TRUE(json::parse(r.body).contains("error")) << k.what;
    }
    EXPECT_EQ(b->PlayerCount(), 1);
    // A body of exactly 4 KiB is still read.
    std::string padded = "{\"pad\":\"" + std::string(4096 - 10, ' ') + "\"}";
    ASSERT_EQ(padded.size(), 4096u);
    EXPECT_EQ(Post(*b, "/v1/cloud/HasPassedDay", padded, "Bearer " + c.token).status, 200);
}

TEST_F(BackendTest, KeptCredentialsSignInAgainAndQuotesInIdsMatchNothing) {
    BackendCredentials c;
    {
        auto b = Open();
        c = SignUp(*b);
        SignUp(*b);
    }
    auto b = Open();
    BackendResponse again =
        Post(*b, "/v1/auth/anonymous", json{{"playerId", c.playerId}, {"token", c.token}}.dump());
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(json::parse(again.body), (json{{"playerId", c.playerId}}));

    const std::string ids[] = {"' OR '1'='1", c.playerId + "' --", "\"" + c.playerId + "\"",
                               "x'); DROP TABLE players; --", ""};
    for (const std::string& id : ids)
        EXPECT_EQ(Post(*b, "/v1/auth/anonymous", json{{"playerId", id}, {"token", c.token}}.dump()).status,
                  401)
            << id;
    EXPECT_EQ(
        Post(*b, "/v1/auth/anonymous", json{{"playerId", c.playerId}, {"token", std::string(64, '0')}}.dump())
            .status,
        401);
    EXPECT_EQ(b->PlayerCount(), 2);
    b.reset();

    // Only the token's hash is stored.
    std::ifstream in(dir / "db" / "backend.sqlite3", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_NE(bytes.str().find(c.playerId), std::string::npos);
    EXPECT_EQ(bytes.str().find(c.token), std::string::npos);
    std::string raw;
    for (std::size_t i = 0; i < c.token.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(c.token.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(bytes.str().find(raw), std::string::npos);
}

TEST_F(BackendTest, ServesOverHttp) {
    auto b = Open();
    BackendHttpServer http(*b, {.host = "127.0.0.1"});
    std::string error;
    ASSERT_TRUE(http.Start(&error)) << error;
    httplib::Client client("127.0.0.1", http.Port());
    auto signUp = client.Post("/v1/auth/anonymous", "{}", "application/json");
    ASSERT_TRUE(signUp);
    ASSERT_EQ(signUp->status, 200);
    const std::string token = json::parse(signUp->body)["token"];
    auto check = client.Post("/v1/cloud/HasPassedDay", {{"Authorization", "Bearer " + token}}, "{}",
                             "application/json");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, 200);
    EXPECT_EQ(json::parse(check->body)["isDayPassed"], false);
    auto forged = client.Post("/v1/cloud/HasPassedDay", {{"Authorization", "Bearer " + std::string(64, 'f')}},
                              "{}", "application/json");
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 401);
    auto big = client.Post("/v1/auth/anonymous", std::string(64 * 1024, ' '), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    http.Stop();
}

// A stop right after the start (a signal during start-up) ends the server, however far its thread got.
TEST_F(BackendTest, StopsRightAfterStarting) {
    auto b = Open();
    for (int i = 0; i < 50; ++i) {
        BackendHttpServer http(*b, {.host = "127.0.0.1"});
        std::string error;
        ASSERT_TRUE(http.Start(&error)) << error;
        http.Stop();
    }
}

} // namespace
} // namespace tumblix
