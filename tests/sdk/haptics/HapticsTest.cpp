/*
 * Checks the record that haptic calls leave behind: calls() takes in every request, while played()
 * lists just those with a real preset, in order. Both lists are shared by the whole program and
 * are emptied by an engine reset, which also keeps one test's calls out of the next.
 */
#include "sdk/haptics/Haptics.h"

#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using HapticsTest = testing::EngineTest;

TEST_F(HapticsTest, RecordsCallsAndOnlyRealPresetsVibrate) {
    Haptics::Play(HapticPreset::Success);
    Haptics::Play(HapticPreset::None);
    // 42 is no named preset. Like None it is recorded but not played, which gives four calls and
    // two played.
    Haptics::Play(static_cast<HapticPreset>(42));
    Haptics::Play(HapticPreset::SoftImpact);
    EXPECT_EQ(Haptics::calls().size(), 4u);
    EXPECT_EQ(Haptics::played(), (std::vector{HapticPreset::Success, HapticPreset::SoftImpact}));
}

TEST_F(HapticsTest, EngineResetClearsTheRecord) {
    Haptics::Play(HapticPreset::Warning);
    Engine::Reset();
    EXPECT_TRUE(Haptics::calls().empty());
    EXPECT_TRUE(Haptics::played().empty());
}

TEST_F(HapticsTest, PresetValuesAndNamesMatchTheLibrary) {
    struct Case {
        HapticPreset preset;
        int value;
        const char* name;
    };
    // None is -1, so real presets count from 0 to 8. Reordering the enumerators would change these
    // numbers and fail here.
    const Case cases[] = {{HapticPreset::None, -1, "None"},
                          {HapticPreset::Selection, 0, "Selection"},
                          {HapticPreset::Success, 1, "Success"},
                          {HapticPreset::Warning, 2, "Warning"},
                          {HapticPreset::Failure, 3, "Failure"},
                          {HapticPreset::LightImpact, 4, "LightImpact"},
                          {HapticPreset::MediumImpact, 5, "MediumImpact"},
                          {HapticPreset::HeavyImpact, 6, "HeavyImpact"},
                          {HapticPreset::RigidImpact, 7, "RigidImpact"},
                          {HapticPreset::SoftImpact, 8, "SoftImpact"}};
    for (const auto& c : cases) {
        // The name is added to the message because a loop failure would not otherwise show which
        // preset it was.
        EXPECT_EQ(static_cast<int>(c.preset), c.value) << c.name;
        EXPECT_STREQ(ToString(c.preset), c.name);
    }
}

} // namespace
} // namespace tumblix
