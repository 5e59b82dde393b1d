/*
 * Changes toggles by setter and by a click that finds them by name, and compares which changes the
 * listeners hear. Two toggles are then joined in a group, where turning one on turns the other off
 * and a click cannot clear the last one until switching off is allowed.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using ToggleTest = testing::UiTest;

TEST_F(ToggleTest, ProgrammaticSetsFireListenersOnlyWhenTheStateChanges) {
    auto& t = Add<Toggle>("Vibration");
    std::vector<bool> seen;
    t.onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    t.SetIsOn(true);
    t.SetIsOn(true);
    // A silent change leaves no entry, so seen still holds one true here. The two clicks then go
    // on and off from this reset state, which gives true, true, false.
    t.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(t.isOn());
    UiDriver::Click("Vibration");
    UiDriver::Click("Vibration");
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    t.SetInteractable(false);
    EXPECT_EQ(UiDriver::Click("Vibration"), UiResult::NotInteractable);
    EXPECT_FALSE(t.isOn());
}

TEST_F(ToggleTest, AGroupKeepsOneOn) {
    auto& group = canvas->AddComponent<ToggleGroup>();
    auto& a = Add<Toggle>("A");
    auto& b = Add<Toggle>("B");
    a.SetGroup(&group);
    b.SetGroup(&group);
    a.SetIsOn(true);
    UiDriver::Click("B");
    EXPECT_FALSE(a.isOn());
    EXPECT_TRUE(b.isOn());
    UiDriver::Click("B"); // the last one on stays on
    EXPECT_TRUE(b.isOn());
    group.allowSwitchOff = true;
    UiDriver::Click("B");
    EXPECT_FALSE(group.AnyTogglesOn());
}

} // namespace
} // namespace tumblix
