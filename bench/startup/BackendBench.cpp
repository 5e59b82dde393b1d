// The backend's day check: in-process, and over a loopback HTTP connection to its front (the cost a client
// pays at every start). Each check writes the player's last day.
#include "net/backend/Backend.h"
#include "net/backend/BackendHttp.h"
#include "tests/support/EngineTest.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

using namespace tumblix;

// The order of the members matters: the backend's database path needs dir, and the token comes
// from signing up on that backend.
struct Fixture {
    std::filesystem::path dir = tumblix::testing::MakeTempDir("bench-backend");
    Backend backend{BackendConfig{dir / "backend.sqlite3", 4096, {}}};
    std::string token = backend.SignUpAnonymous().token;
    ~Fixture() { std::filesystem::remove_all(dir); }
};

void BM_DayCheckInProcess(benchmark::State& state) {
    Fixture f;
    const std::string auth = "Bearer " + f.token;
    for (auto _ : state) {
        BackendResponse r = f.backend.Handle({"POST", "/v1/cloud/HasPassedDay", auth, "{}"});
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DayCheckInProcess);

void BM_DayCheckOverLoopbackHttp(benchmark::State& state) {
    Fixture f;
    BackendHttpServer http(f.backend, {.host = "127.0.0.1"});
    std::string error;
    if (!http.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    httplib::Client client("127.0.0.1", http.Port());
    // With Arg(1) the client reuses one connection; with Arg(0) it sets one up per request, so the
    // gap between the two rows is the connection cost.
    client.set_keep_alive(state.range(0) != 0);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers{{"Authorization", "Bearer " + f.token}};
    for (auto _ : state) {
        auto r = client.Post("/v1/cloud/HasPassedDay", headers, "{}", "application/json");
        // An empty result means no reply came at all, so it is tested before the status is read.
        // The loop is left after SkipWithError, and the server is still stopped below.
        if (!r || r->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    http.Stop();
}
BENCHMARK(BM_DayCheckOverLoopbackHttp)->Arg(1)->Arg(0)->ArgName("keepAlive");

// No credentials are sent, so the iterations ask for new players and the database can grow while
// the benchmark runs.
void BM_SignUp(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.backend.Handle({"POST", "/v1/auth/anonymous", "", "{}"}));
}
BENCHMARK(BM_SignUp);

} // namespace

BENCHMARK_MAIN();
