/*
 * Tests anonymous sign-in and the once-a-day check at two levels: requests handed straight to
 * Backend::Handle, and requests sent over loopback to a BackendHttpServer placed in front of a
 * Backend. The fixture owns a temporary directory and a settable clock; the backends made by Open
 * read that clock, so assigning to it moves their day. The database file outlives a Backend, so
 * opening a second one on it stands for a restart with the same players. The HTTP tests open the
 * backend first, then start the server, exchange requests and stop it, because the server works on
 * a reference to the backend.
 */
#include "net/backend/Backend.h"
#include "net/backend/BackendHttp.h"

#include "tests/support/EngineTest.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace tumblix {
namespace {

using nlohmann::json;

// Sets the path alone and leaves the other settings at their defaults, so the fixture's clock
// plays no part in tests that use it.
BackendConfig OnFile(const std::filesystem::path& file) {
    BackendConfig c;
    c.database = file;
    return c;
}

// An exact multiple of 86400 (20819 days), so an offset added to it reads directly as days and
// seconds of UTC time.
constexpr std::int64_t kMidnight = 1798761600; // 2027-01-01T00:00:00Z

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing::MakeTempDir("backend"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Nothing here creates the db directory, so opening has to. The clock lambda captures the
    // fixture, which must therefore outlive the backend. The 4096 is the body limit in bytes that
    // the size cases below probe from both sides.
    std::unique_ptr<Backend> Open() {
        return std::make_unique<Backend>(
            BackendConfig{dir / "db" / "backend.sqlite3", 4096, [this] { return now; }});
    }
    // Skips HTTP altogether. Mind the order: this helper takes the body before the authorization,
    // while the request takes the authorization first. Leaving out the last argument means a
    // request without credentials.
    static BackendResponse Post(Backend& b, std::string_view path, std::string_view body,
                                std::string_view auth = {}) {
        return b.Handle({"POST", path, auth, body});
    }
    // Each call makes a new player, which matters to the tests that count players. A reply without
    // the two fields throws in the conversion to strings and so ends the test.
    static BackendCredentials SignUp(Backend& b) {
        BackendResponse r = Post(b, "/v1/auth/anonymous", "{}");
        EXPECT_EQ(r.status, 200) << r.body;
        json j = json::parse(r.body);
        return {j["playerId"], j["token"]};
    }
    static BackendResponse Acknowledge(Backend& b, const std::string& token, const std::string& day) {
        return Post(b, "/v1/cloud/AcknowledgeDay", json{{"day", day}}.dump(), "Bearer " + token);
    }
    // Parses without exceptions: a malformed reply comes back as a discarded value. The call reads
    // the player's state and does not move the last day, so tests may use it freely between steps.
    static json DayCheck(Backend& b, const std::string& token) {
        BackendResponse r = Post(b, "/v1/cloud/HasPassedDay", "", "Bearer " + token);
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body, nullptr, false);
    }

    std::filesystem::path dir;
    // One second before midnight, so the smallest step of the clock crosses into a new day.
    std::int64_t now = kMidnight - 1; // 2026-12-31T23:59:59Z
};

// Servers started together on one new database race for the journal-mode switch and the table's creation;
// each connection must wait its turn, not fail.
TEST_F(BackendTest, ConnectionsOpeningOneNewDatabaseAtOnceAllSucceed) {
    constexpr int kRounds = 50, kOpeners = 6;
    for (int round = 0; round < kRounds; ++round) {
        // A new directory for every round, so the database has to be created, and raced for, each
        // time.
        const std::filesystem::path file = dir / ("round" + std::to_string(round)) / "backend.sqlite3";
        std::atomic<int> ready{0};
        // Both vectors get their full size before any thread starts, and a thread writes its own
        // index alone, so no lock is needed.
        std::vector<std::string> errors(kOpeners);
        std::vector<std::unique_ptr<Backend>> opened(kOpeners);
        std::vector<std::thread> threads;
        for (int i = 0; i < kOpeners; ++i)
            threads.emplace_back([&, i] {
                // A starting gate: each thread counts itself in and spins until all six are there.
                // Without it the first could finish creating the table before the last began, and
                // there would be no race.
                ++ready;
                while (ready < kOpeners)
                    std::this_thread::yield();
                // An exception leaving a thread function would terminate the whole process, so the
                // message is kept and checked on the main thread after the join.
                try {
                    opened[i] = std::make_unique<Backend>(OnFile(file));
                    opened[i]->SignUpAnonymous();
                } catch (const BackendError& e) {
                    errors[i] = e.what();
                }
            });
        for (auto& t : threads)
            t.join();
        // Must come before the use of opened[0], which is null when that opener failed.
        for (int i = 0; i < kOpeners; ++i)
            ASSERT_EQ(errors[i], "") << "round " << round << ", opener " << i;
        // The first connection also sees the players the other five added, so all six worked on
        // one database.
        EXPECT_EQ(opened[0]->PlayerCount(), kOpeners);
    }
}

