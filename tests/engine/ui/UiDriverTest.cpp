#include "engine/ui/UiDriver.h"

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using UiDriverTest = testing::UiTest;

// Each case blocks the same button one way; the press must not reach it.
TEST_F(UiDriverTest, PressesHonourActiveStateRaycastTargetsAndCanvasGroups) {
    struct Case {
        const char* name;
        std::function<void(GameObject& panel, Button& b)> block;
        UiResult expected;
    };
    const Case cases[] = {
        {"inactive button", [](GameObject&, Button& b) { b.gameObject().SetActive(false); },
         UiResult::Inactive},
        {"inactive panel", [](GameObject& p, Button&) { p.SetActive(false); }, UiResult::Inactive},
        {"no raycast target",
         [](GameObject&, Button& b) { b.GetComponent<Image>()->SetRaycastTarget(false); },
         UiResult::NotHittable},
        {"image disabled", [](GameObject&, Button& b) { b.GetComponent<Image>()->SetEnabled(false); },
         UiResult::NotHittable},
        {"group lets rays through",
         [](GameObject& p, Button&) { p.AddComponent<CanvasGroup>().SetBlocksRaycasts(false); },
         UiResult::NotHittable},
        {"group not interactable",
         [](GameObject& p, Button&) { p.AddComponent<CanvasGroup>().SetInteractable(false); },
         UiResult::NotInteractable},
        {"button disabled", [](GameObject&, Button& b) { b.SetEnabled(false); }, UiResult::NoHandler},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& panel = canvas->CreateChild("Panel");
        panel.AddComponent<RectTransform>().SetSizeDelta({400, 400});
        auto& b = Add<Button>("Play", {100, 40}, &panel);
        int clicks = 0;
        b.onClick.AddListener([&] { ++clicks; });
        ASSERT_EQ(UiDriver::Find("Canvas/Panel/Play"), &b.gameObject());
        c.block(panel, b);
        EXPECT_EQ(UiDriver::Click("Canvas/Panel/Play"), c.expected);
        EXPECT_EQ(clicks, 0);
        DestroyImmediate(&panel);
    }
}

TEST_F(UiDriverTest, AGroupThatIgnoresItsParentsLetsItsWidgetsWork) {
    canvas->AddComponent<CanvasGroup>().SetInteractable(false);
    auto& panel = canvas->CreateChild("Popup");
    panel.AddComponent<RectTransform>();
    panel.AddComponent<CanvasGroup>().SetIgnoreParentGroups(true);
    auto& b = Add<Button>("Ok", {100, 40}, &panel);
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    EXPECT_EQ(UiDriver::Click("Ok"), UiResult::Delivered);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiDriverTest, ARaycastTargetBelowTheButtonCatchesThePress) {
    auto& go = canvas->CreateChild("Label");
    go.AddComponent<RectTransform>();
    auto& b = go.AddComponent<Button>();
    go.CreateChild("Text").AddComponent<Text>(); // the hit lands on the label text and bubbles up
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    EXPECT_EQ(UiDriver::Click("Label"), UiResult::Delivered);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(UiDriver::Click("Nowhere"), UiResult::NotFound);
    EXPECT_EQ(UiDriver::Release(), UiResult::NotPressed);
}

} // namespace
} // namespace tumblix
