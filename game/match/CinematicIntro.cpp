/*
 * Plays a map's intro and announces its end. StartCinematic rewinds both carts and starts
 * WatchEnd, which polls the look-at cart and then raises the shared CinematicFinished event.
 */
#include "game/match/CinematicIntro.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/course/MapFormat.h"
#include "game/match/ShowDataContainer.h"

using namespace tumblix;

void CinematicIntro::StartCinematic() {
    gameObject().SetActive(true);
    // Rewinding comes before the watcher starts; a target cart still at 1 from an earlier run
    // would end the intro at once.
    ResetCinematic();
    StartCoroutine(WatchEnd());
}

void CinematicIntro::ResetCinematic() {
    if (dollyTarget) dollyTarget->SetPosition(0);
    if (dollyCamera) dollyCamera->SetPosition(0);
}

Routine CinematicIntro::WatchEnd() {
    // Exactly 1: a cart that stops short keeps this client's intro going.
    while (!dollyTarget || dollyTarget->position() != 1.0f)
        co_await WaitForSeconds(0.1);
    // Holds the final view for one more second before listeners are told.
    co_await WaitForSeconds(1.0);
    Debug::Log("Finished Cinematic");
    if (!ShowDataContainer::CinematicFinished.empty()) ShowDataContainer::CinematicFinished.Invoke();
    gameObject().SetActive(false);
}

void CinematicIntro::RegisterMapFields() {
    game::MapComponents::Register<CinematicIntro>("CinematicIntro", [](game::MapFields<CinematicIntro>& f) {
        f.ComponentRef("dollyTarget", &CinematicIntro::dollyTarget)
            .ComponentRef("dollyCamera", &CinematicIntro::dollyCamera);
    });
}
