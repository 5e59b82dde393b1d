/*
 * Drives a joystick and a look pad with simulated touches and hovers. The joystick turns the touch
 * point into a direction of length 1 at most and returns to zero on release or when it is hidden.
 * The look pad reports movement per step, and a probe on the same object records the raw pointer
 * events for comparison.
 */
#include "engine/ui/Joystick.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LookPad.h"
#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using JoystickTest = testing::UiTest;

TEST_F(JoystickTest, AxesFollowTheDragWithinTheRadiusAndCentreOnRelease) {
    auto& stick = Add<Joystick>("MoveJoystick", {200, 200});
    // Half the width of 200, times the scale of 2.
    stick.transform().SetLocalScale({2, 2, 1}); // radius 200 canvas units
    struct Case {
        // The point is given in fractions of the rectangle, with 0.5 as its centre. At a height of
        // 0.25 the touch is 100 units below the centre, and 100 / 200 gives -0.5.
        Vector2 point;
        float h, v;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, 0, 0},
        {{1.0f, 0.5f}, 1, 0},
        {{0.5f, 0.25f}, 0, -0.5f},
        {{0.75f, 0.75f}, 0.5f, 0.5f},
        {{3.0f, 0.5f}, 1, 0},                     // beyond the rim: length 1
        {{1.0f, 1.0f}, 0.70710677f, 0.70710677f}, // the corner is outside the circle
    };
    for (const auto& c : cases) {
        UiDriver::Press("MoveJoystick");
        UiDriver::MoveTo(c.point);
        EXPECT_NEAR(stick.Horizontal(), c.h, 1e-5) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(stick.Vertical(), c.v, 1e-5) << c.point.x << "," << c.point.y;
        UiDriver::Release();
        // Each case starts from a released stick, so a direction left over from the previous one
        // cannot pass for a result.
        EXPECT_EQ(stick.Direction(), Vector2(0, 0));
    }
}

TEST_F(JoystickTest, AStickBehindANonBlockingGroupTakesNoTouches) {
    auto& stick = Add<Joystick>("MoveJoystick");
    auto& group = canvas->AddComponent<CanvasGroup>();
    group.SetBlocksRaycasts(false); // the screen before the first countdown ends
    EXPECT_EQ(UiDriver::Press("MoveJoystick", {1, 0.5f}), UiResult::NotHittable);
    EXPECT_EQ(stick.Horizontal(), 0);
    group.SetBlocksRaycasts(true);
    UiDriver::Press("MoveJoystick", {1, 0.5f});
    EXPECT_EQ(stick.Horizontal(), 1);
    // No release is sent, so the zero below comes from the deactivation itself; without it the
    // stick would come back still pushed over.
    stick.gameObject().SetActive(false); // hidden while held
    stick.gameObject().SetActive(true);
    EXPECT_EQ(stick.Horizontal(), 0);
}

// A look pad written against the pointer interfaces, as a game's camera pad is.
struct PadProbe : Component, IPointerEnterHandler, IPointerMoveHandler, IPointerExitHandler {
    bool over = false;
    // Sums the deltas of touch and hover moves alike, unlike the pad's own delta, which holds the
    // latest step.
    Vector2 moved{0, 0};
    void OnPointerEnter(PointerEventData&) override { over = true; }
    void OnPointerMove(PointerEventData& d) override { moved += d.delta; }
    void OnPointerExit(PointerEventData&) override { over = false; }
};

TEST_F(JoystickTest, LookPadsGetDragDeltasAndPointerMoves) {
    auto& pad = Add<LookPad>("LockJoistick", {300, 300});
    auto& probe = pad.gameObject().AddComponent<PadProbe>();
    std::vector<Vector2> deltas;
    pad.onDrag.AddListener([&](Vector2 d) { deltas.push_back(d); });

    UiDriver::Press("LockJoistick");
    EXPECT_TRUE(probe.over);
    UiDriver::MoveBy({10, -4});
    UiDriver::MoveBy({6, 2});
    EXPECT_EQ(pad.delta(), Vector2(6, 2));
    EXPECT_EQ(probe.moved, Vector2(16, -2));
    UiDriver::Release();
    // Lifting a touch also ends its stay over the pad, so an exit follows the release.
    EXPECT_FALSE(probe.over);
    EXPECT_EQ(pad.delta(), Vector2(0, 0));
    EXPECT_EQ(deltas, (std::vector<Vector2>{{10, -4}, {6, 2}}));

    UiDriver::Hover("LockJoistick");
    UiDriver::HoverMove({3, 3});
    UiDriver::Unhover();
    // The hover adds to the sum: (16, -2) + (3, 3) = (19, 1).
    EXPECT_EQ(probe.moved, Vector2(19, 1));
    EXPECT_EQ(deltas.size(), 2u); // hovering is no drag
}

} // namespace
} // namespace tumblix