TEST_F(BackendTest, ADatabaseThatCannotBeOpenedIsNamedInTheError) {
    const std::filesystem::path file = dir / "not-a-database.sqlite3";
    // SQLite files start with a fixed header, which these bytes lack. SQLite itself may notice
    // this only at the first read, so the constructor has to touch the contents to fail here. The
    // temporary stream closes at the end of the statement, before the backend opens the file.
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
    // The last second of the acknowledged day, 23:59:59: the day must not count as passed yet.
    now = kMidnight + 86399;
    EXPECT_EQ(DayCheck(*b, c.token)["isDayPassed"], false);
    // Days missed count as one new day; the last day survives a reopening of the database.
    now = kMidnight + 5 * 86400 + 7;
    // The new backend is built before the assignment destroys the old one, so for a moment two
    // connections share the file.
    b = Open();
    EXPECT_EQ(DayCheck(*b, c.token), (json{{"currentDay", "2027-01-06T00:00:00Z"},
                                           {"isDayPassed", true},
                                           {"lastDay", "2027-01-01T00:00:00Z"}}));
}

TEST_F(BackendTest, AcknowledgeDayMovesTheLastDayForwardOnlyUpToToday) {
    auto b = Open();
    const BackendCredentials c = SignUp(*b); // last day 2026-12-31
    // Two days after the sign-up, which leaves one day in between to acknowledge before today.
    now = kMidnight + 86400;                  // 2027-01-02
    // The cases run in order on one player, and each starts from the last day the one before left.
    // Bad forms leave it at 2026-12-31, then 2027-01-01 moves it on, an earlier day does not take
    // it back, and a day in 2030 is cut to today, 2027-01-02.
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
    // The day itself is valid, so the missing authorization alone explains the 401.
    EXPECT_EQ(Post(*b, "/v1/cloud/AcknowledgeDay", R"({"day":"2027-01-02T00:00:00Z"})", "").status, 401);
}

