/*
 * Drives initialisation, anonymous sign-in and cloud calls through their tasks, first without a
 * server address and then over HTTP to a local one. Work finishes on a worker, and its results
 * reach tasks and events when the engine steps, so the tests wait through Await. Initialisation
 * comes before sign-in, and sign-in before a cloud call. The sign-in is kept in a file in the data
 * folder, which Restart leaves in place, so a second run can be checked against the first.
 */
#include "sdk/backend/BackendServices.h"

#include "engine/core/DataFolder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "net/backend/BackendHttp.h"
#include "tests/support/EngineTest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tumblix {
namespace {

struct DayReply {
    std::string currentDay;
    bool isDayPassed = false;
    std::string lastDay;
};
// Found by the JSON library through the argument's namespace when a reply is decoded. at() throws
// on a missing key, so an incomplete reply cannot pass as a default DayReply.
void from_json(const nlohmann::json& j, DayReply& r) {
    j.at("currentDay").get_to(r.currentDay);
    j.at("isDayPassed").get_to(r.isDayPassed);
    j.at("lastDay").get_to(r.lastDay);
}
// Asks for a key the HasPassedDay reply does not have, which forces a decoding failure on a call
// that was itself answered.
struct Strict {
    int missing = 0;
};
void from_json(const nlohmann::json& j, Strict& r) {
    j.at("missing").get_to(r.missing);
}

class BackendServicesTest : public testing::EngineTest {
protected:
    // The base goes first: it resets the engine and sets the data folder before the services are
    // configured.
    void SetUp() override {
        EngineTest::SetUp();
        Configure({});
    }
    void Configure(std::string server) {
        BackendClientConfig c;
        c.server = std::move(server);
        // The services read time through this hook, so a test moves their day by changing now. It
        // is atomic because the hook may be called off the main thread.
        c.clock = [this] { return now.load(); };
        BackendServices::Configure(c);
    }
    // Lets the worker finish and hands its results to the main thread.
    template <class T> void Await(const Task<T>& task) {
        // Each round lets the worker run dry, then steps the engine to deliver results. The limit
        // of 50 turns a lost result into a failure instead of a hang, and a finished task costs no
        // round.
        for (int i = 0; i < 50 && !task.isDone(); ++i) {
            BackendServices::WaitIdle();
            Engine::Step();
        }
        // A fatal assertion leaves Await alone, not the test that called it, so callers go on to
        // their own checks.
        ASSERT_TRUE(task.isDone());
    }
    // The pointer must hold an exception, as rethrowing a null one is undefined. Callers check
    // isFaulted first or stream the text in a failed expectation, which is evaluated on failure
    // alone.
    static std::string TextOf(const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        }
    }
    // A new run of the game on the same data folder.
    void Restart(const std::string& server = {}) {
        Engine::Reset();
        // The test's clock and the service configuration are set again after the reset; the data
        // folder is left alone, so kept files are found by the new run.
        Engine::SetClock(clock);
        Configure(server);
    }
    std::string SignIn() {
        Task<> init = BackendServices::InitializeAsync();
        Await(init);
        Task<> signIn = AuthenticationService::SignInAnonymouslyAsync();
        Await(signIn);
        EXPECT_FALSE(signIn.isFaulted()) << TextOf(signIn.Exception());
        return AuthenticationService::PlayerId();
    }

    // One minute before midnight UTC, 2026-12-31 23:59:00, so a small step crosses into the next
    // day.
    std::atomic<std::int64_t> now{1798761600 - 60};
};

