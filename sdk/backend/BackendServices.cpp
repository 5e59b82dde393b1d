/*
 * Turns sign-in and cloud-function calls into jobs for a single worker thread and brings their
 * outcomes back to the main thread. The public methods check the state, take an injected fault if
 * one is due and copy what the job needs; Submit queues it, WorkerLoop runs it, and the result is
 * posted to MainThreadQueue, where the task completes. They share the ClientState behind S(): the
 * mutex guards the queue and its flags, the transport belongs to the worker, the rest to the main
 * thread. Initialisation must succeed before a sign-in, and a sign-in before a cloud call.
 */
#include "sdk/backend/BackendServices.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "net/backend/Backend.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace tumblix {
namespace {

struct Reply {
    int status = 0; // 0: no reply
    // With status 0 this is the transport's own error text, not a payload; Failure prints it as it
    // stands.
    std::string body;
};

// How requests reach the backend; used on the worker thread only.
class Transport {
public:
    virtual ~Transport() = default;
    virtual Reply Post(const std::string& path, const std::string& authorization,
                       const std::string& body) = 0;
};

class InProcessTransport final : public Transport {
public:
    explicit InProcessTransport(BackendConfig config) : backend_(std::move(config)) {}
    Reply Post(const std::string& path, const std::string& authorization, const std::string& body) override {
        BackendResponse r = backend_.Handle({"POST", path, authorization, body});
        return {r.status, std::move(r.body)};
    }

private:
    Backend backend_;
};

class HttpTransport final : public Transport {
public:
    // The certificate of an HTTPS backend is always verified: against caFile, else the system's.
    HttpTransport(const std::string& schemeHostPort, const std::string& caFile, double connectSeconds,
                  double readSeconds)
        : client_(schemeHostPort) {
        if (!caFile.empty()) client_.set_ca_cert_path(caFile.c_str());
        client_.enable_server_certificate_verification(true);
        // Whole seconds and the microseconds below one: a microsecond count of a second or more is refused.
        auto set = [](double seconds, auto&& setter) {
            // 2.5 seconds gives whole = 2 and 500000 microseconds.
            const auto whole = static_cast<time_t>(seconds);
            setter(whole, static_cast<time_t>((seconds - static_cast<double>(whole)) * 1e6));
        };
        set(connectSeconds, [this](time_t s, time_t us) { client_.set_connection_timeout(s, us); });
        set(readSeconds, [this](time_t s, time_t us) { client_.set_read_timeout(s, us); });
        set(readSeconds, [this](time_t s, time_t us) { client_.set_write_timeout(s, us); });
        // The transport outlives a single request, so later posts can reuse the open connection.
        client_.set_keep_alive(true);
        client_.set_tcp_nodelay(true);
    }
    Reply Post(const std::string& path, const std::string& authorization, const std::string& body) override {
        httplib::Headers headers;
        if (!authorization.empty()) headers.emplace("Authorization", authorization);
        httplib::Result r = client_.Post(path, headers, body, "application/json");
        // A missing response becomes status 0 instead of an exception, so callers tell it apart
        // from an HTTP error by the status alone.
        if (!r) return {0, "no reply from the backend: " + httplib::to_string(r.error())};
        return {r->status, r->body};
    }

private:
    httplib::Client client_;
};

struct ServerAddress {
    bool tls = false;
    std::string host;
    int port = 0;
    // What the HTTP client takes: "https://HOST:PORT".
    std::string Url() const { return (tls ? "https://" : "http://") + host + ":" + std::to_string(port); }
};

// "[http://|https://]HOST:PORT" split; none when it is not of that form. A CA file means HTTPS.
std::optional<ServerAddress> ParseServer(std::string server, const std::string& caFile) {
    ServerAddress a;
    a.tls = !caFile.empty();
    for (const auto& [scheme, tls] : {std::pair<std::string_view, bool>{"https://", true}, {"http://", false}})
        if (std::string_view(server).substr(0, scheme.size()) == scheme) {
            if (!tls && a.tls) return std::nullopt; // a CA file for a plain server: a mistake, not a downgrade
            a.tls = tls;
            server.erase(0, scheme.size());
            break;
        }
    // The last colon splits host from port, so "[::1]:8080" gives "[::1]" and 8080; a colon in
    // first place means an empty host and is refused.
    const auto colon = server.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    try {
        std::size_t used = 0;
        const int port = std::stoi(server.substr(colon + 1), &used);
        // stoi stops at the first character that is no digit: for "80a" it uses 2 of 3 characters,
        // and the length test refuses the rest.
        if (used != server.size() - colon - 1 || port < 1 || port > 65535) return std::nullopt;
        a.host = server.substr(0, colon);
        a.port = port;
        return a;
    } catch (const std::exception&) {
        // stoi throws for an empty or non-numeric port and for a number too large for int.
        return std::nullopt;
    }
}

struct Credentials {
    std::string playerId, token;
};

// The error text of a reply: its status and the backend's own message, never the request.
RequestFailedException Failure(const Reply& r, const std::string& what) {
    if (r.status == 0) return RequestFailedException(0, what + ": " + r.body);
    std::string message;
    // Parsing without exceptions yields a discarded value for a body that is not JSON; is_object
    // is then false and the message stays empty.
    nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        message = body["error"].get<std::string>();
    return RequestFailedException(r.status, what + ": HTTP " + std::to_string(r.status) +
                                                (message.empty() ? "" : " " + message));
}

// A missing file and a malformed one both give none; the sign-in job checks whether the file
// exists to tell them apart.
std::optional<Credentials> ReadSignIn(const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadFile(file);
    if (!text) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("playerId") || !j.contains("token") || !j["playerId"].is_string() ||
        !j["token"].is_string())
        return std::nullopt;
    return Credentials{j["playerId"].get<std::string>(), j["token"].get<std::string>()};
}

