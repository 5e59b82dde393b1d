/*
 * Opens an SDL2 window with an OpenGL context and drives it from two engine callbacks, one that
 * polls events and one that draws. Polling first applies the cursor state, then turns each SDL
 * event into calls on the input model, the UI pointer or the focused text field, converting mouse
 * positions to bottom-left pixels on the way. Drawing runs the scene renderer and then the UI
 * renderer into the same back buffer, takes a requested screenshot, and swaps. Both renderers
 * share one texture store, which has to be emptied, like the renderers, while the GL context still
 * exists.
 */
#include "engine/render/window/Window.h"

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/render/window/Gl.h"
#include "engine/render/window/SceneRenderer.h"
#include "engine/render/window/UiRenderer.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiDriver.h"

#include <SDL.h>
#include <cstdlib>
#include <stb/stb_image_write.h>
#include <stdexcept>

namespace tumblix {

namespace {
// Maps letters, digits and F1 to F12 by their offset within a run, so the KeyCode values for each
// run must be consecutive: SDLK_d is 3 past SDLK_a and becomes KeyCode::A + 3. Keys not covered
// give None, which PollEvents drops.
KeyCode KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    default:
        return KeyCode::None;
    }
}

// The input field a player is typing into, or none.
InputField* FocusedField() {
    for (Scene* s : SceneManager::LoadedScenes())
        for (GameObject* root : s->GetRootGameObjects())
            for (InputField* f : root->GetComponentsInChildren<InputField>())
                if (f->isFocused()) return f;
    return nullptr;
}

// SDL numbers the buttons left, middle, right, while the engine wants left 0, right 1, middle 2,
// so the values can't simply be shifted. Other buttons give -1, and the caller ignores them.
int ButtonOf(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}
} // namespace

// Keeps SDL and GL types out of the header. The two applied fields hold what was last passed to
// SDL, so SyncCursor can call it on changes alone.
struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    gl::Textures textures;
    CursorLockMode appliedLock = CursorLockMode::None;
    bool appliedVisible = true;
};

