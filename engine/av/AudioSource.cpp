/*
 * Models playback as arithmetic on the game clock, with no sound produced. A source has one
 * playhead, which runs at the pitch and stands still while paused; the main clip and the one-shots
 * remember where it stood when they started. Whether something still plays is worked out from that
 * distance when asked. Started sounds also go to a log shared by all sources.
 */
#include "engine/av/AudioSource.h"
#include "engine/core/RecentLog.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {
// Lives as a single static, so the reset handler is added once, at first use, and the captured
// this stays valid.
struct Plays {
    std::vector<AudioPlay> list;
    Plays() {
        Engine::onReset().Add([this] { list.clear(); });
    }
};
Plays& P() {
    static Plays p;
    return p;
}
// A missing clip counts as ended, and so does one of length 0 from its first moment.
bool Ended(const AudioClipRef& clip, double elapsed) {
    return !clip || elapsed >= clip->length;
}
} // namespace

const std::vector<AudioPlay>& AudioLog::plays() {
    return P().list;
}
int AudioLog::Count(const std::string& clipName) {
    return static_cast<int>(std::count_if(P().list.begin(), P().list.end(),
                                          [&](const AudioPlay& p) { return p.clip == clipName; }));
}
void AudioLog::Clear() {
    P().list.clear();
}
void AudioLog::Add(AudioPlay play) {
    AppendRecent(P().list, std::move(play));
}

double AudioSource::Playhead() const {
    if (paused_) return base_;
    // From base 2 at time 10 with pitch 1.5, time 13 gives 2 + 3 * 1.5 = 6.5. The absolute value
    // makes a negative pitch advance the playhead too.
    return base_ + (static_cast<double>(Time::time()) - anchor_) * std::fabs(pitch_);
}

void AudioSource::Rebase() {
    // The base must be taken first, as Playhead still needs the old anchor.
    base_ = Playhead();
    anchor_ = Time::time();
}

void AudioSource::SetClip(AudioClipRef clip) {
    // Only a different clip ends the main sound; one-shots play on.
    if (clip != clip_) mainOn_ = false;
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) {
        Debug::LogError("AudioSource '" + gameObject().name() + "': NaN volume refused");
        return;
    }
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch) {
    if (std::isnan(pitch)) {
        Debug::LogError("AudioSource '" + gameObject().name() + "': NaN pitch refused");
        return;
    }
    // Must come before the new pitch is stored. After 4 s at pitch 1, a change to 2 would
    // otherwise count those seconds as 8.
    Rebase();
    pitch_ = std::clamp(pitch, -3.0f, 3.0f);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Debug::LogError("AudioSource '" + gameObject().name() + "': can not play a disabled audio source");
        return;
    }
    if (!clip_) return;
    // A paused playhead would keep the clip at its start. This also resumes one-shots that were
    // paused.
    UnPause();
    Rebase();
    mainOn_ = true;
    mainStart_ = Playhead();
    ++playCount_;
    AudioLog::Add({gameObject().name(), clip_->name, false, volume_});
}

void AudioSource::Stop() {
    mainOn_ = false;
    oneShots_.clear();
    UnPause();
}

void AudioSource::Pause() {
    if (paused_) return;
    // Taken before the flag is set, since Playhead then returns base_ alone and the time since the
    // anchor would be lost.
    base_ = Playhead();
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Moving the anchor to now keeps the paused time out of the playhead.
    anchor_ = Time::time();
}

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    if (!clip) {
        Debug::LogError("AudioSource '" + gameObject().name() + "': PlayOneShot with no clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        Debug::LogError("AudioSource '" + gameObject().name() + "': can not play a disabled audio source");
        return;
    }
    const double now = Playhead();
    // Clearing ended voices here keeps the list from growing with each shot played.
    std::erase_if(oneShots_, [&](const Voice& v) { return Ended(v.clip, now - v.startedAt); });
    oneShots_.push_back({clip, now});
    ++oneShotCount_;
    AudioLog::Add({gameObject().name(), clip->name, true, volume_ * volumeScale});
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    const double now = Playhead();
    // A looping clip does not end, except that one of length 0 does not count as playing.
    if (mainOn_ && clip_ && (loop_ ? clip_->length > 0 : !Ended(clip_, now - mainStart_))) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [&](const Voice& v) { return !Ended(v.clip, now - v.startedAt); });
}

float AudioSource::time() const {
    if (!mainOn_ || !clip_ || clip_->length <= 0) return 0;
    const double elapsed = Playhead() - mainStart_;
    // With a length of 3 and 7 elapsed, the position in the loop is 1.
    if (loop_) return static_cast<float>(std::fmod(elapsed, static_cast<double>(clip_->length)));
    return elapsed >= clip_->length ? 0.0f : static_cast<float>(elapsed);
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

} // namespace tumblix
