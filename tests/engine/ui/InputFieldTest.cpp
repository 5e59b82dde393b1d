/*
 * Types into an input field through UiDriver and records what its change and end-edit events
 * report. The character limit holds for typing, for text set from code and for text already
 * present when the limit drops.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using InputFieldTest = testing::UiTest;

TEST_F(InputFieldTest, TypingHonoursTheLimitInCharactersAndEndEditReportsTheText) {
    auto& field = Add<InputField>("NameInput", {300, 40});
    field.SetCharacterLimit(5);
    std::vector<std::string> changes, ends;
    field.onValueChanged.AddListener([&](std::string s) { changes.push_back(s); });
    field.onEndEdit.AddListener([&](std::string s) { ends.push_back(s); });

    EXPECT_EQ(UiDriver::Type("NameInput", "Zoë\b!x12"), UiResult::Delivered);
    EXPECT_EQ(field.text(), "Zo!x1");
    // The backspace removes the whole "ë", though it is two bytes in UTF-8. The final "2" would be
    // a sixth character, so it is dropped without a change event.
    EXPECT_EQ(changes, (std::vector<std::string>{"Z", "Zo", "Zoë", "Zo", "Zo!", "Zo!x", "Zo!x1"}));
    EXPECT_EQ(UiDriver::EndEdit("NameInput"), UiResult::Delivered);
    EXPECT_EQ(ends, std::vector<std::string>{"Zo!x1"});
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(UiDriver::EndEdit("NameInput"), UiResult::NotPressed); // nothing to end

    field.SetText("ÅÅÅÅÅÅÅ"); // code is cut to the limit too
    EXPECT_EQ(field.text(), "ÅÅÅÅÅ");
    field.SetCharacterLimit(2);
    EXPECT_EQ(field.text(), "ÅÅ");

    field.SetInteractable(false);
    EXPECT_EQ(UiDriver::Type("NameInput", "q"), UiResult::NotInteractable);
    EXPECT_EQ(field.text(), "ÅÅ");
}

} // namespace
} // namespace tumblix
