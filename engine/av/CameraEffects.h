// Camera feedback presets (impulse, shake, zoom, zoom with rotation) that code plays as a whole; the
// headless engine records each play for tests, a renderer would apply it to the camera.
#pragma once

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
    static void Clear();
};

} // namespace tumblix
