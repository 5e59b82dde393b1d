// Registers every scene and template of the game with the engine, by name and build index.
#pragma once

namespace tumblix::game {

constexpr int kBootSceneIndex = 0;

void RegisterGameScenes();

} // namespace tumblix::game
