// Client of the backend services: initialisation, anonymous sign-in with its two events, the player id and
// the cloud-function call. Requests run on a worker thread and complete on the main thread as typed tasks
// that routines await. With a server ("HOST:PORT") it speaks HTTP to it; without one it runs the same
// backend in-process on a database in the data folder. The sign-in is kept in a file in the data folder
// and reused at the next start.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Task.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace tumblix {

enum class ServicesInitializationState { Uninitialized, Initializing, Initialized };
const char* ToString(ServicesInitializationState state);

// Why a request failed. The text never holds a token.
class RequestFailedException : public std::runtime_error {
public:
    // status: the HTTP status, or 0 when no reply came (refused, timed out, transport error).
    RequestFailedException(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

struct BackendClientConfig {
    // "HOST:PORT" of a tumblix-server, "https://HOST:PORT" for one that speaks HTTPS ("http://" too);
    // empty: the in-process backend. Without TLS the player's token travels in the clear.
    std::string server;
    // PEM certificates to verify an HTTPS backend's against, instead of the system's; implies HTTPS.
    std::string caFile;
    double connectTimeoutSeconds = 3;
    double readTimeoutSeconds = 5;
    // Files in the data folder: the kept sign-in, and the in-process backend's database.
    std::string signInFile = "backend-signin.json";
    std::string databaseFile = "backend.sqlite3";
    // The in-process backend's clock, seconds since the epoch (tests); the system clock when empty.
    std::function<std::int64_t()> clock;
};

// Test faults: after `after` more requests of a kind, the next `count` fail as if no reply had come;
// CloudReplyLost counts cloud calls too, but each one reaches the backend and only its reply is lost.
enum class BackendRequestKind { Initialize, SignIn, Cloud, CloudReplyLost };

class BackendServices {
public:
    // Kept until the engine's Reset, which also forgets the state and the sign-in of this run.
    static void Configure(BackendClientConfig config);
    static const BackendClientConfig& Config();

    // Each request completes when the services are ready; a failed initialisation fails every waiting
    // request and the next request tries again.
    static Task<> InitializeAsync();
    static ServicesInitializationState State();

    static void InjectFailures(BackendRequestKind kind, int count, int after = 0);
    // Blocks until the worker has nothing left to do; the results still wait for the next drain (tests).
    static void WaitIdle();
};

class AuthenticationService {
public:
    // Signs in with the kept sign-in, else as a new anonymous player. On success raises SignedIn, on failure
    // SignInFailed with the failure, which the task then also carries. Both run on the main thread.
    static Task<> SignInAnonymouslyAsync();
    static CallbackList<>& SignedIn();
    static CallbackList<std::exception_ptr>& SignInFailed();
    static bool IsSignedIn();
    static const std::string& PlayerId();
};

class CloudCodeService {
public:
    // The reply record of a cloud function as JSON; fails with RequestFailedException.
    static Task<nlohmann::json> CallEndpointJsonAsync(const std::string& function,
                                                      nlohmann::json args = nlohmann::json::object());
    // The reply decoded into T (through from_json); an undecodable reply fails the task.
    template <class T>
    static Task<T> CallEndpointAsync(const std::string& function,
                                     nlohmann::json args = nlohmann::json::object()) {
        TaskSource<T> source;
        CallEndpointJsonAsync(function, std::move(args))
            .OnCompleted([source](const Task<nlohmann::json>& t) mutable {
                try {
                    source.SetResult(t.Result().template get<T>());
                } catch (const RequestFailedException&) {
                    source.SetException(std::current_exception());
                } catch (const std::exception& e) {
                    source.SetException(std::make_exception_ptr(RequestFailedException(
                        200, std::string("the reply could not be read: ") + e.what())));
                }
            });
        return source.task();
    }
};

} // namespace tumblix
