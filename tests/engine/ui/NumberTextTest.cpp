/*
 * Checks how numbers turn into label text: plain numbers in their shortest form, grouped counters
 * rounded to whole numbers with commas, and labels that take an int or a float directly.
 */
#include "engine/ui/NumberText.h"

#include "engine/ui/Graphic.h"
#include "tests/engine/ui/UiTestKit.h"

#include <limits>

namespace tumblix {
namespace {

using NumberTextTest = testing::UiTest;

TEST(NumberText, FloatsInTheirShortestFormWholeNumbersPlain) {
    const std::pair<float, const char*> cases[] = {
        {0.99f, "0.99"},  {49.9f, "49.9"},
        {70, "70"},       {12.5f, "12.5"},
        {-3, "-3"},       {0, "0"},
        {1e-5f, "1e-05"}, {std::numeric_limits<float>::infinity(), "Infinity"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(NumberText(value), text) << value;
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int argument.
    EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
}

TEST(NumberText, GroupedCountersRoundHalvesAwayFromZero) {
    // Rounding comes before grouping, so 999.5 gains a comma, and -0.4 becomes "0" without a minus
    // sign.
    const std::pair<double, const char*> cases[] = {
        {4.5, "5"},          {0.49, "0"},      {-0.4, "0"},
        {-2.5, "-3"},        {999.5, "1,000"}, {1234567, "1,234,567"},
        {-10000, "-10,000"}, {100, "100"},     {std::nan(""), "NaN"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(GroupedNumberText(value), text) << value;
}

TEST_F(NumberTextTest, LabelsTakeNumbers) {
    auto& price = Add<RichText>("Price");
    price.SetText(0.99f);
    EXPECT_EQ(price.text(), "0.99");
    price.SetText(1000);
    EXPECT_EQ(price.text(), "1000");
}

} // namespace
} // namespace tumblix
