/*
 * Sends presses through the driver, either by object path or by canvas position, and compares the
 * returned result with counters bumped by the buttons' listeners. The path cases cover what can
 * block or reroute a press; the position cases cover draw order, raycast targets, tints and
 * clipping. Widgets are centred on their local position, so one 200 wide at the origin spans x
 * -100 to 100. A positional press is sent as PointerDown followed by PointerUp, and the click
 * counts are read after both.
 */
#include "engine/ui/UiDriver.h"

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask2D.h"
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
    // The results separate three stages: an inactive object is refused outright, an active one
    // without a hittable graphic gives NotHittable, and one that is hit but may not react gives
    // NotInteractable or NoHandler. Disabling the button component leaves its image hittable,
    // hence NoHandler.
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
        // Proves the path resolves while the button is still unblocked, so the result below comes
        // from the block and not from a failed lookup.
        ASSERT_EQ(UiDriver::Find("Canvas/Panel/Play"), &b.gameObject());
        c.block(panel, b);
        EXPECT_EQ(UiDriver::Click("Canvas/Panel/Play"), c.expected);
        EXPECT_EQ(clicks, 0);
        // The next pass builds a panel under the same path, so this one has to be gone at once or
        // the lookup could meet two.
        DestroyImmediate(&panel);
    }
}

TEST_F(UiDriverTest, AGroupThatIgnoresItsParentsLetsItsWidgetsWork) {
    canvas->AddComponent<CanvasGroup>().SetInteractable(false);
    auto& panel = canvas->CreateChild("Popup");
    panel.AddComponent<RectTransform>();
    // Cuts the chain upwards: the canvas group's interactable false no longer applies to anything
    // below the popup.
    panel.AddComponent<CanvasGroup>().SetIgnoreParentGroups(true);
    auto& b = Add<Button>("Ok", {100, 40}, &panel);
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    EXPECT_EQ(UiDriver::Click("Ok"), UiResult::Delivered);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiDriverTest, ARaycastTargetBelowTheButtonCatchesThePress) {
    // Built by hand because Add would put an image on the button's own object, and the press would
    // then not need to bubble up from the child.
    auto& go = canvas->CreateChild("Label");
    go.AddComponent<RectTransform>();
    auto& b = go.AddComponent<Button>();
    go.CreateChild("Text").AddComponent<Text>(); // the hit lands on the label text and bubbles up
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    EXPECT_EQ(UiDriver::Click("Label"), UiResult::Delivered);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(UiDriver::Click("Nowhere"), UiResult::NotFound);
    // The delivered click has already let go of its press and the failed one began none, so there
    // is nothing left to release.
    EXPECT_EQ(UiDriver::Release(), UiResult::NotPressed);
}

} // namespace
} // namespace tumblix

namespace tumblix {
namespace {

// The window's mouse: positions in canvas units, the topmost hittable graphic takes the press.
TEST_F(UiDriverTest, ARealPointerPressesTheTopmostGraphicUnderItAndTintsIt) {
    auto& under = Add<Button>("Under", {200, 200});
    auto& over = Add<Button>("Over", {100, 100});  // drawn later, so on top
    over.transform().SetLocalPosition({50, 0, 0}); // covers x 0..100 of Under's -100..100
    int underClicks = 0, overClicks = 0;
    under.onClick.AddListener([&] { ++underClicks; });
    over.onClick.AddListener([&] { ++overClicks; });
    under.colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    under.colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};

    EXPECT_EQ(UiDriver::HitTest({500, 0}), nullptr);
    // x 50 lies inside both buttons, so draw order decides. At x -50, used next, Under is alone,
    // because Over starts at x 0.
    EXPECT_EQ(UiDriver::HitTest({50, 0}), &over.gameObject());
    EXPECT_EQ(UiDriver::PointerMove({-50, 0}), UiResult::NoHandler); // hovering; buttons take no moves
    EXPECT_EQ(under.CurrentTint(), (Color{0.9f, 0.9f, 0.9f, 1}));
    EXPECT_EQ(over.CurrentTint(), over.colors.normalColor);

    EXPECT_EQ(UiDriver::PointerDown({-50, 0}), UiResult::Delivered);
    EXPECT_EQ(under.CurrentTint(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(UiDriver::PointerUp(), UiResult::Delivered);
    // Inside both rectangles again, yet the press goes to Over alone: each button ends with one
    // click.
    EXPECT_EQ(UiDriver::PointerDown({60, 10}), UiResult::Delivered);
    EXPECT_EQ(UiDriver::PointerUp(), UiResult::Delivered);
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 1);

    over.GetComponent<Image>()->SetRaycastTarget(false); // now the pointer goes through it
    EXPECT_EQ(UiDriver::HitTest({50, 0}), &under.gameObject());
    EXPECT_EQ(UiDriver::PointerDown({500, 0}), UiResult::NotFound);
    // The tint is read straight after the change, with no engine step between, so it has to switch
    // at once.
    under.SetInteractable(false);
    EXPECT_EQ(under.CurrentTint(), under.colors.disabledColor);
}

TEST_F(UiDriverTest, AMaskKeepsThePointerOffTheChildrenItHides) {
    // A 200-wide frame with a strip four times as wide inside it, offers along the strip.
    auto& frame = Add<Image>("Frame", {200, 100});
    frame.gameObject().AddComponent<RectMask2D>();
    auto& strip = Add<Image>("Strip", {800, 100}, &frame.gameObject());
    // The strip spans x -400 to 400 and would itself be a hit wherever no button covers it;
    // switched off, it leaves the buttons as the targets along it.
    strip.SetRaycastTarget(false);
    auto& shown = Add<Button>("Shown", {80, 80}, &strip.gameObject());
    shown.transform().SetLocalPosition({-50, 0, 0});
    auto& hidden = Add<Button>("Hidden", {80, 80}, &strip.gameObject());
    hidden.transform().SetLocalPosition({250, 0, 0}); // past the frame's right edge at 100
    EXPECT_EQ(UiDriver::HitTest({-50, 0}), &shown.gameObject());
    // Hidden spans x 210 to 290, while the mask ends at 100. The point is on the button but
    // outside the frame.
    EXPECT_EQ(UiDriver::HitTest({250, 0}), nullptr);
    // Scrolled into the frame, it takes presses again.
    strip.transform().SetLocalPosition({-250, 0, 0});
    // The strip's offset adds to the button's: 250 - 250 = 0, so Hidden now spans -40 to 40 and
    // Shown has moved out to -300.
    EXPECT_EQ(UiDriver::HitTest({0, 0}), &hidden.gameObject());
    // A disabled mask clips nothing.
    strip.transform().SetLocalPosition({0, 0, 0});
    frame.gameObject().GetComponent<RectMask2D>()->SetEnabled(false);
    EXPECT_EQ(UiDriver::HitTest({250, 0}), &hidden.gameObject());
}

} // namespace
} // namespace tumblix