// Owner-only from the first byte, flushed, then renamed over the old file.
std::string WriteSignIn(const std::filesystem::path& file, const Credentials& c) {
    const std::string text = nlohmann::json{{"playerId", c.playerId}, {"token", c.token}}.dump();
    std::string error;
    return WriteFileAtomic(file, text, &error, 0600) ? std::string() : error;
}

// The fields before the mutex are used without a lock and so belong to the main thread; jobs get
// copies of the ones they need. The mutex guards jobs, busy and quit.
struct ClientState {
    BackendClientConfig config;
    ServicesInitializationState state = ServicesInitializationState::Uninitialized;
    std::vector<TaskSource<>> initWaiters;
    std::filesystem::path folder;
    // Signed in (main thread).
    std::optional<Credentials> signedIn;
    // PlayerId returns a reference, so the signed-out case needs a string that outlives the call.
    std::string emptyId;
    CallbackList<> signedInEvent;
    CallbackList<std::exception_ptr> signInFailedEvent;
    // Indexed by BackendRequestKind, like faultsAfter: a fifth kind needs both arrays enlarged.
    int faults[4] = {0, 0, 0, 0};
    int faultsAfter[4] = {0, 0, 0, 0};
    // Bumped by Reset: results of an older run are dropped.
    std::uint64_t run = 1;

    // Worker.
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    // busy covers the job already taken off the queue but still running, which an empty queue
    // alone would hide from WaitIdle.
    bool busy = false, quit = false;
    std::thread worker;
    std::unique_ptr<Transport> transport; // worker only
};

ClientState& S();

// Declared ahead of S(), whose engine hook calls it.
void Reset();

