// The sound player: set-up, which entry a name plays, when presets vibrate, and the mixer's decibels.
#include "game/sound/SoundMaster.h"

#include "engine/core/Engine.h"
#include "game/profile/UWorld.h"
#include "tests/support/EngineTest.h"

#include <cmath>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using Sound::SoundMaster;

namespace {

// Every test starts with a fresh profile and a mixer that has what set-up looks for: an effects
// group and the exposed parameters UISound and Music. Tests build the player through Make and read
// the results back from the mixer, the audio log and the haptics log.
class SoundMasterTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UWorld::playerSaveData = std::make_unique<Player>();
        mixer = std::make_shared<AudioMixer>();
        mixer->AddGroup("Master/Effects");
        mixer->AddGroup("Master/Music");
        mixer->ExposeParameter("UISound", 0.0f);
        mixer->ExposeParameter("Music", 0.0f);
    }
    void TearDown() override {
        UWorld::playerSaveData.reset();
        EngineTest::TearDown();
    }

    // Built inactive, as a scene holds it, so the designer data is in place before the creation step.
    SoundMaster& Make(std::vector<Sound::Sound> sounds, AudioMixerRef withMixer) {
        GameObject& object = GameObject::Create("Sounds");
        object.SetActive(false);
        auto& player = object.AddComponent<SoundMaster>();
        player.sounds = std::move(sounds);
        player.SetMixer(std::move(withMixer));
        object.SetActive(true);
        return player;
    }
    // Hands over a copy of the shared pointer, so the test can still read the parameters and the
    // history from the fixture's own mixer.
    SoundMaster& Make(std::vector<Sound::Sound> sounds) { return Make(std::move(sounds), mixer); }

    static Sound::Sound Entry(const std::string& name, const std::string& clip, HapticPreset preset,
                              float length = 1.0f) {
        return Sound::Sound(name, MakeAudioClip(clip, length), preset);
    }
    // Clip names in the order they were played, repeats included. Clips rather than entry names,
    // since two entries may share a name.
    static std::vector<std::string> PlayedClips() {
        std::vector<std::string> clips;
        for (const AudioPlay& p : AudioLog::plays())
            clips.push_back(p.clip);
        return clips;
    }
    float Parameter(const std::string& name) const {
        // Starts as NaN so that a parameter GetFloat does not fill in fails every EXPECT_NEAR
        // instead of passing as 0 dB.
        float v = NAN;
        mixer->GetFloat(name, v);
        return v;
    }

    AudioMixerRef mixer;
};

} // namespace

TEST_F(SoundMasterTest, SetUpMakesOneRoutedSourcePerEntryAndAppliesTheProfile) {
    // Music first, effects second. The two values differ so that a mix-up shows: 20 * log10(0.5)
    // is about -6.02 dB for Music and 20 * log10(0.1) is -20 dB for UISound.
    UWorld::playerSaveData->setting = {0.5f, 0.1f};
    Sound::Sound jump = Entry("Jump", "jump", HapticPreset::None);
    jump.sound = 0.25f;
    jump.pitch = 1.5f;
    SoundMaster& player = Make({Entry("Click", "click", HapticPreset::Selection), jump});

    // Stops here on a wrong count, before the loop compares entry by entry. Each source sits on
    // its own child object named after its entry.
    ASSERT_EQ(player.transform().childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Sound::Sound& s = player.sounds[i];
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.audioSource);
        EXPECT_EQ(s.audioSource->gameObject().name(), s.name);
        EXPECT_EQ(s.audioSource->transform().parent(), &player.transform());
        EXPECT_EQ(s.audioSource->outputAudioMixerGroup()->path(), "Master/Effects");
        EXPECT_EQ(s.audioSource->clip(), s.clip);
        EXPECT_EQ(s.audioSource->volume(), s.sound);
        EXPECT_EQ(s.audioSource->pitch(), s.pitch);
    }
    EXPECT_NEAR(Parameter("Music"), -6.0206f, 1e-3);
    EXPECT_NEAR(Parameter("UISound"), -20.0f, 1e-3);
    // Exactly one write per volume during set-up; a second write of the same value would leave the
    // parameters right but fail here.
    ASSERT_EQ(mixer->history().size(), 2u);
    EXPECT_EQ(mixer->history()[0].name, "Music") << "music first, then effects";
}

