/*
 * Pushes hand-made SDL events at a real window on SDL's offscreen driver and checks what comes out
 * in the input model, the UI and the quit flag. The window takes queued events during
 * Engine::Step, so each test pushes, steps, then looks. Events are handled in the order they were
 * pushed, which the text test relies on.
 */
#include "engine/render/window/Window.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDriver.h"
#include "tests/support/EngineTest.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace tumblix::testing {
namespace {

class WindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Has to come before the window is made, because SDL picks its video driver when video
        // starts. It lets the tests run without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = std::make_unique<Window>(WindowSettings{"test", 640, 360, true, false});
    }
    void TearDown() override {
        // The window goes first, while the engine it feeds is still up.
        window.reset();
        EngineTest::TearDown();
    }

    // SDL copies the event into its queue, so a local is enough. Only the key symbol is filled in;
    // the rest stays zero.
    static void Key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }
    // Coordinates are window pixels from the top left. Inside the tests this name hides the UI
    // class, which is why that one is written tumblix::Button.
    static void Button(Uint8 b, bool down, int x = 0, int y = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = b;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    std::unique_ptr<Window> window;
};

TEST_F(WindowTest, KeysButtonsWheelAndMotionReachTheInputModel) {
    EXPECT_EQ(Screen::width(), 640);
    EXPECT_EQ(Screen::height(), 360);
    Key(SDLK_w, true);
    Key(SDLK_RIGHT, true);
    Key(SDLK_SPACE, true);
    Key(SDLK_TAB, true);
    // SDL numbers the right button 3, while the engine calls it 1, as the check below expects.
    Button(SDL_BUTTON_RIGHT, true);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    SDL_PushEvent(&wheel);
    Engine::Step();
    EXPECT_EQ(Input::GetAxis("Vertical"), 1);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Tab));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_GT(Input::GetAxis("Mouse ScrollWheel"), 0);

    // W goes up and S down within one step, so the axis must swing from 1 to -1 without a step at
    // 0.
    Key(SDLK_w, false);
    Key(SDLK_s, true);
    Key(SDLK_RIGHT, false);
    Button(SDL_BUTTON_RIGHT, false);
    Engine::Step();
    EXPECT_EQ(Input::GetAxis("Vertical"), -1);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
    EXPECT_TRUE(Input::GetKey(KeyCode::Space)); // still held
    // The down edge lasts for one step only, while the held state goes on until the key is
    // released.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));

    // A locked cursor reports relative motion; y grows upward in the engine.
    Cursor::SetLockState(CursorLockMode::Locked);
    // Gives the window a step with the cursor locked before any motion is queued.
    Engine::Step();
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.xrel = 10;
    // SDL counts y downward, so -20 is an upward move and must come out positive.
    move.motion.yrel = -20;
    SDL_PushEvent(&move);
    Engine::Step();
    EXPECT_GT(Input::GetAxis("Mouse X"), 0);
    EXPECT_GT(Input::GetAxis("Mouse Y"), 0);
    // Comparing the axes, 20 / 10 = 2, checks that both are scaled alike without fixing the
    // sensitivity.
    EXPECT_NEAR(Input::GetAxis("Mouse Y") / Input::GetAxis("Mouse X"), 2, 1e-4);
}

TEST_F(WindowTest, AMousePressOnAButtonClicksItAndClosingQuits) {
    GameObject& canvas = GameObject::Create("Canvas");
    auto& crt = canvas.AddComponent<RectTransform>();
    crt.SetPivot({0, 0});
    crt.SetSizeDelta({1280, 720}); // fitted into 640 x 360: half scale
    GameObject& go = canvas.CreateChild("Play");
    auto& rt = go.AddComponent<RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetSizeDelta({200, 100});
    rt.SetAnchoredPosition({400, 300}); // canvas units: x 300..500, y 250..350
    go.AddComponent<Image>();
    int clicks = 0;
    go.AddComponent<tumblix::Button>().onClick.AddListener([&] { ++clicks; });

    // Window points from the top left: canvas (400, 300) is pixel (200, 360 - 150).
    Button(SDL_BUTTON_LEFT, true, 200, 210);
    // Press and release are stepped apart here, so that the pressed state can be seen in between.
    Engine::Step();
    EXPECT_TRUE(UiDriver::pressed());
    Button(SDL_BUTTON_LEFT, false, 200, 210);
    Engine::Step();
    EXPECT_FALSE(UiDriver::pressed());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    // Pixel (20, 20) is canvas (40, 680), outside the button. Both events arrive in one step this
    // time.
    Button(SDL_BUTTON_LEFT, true, 20, 20); // beside it
    Button(SDL_BUTTON_LEFT, false, 20, 20);
    Engine::Step();
    EXPECT_EQ(clicks, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Closing the window only raises a request; the engine itself carries on, so the test can read
    // the flag.
    Engine::Step();
    EXPECT_TRUE(Engine::quitRequested());
}

TEST_F(WindowTest, TypingGoesToTheFocusedInputField) {
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<RectTransform>().SetSizeDelta({640, 360});
    GameObject& go = canvas.CreateChild("Nick");
    go.AddComponent<RectTransform>().SetSizeDelta({200, 40});
    go.AddComponent<Image>();
    auto& field = go.AddComponent<InputField>();
    std::string ended;
    field.onEndEdit.AddListener([&](std::string s) { ended = s; });

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "Ann");
    // Queued ahead of the click, so it is handled before the field has focus. Had it been kept,
    // the final text would be "AnnAn".
    SDL_PushEvent(&text); // nothing focused yet: dropped
    // The middle of the 640 x 360 window, which lies on the field.
    Button(SDL_BUTTON_LEFT, true, 320, 180);
    Button(SDL_BUTTON_LEFT, false, 320, 180);
    Engine::Step();
    ASSERT_TRUE(field.isFocused());
    SDL_PushEvent(&text);
    Key(SDLK_BACKSPACE, true);
    Key(SDLK_BACKSPACE, false);
    // Return ends the edit: "Ann" less one character is handed to the listener as "An", and the
    // focus is given up.
    Key(SDLK_RETURN, true);
    Engine::Step();
    EXPECT_EQ(ended, "An");
    EXPECT_FALSE(field.isFocused());
}

} // namespace
} // namespace tumblix::testing
