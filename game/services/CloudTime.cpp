/*
 * Runs one coroutine that initialises the backend, signs in anonymously when nobody is signed in
 * and logs the day check's reply; an exception on the way is logged and ends it there.
 */
#include "game/services/CloudTime.h"

#include "engine/core/Log.h"
#include "sdk/backend/BackendServices.h"

using namespace tumblix;

void CloudTime::CallMethod() {
    StartTask(Call());
}

Routine CloudTime::Call() {
    try {
        co_await BackendServices::InitializeAsync();
        if (!AuthenticationService::IsSignedIn()) co_await AuthenticationService::SignInAnonymouslyAsync();
        const ResultType r = co_await CloudCodeService::CallEndpointAsync<ResultType>("HasPassedDay");
        Debug::Log(DayCheckLine(r));
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
}
