// A sound player on a scene object: one main voice (Play restarts it) and any number of overlapping one-shot
// voices. Playback runs on game time at the source's pitch; nothing is heard, only the state is kept.
#pragma once

#include "engine/av/AudioClip.h"
#include "engine/av/AudioMixer.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace tumblix {

class AudioSource : public Component {
public:
    const AudioClipRef& clip() const { return clip_; }
    // Changing the clip stops the main voice.
    void SetClip(AudioClipRef clip);
    float volume() const { return volume_; }
    void SetVolume(float volume); // clamped to 0..1
    float pitch() const { return pitch_; }
    void SetPitch(float pitch); // clamped to -3..3; playback speed is its magnitude
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    const AudioMixerGroupRef& outputAudioMixerGroup() const { return output_; }
    void SetOutputAudioMixerGroup(AudioMixerGroupRef group) { output_ = std::move(group); }
    // Plays the clip each time the source is enabled. On by default, as in the editor.
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }

    // From the start, cutting off the main voice if it plays. Without a clip nothing plays; on a disabled
    // source it is an error line.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Overlaps whatever plays; a null clip is an error line.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);

    // Any voice still sounding: a non-looping clip ends once its length has played.
    bool isPlaying() const;
    // The main voice's position in its clip, seconds.
    float time() const;

    // What the game asked of this source.
    int playCount() const { return playCount_; }
    int oneShotCount() const { return oneShotCount_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    double Playhead() const;
    void Rebase();

    struct Voice {
        AudioClipRef clip;
        double startedAt; // playhead seconds
    };

    AudioClipRef clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    AudioMixerGroupRef output_;
    bool playOnAwake_ = true;

    // The source's own playhead clock: game time scaled by |pitch|, frozen while paused.
    double base_ = 0;
    double anchor_ = 0;
    bool paused_ = false;
    bool mainOn_ = false;
    double mainStart_ = 0;
    std::vector<Voice> oneShots_;
    int playCount_ = 0;
    int oneShotCount_ = 0;
};

// Every play request of every source since the last engine reset, in order (tests).
struct AudioPlay {
    std::string object; // the source's scene object
    std::string clip;
    bool oneShot;
    float volume; // the source's volume, times the one-shot's scale
};
class AudioLog {
public:
    static const std::vector<AudioPlay>& plays();
    static int Count(const std::string& clipName);
    static void Clear();

private:
    friend class AudioSource;
    static void Add(AudioPlay play);
};

} // namespace tumblix
