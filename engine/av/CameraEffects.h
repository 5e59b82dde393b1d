// Camera feedback presets (impulse, shake, zoom, zoom with rotation) that code plays as a whole. Each play
// is recorded (tests and diagnostics read the record) and moves the drawn view of the main camera over the
// preset's duration in game time, then lets it go back exactly to where the camera's transform and field
// of view put it:
//   Impulse       a jolt of `intensity` world units, mostly up and down, dying away;
//   Shake         a tremble of `intensity` world units that fades out;
//   Zoom          the field of view narrows by `intensity` degrees and widens again, with a slight tremble;
//   ZoomRotation  the same narrowing with a roll of up to half `intensity` degrees to one side and back.
#pragma once

#include "engine/math/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tumblix {

enum class CameraEffectKind { Impulse, Shake, Zoom, ZoomRotation };

struct CameraEffect {
    std::string name;
    CameraEffectKind kind = CameraEffectKind::Impulse;
    float duration = 0.3f;  // seconds
    float intensity = 1.0f; // amplitude in world units (zoom: field-of-view degrees)

    void Play() const;
};

// What the effects playing at one moment add to the view, in the camera's own frame.
struct CameraShake {
    Vector3 offset{0, 0, 0};   // local: x right, y up, z forward
    float roll = 0;            // degrees about the view axis
    float fieldOfView = 0;     // degrees added (negative zooms in)
    bool any() const { return offset != Vector3(0, 0, 0) || roll != 0 || fieldOfView != 0; }
};

class CameraEffects {
public:
    struct Played {
        std::string name;
        CameraEffectKind kind;
        float time; // game time
        std::int64_t frame;
    };
    // Since the last engine reset, in order.
    static const std::vector<Played>& played();
    static int Count(const std::string& name);
    // Forgets the record and stops every effect.
    static void Clear();

    // The sum of the effects playing at game time `time` (none before a play or after its duration).
    static CameraShake Sample(float time);
    // At the current game time.
    static CameraShake Current();
    // Effects still playing at the current game time (at most kMaxPlaying; the oldest give way).
    static int playing();
    static constexpr int kMaxPlaying = 16;
};

} // namespace tumblix