TEST_F(BackendServicesTest, InitialisationCompletesEveryRequestAndSignInIsKeptOwnerOnly) {
    EXPECT_EQ(BackendServices::State(), ServicesInitializationState::Uninitialized);
    Task<> a = BackendServices::InitializeAsync();
    Task<> b = BackendServices::InitializeAsync();
    EXPECT_EQ(BackendServices::State(), ServicesInitializationState::Initializing);
    // Waiting for the second request must complete the first as well, since both were made while
    // the same initialisation was running.
    Await(b);
    EXPECT_TRUE(a.isDone() && !a.isFaulted() && !b.isFaulted());
    EXPECT_EQ(BackendServices::State(), ServicesInitializationState::Initialized);
    EXPECT_TRUE(BackendServices::InitializeAsync().isDone());

    int signedIn = 0;
    AuthenticationService::SignedIn().Add([&] { ++signedIn; });
    EXPECT_FALSE(AuthenticationService::IsSignedIn());
    Task<> s = AuthenticationService::SignInAnonymouslyAsync();
    EXPECT_EQ(signedIn, 0); // never inside the call
    Await(s);
    EXPECT_EQ(signedIn, 1);
    const std::string id = AuthenticationService::PlayerId();
    EXPECT_EQ(id.size(), 32u);

    const auto file = dataDir / "backend-signin.json";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(dataDir / "backend-signin.json.tmp"));

    Restart();
    EXPECT_FALSE(AuthenticationService::IsSignedIn());
    EXPECT_EQ(SignIn(), id);
}

TEST_F(BackendServicesTest, CloudCallDecodesTheReplyOrFails) {
    // Before sign-in the call fails at once.
    Task<DayReply> early = CloudCodeService::CallEndpointAsync<DayReply>("HasPassedDay");
    // Checked without Await: the task is already faulted when the call returns.
    ASSERT_TRUE(early.isFaulted());
    SignIn();
    Task<DayReply> day = CloudCodeService::CallEndpointAsync<DayReply>("HasPassedDay");
    Await(day);
    EXPECT_EQ(day.Result().currentDay, "2026-12-31T00:00:00Z");
    EXPECT_FALSE(day.Result().isDayPassed);

    // 23:59:00 plus 120 seconds is 00:01:00 on the next day. The expected lastDay is the day of
    // the first call, so the player and that day must both outlive the restart.
    now += 120;
    Restart();
    SignIn();
    day = CloudCodeService::CallEndpointAsync<DayReply>("HasPassedDay");
    Await(day);
    EXPECT_TRUE(day.Result().isDayPassed);
    EXPECT_EQ(day.Result().lastDay, "2026-12-31T00:00:00Z");

    Task<Strict> bad = CloudCodeService::CallEndpointAsync<Strict>("HasPassedDay");
    Await(bad);
    ASSERT_TRUE(bad.isFaulted());
    EXPECT_NE(TextOf(bad.Exception()).find("could not be read"), std::string::npos);

    Task<DayReply> unknown = CloudCodeService::CallEndpointAsync<DayReply>("Nope");
    Await(unknown);
    ASSERT_TRUE(unknown.isFaulted());
    EXPECT_EQ(TextOf(unknown.Exception()), "cloud function Nope: HTTP 404 unknown cloud function");
}

TEST_F(BackendServicesTest, FailuresReachTheEventAndTheTaskAndAnotherTrySucceeds) {
    BackendServices::InjectFailures(BackendRequestKind::Initialize, 1);
    Task<> init = BackendServices::InitializeAsync();
    Await(init);
    EXPECT_TRUE(init.isFaulted());
    EXPECT_EQ(BackendServices::State(), ServicesInitializationState::Uninitialized);
    // The assignment puts the new task in init and passes it on, so the next check looks at the
    // second try. The state had to fall back to Uninitialized for that try to start afresh.
    Await(init = BackendServices::InitializeAsync());
    EXPECT_FALSE(init.isFaulted());

    std::vector<std::exception_ptr> failures;
    AuthenticationService::SignInFailed().Add([&](std::exception_ptr e) { failures.push_back(e); });
    BackendServices::InjectFailures(BackendRequestKind::SignIn, 1);
    Task<> s = AuthenticationService::SignInAnonymouslyAsync();
    Await(s);
    ASSERT_TRUE(s.isFaulted());
    ASSERT_EQ(failures.size(), 1u);
    // Exception pointers are equal when they refer to the same exception object, so the event and
    // the task must share one.
    EXPECT_EQ(failures[0], s.Exception());
    EXPECT_FALSE(AuthenticationService::IsSignedIn());
    Await(s = AuthenticationService::SignInAnonymouslyAsync());
    EXPECT_TRUE(AuthenticationService::IsSignedIn());
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(BackendServicesTest, ARefusedKeptSignInMakesANewPlayerAndNoTokenIsLogged) {
    const std::string id = SignIn();
    std::ifstream in(dataDir / "backend-signin.json");
    const std::string token = nlohmann::json::parse(in)["token"];
    {
        // The inner block closes the stream, so the replaced token is on disk before the next run
        // reads it. The player id is left as it was, so the refusal comes from the token.
        std::ofstream out(dataDir / "backend-signin.json", std::ios::trunc);
        out << nlohmann::json{{"playerId", id}, {"token", std::string(64, '0')}}.dump();
    }
    Restart();
    LogCapture log;
    const std::string second = SignIn();
    EXPECT_NE(second, id);
    EXPECT_TRUE(log.Contains("The kept sign-in was refused"));
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find(std::string(64, '0')), std::string::npos);
}

