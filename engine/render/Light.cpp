/*
 * Keeps the enabled lights in a list ordered by when they were enabled, and holds the single set
 * of scene-wide shading values.
 */
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tumblix {

namespace {
std::vector<Light*>& Lights() {
    static std::vector<Light*> list;
    return list;
}
} // namespace

void Light::SetIntensity(float intensity) {
    if (!std::isfinite(intensity)) {
        Debug::LogError("Light '" + gameObject().name() + "': intensity must be finite");
        return;
    }
    intensity_ = std::max(intensity, 0.0f);
}

Vector3 Light::direction() const {
    return Normalized(transform().forward());
}

Light* Light::main() {
    // If A and then B are enabled, B is the main light; disabling B hands the role back to A.
    return Lights().empty() ? nullptr : Lights().back();
}

void Light::OnEnable() {
    Lights().push_back(this);
}

void Light::OnDisable() {
    auto& list = Lights();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

RenderSettings& RenderSettings::current() {
    static RenderSettings* settings = [] {
        static RenderSettings s;
        // Registered once, on first use. The reset assigns in place, so references from current()
        // stay valid.
        Engine::onReset().Add([] { s = RenderSettings{}; });
        return &s;
    }();
    return *settings;
}

} // namespace tumblix
