#include "engine/ui/RectTransform.h"

#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using RectTransformTest = testing::UiTest;

TEST_F(RectTransformTest, AnchoredPositionIsRelativeToTheAnchorsInTheParent) {
    auto& child = canvas->CreateChild("Corner").AddComponent<RectTransform>();
    child.SetAnchorMin({1, 1}); // top-right corner of the 800 x 600 canvas
    child.SetAnchorMax({1, 1});
    child.SetAnchoredPosition({-50, -20});
    EXPECT_EQ(child.transform().localPosition(), Vector3(350, 280, 0));

    canvas->transform().SetPosition({1000, 0, 0});
    EXPECT_EQ(child.transform().position(), Vector3(1350, 280, 0));

    // Resizing the parent keeps the anchored position, so the child follows its corner.
    canvas->GetComponent<RectTransform>()->SetSizeDelta({1000, 600});
    EXPECT_EQ(child.anchoredPosition(), Vector2(-50, -20));
    EXPECT_EQ(child.transform().localPosition(), Vector3(450, 280, 0));

    // A world move (a flying coin) shows up in the anchored position.
    child.transform().SetPosition({1000, 0, 0});
    EXPECT_EQ(child.anchoredPosition(), Vector2(-500, -300));
}

TEST_F(RectTransformTest, StretchedAnchorsAndSizeWithCurrentAnchors) {
    auto& bar = canvas->CreateChild("Bar").AddComponent<RectTransform>();
    bar.SetAnchorMin({0, 0});
    bar.SetAnchorMax({1, 0});
    bar.SetSizeDelta({-40, 30}); // 20 in from both sides
    EXPECT_FLOAT_EQ(bar.rect().width, 760);
    EXPECT_FLOAT_EQ(bar.rect().height, 30);
    bar.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 112.5f);
    EXPECT_FLOAT_EQ(bar.rect().width, 112.5f);
    EXPECT_FLOAT_EQ(bar.sizeDelta().x, 112.5f - 800);

    bar.SetPivot({0, 0});
    EXPECT_EQ(bar.rect().min(), Vector2(0, 0));
    EXPECT_TRUE(bar.ContainsWorldPoint(bar.WorldPoint({0.5f, 0.5f})));
    EXPECT_FALSE(bar.ContainsWorldPoint(bar.WorldPoint({1.5f, 0.5f})));
}

} // namespace
} // namespace tumblix