bool Window::DisplayAvailable() {
    // A variable that is set but empty counts as no display.
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

Window::Window(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    // The attributes must be set before SDL_CreateWindow, because SDL uses them when it makes the
    // window and its context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* w = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.width, settings.height, flags);
    if (!w) {
        // The message is copied first, since the clean-up calls may overwrite SDL's error text.
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + why);
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("no OpenGL 3.3 core context: " + why);
    }
    sdl_ = std::make_unique<Sdl>();
    sdl_->window = w;
    sdl_->context = ctx;
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    // From here on sizes are those of the drawable in pixels, which need not match the size asked
    // for in the settings.
    SDL_GL_GetDrawableSize(w, &width_, &height_);
    Screen::SetSize(width_, height_);
    // A constructor that throws doesn't run its destructor, so everything opened above is undone
    // here by hand, GL objects before the context. The UI renderer is built last, so if anything
    // throws, ui_ is still empty and needs no reset.
    try {
        scene_ = std::make_unique<SceneRenderer>();
        ui_ = std::make_unique<UiRenderer>();
    } catch (...) {
        scene_.reset();
        sdl_->textures = {};
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw;
    }
    Debug::Log(std::string("window: ") + std::to_string(width_) + "x" + std::to_string(height_) + ", " +
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Hooked in last, so a failed constructor leaves no callback behind holding this pointer.
    pollToken_ = Engine::AddSystem(Phase::PollEvents, 0, [this] { PollEvents(); });
    drawToken_ = Engine::AddSystem(Phase::Render, 0, [this] { Draw(); });
}

// The callbacks capture this, so they are removed before anything is torn down. The renderers and
// textures go next, while the context they belong to is still there.
Window::~Window() {
    Engine::RemoveSystem(pollToken_);
    Engine::RemoveSystem(drawToken_);
    ui_.reset();
    scene_.reset();
    sdl_->textures = {};
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_GL_DeleteContext(sdl_->context);
    SDL_DestroyWindow(sdl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// A second call replaces the first request. A frame that has already passed is captured at the
// next Draw, and a negative frame requests nothing.
void Window::ScreenshotAt(long frame, std::string pngPath) {
    screenshotFrame_ = frame;
    screenshotPath_ = std::move(pngPath);
}

void Window::RecordUi(bool on) {
    ui_->Record(on);
}

const std::vector<UiDrawn>& Window::uiDrawn() const {
    return ui_->drawn();
}

void Window::SyncCursor() {
    const CursorLockMode lock = Cursor::lockState();
    if (lock != sdl_->appliedLock) {
        // Both modes are set on each change, so going from Locked to Confined switches relative
        // motion off and the grab on in one step.
        SDL_SetRelativeMouseMode(lock == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(sdl_->window, lock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
        sdl_->appliedLock = lock;
    }
    if (Cursor::visible() != sdl_->appliedVisible) {
        sdl_->appliedVisible = Cursor::visible();
        SDL_ShowCursor(sdl_->appliedVisible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void Window::PollEvents() {
    SyncCursor();
    // Read once, after the sync, so the whole batch of events is treated under the mode SDL was
    // last given. A lock change made by a handler below takes effect at the next poll.
    const bool locked = sdl_->appliedLock == CursorLockMode::Locked;
    // Moves the engine's mouse and also gives the canvas position. With an 800x600 window over a
    // 1600x1200 drawable, the event point (100, 50) scales by 2 and flips to (200, 1100). The
    // mouse moves even when the result is false for lack of a canvas.
    auto canvasPoint = [&](int x, int y, Vector2& out) {
        // SDL counts from the top left in window points; the engine from the bottom left in pixels.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(sdl_->window, &ww, &wh);
        // A window size of zero falls back to a scale of 1 rather than dividing by it.
        const float sx = ww > 0 ? static_cast<float>(width_) / static_cast<float>(ww) : 1;
        const float sy = wh > 0 ? static_cast<float>(height_) / static_cast<float>(wh) : 1;
        const Vector2 px(static_cast<float>(x) * sx,
                         static_cast<float>(height_) - static_cast<float>(y) * sy);
        InputSource::MoveMouse(px);
        return UiRenderer::ScreenToCanvas(px, width_, height_, out);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            Engine::Quit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                // Draw, Capture and the pointer conversion all use this stored size, so it must
                // follow every resize.
                SDL_GL_GetDrawableSize(sdl_->window, &width_, &height_);
                Screen::SetSize(width_, height_);
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                Engine::Quit();
            }
            break;
        case SDL_KEYDOWN:
            // SDL sends no text input event for these two keys, so the focused field gets them
            // here. This comes before the repeat check, so that holding Backspace keeps deleting.
            if (e.key.keysym.sym == SDLK_BACKSPACE || e.key.keysym.sym == SDLK_RETURN)
                if (InputField* f = FocusedField()) {
                    Lifecycle::GuardCall([&] {
                        if (e.key.keysym.sym == SDLK_BACKSPACE)
                            f->TypeCharacters("\b");
                        else
                            f->EndEdit();
                    });
                }
            // Auto-repeat stops here, so the input model gets a single press for a held key. Keys
            // typed into a field still reach it as presses.
            if (e.key.repeat) break;
            if (KeyCode k = KeyOf(e.key.keysym.sym); k != KeyCode::None) InputSource::PressKey(k);
            break;
        case SDL_TEXTINPUT:
            if (InputField* f = FocusedField()) Lifecycle::GuardCall([&] { f->TypeCharacters(e.text.text); });
            break;
        case SDL_KEYUP:
            if (KeyCode k = KeyOf(e.key.keysym.sym); k != KeyCode::None) InputSource::ReleaseKey(k);
            break;
        case SDL_MOUSEMOTION:
            // With the cursor locked, just the relative motion counts and the UI pointer stays
            // put. SDL's y grows downwards, hence the minus sign.
            if (locked) {
                InputSource::MoveMouseBy(
                    {static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
            } else {
                Vector2 c;
                if (canvasPoint(e.motion.x, e.motion.y, c)) UiDriver::PointerMove(c);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = ButtonOf(e.button.button);
            if (b < 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down)
                InputSource::PressMouseButton(b);
            else
                InputSource::ReleaseMouseButton(b);
            // The left button is the UI's pointer while the cursor is free.
            if (b == 0 && !locked) {
                Vector2 c;
                const bool onCanvas = canvasPoint(e.button.x, e.button.y, c);
                // A press needs a canvas under it, but a release goes through whenever the UI is
                // pressed, so losing the canvas in between can't leave the pointer held down.
                if (down && onCanvas)
                    UiDriver::PointerDown(c);
                else if (!down && UiDriver::pressed())
                    UiDriver::PointerUp();
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            InputSource::Scroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            break;
        default:
            break;
        }
    }
}

// Reads the back buffer, so it must run after drawing and before the swap, which leaves that
// buffer's contents undefined. Returns false when GL reports an error.
bool Window::Capture(std::vector<unsigned char>& rgba, int& width, int& height) const {
    width = width_;
    height = height_;
    rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
    // Rows are packed without padding, which the row size of width * 4 bytes below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> bottomUp(rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = static_cast<std::size_t>(width * 4);
    // GL returns the bottom row first, so the rows are copied in reverse: with height 3, output
    // row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(&bottomUp[static_cast<std::size_t>(height - 1 - y) * row], row,
                    &rgba[static_cast<std::size_t>(y) * row]);
    return glGetError() == GL_NO_ERROR;
}

void Window::Draw() {
    // The scene goes first because the UI is drawn over it in the same buffer.
    scene_->Draw(width_, height_, sdl_->textures);
    ui_->Draw(width_, height_, sdl_->textures);
    // Sits before the swap because Capture reads the back buffer. Using >= rather than == means a
    // frame number that was skipped still gets its picture.
    if (screenshotFrame_ >= 0 && Time::frameCount() >= screenshotFrame_) {
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        const bool read = Capture(px, w, h);
        if (read && stbi_write_png(screenshotPath_.c_str(), w, h, 4, px.data(), w * 4)) {
            Debug::Log("screenshot: " + screenshotPath_ + " (frame " + std::to_string(Time::frameCount()) +
                       ")");
        } else {
            Debug::LogError("screenshot: cannot write " + screenshotPath_);
            // A failed read and a failed write both end here, and the engine is asked to quit
            // either way, so callers learn the outcome from this flag.
            screenshotFailed_ = true;
        }
        // Disarms the request so that later draws don't repeat it.
        screenshotFrame_ = -1;
        Engine::Quit();
    }
    SDL_GL_SwapWindow(sdl_->window);
}

} // namespace tumblix
