// The input model fed by the scripted source, frame by frame.
#include "engine/core/Input.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tumblix;

namespace {

// Input keeps its state in statics, so the fixture clears it on both sides of a test. A key left
// held or an axis left scripted by one test would otherwise leak into the next.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// The three answers about one key, bundled so that a single comparison covers them all and a
// failure prints them together. Brace initialisers rely on the order held, down, up.
struct KeyState {
    bool held, down, up;
    friend bool operator==(const KeyState&, const KeyState&) = default;
};

KeyState Read(KeyCode key) {
    return {Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)};
}

// Lets gtest print a readable state. It has to live in the namespace of KeyState to be found by
// argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const KeyState& k) {
    return os << "held " << k.held << " down " << k.down << " up " << k.up;
}

} // namespace

TEST_F(InputTest, KeysAreHeldPressedAndReleasedPerFrame) {
    InputSource::PressKey(KeyCode::Space);
    // A press is only queued until NewFrame takes it in, so queries made before that still see the
    // old state.
    EXPECT_EQ(Read(KeyCode::Space), (KeyState{false, false, false})) << "before the frame";
    Input::NewFrame();
    EXPECT_EQ(Read(KeyCode::Space), (KeyState{true, true, false}));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_TRUE(Input::anyKeyDown());
    Input::NewFrame();
    EXPECT_EQ(Read(KeyCode::Space), (KeyState{true, false, false}));
    EXPECT_FALSE(Input::anyKeyDown());
    InputSource::PressKey(KeyCode::Space); // already held: no second press
    InputSource::ReleaseKey(KeyCode::Space);
    Input::NewFrame();
    // The extra press above leaves no down edge here. The up edge lasts for this one frame and is
    // gone in the next.
    EXPECT_EQ(Read(KeyCode::Space), (KeyState{false, false, true}));
    Input::NewFrame();
    EXPECT_EQ(Read(KeyCode::Space), (KeyState{false, false, false}));
    EXPECT_FALSE(Input::anyKey());

    // A tap inside one frame is still seen.
    InputSource::PressKey(KeyCode::Tab);
    InputSource::ReleaseKey(KeyCode::Tab);
    Input::NewFrame();
    // Held describes the end of the frame, so it is already false, while both edges of the tap are
    // kept.
    EXPECT_EQ(Read(KeyCode::Tab), (KeyState{false, true, true}));
    EXPECT_EQ(Read(KeyCode::None), (KeyState{false, false, false}));
}

TEST_F(InputTest, MouseButtons) {
    InputSource::PressMouseButton(1);
    Input::NewFrame();
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // Mouse buttons are readable as keys too: button 1 is KeyCode::Mouse1.
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    InputSource::ReleaseMouseButton(1);
    Input::NewFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    // A button number out of range throws instead of reading as "not pressed", both when querying
    // and when scripting.
    EXPECT_THROW(Input::GetMouseButton(3), std::invalid_argument);
    EXPECT_THROW(InputSource::PressMouseButton(-1), std::invalid_argument);
}

TEST_F(InputTest, KeyboardAndScriptedAxes) {
    // Opposite keys cancel (A and D give 0), while two keys for the same direction do not add up:
    // S with DownArrow stays at -1, not -2.
    struct Case {
        std::vector<KeyCode> keys;
        float horizontal, vertical;
    } cases[] = {
        {{}, 0, 0},
        {{KeyCode::D}, 1, 0},
        {{KeyCode::LeftArrow}, -1, 0},
        {{KeyCode::A, KeyCode::D}, 0, 0},
        {{KeyCode::W, KeyCode::RightArrow}, 1, 1},
        {{KeyCode::S, KeyCode::DownArrow}, 0, -1},
    };
    for (const Case& c : cases) {
        // No case releases its keys. Without this reset, D from the second case would still be
        // held in the third and cancel LeftArrow to 0 instead of -1.
        Input::Reset();
        for (KeyCode k : c.keys)
            InputSource::PressKey(k);
        Input::NewFrame();
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
        EXPECT_EQ(Input::GetAxisRaw("Vertical"), c.vertical);
    }
    // A scripted value is readable at once, without a new frame. The keys still held from the last
    // case are vertical, so Horizontal falls back to 0 after the clear.
    InputSource::SetAxis("Horizontal", 0.25f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.25f);
    Input::NewFrame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.25f) << "held until cleared";
    InputSource::ClearAxis("Horizontal");
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_THROW(Input::GetAxis("Jump"), std::invalid_argument);
    EXPECT_THROW(InputSource::SetAxis("Jump", 1), std::invalid_argument);
}

TEST_F(InputTest, MouseMovementAndScrollFeedTheirAxesForOneFrame) {
    InputSource::MoveMouse({100, 50});
    Input::NewFrame();
    InputSource::MoveMouse({110, 40});
    InputSource::MoveMouse({130, 45});
    InputSource::Scroll({0, 1});
    Input::NewFrame();
    EXPECT_EQ(Input::mousePosition(), Vector3(130, 45, 0));
    // The two moves of this frame add up from (100, 50) to (130, 45), which is (30, -5). The axes
    // report a tenth of that, 3.0 and -0.5, and a scroll of 1 likewise gives 0.1.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 1));
    Input::NewFrame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), Vector3(130, 45, 0));

    // A locked cursor reports motion but stays put.
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    InputSource::MoveMouseBy({-20, 10});
    Input::NewFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), -2.0f);
    EXPECT_EQ(Input::mousePosition(), Vector3(130, 45, 0));
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Cursor::visible());
    Cursor::SetLockState(CursorLockMode::Confined);
    // Only this move shifts the pointer, from (130, 45) to (110, 55). The motion made while locked
    // is not caught up afterwards.
    InputSource::MoveMouseBy({-20, 10});
    Input::NewFrame();
    EXPECT_EQ(Input::mousePosition(), Vector3(110, 55, 0));
}

TEST_F(InputTest, TouchesGoThroughTheirPhases) {
    InputSource::BeginTouch(7, {10, 10});
    InputSource::BeginTouch(3, {50, 50});
    Input::NewFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Touches are listed in the order they began, not by finger id, so finger 7 comes before
    // finger 3.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(50, 50));

    InputSource::MoveTouch(7, {15, 12});
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 2));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);

    InputSource::EndTouch(7);
    InputSource::CancelTouch(3);
    Input::NewFrame();
    // A finished touch stays in the list for one more frame so that its last phase can be read.
    // After that the list is empty and index 0 throws.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Input::NewFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, TapInsideOneFrameShowsEveryPhase) {
    InputSource::BeginTouch(1, {5, 5});
    InputSource::EndTouch(1);
    InputSource::BeginTouch(1, {8, 8}); // a second tap of the same finger waits its turn
    std::vector<std::pair<TouchPhase, Vector2>> seen;
    // One phase is shown per frame: the first tap takes frames 1 and 2, the second begins in frame
    // 3 and, never ended, rests in frames 4 and 5.
    for (int frame = 0; frame < 5; ++frame) {
        Input::NewFrame();
        // A frame with no touch or with two adds nothing, so a gap or an overlap between the taps
        // makes the list too short.
        if (Input::touchCount() == 1) seen.push_back({Input::GetTouch(0).phase, Input::GetTouch(0).position});
    }
    std::vector<std::pair<TouchPhase, Vector2>> expected = {
        {TouchPhase::Began, {5, 5}},      {TouchPhase::Ended, {5, 5}},      {TouchPhase::Began, {8, 8}},
        {TouchPhase::Stationary, {8, 8}}, {TouchPhase::Stationary, {8, 8}},
    };
    EXPECT_EQ(seen, expected);
}