TEST_F(BackendServicesTest, SpeaksHttpToAServerAndFailsWhenNoneAnswers) {
    Backend backend(BackendConfig{dataDir / "server.sqlite3", 4096, [this] { return now.load(); }});
    BackendHttpServer http(backend, {.host = "127.0.0.1"});
    std::string error;
    ASSERT_TRUE(http.Start(&error)) << error;
    // The port is read after Start, since the configuration names a host and no port.
    Restart("127.0.0.1:" + std::to_string(http.Port()));
    const std::string id = SignIn();
    EXPECT_EQ(backend.PlayerCount(), 1);
    Task<DayReply> day = CloudCodeService::CallEndpointAsync<DayReply>("HasPassedDay");
    Await(day);
    EXPECT_FALSE(day.Result().isDayPassed);
    const int port = http.Port();
    Restart("127.0.0.1:" + std::to_string(port));
    // The client is already pointed at this port when the server stops, so the sign-in goes to an
    // address where nothing answers.
    http.Stop();
    Await(BackendServices::InitializeAsync());
    std::vector<std::string> failures;
    AuthenticationService::SignInFailed().Add([&](std::exception_ptr e) { failures.push_back(TextOf(e)); });
    Task<> s = AuthenticationService::SignInAnonymouslyAsync();
    Await(s);
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 tests for a prefix, leaving the rest of the message free.
    EXPECT_EQ(failures[0].rfind("sign-in: no reply from the backend", 0), 0u) << failures[0];

    // An address without a port already fails at initialisation, unlike a well-formed one with no
    // server behind it.
    Restart("no-port");
    Task<> init = BackendServices::InitializeAsync();
    Await(init);
    EXPECT_TRUE(init.isFaulted());
}

// A kept sign-in that does not parse is said so, kept aside, and a new player signs in in its place.
TEST_F(BackendServicesTest, AKeptSignInThatDoesNotParseIsLoggedAndKeptAside) {
    const std::filesystem::path file = DataFolder::Path() / "backend-signin.json";
    // The text breaks off inside a string. The temporary stream closes at the end of the
    // statement, before SignIn reads the file.
    std::ofstream(file) << R"({"playerId":"ab)";
    LogCapture log;
    const std::string id = SignIn();
    EXPECT_EQ(id.size(), 32u);
    ASSERT_EQ(log.Count("The kept sign-in " + file.string() + " does not parse; kept aside as " + file.string() +
                        ".corrupt-"),
              1);
    int asides = 0;
    for (const auto& e : std::filesystem::directory_iterator(DataFolder::Path()))
        asides += e.path().filename().string().rfind("backend-signin.json.corrupt-", 0) == 0;
    EXPECT_EQ(asides, 1);
    Restart();
    EXPECT_EQ(SignIn(), id) << "the new sign-in is kept";
}

} // namespace
} // namespace tumblix
