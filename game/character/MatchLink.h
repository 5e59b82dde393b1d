// What the player character asks of the match around it: the show gate, the orbit camera, the in-match
// controls, the spectator list, the last checkpoint and the camera presets. The match fills it in when its
// managers start; what is unset reads as "no show on" and does nothing. Engine::Reset clears it.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"

#include <functional>
#include <string>

class CharacterCamera;
class LoockController;
namespace tumblix {
class Joystick;
class EventTrigger;
} // namespace tumblix

struct GameplayControls {
    tumblix::Joystick* MoveJoystick = nullptr;
    LoockController* LockJoistick = nullptr;
    tumblix::EventTrigger* JumpButton = nullptr;
};

struct CharacterMatchLink {
    std::function<bool()> ShowOn;
    std::function<CharacterCamera*()> OrbitCamera;
    std::function<GameplayControls()> Controls;
    // The spectator manager: the local player's own follow point, and the list of other players' points.
    std::function<void(tumblix::Transform&)> SetPlayer;
    std::function<void(tumblix::Transform&)> AddSpectator;
    std::function<void(tumblix::Transform&)> RemoveSpectator;
    std::function<tumblix::Vector3()> GetCheckPointLocation;
    // Camera feedback presets by name: "CameraImpulse", "ZoomRotation".
    std::function<void(const std::string&)> PlayCameraPreset;

    static CharacterMatchLink& Get();
};
