// Designer data of the sound player: the game's mixer and the effects that the game's code plays by name.
#include "game/scenes/GameScenes.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/sound/SoundMaster.h"

namespace tumblix::game {

AudioMixerRef GameMixer() {
    // Made afresh after an engine reset, so a run never inherits the volumes the previous one set.
    static AudioMixerRef mixer;
    static const bool hooked = (Engine::onReset().Add([] { mixer.reset(); }), true);
    (void)hooked;
    if (!mixer) {
        mixer = std::make_shared<AudioMixer>("GameMixer");
        mixer->AddGroup("Master/Effects"); // the second group of the "Master" search: where effects play
        mixer->AddGroup("Master/Music");
        mixer->ExposeParameter("UISound", 0.0f);
        mixer->ExposeParameter("Music", 0.0f);
    }
    return mixer;
}

void RegisterSoundPlayer() {
    Templates::Register(kSoundPlayerTemplate, [](GameObject& root) {
        using P = HapticPreset;
        struct Entry {
            const char* name;
            float length;
            P preset;
        };
        static const Entry kEntries[] = {
            {"Click", 0.12f, P::Selection},
            {"ClickUpgrade", 0.2f, P::LightImpact},
            {"ClickBack", 0.12f, P::Selection},
            {"Error", 0.4f, P::Failure},
            {"OpenChest", 1.2f, P::MediumImpact},
            {"Purchese", 0.8f, P::Success},
            {"AddCoin", 0.15f, P::LightImpact},
            {"info", 0.5f, P::None},
            {"StartGameplay", 1.5f, P::None},
            {"StartGame", 1.0f, P::HeavyImpact},
            {"Checkpoint", 0.6f, P::Success},
            {"Jump", 0.3f, P::None},
            {"Land", 0.25f, P::SoftImpact},
            {"Lose", 1.4f, P::Failure},
            {"Revive", 0.9f, P::None},
        };
        auto& player = root.AddComponent<Sound::SoundMaster>();
        for (const Entry& e : kEntries)
            player.sounds.emplace_back(e.name, MakeAudioClip(std::string("sfx/") + e.name, e.length),
                                       e.preset);
        player.SetMixer(GameMixer());
    });
}

} // namespace tumblix::game
