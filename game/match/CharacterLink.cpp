/*
 * Connects character code to the match by filling the callbacks of the shared CharacterMatchLink.
 * LinkCharacterToMatch has to run before characters use those callbacks. Each one looks up its
 * manager or screen when called, not when linked, so it follows later changes.
 */
#include "game/character/MatchLink.h"

#include "game/match/CameraShaker.h"
#include "game/match/FunctionLibrary.h"
#include "game/match/TumblixGameManager.h"
#include "game/match/UiScreens.h"
#include "game/match/Watching.h"

namespace Assets::Scripts::Gameplay {

void LinkCharacterToMatch() {
    CharacterMatchLink& link = CharacterMatchLink::Get();
    link.ShowOn = [] { return TumblixGameManager::ShowOn; };
    link.OrbitCamera = []() -> CharacterCamera* {
        // Gives null while no manager exists, so the caller must check the result.
        TumblixGameManager* manager = TumblixGameManager::Existing();
        return manager ? manager->OrbitCamera.get() : nullptr;
    };
    link.Controls = [] {
        // Without a gameplay screen the controls are returned as default-constructed.
        GameplayControls controls;
        if (UiGameplay* screen = UiManager::Instance().UiGameplay.get()) {
            controls.MoveJoystick = screen->MoveJoystick.get();
            controls.LockJoistick = screen->LockJoistick.get();
            controls.JumpButton = screen->JumpButton.get();
        }
        return controls;
    };
    link.SetPlayer = [](tumblix::Transform& t) { SpectatorManager::Instance().SetPlayer(&t); };
    link.AddSpectator = [](tumblix::Transform& t) { SpectatorManager::Instance().AddSpectator(&t); };
    link.RemoveSpectator = [](tumblix::Transform& t) { SpectatorManager::Instance().RemoveSpectator(&t); };
    link.GetCheckPointLocation = [] { return FunctionLibrary::GetCheckPointLocation(); };
    link.PlayCameraPreset = [](const std::string& name) {
        CameraShaker& shaker = CameraShaker::Instance();
        // Compares with the effect's name string, such as "ViewShake". An unknown name plays
        // nothing and logs nothing.
        for (const tumblix::CameraEffect* preset :
             {&shaker.CameraImpulse, &shaker.ViewShake, &shaker.ZoomRotation, &shaker.ZoomShake})
            if (preset->name == name) preset->Play();
    };
}

} // namespace Assets::Scripts::Gameplay
