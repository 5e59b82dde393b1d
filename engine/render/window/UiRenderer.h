// Draws the UI over the scene: every root object with a rectangle is a canvas, fitted into the window
// (uniformly scaled, centred); below it, images are coloured or textured quads, labels are set with the
// DejaVu fonts (rich-text labels honour <b>, <i>, <color=...> and <size=...>), canvas groups fade their
// branch, widgets take their pointer tints, rect masks clip their children (scissor), and the joystick
// shows its knob where it is held.
#pragma once

#include "engine/math/Types.h"
#include "engine/render/window/Gl.h"
#include "engine/render/window/UiDrawn.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace tumblix {

class GameObject;
class RectTransform;

class UiRenderer {
public:
    // Throws std::runtime_error when SDL2_ttf or the DejaVu fonts are missing.
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void Draw(int width, int height, gl::Textures& textures);

    // Keeps what each frame draws in drawn() (off by default: it costs a little every frame).
    void Record(bool on) { record_ = on; }
    const std::vector<UiDrawn>& drawn() const { return drawn_; }

    // Window pixels (from the bottom left) to canvas units of the first canvas, and back; false when no
    // canvas is loaded.
    static bool ScreenToCanvas(Vector2 screen, int width, int height, Vector2& canvas);

private:
    struct Corners {
        Vector2 p[4]; // window pixels: lower left, lower right, upper right, upper left
    };
    struct Clip {
        float x0, y0, x1, y1; // window pixels from the lower left
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
    };
    struct TextTexture {
        GLuint tex = 0;
        int w = 0, h = 0;
        int pixels = 0;
        int lastUsed = 0;
    };
    void Walk(GameObject& go, float scale, Vector2 offset, Vector2 canvasMin, Clip clip,
              gl::Textures& textures);
    // False when the quad lies wholly outside the clip.
    bool Quad(const Corners& c, const Color& color, GLuint tex, const Clip& clip, bool round = false);
    void DrawText(const GameObject& go, const RectTransform& rt, float scale, const Color& tint, float alpha,
                  Vector2 offset, Vector2 canvasMin, const Clip& clip);
    void Note(UiDrawn::Kind kind, const GameObject& go, std::string text, Clip box, const Clip& clip,
              const Color& color, int pixels = 0, bool missing = false);
    TTF_Font* Font(int pixels, bool bold, bool italic);
    const TextTexture& Rendered(const std::string& text, int pixels, bool bold, bool italic);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint uScreen_ = -1, uColor_ = -1, uTex_ = -1, uRound_ = -1;
    int width_ = 0, height_ = 0;
    int frame_ = 0;
    Clip scissor_{0, 0, 0, 0};
    bool record_ = false;
    std::vector<UiDrawn> drawn_;
    std::map<std::tuple<int, bool, bool>, TTF_Font*> fonts_;
    std::map<std::string, TextTexture> texts_;
};

} // namespace tumblix
