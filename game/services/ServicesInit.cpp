/*
 * Awake starts a coroutine that waits for the backend; its catch keeps a failure inside, as a log
 * entry.
 */
#include "game/services/ServicesInit.h"

#include "engine/core/Log.h"
#include "sdk/backend/BackendServices.h"

void ServicesInit::Awake() {
    StartTask(Initialize());
}

tumblix::Routine ServicesInit::Initialize() {
    try {
        co_await tumblix::BackendServices::InitializeAsync();
    } catch (const std::exception& e) {
        tumblix::Debug::LogException(e);
    }
}
