// The game's settings: designer data at "Settings/<name>" ("Settings/Game", the release settings, unless the
// client picks another, such as "Settings/Developer").
#pragma once

#include "engine/core/Resources.h"

#include <memory>
#include <string>

struct GameSettings {
    // The complete costume a new profile is granted ("Costumize/Character/Character_00").
    std::string defaultCharacter;
    // Developer keys and overlays (the avatar builder's free Epic chest, the launch keys, the +100 XP and +10
    // point buttons, F1) work only with it. Off unless the settings say so: players get the release game.
    bool developer = false;
    // A player name that grants currency (a developer aid); empty never matches.
    std::string cheatName;
    // The product's social page, opened from the settings panel (https only).
    std::string socialLink = "https://www.instagram.com/tumblix.game/";

    static GameSettings FromJson(const tumblix::ResourceReader& in);

    // The settings in use; defaults (and an error line) when their asset does not load.
    static const GameSettings& Current();
    // Picks the asset "Settings/<name>" for the rest of the run.
    static void Use(const std::string& name);
};
