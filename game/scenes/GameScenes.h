// Registers every scene and template of the game with the engine, by name and build index.
#pragma once

#include "engine/av/AudioMixer.h"

namespace tumblix::game {

constexpr int kBootSceneIndex = 0;
constexpr int kMenuSceneIndex = 1;
constexpr const char* kMenuScene = "MainMenu";
// The match scene, loaded room-wide by the master; its manager's network view carries the verdict calls.
constexpr const char* kPlayScene = "PlayScene";
constexpr int kMatchManagerViewId = 1;

// The configured sound player. Every scene that plays effects instantiates it once the profile is loaded.
constexpr const char* kSoundPlayerTemplate = "SoundMaster";
// The menu's battle-pass slot and level marker, and the wallet display's flying coin.
constexpr const char* kBattleSlotTemplate = "Menu/BattleSlot";
constexpr const char* kBattleMarkerTemplate = "Menu/BattleMarker";
constexpr const char* kCoinTemplate = "Menu/Coin";

// Every scene and template; also what the room server lets peers name.
void RegisterGameScenes();
void RegisterSoundPlayer();
void RegisterMenuScene();
void RegisterBootScene();
// "PlayScene", and the match's components that maps place.
void RegisterPlayScene();

// The game's one mixer asset: effects under "Master/Effects", volumes exposed as "UISound" and "Music".
AudioMixerRef GameMixer();

} // namespace tumblix::game