TEST_F(BackendTest, RefusesForgedTokensAndBadRequests) {
    auto b = Open();
    const BackendCredentials c = SignUp(*b);
    std::string flipped = c.token;
    // Swaps one hex digit for another, so length and alphabet stay right and the token can be
    // refused only because no player has it.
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
    // Calls Handle directly because the method varies and the authorization must arrive exactly as
    // written.
    for (const Case& k : cases) {
        BackendResponse r = b->Handle({k.method, k.path, k.auth, k.body});
        EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body;
        EXPECT_TRUE(json::parse(r.body).contains("error")) << k.what;
    }
    // Only the sign-up at the top counts: none of the refused requests may have created a player.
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
        // A second player gives a condition that matches too much another row to find.
        SignUp(*b);
    }
    auto b = Open();
    BackendResponse again =
        Post(*b, "/v1/auth/anonymous", json{{"playerId", c.playerId}, {"token", c.token}}.dump());
    EXPECT_EQ(again.status, 200);
    // Compares the whole object: a kept sign-in returns the id alone and issues no new token.
    EXPECT_EQ(json::parse(again.body), (json{{"playerId", c.playerId}}));

    const std::string ids[] = {"' OR '1'='1", c.playerId + "' --", "\"" + c.playerId + "\"",
                               "x'); DROP TABLE players; --", ""};
    // Every id goes with the real token, so a quote that broke out of its string would show up as
    // a successful sign-in.
    for (const std::string& id : ids)
        EXPECT_EQ(Post(*b, "/v1/auth/anonymous", json{{"playerId", id}, {"token", c.token}}.dump()).status,
                  401)
            << id;
    EXPECT_EQ(
        Post(*b, "/v1/auth/anonymous", json{{"playerId", c.playerId}, {"token", std::string(64, '0')}}.dump())
            .status,
        401);
    // Still the two real players: no attempt added one, and the table is still there.
    EXPECT_EQ(b->PlayerCount(), 2);
    // Closes the database before its bytes are read, so nothing is left waiting in a journal
    // beside the main file.
    b.reset();

    // Only the token's hash is stored.
    std::ifstream in(dir / "db" / "backend.sqlite3", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The control for the searches below: finding the id proves that the player's row is in these
    // bytes, without which a missing token would mean nothing.
    EXPECT_NE(bytes.str().find(c.playerId), std::string::npos);
    EXPECT_EQ(bytes.str().find(c.token), std::string::npos);
    std::string raw;
    // Turns each pair of hex digits into a byte, so "1f" becomes 31 and 64 digits become 32 bytes.
    // A token stored in binary would escape the text search above.
    for (std::size_t i = 0; i < c.token.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(c.token.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(bytes.str().find(raw), std::string::npos);
}

TEST_F(BackendTest, ServesOverHttp) {
    auto b = Open();
    // Declared after the backend, so it is also destroyed before it.
    BackendHttpServer http(*b, {.host = "127.0.0.1"});
    std::string error;
    ASSERT_TRUE(http.Start(&error)) << error;
    httplib::Client client("127.0.0.1", http.Port());
    auto signUp = client.Post("/v1/auth/anonymous", "{}", "application/json");
    // The result is empty when no reply came at all, and must be checked before it is
    // dereferenced.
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
    // Sixteen times the backend's limit.
    auto big = client.Post("/v1/auth/anonymous", std::string(64 * 1024, ' '), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    http.Stop();
}

// One raw exchange with the front from a loopback address: the request's bytes, the reply's status line and
// body (empty when the connection closed unanswered). Sends only the first `first` bytes of the request
// when given.
struct RawReply {
    // Stays 0 when no HTTP/1.1 reply arrived, which matches no status the tests expect.
    int status = 0;
    std::string text;
};
RawReply Exchange(int port, const std::string& request, const char* from = "127.0.0.1",
                  std::size_t first = std::string::npos) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{5, 0};
    // A server that never answers makes recv fail after five seconds, so the test fails instead of
    // hanging.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    // Binds the sending side to choose the address the server sees. The port is still zero here,
    // so the system picks one; the same struct is then refilled with the server's address.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    RawReply r;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return r;
    }
    // The server may refuse and close before everything is sent. MSG_NOSIGNAL turns that into an
    // error return; a SIGPIPE would end the test process. The default for first is the largest
    // size, so min then gives the whole request.
    send(fd, request.data(), std::min(first, request.size()), MSG_NOSIGNAL);
    char buf[4096];
    // The connection may stay open after a reply, so waiting for its end could cost the full
    // timeout. Reading stops once the announced body is in: with the blank line at 100 and a
    // length of 20, at 100 + 4 + 20 = 124 bytes. Without a length it reads until close or timeout.
    while (true) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        r.text.append(buf, static_cast<std::size_t>(n));
        const auto head = r.text.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        const auto at = r.text.find("Content-Length: ");
        if (at != std::string::npos && r.text.size() >= head + 4 + std::stoul(r.text.substr(at + 16))) break;
    }
    close(fd);
    // The prefix is nine characters long, so the three digits after it are the status.
    if (r.text.rfind("HTTP/1.1 ", 0) == 0) r.status = std::stoi(r.text.substr(9, 3));
    return r;
}

// Extra headers must each end in CRLF. Content-Length is added after them unless length is false,
// so a caller passing its own ends up with two, which some cases want.
std::string RawPost(std::string_view path, std::string_view body, std::string_view headers = "",
                 bool length = true) {
    std::string r = "POST " + std::string(path) + " HTTP/1.1\r\nHost: x\r\n" + std::string(headers);
    if (length) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + std::string(body);
}

