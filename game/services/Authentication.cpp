/*
 * Awake starts a routine that brings up the backend services and then signs in. The outcome
 * arrives through the service's SignedIn and SignInFailed events, not through the awaited call, so
 * the first try and a retry share the same handlers. Success starts the GameInitialize chain on
 * the same object, and failure ends in ShowConnectionError.
 */
#include "game/services/Authentication.h"

#include "engine/core/Log.h"
#include "game/services/GameInitialize.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/backend/BackendServices.h"

namespace Assets::Scripts::Cloud {
namespace {

// An exception_ptr can only be read by rethrowing it. A null one gives an empty text, and one not
// derived from std::exception a fixed text.
std::string TextOf(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

using namespace tumblix;
using GameManager::GameInitialize;

void Authentication::Awake() {
    StartTask(Start_());
}

void Authentication::OnDestroy() {
    // A boot scene loaded again must not reach handlers of this one.
    AuthenticationService::SignedIn().Remove(signedIn_);
    AuthenticationService::SignInFailed().Remove(signInFailed_);
}

Routine Authentication::Start_() {
    try {
        co_await BackendServices::InitializeAsync();
    } catch (const std::exception& e) {
        // Nothing to sign in to yet: the panel's retry starts the services again.
        Debug::LogException(e);
        ShowConnectionError();
        co_return;
    }
    // Set only once the services are up; Retry reads it to choose between starting them again and
    // signing in alone.
    servicesReady_ = true;
    Debug::Log(ToString(BackendServices::State()));
    co_await SignIn();
}

Routine Authentication::SignIn() {
    // Subscribed before the sign-in starts, so its result is not missed; the token checks keep a
    // second pass from adding a handler twice.
    if (!signedIn_) signedIn_ = AuthenticationService::SignedIn().Add([this] { OnSignedIn(); });
    if (!signInFailed_)
        signInFailed_ =
            AuthenticationService::SignInFailed().Add([this](std::exception_ptr e) { OnSignInFailed(e); });
    try {
        co_await AuthenticationService::SignInAnonymouslyAsync();
    } catch (const std::exception&) {
        // The failure reaches the player through OnSignInFailed.
    }
}

void Authentication::OnSignedIn() {
    if (_connecting) _connecting->SetActive(false);
    GameInitialize* chain = GetComponent<GameInitialize>();
    if (!chain || chain->started()) return; // a later sign-in (the day check's) starts nothing
    const std::string id = AuthenticationService::PlayerId();
    chain->Initialize();
    Debug::Log("Signed in as: " + id);
}

void Authentication::OnSignInFailed(std::exception_ptr failure) {
    const std::string text = TextOf(failure);
    Debug::Log(text);
    Analytics::NewErrorEvent(ErrorSeverity::Warning, "Autentification Failed: " + text);
    ShowConnectionError();
}

void Authentication::ShowConnectionError() {
    // The count is never reset. The first failure leaves the panel's own message, and the second
    // reads "Could not connect (2 tries)".
    ++failures_;
    if (_connecting) _connecting->SetActive(false);
    if (failures_ > 1 && _connectionMessage)
        _connectionMessage->SetText("Could not connect (" + std::to_string(failures_) +
                                    " tries). Check your connection and try again.");
    if (_connectionError) _connectionError->SetActive(true);
}

void Authentication::RetryConection() {
    if (_connectionError) _connectionError->SetActive(false);
    if (_connecting) _connecting->SetActive(true);
    GameInitialize* chain = GetComponent<GameInitialize>();
    // A failed chain means the sign-in had already succeeded, so only the chain goes on.
    if (chain && chain->failed()) {
        chain->Resume();
        return;
    }
    StartTask(Retry());
}

Routine Authentication::Retry() {
    if (!servicesReady_) {
        co_await Start_();
        co_return;
    }
    try {
        // The handlers added by SignIn are still subscribed and react to the result, so the
        // exception is only logged here.
        co_await AuthenticationService::SignInAnonymouslyAsync();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Sign-in retry failed: ") + e.what());
    }
}

} // namespace Assets::Scripts::Cloud
