/*
 * Drives audio sources by stepping the engine by fixed amounts and checks what still sounds, at
 * which clip time, and what was logged. A source has one main clip, which Play restarts, and any
 * number of overlapping one-shots; isPlaying stays true while either still sounds. Clip time
 * follows scaled game time and pitch, and stands still while the source is paused.
 */
#include "engine/av/AudioSource.h"

#include "engine/core/GameObject.h"
#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

class AudioSourceTest : public testing::EngineTest {
protected:
    AudioSource& MakeSource(float clipLength, bool playOnAwake = false) {
        auto& go = GameObject::Create("Click");
        auto& s = go.AddComponent<AudioSource>();
        // Sources play on enable by default, so this is settled before the clip arrives and a test
        // starts the sound itself.
        s.SetPlayOnAwake(playOnAwake);
        s.SetClip(MakeAudioClip("click", clipLength));
        return s;
    }
};

TEST_F(AudioSourceTest, NonLoopingClipStopsOnceItsLengthHasPlayedInGameTime) {
    auto& s = MakeSource(0.5f);
    Engine::Step(0.1);
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    // Four steps reach 0.4 s of the 0.5 s clip; the fifth reaches its end.
    Engine::StepFrames(4, 0.1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.4f, 1e-4);
    Engine::Step(0.1);
    EXPECT_FALSE(s.isPlaying());

    // Paused game time holds the sound where it is.
    s.Play();
    Time::SetTimeScale(0);
    // Six seconds of steps would outlast the clip many times over if time scale were ignored.
    Engine::StepFrames(60, 0.1);
    EXPECT_TRUE(s.isPlaying());
    Time::SetTimeScale(1);
}

TEST_F(AudioSourceTest, PlayAgainRestartsWhileOneShotsOverlap) {
    auto& s = MakeSource(1.0f);
    s.Play();
    Engine::StepFrames(8, 0.1);
    s.Play(); // cut off and restarted
    EXPECT_NEAR(s.time(), 0.0f, 1e-6);
    // 1.6 s have passed since the first Play, so without the restart the 1 s clip would be over.
    Engine::StepFrames(8, 0.1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.playCount(), 2);

    auto tick = MakeAudioClip("tick", 0.2f);
    // Silences the main clip, so isPlaying below depends on the ticks alone.
    s.Stop();
    s.PlayOneShot(tick, 0.5f);
    Engine::Step(0.1);
    s.PlayOneShot(tick, 0.5f);
    // 0.25 s after the first tick began it is over, while the second has played 0.15 s of its 0.2
    // s.
    Engine::Step(0.15);
    EXPECT_TRUE(s.isPlaying()); // the second tick still sounds
    Engine::Step(0.1);
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(AudioLog::Count("tick"), 2);
    EXPECT_FLOAT_EQ(AudioLog::plays().back().volume, 0.5f);
    EXPECT_TRUE(AudioLog::plays().back().oneShot);
}

TEST_F(AudioSourceTest, LoopPitchPauseAndStop) {
    auto& s = MakeSource(1.0f);
    s.SetLoop(true);
    s.SetPitch(2);
    s.Play();
    Engine::StepFrames(13, 0.1); // 2.6 s of clip
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.6f, 1e-3);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    Engine::StepFrames(5, 0.1);
    s.UnPause();
    EXPECT_NEAR(s.time(), 0.6f, 1e-3);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);

    // Time spent paused is not played: a one-shot keeps what it had left.
    s.SetPitch(1);
    s.PlayOneShot(MakeAudioClip("coin", 1.0f));
    Engine::StepFrames(5, 0.1);
    s.Pause();
    Engine::StepFrames(30, 0.1);
    // Play after Pause also resumes the one-shot, which has 0.5 s left; the two runs of 0.3 s that
    // follow use it up.
    s.Play();
    Engine::StepFrames(3, 0.1);
    ASSERT_TRUE(s.isPlaying());
    s.SetLoop(false);
    s.SetClip(nullptr); // only the one-shot is left
    EXPECT_TRUE(s.isPlaying());
    Engine::StepFrames(3, 0.1);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeAndDisabledSources) {
    auto& go = GameObject::Create("Music");
    // Inactive first, so the clip is in place before the source is enabled.
    go.SetActive(false);
    auto& s = go.AddComponent<AudioSource>();
    s.SetClip(MakeAudioClip("theme", 10));
    EXPECT_FALSE(s.isPlaying());
    go.SetActive(true); // plays on enable by default
    EXPECT_TRUE(s.isPlaying());
    go.SetActive(false);
    EXPECT_FALSE(s.isPlaying());

    LogCapture log;
    // One error for playing on an inactive object, one for the null clip; the play count keeps the
    // single play from enabling.
    s.Play();
    s.PlayOneShot(nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(s.playCount(), 1);
}

TEST_F(AudioSourceTest, VolumeAndPitchAreClampedAndNaNRefused) {
    auto& s = MakeSource(1);
    s.SetVolume(1.5f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.SetVolume(-1);
    EXPECT_EQ(s.volume(), 0.0f);
    s.SetVolume(0.4f);
    LogCapture log;
    // NaN is refused rather than clamped, so the last good value stays.
    s.SetVolume(std::nanf(""));
    s.SetPitch(std::nanf(""));
    EXPECT_EQ(s.volume(), 0.4f);
    EXPECT_EQ(s.pitch(), 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

} // namespace
} // namespace tumblix