// What the front refuses on its own, before the backend sees the request, and what it lets through.
TEST_F(BackendTest, FrontRefusesMalformedAndOversizedRequests) {
    auto b = Open();
    const BackendCredentials c = SignUp(*b);
    BackendHttpServer http(*b, {.host = "127.0.0.1"});
    std::string error;
    ASSERT_TRUE(http.Start(&error)) << error;
    // Hides the JSON type of the same name for the rest of this test.
    const std::string json = "Content-Type: application/json\r\n";
    const std::string auth = "Authorization: Bearer " + c.token + "\r\n";
    std::string manyHeaders;
    // Forty short headers come to 350 bytes, far less than the 9000-byte one below, so this case
    // tests their number and not their size.
    for (int i = 0; i < 40; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": y\r\n";
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    // In the cases, "two lengths" sends the same value twice and is still refused. Chunk sizes are
    // hexadecimal: 1000 and 10 make 4096 + 16 = 4112 bytes, just over the body limit.
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool headOnly = false;
    } cases[] = {
        {"a sign-up", RawPost("/v1/auth/anonymous", "{}", json), 200},
        {"json with parameters", RawPost("/v1/auth/anonymous", "{}", "Content-Type: Application/JSON; charset=utf-8\r\n"), 200},
        {"no body, no type", RawPost("/v1/cloud/HasPassedDay", "", auth), 200},
        {"lower-case scheme", RawPost("/v1/cloud/HasPassedDay", "{}", json + "Authorization: bearer " + c.token + "\r\n"), 200},
        {"upper-case scheme", RawPost("/v1/cloud/HasPassedDay", "{}", json + "Authorization: BEARER " + c.token + "\r\n"), 200},
        {"another scheme", RawPost("/v1/cloud/HasPassedDay", "{}", json + "Authorization: Basic " + c.token + "\r\n"), 401},
        {"a chunked body", RawPost("/v1/auth/anonymous", "2\r\n{}\r\n0\r\n\r\n", json + chunked, false), 200},
        {"text body", RawPost("/v1/auth/anonymous", "{}", "Content-Type: text/plain\r\n"), 415},
        {"body without a type", RawPost("/v1/auth/anonymous", "{}"), 415},
        {"two lengths", RawPost("/v1/auth/anonymous", "{}", json + "Content-Length: 2\r\n"), 400},
        {"length and chunked", RawPost("/v1/auth/anonymous", "2\r\n{}\r\n0\r\n\r\n", json + chunked), 400},
        {"two authorizations", RawPost("/v1/cloud/HasPassedDay", "{}", json + auth + auth), 400},
        {"no length", RawPost("/v1/auth/anonymous", "", json, false), 411},
        // Answered from the headers alone: the body is never sent.
        {"declared too long", RawPost("/v1/auth/anonymous", std::string(64 * 1024, ' '), json), 413, true},
        {"chunked too long",
         RawPost("/v1/auth/anonymous", "1000\r\n" + std::string(4096, ' ') + "\r\n10\r\n" + std::string(16, ' ') +
                                        "\r\n0\r\n\r\n", json + chunked, false), 413},
        {"too many headers", RawPost("/v1/auth/anonymous", "{}", json + manyHeaders), 431},
        {"headers too long", RawPost("/v1/auth/anonymous", "{}", json + "X-Pad: " + std::string(9000, 'p') + "\r\n"), 431},
        {"not HTTP", "\x16\x03\x01 hello\r\n\r\n", 400},
        {"a GET", "GET /v1/auth/anonymous HTTP/1.1\r\nHost: x\r\n\r\n", 405},
    };
    for (const Case& k : cases) {
        // Each case gets a connection of its own. With headOnly the bytes end right after the
        // blank line, so a server waiting for the 65536 declared bytes would run into the timeout
        // and leave the status at 0.
        const RawReply r = Exchange(http.Port(), k.request, "127.0.0.1",
                                    k.headOnly ? k.request.find("\r\n\r\n") + 4 : std::string::npos);
        EXPECT_EQ(r.status, k.status) << k.what << "\n" << r.text;
        if (k.status >= 400) {
            EXPECT_NE(r.text.find("{\"error\":"), std::string::npos) << k.what;
        }
        // These refusals can leave part of the request unread, and on a reused connection those
        // bytes would be taken for the next request. The reply therefore has to announce the
        // close.
        if (k.status == 431 || k.status == 413 || k.status == 411 || k.status == 415) {
            EXPECT_NE(r.text.find("Connection: close"), std::string::npos) << k.what;
        }
    }
    http.Stop();
}

