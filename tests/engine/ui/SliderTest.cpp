/*
 * Sets slider values from code and by simulated drags, and checks the stored value, the
 * notifications and the fill rectangle. A new value is clamped to the range and, where asked for,
 * rounded; listeners hear of it if it differs from the old one. The fill follows the value as a
 * share of the range, so it also moves when the range or the direction changes.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using SliderTest = testing::UiTest;

TEST_F(SliderTest, SetsClampAndNotifyOnlyOnChange) {
    auto& s = Add<Slider>("Music", {200, 20});
    std::vector<float> seen;
    s.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s.SetValue(0.3f);
    s.SetValue(0.3f);
    s.SetValue(7); // clamped to 1
    s.SetValueWithoutNotify(0.5f);
    // The repeated 0.3 and the silent 0.5 are missing from the list, and the 7 arrives already
    // clamped.
    EXPECT_EQ(seen, (std::vector<float>{0.3f, 1.0f}));
    EXPECT_EQ(s.value(), 0.5f);

    s.SetMaxValue(260000);
    s.SetValue(300000); // a value above the maximum fills the bar
    EXPECT_EQ(s.normalizedValue(), 1.0f);
    s.SetMaxValue(100000); // shrinking the range clamps and tells
    EXPECT_EQ(seen.back(), 100000.0f);

    LogCapture log;
    s.SetValue(std::nanf(""));
    // NaN is refused with one logged error and the old value stays, since clamping cannot bring a
    // NaN into the range.
    EXPECT_EQ(s.value(), 100000.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(SliderTest, WholeNumbersRoundToTheNearest) {
    auto& s = Add<Slider>("Level");
    s.SetMaxValue(10);
    s.SetWholeNumbers(true);
    s.SetValue(3.6f);
    EXPECT_EQ(s.value(), 4.0f);
}

// The fill shows the value in the slider's direction, also when only the range changes under it.
TEST_F(SliderTest, TheFillRectangleFollowsTheValueAndTheRange) {
    auto& s = Add<Slider>("Experience", {300, 30});
    GameObject& fillObject = s.gameObject().CreateChild("Fill");
    auto& fill = fillObject.AddComponent<RectTransform>();
    fill.SetSizeDelta({300, 30});
    s.SetMaxValue(125);
    s.SetFillRect(&fill);
    EXPECT_EQ(fill.anchorMax().x, 0.0f) << "0 of 125 is an empty bar";
    // With both horizontal anchors at 0 the width is the size delta alone, so a zero here shows
    // that the 300 set above was cleared too.
    EXPECT_NEAR(fill.rect().width, 0.0f, 1e-3f);
    s.SetValue(50);
    EXPECT_NEAR(fill.anchorMax().x, 0.4f, 1e-6f);
    // 50 of 125 is 0.4, and 0.4 of the 300 wide slider is 120.
    EXPECT_NEAR(fill.rect().width, 120.0f, 1e-3f);
    s.SetMaxValue(250); // the same value, a new range
    EXPECT_NEAR(fill.anchorMax().x, 0.2f, 1e-6f);

    struct Case {
        SliderDirection direction;
        Vector2 from, to;
    };
    // The value is still 50 of 250, a share of 0.2. The reversed directions fill from the far
    // edge, so they begin at 1 - 0.2 = 0.8.
    const Case cases[] = {{SliderDirection::LeftToRight, {0, 0}, {0.2f, 1}},
                          {SliderDirection::RightToLeft, {0.8f, 0}, {1, 1}},
                          {SliderDirection::BottomToTop, {0, 0}, {1, 0.2f}},
                          {SliderDirection::TopToBottom, {0, 0.8f}, {1, 1}}};
    for (const Case& c : cases) {
        s.SetDirection(c.direction);
        EXPECT_NEAR(fill.anchorMin().x, c.from.x, 1e-6f);
        EXPECT_NEAR(fill.anchorMin().y, c.from.y, 1e-6f);
        EXPECT_NEAR(fill.anchorMax().x, c.to.x, 1e-6f);
        EXPECT_NEAR(fill.anchorMax().y, c.to.y, 1e-6f);
    }
}

TEST_F(SliderTest, APlayerDragSetsTheValueAlongTheRectangle) {
    auto& s = Add<Slider>("Effects", {200, 20});
    s.SetMinValue(-1);
    s.SetMaxValue(1);
    // Outside the range, so a notification that never came would show.
    float last = -5;
    s.onValueChanged.AddListener([&](float v) { last = v; });
    // DragSlider takes a value, not a fraction: in a range of -1 to 1, 0.5 lies three quarters of
    // the way along.
    EXPECT_EQ(UiDriver::DragSlider("Effects", 0.5f), UiResult::Delivered);
    EXPECT_NEAR(s.value(), 0.5f, 1e-5);
    EXPECT_NEAR(last, 0.5f, 1e-5);
    UiDriver::Drag("Effects", {0.5f, 0.5f}, {3, 0.5f}); // past the end
    EXPECT_EQ(s.value(), 1.0f);

    s.SetDirection(SliderDirection::BottomToTop);
    UiDriver::DragSlider("Effects", -0.5f);
    EXPECT_NEAR(s.value(), -0.5f, 1e-5);
    s.SetInteractable(false);
    UiDriver::DragSlider("Effects", 0.9f);
    // The drag on the disabled slider leaves the value of the previous one.
    EXPECT_NEAR(s.value(), -0.5f, 1e-5);
}

} // namespace
} // namespace tumblix
