/*
 * Runs tweens against live objects by stepping the engine in fixed frames, then reads back the
 * values they wrote. A tween is created by a static call that returns a handle, is configured by
 * chained setters, and advances when the engine steps. The tests cover where a tween starts and
 * lands, which clock it follows, and what ends it: its duration, a kill, a completion, the death
 * of its owner, target or linked object, or an engine reset. Callbacks write to locals captured by
 * reference, so those locals have to live as long as the tween can still run.
 */
#include "engine/tween/Tween.h"

#include "engine/math/Math.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using TweenTest = testing::EngineTest;
constexpr double kFrame = 0.125; // exact in binary, so frame times land on the tween's ends

TEST_F(TweenTest, WorldMoveEasesFromWhereTheObjectIsWhenItStarts) {
    auto& coin = GameObject::Create("Coin");
    coin.transform().SetPosition({0, 0, 0});
    int updates = 0, completions = 0;
    Tween::Move(coin.transform(), {10, 0, 0}, 1)
        .SetEase(Ease::InQuad)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { ++completions; });
    coin.transform().SetPosition({2, 0, 0}); // moved before the first update: the flight starts here
    Engine::StepFrames(4, kFrame);           // its clock runs from its creation: half-way, InQuad gives 0.25
    // The start is read at the first update, so the path is 2 to 10: 2 + 8 * 0.25 = 4. A start
    // taken at creation would give 2.5.
    EXPECT_NEAR(coin.transform().position().x, 2 + 8 * 0.25f, 1e-5);
    Engine::StepFrames(4, kFrame);
    EXPECT_EQ(coin.transform().position(), Vector3(10, 0, 0));
    EXPECT_EQ(completions, 1);
    // One second is eight frames of 0.125, and the frame that completes the tween counts as an
    // update too.
    EXPECT_EQ(updates, 8);
    // Frames past the end show that completion fires once and that the finished tween has left the
    // active list.
    Engine::StepFrames(3, kFrame);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, AFinishedTweenLandsExactlyOnItsEnd) {
    // Starts and ends where start + (end - start) rounds off the end in floats.
    auto& coin = GameObject::Create("Coin");
    coin.transform().SetPosition({12.5f, -30, 0.9f});
    coin.transform().SetLocalScale(Vector3(0.7f));
    const Vector3 target{3.3f, 0.3f, 0.35f};
    Tween::Move(coin.transform(), target, 0.5f).SetEase(Ease::OutBounce);
    Tween::Scale(coin.transform(), 0.2f, 0.5f).SetEase(Ease::InOutBack);
    float v = 52.7766876f;
    // The getter supplies the start value and the setter receives each eased one; the object
    // passed first is the owner.
    Tween::To(
        coin, [&] { return v; }, [&](float x) { v = x; }, -53.0867653f, 0.5f);
    auto& canvas = GameObject::Create("Canvas");
    auto& group = canvas.AddComponent<CanvasGroup>();
    group.SetAlpha(0.6f);
    auto& back = canvas.AddComponent<Image>();
    back.SetColor({0.9f, 0.8f, 0.7f, 0.6f});
    Tween::Fade(group, 0.2f, 0.5f);
    Tween::ColorTo(back, {0.35f, 0.1f, 0.2f, 0.1f}, 0.5f);
    // Twice the duration, so each of the five tweens is past its end. The comparisons below are
    // exact on purpose: a tolerance would hide an end that was computed instead of assigned.
    Engine::StepSeconds(1, kFrame);
    EXPECT_EQ(coin.transform().position(), target);
    EXPECT_EQ(coin.transform().localScale(), Vector3(0.2f));
    EXPECT_EQ(v, -53.0867653f);
    EXPECT_EQ(group.alpha(), 0.2f);
    EXPECT_EQ(back.color(), (Color{0.35f, 0.1f, 0.2f, 0.1f}));
}

