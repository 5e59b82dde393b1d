// The game's window: SDL2 with an OpenGL 3.3 core context. Once open it hooks into the engine's frame:
// it feeds SDL's keyboard, mouse and window events into the input model and the UI's pointer before each
// frame, and draws the scene from the main camera with the UI over it after each frame. Closing the
// window asks the engine to quit.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/render/window/UiDrawn.h"

#include <memory>
#include <string>
#include <vector>

namespace tumblix {

struct WindowSettings {
    std::string title = "Tumblix";
    int width = 1280; // pixels
    int height = 720;
    bool resizable = true;
    bool vsync = false; // the engine paces frames itself
};

class SceneRenderer;
class UiRenderer;

class Window {
public:
    // Throws std::runtime_error with SDL's reason when there is no display or no OpenGL 3.3.
    explicit Window(const WindowSettings& settings = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a display is there to open a window on (DISPLAY or WAYLAND_DISPLAY set).
    static bool DisplayAvailable();

    // Writes the picture of frame `frame` (Time::frameCount) to a PNG file, then asks the engine to quit.
    void ScreenshotAt(long frame, std::string pngPath);
    // The current picture, read back from the frame buffer: RGBA rows from the top.
    bool Capture(std::vector<unsigned char>& rgba, int& width, int& height) const;
    bool screenshotFailed() const { return screenshotFailed_; }
    // Keeps the images and labels each frame's UI drew (after clipping), in drawing order.
    void RecordUi(bool on);
    const std::vector<UiDrawn>& uiDrawn() const;

    int width() const { return width_; }
    int height() const { return height_; }

    // One frame's halves, as the engine's phases call them.
    void PollEvents();
    void Draw();

private:
    void SyncCursor();
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    CallbackToken pollToken_, drawToken_;
    int width_ = 0, height_ = 0;
    long screenshotFrame_ = -1;
    std::string screenshotPath_;
    bool screenshotFailed_ = false;
};

} // namespace tumblix
