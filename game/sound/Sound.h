// One named effect of the sound player's list: designer data, and the audio source made for it at set-up.
#pragma once

#include "engine/av/AudioClip.h"
#include "engine/av/AudioSource.h"
#include "engine/core/Object.h"
#include "sdk/haptics/Haptics.h"

#include <string>

namespace Sound {

using tumblix::HapticPreset;

class Sound {
public:
    Sound() = default;
    Sound(std::string name, tumblix::AudioClipRef clip, HapticPreset vibration = HapticPreset::None)
        : clip(std::move(clip)), name(std::move(name)), Vibration(vibration) {}

    tumblix::AudioClipRef clip;
    std::string name; // callers play it by this name, exactly
    HapticPreset Vibration = HapticPreset::None;
    float sound = 1;                                // volume of its source, 0 to 1
    float pitch = 1;                                // 0 to 2
    tumblix::Ref<tumblix::AudioSource> audioSource; // made at set-up

    // None plays nothing.
    void Vibrate() const { tumblix::Haptics::Play(Vibration); }
};

} // namespace Sound
