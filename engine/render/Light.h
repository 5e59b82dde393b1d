// The scene's sun: one directional light shining along its transform's forward, and the scene-wide
// ambient light and distance fog the window shades with.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace tumblix {

class Light : public Component {
public:
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float intensity() const { return intensity_; }
    void SetIntensity(float intensity); // 0 or more
    // Where the light travels, in world space (unit length).
    Vector3 direction() const;

    // The most recently enabled light on an active object, or none (the window then uses a default sun).
    static Light* main();

    void OnEnable() override;
    void OnDisable() override;

private:
    Color color_{1, 0.96f, 0.84f, 1};
    float intensity_ = 1;
};

// Scene-wide shading values; Engine::Reset puts them back to these defaults.
struct RenderSettings {
    Color ambientLight{0.45f, 0.47f, 0.52f, 1};
    bool fog = true;
    Color fogColor{0.62f, 0.76f, 0.90f, 1};
    float fogStartDistance = 60; // world units from the camera
    float fogEndDistance = 300;

    static RenderSettings& current();
};

} // namespace tumblix
