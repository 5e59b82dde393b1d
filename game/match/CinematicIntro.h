// The map's fly-over before a show: one dolly cart carries the intro camera, another the point it looks at;
// the intro ends once the look-at cart stands exactly at the end of its track.
#pragma once

#include "engine/av/DollyCart.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class CinematicIntro : public tumblix::Component {
public:
    tumblix::Ref<tumblix::DollyCart> dollyTarget;
    tumblix::Ref<tumblix::DollyCart> dollyCamera;

    // Activates the intro's object, puts both carts back to 0 and starts the end watcher.
    void StartCinematic();
    void ResetCinematic();

    static void RegisterMapFields();

private:
    tumblix::Routine WatchEnd();
};