TEST_F(SoundMasterTest, NewProfileGivesBothVolumesOfPointEightAndNoVibration) {
    SoundMaster& player = Make({Entry("Click", "click", HapticPreset::Selection)});
    EXPECT_NEAR(Parameter("Music"), 20 * std::log10(0.8f), 1e-5);
    EXPECT_NEAR(Parameter("UISound"), -1.9382f, 1e-3);
    player.PlaySound("Click");
    // Click has a preset that can vibrate, so the empty list comes from the new profile's setting
    // and not from the entry.
    EXPECT_TRUE(Haptics::calls().empty());
}

TEST_F(SoundMasterTest, OnlyTheFirstEntryOfExactlyThatNamePlays) {
    SoundMaster& player = Make({Entry("Click", "click-first", HapticPreset::Selection),
                                Entry("Click", "click-second", HapticPreset::Success),
                                Entry("Jump", "jump", HapticPreset::None)});
    // Near misses in case, in spaces at either end and in length, plus the empty name: matching
    // neither trims nor folds nor accepts a prefix.
    for (const char* miss : {"click", "Click ", " Click", "CLICK", "", "Clic"})
        player.PlaySound(miss);
    EXPECT_TRUE(AudioLog::plays().empty());

    player.PlaySound("Click");
    player.PlaySound("Jump");
    player.PlaySound("Click");
    EXPECT_EQ(PlayedClips(), (std::vector<std::string>{"click-first", "jump", "click-first"}));
    // The duplicate entry still gets a source of its own at set-up; it is just never started.
    EXPECT_EQ(player.sounds[1].audioSource->playCount(), 0);
}

TEST_F(SoundMasterTest, PresetsVibrateOnlyWhileVibrationIsOn) {
    SoundMaster& player = Make({Entry("Click", "click", HapticPreset::Selection),
                                Entry("Purchese", "purchase", HapticPreset::Success),
                                Entry("Jump", "jump", HapticPreset::None)});
    for (const char* name : {"Click", "Purchese", "Jump"})
        player.PlaySound(name);
    EXPECT_EQ(AudioLog::plays().size(), 3u);
    // All three sounds played, yet no haptic call was made at all, so the setting is looked at
    // before the haptics are reached.
    EXPECT_TRUE(Haptics::calls().empty());

    player.SetVibration(true);
    player.PlaySound("Purchese");
    EXPECT_EQ(Haptics::played(), std::vector<HapticPreset>{HapticPreset::Success})
        << "at the very next effect";
    player.PlaySound("Jump");
    EXPECT_EQ(AudioLog::Count("jump"), 2) << "a None preset still plays its sound";
    EXPECT_EQ(Haptics::played().size(), 1u);
    player.PlaySound("nothing");
    // At this point calls() holds two records while played() holds one, so the two lists are not
    // interchangeable. The unknown name must leave the total at two.
    EXPECT_EQ(Haptics::calls().size(), 2u) << "an unknown name vibrates nothing";

    player.SetVibration(false);
    player.PlaySound("Click");
    // Still the two calls from before: switching off also takes effect at the very next effect,
    // even for an entry with a preset.
    EXPECT_EQ(Haptics::calls().size(), 2u);
}