// New players are budgeted per address; a kept sign-in and the calls of a signed-in player are not.
TEST_F(BackendTest, FrontBudgetsSignUpsPerAddress) {
    auto b = Open();
    // One sign-up in 1000 minutes refills nothing during the test, so exactly the burst of three
    // is available.
    BackendHttpServer http(*b, {.host = "127.0.0.1", .signupsPerMinute = 0.001, .signupBurst = 3});
    std::string error;
    ASSERT_TRUE(http.Start(&error)) << error;
    const std::string type = "Content-Type: application/json\r\n";
    std::string token, id;
    for (int i = 0; i < 3; ++i) {
        // The second sign-up has an empty body, which must use up the budget just as "{}" does.
        const RawReply r = Exchange(http.Port(), RawPost("/v1/auth/anonymous", i == 1 ? "" : "{}", type));
        ASSERT_EQ(r.status, 200) << r.text;
        const json j = json::parse(r.text.substr(r.text.find("\r\n\r\n") + 4));
        token = j["token"], id = j["playerId"];
    }
    // The same empty object spelled with a space, so the front cannot rely on comparing the body's
    // exact text.
    const RawReply refused = Exchange(http.Port(), RawPost("/v1/auth/anonymous", "{ }", type));
    EXPECT_EQ(refused.status, 429) << refused.text;
    EXPECT_NE(refused.text.find("too many new players from this address"), std::string::npos);
    EXPECT_NE(refused.text.find("Retry-After: "), std::string::npos);
    EXPECT_EQ(b->PlayerCount(), 3);
    // Five rounds exceed the burst of three, so either kind of request would hit 429 if it were
    // charged.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Exchange(http.Port(), RawPost("/v1/cloud/HasPassedDay", "{}", type + "Authorization: Bearer " + token + "\r\n")).status, 200);
        EXPECT_EQ(Exchange(http.Port(), RawPost("/v1/auth/anonymous", json::object({{"playerId", id}, {"token", token}}).dump(), type)).status, 200);
    }
    // Another address has a budget of its own.
    EXPECT_EQ(Exchange(http.Port(), RawPost("/v1/auth/anonymous", "{}", type), "127.0.0.2").status, 200);
    // The first address is still refused after the second one got in, so the two budgets are
    // separate.
    EXPECT_EQ(Exchange(http.Port(), RawPost("/v1/auth/anonymous", "{}", type), "127.0.0.1").status, 429);
    http.Stop();
}

// A database fault is the server's to log: the peer learns only that the request failed.
TEST_F(BackendTest, FrontKeepsDatabaseErrorsFromPeers) {
    auto b = Open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db" / "backend.sqlite3").string().c_str(), &other), SQLITE_OK);
    // Removes the table through a second connection while the backend is open, so its next
    // statement fails inside SQLite.
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE players", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(Post(*b, "/v1/auth/anonymous", "{}").status, 500); // the backend's own reply names the cause
    BackendHttpServer http(*b, {.host = "127.0.0.1"});
    std::string error;
    ASSERT_TRUE(http.Start(&error)) << error;
    const RawReply r = Exchange(http.Port(), RawPost("/v1/auth/anonymous", "{}", "Content-Type: application/json\r\n"));
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.text.find("{\"error\":\"internal error\"}"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("SQLite"), std::string::npos) << r.text;
    // The table's name, which SQLite's own message about a missing table would contain.
    EXPECT_EQ(r.text.find("players"), std::string::npos) << r.text;
    http.Stop();
}

// A stop right after the start (a signal during start-up) ends the server, however far its thread got.
TEST_F(BackendTest, StopsRightAfterStarting) {
    auto b = Open();
    // Repeated because how far the server's thread has got at the stop varies from run to run. A
    // stop that went unnoticed would show as a hang.
    for (int i = 0; i < 50; ++i) {
        BackendHttpServer http(*b, {.host = "127.0.0.1"});
        std::string error;
        ASSERT_TRUE(http.Start(&error)) << error;
        http.Stop();
    }
}

} // namespace
} // namespace tumblix
