/*
 * Makes one audio source per listed effect and turns 0 to 1 volumes into mixer decibels. Awake
 * needs a profile and a mixer with a second group; lacking one, it marks the player silent and
 * makes no sources, and PlaySound then returns at once. Otherwise later calls use those sources
 * and the copy of the settings taken in Awake.
 */
#include "game/sound/SoundMaster.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/profile/UWorld.h"

#include <algorithm>
#include <cmath>

namespace Sound {
namespace {

using tumblix::AudioMixer;

// The mixer's search path whose second group is the effects' group.
constexpr const char* kMixerSearch = "Master";

} // namespace

float SoundMaster::Decibels(float value) {
    // Written as a negation so that NaN also lands on the floor; log10 has no finite result for 0
    // or less.
    if (!(value > 0)) return AudioMixer::kMinDecibels;
    // Before the clamp, 1 gives 0 dB, 0.5 about -6 dB and 0.1 gives -20 dB.
    return std::clamp(20.0f * std::log10(value), AudioMixer::kMinDecibels, AudioMixer::kMaxDecibels);
}

void SoundMaster::Awake() {
    Singleton::Awake();

    const auto& profile = Assets::Scripts::GameManager::UWorld::playerSaveData;
    std::vector<tumblix::AudioMixerGroupRef> groups;
    if (_mixer) groups = _mixer->FindMatchingGroups(kMixerSearch);
    std::string problem = !profile            ? "no profile is loaded"
                          : !_mixer           ? "it has no mixer"
                          : groups.size() < 2 ? "its mixer has no effects group under \"Master\""
                                              : "";
    if (!problem.empty()) {
        silent_ = true;
        tumblix::Debug::LogError("SoundMaster on '" + gameObject().name() + "': " + problem +
                                 "; effects stay silent");
        return;
    }

    // A copy: SetVibration changes this one and leaves the profile as it is.
    _soundSetting = profile->setting;
    for (Sound& s : sounds) {
        tumblix::GameObject& child = gameObject().CreateChild(s.name);
        auto& source = child.AddComponent<tumblix::AudioSource>();
        s.audioSource = &source;
        // The check above leaves at least two groups, so index 1 exists.
        source.SetOutputAudioMixerGroup(groups[1]);
        source.SetClip(s.clip);
        source.SetVolume(s.sound);
        source.SetPitch(s.pitch);
    }
    SetMusicVolume(_soundSetting.MusicSound);
    SetUIVolume(_soundSetting.UISound);
}

void SoundMaster::PlaySound(const std::string& name) {
    if (silent_) return;
    auto it = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; });
    // An entry added after set-up has no source.
    if (it == sounds.end() || !it->audioSource) return;
    it->audioSource->Play();
    if (_soundSetting.vibration) it->Vibrate();
}

void SoundMaster::SetUIVolume(float value) {
    if (_mixer) _mixer->SetFloat("UISound", Decibels(value));
}

void SoundMaster::SetMusicVolume(float value) {
    if (_mixer) _mixer->SetFloat("Music", Decibels(value));
}

} // namespace Sound
