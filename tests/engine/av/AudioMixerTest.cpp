/*
 * Covers the mixer's tree of groups, built and searched by path, and its exposed decibel
 * parameters, which are set, read and cleared by exact name. Bad input shows up as a null group or
 * a false result.
 */
#include "engine/av/AudioMixer.h"

#include "engine/core/Log.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tumblix {
namespace {

// Keeps the order of the groups, so one comparison checks both the matches and their sequence.
std::vector<std::string> Paths(const std::vector<AudioMixerGroupRef>& groups) {
    std::vector<std::string> out;
    for (auto& g : groups)
        out.push_back(g->path());
    return out;
}

TEST(AudioMixerTest, FindMatchingGroupsByPathInTreeOrder) {
    AudioMixer mixer;
    mixer.AddGroup("Master/SFX");
    // Creates Master/Music on the way, which is why the full listing below contains it.
    mixer.AddGroup("Master/Music/Menu");
    mixer.AddGroup("Master/SFX/UI");
    using V = std::vector<std::string>;
    // Depth first: SFX/UI was added last but is listed under SFX, ahead of Music.
    EXPECT_EQ(Paths(mixer.FindMatchingGroups("Master")),
              (V{"Master", "Master/SFX", "Master/SFX/UI", "Master/Music", "Master/Music/Menu"}));
    EXPECT_EQ(Paths(mixer.FindMatchingGroups("SFX")), (V{"Master/SFX", "Master/SFX/UI"}));
    EXPECT_EQ(Paths(mixer.FindMatchingGroups("Music/Me")), (V{"Master/Music/Menu"}));
    EXPECT_EQ(Paths(mixer.FindMatchingGroups("aster")), V{}); // only from the start of a name
    // Adding an existing path hands back the group already there.
    EXPECT_EQ(mixer.AddGroup("Master/SFX"), mixer.FindMatchingGroups("SFX")[0]);

    LogCapture log;
    EXPECT_EQ(mixer.AddGroup("Effects/Loud"), nullptr);
    EXPECT_EQ(mixer.AddGroup("Master//x"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(AudioMixerTest, ExposedParametersClampAndRefuseBadInput) {
    AudioMixer mixer;
    mixer.ExposeParameter("Music", 0);
    // A marker value: a failed read must leave it untouched.
    float v = 123;
    EXPECT_FALSE(mixer.SetFloat("music", -6)); // names are exact
    EXPECT_FALSE(mixer.GetFloat("UISound", v));
    EXPECT_EQ(v, 123);

    // 20 * log10(0.8) is about -1.938 dB.
    EXPECT_TRUE(mixer.SetFloat("Music", 20 * std::log10(0.8f)));
    ASSERT_TRUE(mixer.GetFloat("Music", v));
    EXPECT_NEAR(v, -1.9382f, 1e-4);
    EXPECT_TRUE(mixer.SetFloat("Music", -INFINITY)); // a slider at 0
    mixer.GetFloat("Music", v);
    EXPECT_EQ(v, AudioMixer::kMinDecibels);

    LogCapture log;
    EXPECT_FALSE(mixer.SetFloat("Music", NAN));
    mixer.GetFloat("Music", v);
    EXPECT_EQ(v, AudioMixer::kMinDecibels);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);

    EXPECT_TRUE(mixer.ClearFloat("Music"));
    mixer.GetFloat("Music", v);
    EXPECT_EQ(v, 0);
    // Refused sets are recorded too: entry 0 is the misspelt name.
    ASSERT_EQ(mixer.history().size(), 4u);
    EXPECT_FALSE(mixer.history()[0].accepted);
    EXPECT_TRUE(mixer.history()[1].accepted);
}

} // namespace
} // namespace tumblix