TEST_F(SoundMasterTest, SameEffectRestartsAndDifferentEffectsOverlap) {
    SoundMaster& player = Make(
        {Entry("Jump", "jump", HapticPreset::None, 1.0f), Entry("Land", "land", HapticPreset::None, 1.0f)});
    AudioSource& jump = *player.sounds[0].audioSource;
    player.PlaySound("Jump");
    // Half of the one-second clip, so the source is still playing when the same name is asked for
    // again and the restart can be seen in its time.
    Engine::StepSeconds(0.5);
    EXPECT_GT(jump.time(), 0.4f);
    player.PlaySound("Jump");
    player.PlaySound("Land");
    // Back from about 0.5 s to the start, on the same source. Land plays on its own source, so it
    // does not cut Jump off.
    EXPECT_LT(jump.time(), 0.01f);
    EXPECT_TRUE(jump.isPlaying());
    EXPECT_TRUE(player.sounds[1].audioSource->isPlaying());
}

TEST_F(SoundMasterTest, VolumesAreDecibelsWithSilenceAtTheMixerFloor) {
    SoundMaster& player = Make({});
    // The rule is 20 * log10(value), held between -80 and 20 dB. 0.0001 gives exactly the floor of
    // -80; zero, negative values and NaN have no usable logarithm and go to the floor too; 1000
    // would be 60 dB and is held at 20.
    const struct {
        float value;
        float decibels;
    } table[] = {
        {1.0f, 0.0f},   {0.8f, -1.9382f}, {0.5f, -6.0206f}, {0.1f, -20.0f},  {0.0001f, -80.0f},
        {0.0f, -80.0f}, {-0.5f, -80.0f},  {NAN, -80.0f},    {2.0f, 6.0206f}, {1000.0f, 20.0f},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        player.SetUIVolume(row.value);
        player.SetMusicVolume(row.value);
        EXPECT_NEAR(Parameter("UISound"), row.decibels, 1e-3);
        EXPECT_NEAR(Parameter("Music"), row.decibels, 1e-3);
        // The history is checked besides the parameter because it shows the value as it was sent,
        // and whether the mixer took it.
        EXPECT_TRUE(std::isfinite(mixer->history().back().value)) << "the mixer is never sent -inf or NaN";
        EXPECT_TRUE(mixer->history().back().accepted);
    }
}

TEST_F(SoundMasterTest, WithoutProfileOrMixerItLogsOnceAndStaysSilent) {
    // Has one of the volume parameters but no Master/Effects group, so set-up fails for want of a
    // group to route the sources to.
    auto onlyMaster = std::make_shared<AudioMixer>();
    onlyMaster->ExposeParameter("UISound", 0.0f);
    const struct {
        const char* name;
        bool profile;
        AudioMixerRef mixer;
        const char* error;
    } cases[] = {
        {"no profile", false, mixer, "no profile is loaded"},
        {"no mixer", true, nullptr, "it has no mixer"},
        {"no effects group", true, onlyMaster, "no effects group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        UWorld::playerSaveData = c.profile ? std::make_unique<Player>() : nullptr;
        // Where there is a profile, vibration is already on, so the missing haptic calls below are
        // due to the failed set-up and not to the setting.
        if (UWorld::playerSaveData) UWorld::playerSaveData->setting.vibration = true;
        LogCapture log;
        SoundMaster& player = Make({Entry("Click", "click", HapticPreset::Selection)}, c.mixer);
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(c.error)) << log.Lines()[0].text;
        // Every public call is tried after the failed set-up, PlaySound twice. None may crash,
        // play, vibrate or log again, so the total stays at the single set-up error.
        player.SetVibration(true);
        player.PlaySound("Click");
        player.PlaySound("Click");
        player.SetUIVolume(0.3f);
        player.SetMusicVolume(0.3f);
        EXPECT_TRUE(AudioLog::plays().empty());
        EXPECT_TRUE(Haptics::calls().empty());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST_F(SoundMasterTest, MadeOnDemandWithoutDesignerDataIsSilent) {
    LogCapture log;
    // No player is in the scene, so Instance makes one on an object it names itself. The fixture's
    // profile is loaded, but nothing has given this player entries or a mixer, hence the one
    // error.
    SoundMaster& player = SoundMaster::Instance();
    EXPECT_EQ(player.gameObject().name(), "SoundMaster");
    player.PlaySound("Click");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(AudioLog::plays().empty());
}
