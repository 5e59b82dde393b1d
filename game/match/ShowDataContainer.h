// One per show map: the origin of the map's start grid, the map's intro, and the event that tells the
// match that the intro is over.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/match/CinematicIntro.h"
#include "game/match/Show.h"
#include "game/profile/Singleton.h"

class ShowDataContainer : public Singleton<ShowDataContainer> {
public:
    // Raised when the map's intro has ended, or a second after a map without one asked for it.
    static inline tumblix::CallbackList<> CinematicFinished;

    tumblix::Ref<tumblix::GameObject> SpawnPoint;
    tumblix::Ref<CinematicIntro> cinematicIntro;

    void StartCinematicEffect();
    void ActivateMapSpecific(MapSpecific specificIndex);

    static void RegisterMapFields();
};
