// The sound player: plays the game's named effects through one mixer group, with the effect's haptic preset
// while vibration is on, and sets the mixer's music and effects volumes.
#pragma once

#include "engine/av/AudioMixer.h"
#include "game/profile/Singleton.h"
#include "game/sound/SettingSave.h"
#include "game/sound/Sound.h"

#include <string>
#include <vector>

namespace Sound {

class SoundMaster : public Singleton<SoundMaster> {
public:
    // Designer data, set before the creation step.
    std::vector<Sound> sounds; // searched in this order
    void SetMixer(tumblix::AudioMixerRef mixer) { _mixer = std::move(mixer); }

    // Set-up: one child object and audio source per entry, routed to the mixer's effects group, and the
    // profile's volumes. Without a profile, or a mixer with an effects group, it logs one error line and
    // the player stays silent.
    void Awake() override;

    // The first entry of exactly that name; an unknown name does nothing.
    void PlaySound(const std::string& name);
    // 0 to 1, as decibels on the mixer's "UISound" and "Music"; 0 or less is the mixer's floor (silence).
    void SetUIVolume(float value);
    void SetMusicVolume(float value);
    // Takes effect at the next effect.
    void SetVibration(bool on) { _soundSetting.vibration = on; }

    // 20 log10(value), kept within the mixer's range.
    static float Decibels(float value);

private:
    tumblix::AudioMixerRef _mixer;
    SettingSave _soundSetting;
    bool silent_ = false;
};

} // namespace Sound
