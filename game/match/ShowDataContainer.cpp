/*
 * Starts the map's intro, or raises CinematicFinished itself after one second when the map has
 * none, so that the match can still go on to its countdown.
 */
#include "game/match/ShowDataContainer.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/course/MapFormat.h"

using namespace tumblix;

void ShowDataContainer::StartCinematicEffect() {
    if (cinematicIntro) {
        cinematicIntro->StartCinematic();
        return;
    }
    // The callback captures nothing and uses only the static event, so it does not depend on this
    // container's fields.
    Tween::DelayedCall(gameObject(), 1.0f, [] {
        Debug::LogError("No Cinematic");
        if (!CinematicFinished.empty()) CinematicFinished.Invoke();
    }).SetUpdate(true);
}

void ShowDataContainer::ActivateMapSpecific(MapSpecific) {}

void ShowDataContainer::RegisterMapFields() {
    game::MapComponents::Register<ShowDataContainer>(
        "ShowDataContainer", [](game::MapFields<ShowDataContainer>& f) {
            f.Object("SpawnPoint", &ShowDataContainer::SpawnPoint)
                .ComponentRef("cinematicIntro", &ShowDataContainer::cinematicIntro);
        });
}
