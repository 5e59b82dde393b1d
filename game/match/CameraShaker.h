// The match scene's four camera feedback presets, played on request.
#pragma once

#include "engine/av/CameraEffects.h"
#include "game/profile/Singleton.h"

// Keeps four ready-made camera effects, each played by its own method. LinkCharacterToMatch also
// finds them by their name strings, so renaming one here silently breaks requests that use the old
// name, while the members' own names don't matter there.
class CameraShaker : public Singleton<CameraShaker> {
public:
    tumblix::CameraEffect CameraImpulse{"CameraImpulse", tumblix::CameraEffectKind::Impulse, 0.25f, 0.4f};
    tumblix::CameraEffect ViewShake{"ViewShake", tumblix::CameraEffectKind::Shake, 0.4f, 0.2f};
    tumblix::CameraEffect ZoomRotation{"ZoomRotation", tumblix::CameraEffectKind::ZoomRotation, 0.5f, 6.0f};
    tumblix::CameraEffect ZoomShake{"ZoomShake", tumblix::CameraEffectKind::Zoom, 0.35f, 4.0f};

    void ShakeImpulse() { CameraImpulse.Play(); }
    void ShakeViewShake() { ViewShake.Play(); }
    void ShakeZoomRotation() { ZoomRotation.Play(); }
    void ShakeZoom() { ZoomShake.Play(); }
};