TEST_F(TweenTest, ATweenDiesWithItsObjectAndNeverCallsBack) {
    auto& coin = GameObject::Create("Coin");
    auto& other = GameObject::Create("Display");
    int calls = 0;
    Tween::Move(coin.transform(), {5, 0, 0}, 1).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; });
    Tween::DelayedCall(coin, 0.5f, [&] { ++calls; });
    Tween::Scale(other.transform(), 2, 1).SetLink(coin).OnComplete([&] { ++calls; }); // linked to the coin
    // The move's OnUpdate runs in this frame, so the count is stored afterwards and compared later
    // instead of being expected to be zero.
    Engine::Step(kFrame);
    const int before = calls;
    const Vector3 scale = other.transform().localScale();
    Destroy(&coin); // queued: this frame's tween update already skips it
    Engine::StepSeconds(2, kFrame);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(Tween::ActiveCount(), 0);
    EXPECT_EQ(other.transform().localScale(), scale); // the linked tween stopped with the coin

    // A linked tween does not outlive its target either.
    auto& panel = GameObject::Create("Panel");
    auto& box = GameObject::Create("Box");
    auto h = Tween::Scale(box.transform(), 3, 1).SetLink(panel);
    DestroyImmediate(&box);
    Engine::StepSeconds(2, kFrame); // must not touch the freed transform
    // The handle can still be asked after its tween is gone, and then reports it as inactive.
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, ScaledAndUnscaledTime) {
    auto& go = GameObject::Create("Match");
    std::vector<std::string> fired;
    Tween::DelayedCall(go, 1, [&] { fired.push_back("game"); });
    Tween::DelayedCall(go, 1, [&] { fired.push_back("unscaled"); }).SetUpdate(true);
    // At half speed one stepped second is half a second of game time, so the scaled call with
    // delay 1 needs two stepped seconds and the unscaled one needs one.
    Time::SetTimeScale(0.5f);
    Engine::StepSeconds(1, kFrame);
    EXPECT_EQ(fired, std::vector<std::string>{"unscaled"});
    Engine::StepSeconds(1, kFrame);
    EXPECT_EQ(fired, (std::vector<std::string>{"unscaled", "game"}));

    // Paused game time holds a scaled tween; the unscaled one still finishes.
    float a = 0, b = 0;
    Tween::To(
        go, [&] { return a; }, [&](float v) { a = v; }, 1, 0.5f)
        .SetEase(Ease::Linear);
    Tween::To(
        go, [&] { return b; }, [&](float v) { b = v; }, 1, 0.5f)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
    Time::SetTimeScale(0);
    Engine::StepSeconds(1, kFrame);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // The time scale is global, so the test puts it back to normal speed.
    Time::SetTimeScale(1);
}

TEST_F(TweenTest, AFreeDelayedCallOutlivesTheObjectsThatScheduledIt) {
    auto& lobby = GameObject::Create("Lobby");
    std::vector<std::string> fired;
    // No object is given, so nothing in the scene can end this call; the next one belongs to the
    // lobby and goes with it.
    Tween::DelayedCall(2, [&] { fired.push_back("free"); }).SetUpdate(true);
    Tween::DelayedCall(lobby, 2, [&] { fired.push_back("owned"); }).SetUpdate(true);
    auto killed = Tween::DelayedCall(2, [&] { fired.push_back("killed"); }).SetUpdate(true);
    auto& panel = GameObject::Create("Panel");
    // A link gives an ownerless call a lifetime after all: it is dropped together with the panel.
    Tween::DelayedCall(2, [&] { fired.push_back("linked"); }).SetLink(panel).SetUpdate(true);
    // Game time stands still from here, so the calls can come due only because SetUpdate(true)
    // puts them on unscaled time.
    Time::SetTimeScale(0);
    Engine::Step(kFrame);
    Destroy(&lobby);
    Destroy(&panel);
    killed.Kill();
    Engine::StepSeconds(2, kFrame);
    EXPECT_EQ(fired, std::vector<std::string>{"free"});
    Time::SetTimeScale(1);

    Tween::DelayedCall(1, [&] { fired.push_back("after reset"); });
    // A reset also drops pending calls that have no owner, so the list keeps its single entry
    // although the delay passes.
    Engine::Reset();
    Engine::StepSeconds(2, kFrame);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TweenTest, EulerRotationTurnsNumericallyThroughManyTurns) {
    auto& wheel = GameObject::Create("WheelCircle");
    float turned = 0, last = 0;
    Tween::LocalRotate(wheel.transform(), {0, 0, 3600}, 10).SetEase(Ease::Linear).OnUpdate([&] {
        // The reported angle wraps at 360, so the turn is summed from frame-to-frame differences.
        // At 360 degrees a second and 1/64 s a frame each step is 5.625 degrees, far below the 180
        // at which DeltaAngle would pick the wrong direction.
        const float z = EulerAngles(wheel.transform().localRotation()).z;
        turned += Mathf::DeltaAngle(last, z);
        last = z;
    });
    Engine::StepSeconds(2.5, 1.0 / 64); // 900 degrees in
    EXPECT_NEAR(EulerAngles(wheel.transform().localRotation()).z, 180, 1e-2);
    // Together with the first 2.5 seconds this passes the 10 second duration, so the full 3600
    // degrees have been turned.
    Engine::StepSeconds(8, 1.0 / 64);
    EXPECT_NEAR(turned, 3600, 0.1); // ten turns, not the shortest way back to 0

    // From the angle the disc has now (as the engine reports it, 0..360) to a far negative one.
    wheel.transform().SetLocalRotation(Euler(0, 0, 350));
    Tween::LocalRotate(wheel.transform(), {0, 0, -720}, 1).SetEase(Ease::Linear);
    Engine::StepFrames(4, kFrame);
    // The way from 350 to -720 is -1070 degrees, and half of it leads to -185, which the engine
    // may report as 175. Comparing through DeltaAngle makes the two equal.
    EXPECT_NEAR(Mathf::DeltaAngle(EulerAngles(wheel.transform().localRotation()).z, 350 - 1070 * 0.5f), 0,
                1e-2);
}

