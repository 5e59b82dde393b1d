/*
 * Scrolls a horizontal strip by dragging its content and by setting its scrollbar, and checks that
 * view, bar and listeners agree. The fixture builds the strip, links the bar and then starts
 * recording. View and bar drive each other, so a change to one has to reach the other without
 * echoing back as a second event.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

class ShopStrip : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view = &Add<ScrollRect>("Strip", {400, 200});
        auto& c = view->gameObject().CreateChild("Content").AddComponent<RectTransform>();
        // The content is 1400 wide in a view of 400.
        c.SetSizeDelta({1400, 200}); // 1000 units to scroll
        view->content = &c;
        view->vertical = false;
        bar = &Add<Scrollbar>("Bar", {400, 20});
        bar->SetSize(0.25f);
        view->SetHorizontalScrollbar(bar);
        // Added last, so that changes made while the strip is being set up are not recorded.
        view->onValueChanged.AddListener([this](Vector2 p) { seen.push_back(p); });
    }
    ScrollRect* view = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<Vector2> seen;
};

TEST_F(ShopStrip, DraggingTheContentScrollsAndTellsTheListeners) {
    const Vector2 start = view->content->anchoredPosition();
    EXPECT_EQ(UiDriver::Scroll("Strip", {-250, 40}), UiResult::Delivered);
    // Dragging 250 of the 1000 units to the left is a quarter of the way; the 40 units upwards
    // have no effect.
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.25f, 1e-5);
    EXPECT_EQ(view->verticalNormalizedPosition(), 1.0f); // vertical scrolling off
    EXPECT_NEAR(view->content->anchoredPosition().x, start.x - 250, 1e-3);
    EXPECT_NEAR(bar->value(), 0.25f, 1e-5);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back().x, 0.25f, 1e-5);

    UiDriver::Scroll("Strip", {-5000, 0}); // no further than the end
    EXPECT_EQ(view->horizontalNormalizedPosition(), 1.0f);
}

TEST_F(ShopStrip, SettingTheScrollbarScrollsTheView) {
    bar->SetValue(0.7f); // a section button
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.7f, 1e-6);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].x, 0.7f, 1e-6);

    UiDriver::DragSlider("Bar", 0.4f);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.4f, 1e-5);
    // A silent set moves the bar alone, so the view stays at 0.4.
    bar->SetValueWithoutNotify(0.1f);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), 0.4f, 1e-5);
}

TEST_F(ShopStrip, AStepsScrollbarSnaps) {
    bar->SetNumberOfSteps(3);
    bar->SetValue(0.3f);
    // Three steps allow 0, 0.5 and 1, and 0.3 is nearest to 0.5.
    EXPECT_EQ(bar->value(), 0.5f);
}

} // namespace
} // namespace tumblix
