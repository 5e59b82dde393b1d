#include "game/services/CloudTime.h"

#include "engine/core/Log.h"
#include "sdk/backend/BackendServices.h"

using namespace tumblix;

void from_json(const nlohmann::json& j, CloudTime::ResultType& r) {
    j.at("currentDay").get_to(r.currentDay);
    j.at("isDayPassed").get_to(r.isDayPassed);
    j.at("lastDay").get_to(r.lastDay);
}

void CloudTime::CallMethod() {
    StartTask(Call());
}

Routine CloudTime::Call() {
    try {
        co_await BackendServices::InitializeAsync();
        if (!AuthenticationService::IsSignedIn()) co_await AuthenticationService::SignInAnonymouslyAsync();
        const ResultType r = co_await CloudCodeService::CallEndpointAsync<ResultType>("HasPassedDay");
        Debug::Log(std::string("$ Formate data ") + (r.isDayPassed ? "True" : "False") +
                   " currentData:" + r.currentDay.ToString() + ", LastDAy: " + r.lastDay.ToString());
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
}