// The first call creates the state and registers the reset hook once; the static flag keeps later
// calls from adding it again.
ClientState& S() {
    static ClientState s;
    static const bool hooked = [] {
        Engine::onReset().Add([] { Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

void WorkerLoop() {
    ClientState& s = S();
    std::unique_lock lock(s.mutex);
    while (true) {
        // The predicate is tested before sleeping, so a job queued before the loop got here is not
        // missed.
        s.wake.wait(lock, [&] { return s.quit || !s.jobs.empty(); });
        // An empty queue after the wait means quit was set; jobs still queued would be run first,
        // which is why StopWorker clears them.
        if (s.jobs.empty()) break;
        auto job = std::move(s.jobs.front());
        s.jobs.pop_front();
        s.busy = true;
        // The job runs unlocked, so the main thread can go on submitting during a slow request.
        lock.unlock();
        job();
        lock.lock();
        s.busy = false;
        if (s.jobs.empty()) s.idle.notify_all();
    }
    // Dropped on the thread that used it; the next worker builds a new transport from the
    // configuration of its first job.
    s.transport.reset();
}

// Runs work on the worker; its result reaches done on the main thread, unless the engine was reset since.
template <class R> void Submit(std::function<R()> work, std::function<void(R)> done) {
    // The run number is read here, at submission, and travels with the job and its result.
    ClientState& s = S();
    const std::uint64_t run = s.run;
    std::lock_guard lock(s.mutex);
    // Starts a worker for the first job and again after StopWorker has joined the old one. quit is
    // still true from that stop and would end the new loop as soon as its queue was empty.
    if (!s.worker.joinable()) {
        s.quit = false;
        s.worker = std::thread(WorkerLoop);
    }
    s.jobs.push_back([work = std::move(work), done = std::move(done), run]() mutable {
        R result = work();
        // Posted before the loop clears busy, so once WaitIdle returns the result is already in
        // the main-thread queue.
        MainThreadQueue::Post([done = std::move(done), result = std::move(result), run]() mutable {
            // A job submitted in run 1 whose result arrives after a Reset finds run 2, and done is
            // not called.
            if (S().run == run) done(std::move(result));
        });
    });
    s.wake.notify_one();
}

// Discards the queued jobs and waits for the running one, which for an HTTP request can last until
// its timeouts. The lock is released before the join because the worker needs it to leave its
// loop.
void StopWorker() {
    ClientState& s = S();
    {
        std::lock_guard lock(s.mutex);
        s.quit = true;
        s.jobs.clear();
    }
    s.wake.notify_all();
    if (s.worker.joinable()) s.worker.join();
}

void Reset() {
    // Comes first so that no job is running while the state is cleared.
    StopWorker();
    ClientState& s = S();
    s.config = {};
    s.state = ServicesInitializationState::Uninitialized;
    s.initWaiters.clear();
    s.signedIn.reset();
    s.signedInEvent.Clear();
    s.signInFailedEvent.Clear();
    for (int& f : s.faults)
        f = 0;
    for (int& f : s.faultsAfter)
        f = 0;
    // Results the old worker had already posted still carry the previous number and are dropped by
    // Submit's check.
    ++s.run;
}

// With count 2 and after 1, the first request passes and uses up after, the second and third fail,
// and the fourth passes. While count is 0, after is left alone.
bool TakeFault(BackendRequestKind kind) {
    int& f = S().faults[static_cast<int>(kind)];
    if (f <= 0) return false;
    if (int& after = S().faultsAfter[static_cast<int>(kind)]; after > 0) {
        --after;
        return false;
    }
    --f;
    return true;
}

// Worker: the transport of the configured backend, made on first use.
Transport& TransportFor(const BackendClientConfig& config, const std::filesystem::path& folder) {
    ClientState& s = S();
    // Built once per worker: a server or database set by Configure later has no effect on requests
    // until a Reset has ended this worker.
    if (!s.transport) {
        if (config.server.empty()) {
            s.transport = std::make_unique<InProcessTransport>(
                BackendConfig{folder / config.databaseFile, 4096, config.clock});
        } else {
            auto address = ParseServer(config.server, config.caFile);
            if (!address)
                throw RequestFailedException(0,
                                             "the backend server \"" + config.server + "\" is not HOST:PORT");
            s.transport = std::make_unique<HttpTransport>(address->Url(), config.caFile, config.connectTimeoutSeconds,
                                                          config.readTimeoutSeconds);
        }
    }
    return *s.transport;
}

// error is null on success. note is independent of it and is logged in both cases.
struct Outcome {
    std::exception_ptr error;
    nlohmann::json value;
    std::string note; // a line for the log, from the worker's side of the sign-in
};

// Keeps exceptions from leaving the worker thread, which would end the process. The outcome is
// declared outside the try, so a note written before the throw survives.
template <class F> Outcome Attempt(F&& f) {
    Outcome o;
    try {
        f(o);
    } catch (const RequestFailedException&) {
        // Kept as it is to preserve its HTTP status; other exceptions are wrapped with status 0.
        o.error = std::current_exception();
    } catch (const std::exception& e) {
        o.error = std::make_exception_ptr(RequestFailedException(0, e.what()));
    }
    return o;
}

Outcome FaultOutcome(const char* what) {
    return Attempt(
        [what](Outcome&) { throw RequestFailedException(0, std::string(what) + ": no reply (injected)"); });
}

} // namespace

const char* ToString(ServicesInitializationState state) {
    switch (state) {
    case ServicesInitializationState::Uninitialized:
        return "Uninitialized";
    case ServicesInitializationState::Initializing:
        return "Initializing";
    case ServicesInitializationState::Initialized:
        return "Initialized";
    }
    return "?";
}

void BackendServices::Configure(BackendClientConfig config) {
    S().config = std::move(config);
}

const BackendClientConfig& BackendServices::Config() {
    return S().config;
}

ServicesInitializationState BackendServices::State() {
    return S().state;
}

// Replaces the counts set earlier for this kind; it does not add to them.
void BackendServices::InjectFailures(BackendRequestKind kind, int count, int after) {
    S().faults[static_cast<int>(kind)] = count;
    S().faultsAfter[static_cast<int>(kind)] = after;
}

// Returns at once when no job was ever submitted.
void BackendServices::WaitIdle() {
    ClientState& s = S();
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&] { return s.jobs.empty() && !s.busy; });
}

// A call ends in one of three ways: a task already completed, one failed at once for a malformed
// server address, or one that waits in initWaiters for the worker.
Task<> BackendServices::InitializeAsync() {
    ClientState& s = S();
    if (s.state == ServicesInitializationState::Initialized) {
        TaskSource<> done;
        done.SetResult();
        return done.task();
    }
    TaskSource<> waiter;
    // The state is tested first, so a call that joins an initialisation under way does not use up
    // an injected fault.
    const bool fault =
        s.state == ServicesInitializationState::Uninitialized && TakeFault(BackendRequestKind::Initialize);
    // A server needs nothing but its address: ready at once, without a frame's wait for the worker.
    if (!s.config.server.empty() && !fault && s.state == ServicesInitializationState::Uninitialized) {
        // The state stays Uninitialized, so a call after a corrected Configure tries again.
        if (!ParseServer(s.config.server, s.config.caFile)) {
            waiter.SetException(std::make_exception_ptr(RequestFailedException(
                0, "the backend server \"" + s.config.server + "\" is not HOST:PORT")));
            return waiter.task();
        }
        s.folder = DataFolder::Path();
        s.state = ServicesInitializationState::Initialized;
        waiter.SetResult();
        return waiter.task();
    }
    // Reached for the in-process backend, for an injected fault and for calls made while
    // Initializing; just the call that finds Uninitialized submits a job.
    s.initWaiters.push_back(waiter);
    if (s.state == ServicesInitializationState::Uninitialized) {
        s.state = ServicesInitializationState::Initializing;
        s.folder = DataFolder::Path();
        Submit<Outcome>(
            [config = s.config, folder = s.folder, fault] {
                if (fault) return FaultOutcome("initialisation");
                return Attempt([&](Outcome&) { TransportFor(config, folder); });
            },
            [](Outcome o) {
                ClientState& st = S();
                // Set before the waiters complete, so code they resume sees the new state.
                st.state = o.error ? ServicesInitializationState::Uninitialized
                                   : ServicesInitializationState::Initialized;
                // The list is moved out first: if completing a waiter leads back into
                // InitializeAsync, its push must not change the vector being walked.
                auto waiters = std::move(st.initWaiters);
                st.initWaiters.clear();
                for (auto& w : waiters)
                    o.error ? w.SetException(o.error) : w.SetResult();
            });
    }
    return waiter.task();
}

Task<> AuthenticationService::SignInAnonymouslyAsync() {
    ClientState& s = S();
    TaskSource<> source;
    // Fails on the spot: the task is already faulted and the event already raised when the caller
    // gets it.
    if (s.state != ServicesInitializationState::Initialized) {
        auto e = std::make_exception_ptr(RequestFailedException(0, "the services are not initialised"));
        source.SetException(e);
        s.signInFailedEvent.Invoke(e);
        return source.task();
    }
    const bool fault = TakeFault(BackendRequestKind::SignIn);
    Submit<Outcome>(
        [config = s.config, folder = s.folder, fault] {
            if (fault) return FaultOutcome("sign-in");
            return Attempt([&](Outcome& o) {
                Transport& t = TransportFor(config, folder);
                const auto file = folder / config.signInFile;
                std::optional<Credentials> kept = ReadSignIn(file);
                std::error_code ec;
                // The file exists but gave no credentials, so it is set aside before WriteSignIn
                // replaces it. The error_code overload reports a failed check as false instead of
                // throwing.
                if (!kept && std::filesystem::exists(file, ec)) {
                    std::string error;
                    const std::optional<std::filesystem::path> aside = KeepAside(file, &error);
                    o.note = "The kept sign-in " + file.string() + " does not parse" +
                             (aside ? "; kept aside as " + aside->string() : "; " + error) +
                             "; signing in as a new player";
                }
                if (kept) {
                    Reply r =
                        t.Post("/v1/auth/anonymous", {},
                               nlohmann::json{{"playerId", kept->playerId}, {"token", kept->token}}.dump());
                    if (r.status == 200) {
                        o.value = {{"playerId", kept->playerId}, {"token", kept->token}};
                        return;
                    }
                    // Just a 401 leads on to a new player. A timeout (status 0) or a 500 fails the
                    // sign-in and leaves the file alone, so an outage does not cost the player
                    // their account.
                    if (r.status != 401) throw Failure(r, "sign-in");
                    o.note = "The kept sign-in was refused; signing in as a new player";
                }
                // An empty object, without a player id and token, asks for a new player.
                Reply r = t.Post("/v1/auth/anonymous", {}, "{}");
                if (r.status != 200) throw Failure(r, "sign-in");
                nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
                if (!j.is_object() || !j.contains("playerId") || !j.contains("token") ||
                    !j["playerId"].is_string() || !j["token"].is_string())
                    throw RequestFailedException(200, "sign-in: the reply could not be read");
                const Credentials c{j["playerId"].get<std::string>(), j["token"].get<std::string>()};
                // A failed write does not fail the sign-in: the player is signed in for this run
                // and the reason goes to the log.
                if (std::string error = WriteSignIn(file, c); !error.empty())
                    o.note = "The sign-in is not kept: " + error;
                o.value = {{"playerId", c.playerId}, {"token", c.token}};
            });
        },
        [source](Outcome o) mutable {
            ClientState& st = S();
            if (!o.note.empty()) Debug::LogError(o.note);
            if (o.error) {
                source.SetException(o.error);
                st.signInFailedEvent.Invoke(o.error);
                return;
            }
            // Stored before the task completes and the event is raised, so both find IsSignedIn
            // true and PlayerId filled.
            st.signedIn =
                Credentials{o.value["playerId"].get<std::string>(), o.value["token"].get<std::string>()};
            source.SetResult();
            st.signedInEvent.Invoke();
        });
    return source.task();
}

CallbackList<>& AuthenticationService::SignedIn() {
    return S().signedInEvent;
}

CallbackList<std::exception_ptr>& AuthenticationService::SignInFailed() {
    return S().signInFailedEvent;
}

bool AuthenticationService::IsSignedIn() {
    return S().signedIn.has_value();
}

// Empty while nobody is signed in. The reference points into the shared state, so copy the string
// to keep it past another sign-in or a Reset.
const std::string& AuthenticationService::PlayerId() {
    return S().signedIn ? S().signedIn->playerId : S().emptyId;
}

Task<nlohmann::json> CloudCodeService::CallEndpointJsonAsync(const std::string& function,
                                                             nlohmann::json args) {
    ClientState& s = S();
    TaskSource<nlohmann::json> source;
    if (s.state != ServicesInitializationState::Initialized || !s.signedIn) {
        source.SetException(std::make_exception_ptr(RequestFailedException(
            0, "cloud function " + function + ": " +
                   (s.signedIn ? "the services are not initialised" : "no player is signed in"))));
        return source.task();
    }
    const bool fault = TakeFault(BackendRequestKind::Cloud);
    // A call that already fails outright does not count towards the lost replies.
    const bool lost = !fault && TakeFault(BackendRequestKind::CloudReplyLost);
    // The token is copied at submission, so the worker does not touch signedIn.
    Submit<Outcome>(
        [config = s.config, folder = s.folder, token = s.signedIn->token, function, args = std::move(args),
         fault, lost] {
            if (fault) return FaultOutcome(("cloud function " + function).c_str());
            return Attempt([&](Outcome& o) {
                Reply r = TransportFor(config, folder)
                              .Post("/v1/cloud/" + function, "Bearer " + token, args.dump());
                // Thrown after the post: the backend has handled the call, as when a real reply is
                // lost, and a retry reaches it a second time.
                if (lost)
                    throw RequestFailedException(0, "cloud function " + function + ": reply lost (injected)");
                if (r.status != 200) throw Failure(r, "cloud function " + function);
                o.value = nlohmann::json::parse(r.body, nullptr, false);
                // An empty body is discarded too, while a bare number or array passes as valid
                // JSON.
                if (o.value.is_discarded())
                    throw RequestFailedException(200,
                                                 "cloud function " + function + ": the reply is not JSON");
            });
        },
        [source](Outcome o) mutable {
            if (o.error)
                source.SetException(o.error);
            else
                source.SetResult(std::move(o.value));
        });
    return source.task();
}

} // namespace tumblix