TEST_F(TweenTest, KillWithOrWithoutCompletingAndKillByOwner) {
    auto& go = GameObject::Create("Panel");
    float v = 0;
    int done = 0;
    auto h = Tween::To(
                 go, [&] { return v; }, [&](float x) { v = x; }, 10, 1)
                 .OnComplete([&] { ++done; });
    Engine::Step(kFrame);
    h.Kill(); // stops where it is
    Engine::StepSeconds(2, kFrame);
    // A single frame has run, so the value is still short of 10, and the two seconds after the
    // kill have not moved it.
    EXPECT_LT(v, 10);
    EXPECT_EQ(done, 0);

    auto c = Tween::To(
                 go, [&] { return v; }, [&](float x) { v = x; }, 20, 1)
                 .OnComplete([&] { ++done; });
    c.Complete(); // jumps to the end and completes, even before its first update
    EXPECT_EQ(v, 20);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(c.IsActive());

    bool called = false;
    Tween::DelayedCall(go, 1, [&] { called = true; });
    Tween::Scale(go.transform(), 2, 1);
    // The count covers both the delayed call and the scale tween; the two earlier tweens have
    // already ended and do not add to it.
    EXPECT_EQ(Tween::Kill(go), 2);
    Engine::StepSeconds(2, kFrame);
    EXPECT_FALSE(called);
}

TEST_F(TweenTest, DelayLoopsAndThrowingCallbacks) {
    auto& go = GameObject::Create("Bounce");
    float v = 0;
    Tween::To(
        go, [&] { return v; }, [&](float x) { v = x; }, 1, 0.5f)
        .SetEase(Ease::Linear)
        .SetDelay(0.25f)
        .SetLoops(2, LoopType::Yoyo);
    Engine::StepFrames(2, kFrame); // delay over: starts at 0
    EXPECT_EQ(v, 0);
    Engine::StepFrames(4, kFrame); // end of the way out
    EXPECT_NEAR(v, 1, 1e-6);
    Engine::StepFrames(2, kFrame); // half-way back
    EXPECT_NEAR(v, 0.5f, 1e-6);
    // Two frames finish the way back and two are to spare; the value rests at its start, not at
    // the end value passed in.
    Engine::StepFrames(4, kFrame);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);

    LogCapture log;
    int updates = 0;
    Tween::To(
        go, [&] { return v; }, [&](float x) { v = x; }, 1, 0.25f)
        .OnUpdate([&] {
            ++updates;
            throw std::runtime_error("tick failed");
        });
    Engine::StepFrames(4, kFrame);
    // A duration of 0.25 s is two frames, so two updates mean that the first throw did not stop
    // the tween and that the extra frames ran nothing.
    EXPECT_EQ(updates, 2); // the throw is logged and the tween goes on to its end
    EXPECT_EQ(log.Count("tick failed"), 2);
    EXPECT_EQ(v, 1);
}

TEST_F(TweenTest, InterfaceTweensSetAnchoredPositionsAlphasAndColours) {
    auto& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<RectTransform>().SetSizeDelta({800, 600});
    auto& handle = canvas.CreateChild("Handle").AddComponent<RectTransform>();
    handle.SetAnchoredPosition({-30, 0});
    auto& group = canvas.AddComponent<CanvasGroup>();
    group.SetAlpha(0);
    auto& back = canvas.CreateChild("Back").AddComponent<Image>();

    Tween::AnchorPos(handle, {30, 0}, 0.5f).SetEase(Ease::InOutBack);
    Tween::Fade(group, 1, 0.5f).SetEase(Ease::Linear);
    Tween::ColorTo(back, {0, 1, 0, 1}, 0.5f).SetEase(Ease::Linear);
    // The delay equals the duration of the colour tween, which also writes alpha. Run one after
    // the other, they do not fight over it: the colour tween leaves alpha at 1, then the fade
    // takes it to 0.5 and keeps the green.
    Tween::Fade(back, 0.5f, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
    Engine::Step(kFrame); // a quarter of the way
    // InOutBack is about -0.0997 at a quarter, which puts the handle near -35.98, outside the
    // range between its two ends.
    EXPECT_NEAR(handle.anchoredPosition().x, -30 + 60 * EaseValue(Ease::InOutBack, 0.25f), 1e-4);
    EXPECT_LT(handle.anchoredPosition().x, -30); // the in-out back pulls back first
    EXPECT_NEAR(group.alpha(), 0.25f, 1e-6);
    EXPECT_NEAR(back.color().r, 0.75f, 1e-6);
    Engine::StepSeconds(1, kFrame);
    EXPECT_EQ(handle.anchoredPosition(), Vector2(30, 0));
    EXPECT_EQ(group.alpha(), 1);
    EXPECT_EQ(back.color(), (Color{0, 1, 0, 0.5f}));
}

} // namespace
} // namespace tumblix
