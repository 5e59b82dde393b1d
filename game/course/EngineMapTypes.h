// Map vocabulary for the engine's own components (platform movers, navigation, dolly tracks, cameras,
// particle effects).
#pragma once

namespace tumblix::game {

void RegisterEngineMapTypes();

} // namespace tumblix::game
