// Music volume, effects volume and the vibration switch, as the profile stores them.
#pragma once

namespace Sound {

// A value record: a copy must be written back into the profile for a change to reach the file.
struct SettingSave {
    SettingSave() = default;
    SettingSave(float music, float ui) : MusicSound(music), UISound(ui) {}

    float MusicSound = 0; // 0 to 1
    float UISound = 0;    // 0 to 1
    bool vibration = false;

    friend bool operator==(const SettingSave&, const SettingSave&) = default;
};

} // namespace Sound
