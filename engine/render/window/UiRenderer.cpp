/*
 * Draws the UI hierarchy as textured quads in window pixels, measured from the lower left. Draw
 * sets the GL state and, for each live root with a RectTransform, fits that canvas into the
 * window; Walk then visits the tree parent first, passing down scale, offset and a clip box that
 * masks narrow. Images, typed text, the joystick handle and DrawText's label pieces all end in
 * Quad, and Note records images and texts for reading back. Fonts and rendered strings are cached.
 * ScreenToCanvas runs the same fit backwards for a window point.
 */
#include "engine/render/window/UiRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tumblix {

namespace {
const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
}
)";

// With uRound set, d is the distance from the quad's centre, 1 at the middle of each side. Alpha
// is whole up to 0.95 and falls to nothing at 1, which gives the disc a soft rim.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uRound;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUv) * uColor;
    if (uRound != 0) {
        float d = length(vUv - vec2(0.5)) * 2.0;
        c.a *= clamp((1.0 - d) * 20.0, 0.0, 1.0);
    }
    fragColor = c;
}
)";

// The canvas a root object makes: its rectangle in world (canvas) units and how it maps to the window.
struct CanvasFit {
    Vector2 min{0, 0};
    float scale = 1;
    Vector2 offset{0, 0}; // window pixels of the canvas's lower left corner
};

// The canvas is scaled evenly until one side fills the window, and centred along the other. An 800
// by 600 canvas in a 1280 by 720 window takes min(1.6, 1.2) = 1.2 and offset (160, 0). Sides under
// one unit count as one, so a flat rectangle cannot divide by zero.
CanvasFit Fit(const RectTransform& rt, int width, int height) {
    const Vector3 lo = rt.WorldPoint({0, 0}), hi = rt.WorldPoint({1, 1});
    const Vector2 size(std::max(hi.x - lo.x, 1.0f), std::max(hi.y - lo.y, 1.0f));
    CanvasFit f;
    f.min = {lo.x, lo.y};
    f.scale = std::min(static_cast<float>(width) / size.x, static_cast<float>(height) / size.y);
    f.offset = (Vector2(static_cast<float>(width), static_cast<float>(height)) - size * f.scale) * 0.5f;
    return f;
}

RectTransform* FirstCanvas() {
    for (Scene* s : SceneManager::LoadedScenes())
        for (GameObject* root : s->GetRootGameObjects())
            if (root->activeInHierarchy() && !root->destroyQueued())
                if (auto* rt = root->GetComponent<RectTransform>()) return rt;
    return nullptr;
}

// The pointer tint of the widget whose target graphic this is (by default the graphic on its own object).
Color TintOf(const Graphic& g) {
    // The search climbs because a widget may tint a graphic below it, such as a child image. The
    // first match on the way up wins; no match gives white, which leaves colours as they are.
    for (Transform* t = &g.transform(); t; t = t->parent())
        for (Selectable* s : t->gameObject().GetComponents<Selectable>()) {
            Graphic* target = s->targetGraphic.get();
            if (target == &g || (!target && t == &g.transform() && s->GetComponent<Graphic>() == &g))
                return s->CurrentTint();
        }
    return {1, 1, 1, 1};
}

Color Times(const Color& a, const Color& b, float alpha) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a * alpha};
}
} // namespace

UiRenderer::UiRenderer() {
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("SDL2_ttf: ") + TTF_GetError());
    // Tried before any GL object is made, so a machine without the fonts fails at start and the
    // throw leaves nothing on the GPU.
    if (!Font(16, false, false))
        throw std::runtime_error(std::string("the DejaVu fonts are missing from ") + kFontDir +
                                 " (Debian package fonts-dejavu-core)");
    program_ = gl::Program(kVertex, kFragment);
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uTex_ = glGetUniformLocation(program_, "uTex");
    uRound_ = glGetUniformLocation(program_, "uRound");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, 6 * 4 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
}

UiRenderer::~UiRenderer() {
    for (auto& [key, t] : texts_)
        glDeleteTextures(1, &t.tex);
    // Fonts must be closed before TTF_Quit; an entry is null where opening failed.
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    TTF_Quit();
}

// The inverse of Walk's toScreen; screen must be in pixels from the lower left. With scale 1.2 and
// offset (160, 0), the point (760, 360) becomes (500, 300) plus the canvas minimum. Points in the
// margins beside the canvas give coordinates outside it. Without a canvas the result is false and
// canvas is left untouched.
bool UiRenderer::ScreenToCanvas(Vector2 screen, int width, int height, Vector2& canvas) {
    RectTransform* rt = FirstCanvas();
    if (!rt) return false;
    const CanvasFit f = Fit(*rt, width, height);
    canvas = (screen - f.offset) / f.scale + f.min;
    return true;
}

// Sizes are clamped before the lookup, so 2 and 4 share one entry. A font that fails to open is
// stored as null: it is logged once, and callers must test the pointer.
TTF_Font* UiRenderer::Font(int pixels, bool bold, bool italic) {
    pixels = std::clamp(pixels, 4, 400);
    const auto key = std::make_tuple(pixels, bold, italic);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const char* file = bold && italic ? "DejaVuSans-BoldOblique.ttf"
                       : bold         ? "DejaVuSans-Bold.ttf"
                       : italic       ? "DejaVuSans-Oblique.ttf"
                                      : "DejaVuSans.ttf";
    TTF_Font* f = TTF_OpenFont((std::string(kFontDir) + file).c_str(), pixels);
    if (!f) Debug::LogError(std::string("font ") + file + ": " + TTF_GetError());
    return fonts_[key] = f;
}

// Renders a string once in white, so one texture serves every colour through uColor. A failure is
// stored as well, and callers test tex for it. Each call stamps the frame number that the sweep in
// Draw reads; the returned reference holds until that sweep drops the entry.
const UiRenderer::TextTexture& UiRenderer::Rendered(const std::string& text, int pixels, bool bold,
                                                    bool italic) {
    // Bold "Play" at 24 pixels gets the key "24b|Play". Size and style come before the first bar,
    // so a bar in the text cannot make two keys equal.
    const std::string key = std::to_string(pixels) + (bold ? "b" : "") + (italic ? "i" : "") + "|" + text;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTexture t;
        if (TTF_Font* f = Font(pixels, bold, italic))
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
                if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
                    // A surface row may be padded up to pitch bytes, while Upload takes rows
                    // without gaps, so they are copied one by one.
                    std::vector<unsigned char> rows(static_cast<std::size_t>(rgba->w * rgba->h * 4));
                    for (int y = 0; y < rgba->h; ++y)
                        std::memcpy(&rows[static_cast<std::size_t>(y * rgba->w * 4)],
                                    static_cast<unsigned char*>(rgba->pixels) + y * rgba->pitch,
                                    static_cast<std::size_t>(rgba->w * 4));
                    t.tex = gl::Textures::Upload(rows.data(), rgba->w, rgba->h, false, true);
                    t.w = rgba->w;
                    t.h = rgba->h;
                    SDL_FreeSurface(rgba);
                }
                SDL_FreeSurface(s);
            }
        t.pixels = pixels;
        it = texts_.emplace(key, t).first;
    }
    it->second.lastUsed = frame_;
    return it->second;
}

// Draws one quad and tells whether it got past the alpha and clip tests. Corners go lower left,
// lower right, upper right, upper left and may be rotated, so the clip test uses their bounding
// box; one that only touches the clip edge counts as outside. Draw must have set the program,
// vertex array and scissor test beforehand.
bool UiRenderer::Quad(const Corners& c, const Color& color, GLuint tex, const Clip& clip, bool round) {
    if (color.a <= 0) return false;
    Clip box{c.p[0].x, c.p[0].y, c.p[0].x, c.p[0].y};
    for (const Vector2& p : c.p) {
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    if (box.x1 <= clip.x0 || box.x0 >= clip.x1 || box.y1 <= clip.y0 || box.y0 >= clip.y1) return false;
    // scissor_ mirrors the GL state, so a run of quads under one clip needs no further glScissor
    // calls. Other code that moves the scissor box must update it too.
    if (clip.x0 != scissor_.x0 || clip.y0 != scissor_.y0 || clip.x1 != scissor_.x1 || clip.y1 != scissor_.y1) {
        scissor_ = clip;
        // Rounded outward to keep partly covered pixels: 10.4 to 20.2 becomes start 10, width 11.
        const int x0 = static_cast<int>(std::floor(clip.x0)), y0 = static_cast<int>(std::floor(clip.y0));
        glScissor(x0, y0, static_cast<int>(std::ceil(clip.x1)) - x0, static_cast<int>(std::ceil(clip.y1)) - y0);
    }
    // Texture rows run from the top: the upper corners take v = 0.
    const float v[6][4] = {{c.p[0].x, c.p[0].y, 0, 1}, {c.p[1].x, c.p[1].y, 1, 1},
                           {c.p[2].x, c.p[2].y, 1, 0}, {c.p[0].x, c.p[0].y, 0, 1},
                           {c.p[2].x, c.p[2].y, 1, 0}, {c.p[3].x, c.p[3].y, 0, 0}};
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
    glUniform4f(uColor_, color.r, color.g, color.b, color.a);
    glUniform1i(uRound_, round ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    return true;
}

// Works only while recording is on. The box is cut to the clip, so the record holds the visible
// part, and nothing is recorded when none is left.
void UiRenderer::Note(UiDrawn::Kind kind, const GameObject& go, std::string text, Clip box, const Clip& clip,
                      const Color& color, int pixels, bool missing) {
    if (!record_) return;
    box = {std::max(box.x0, clip.x0), std::max(box.y0, clip.y0), std::min(box.x1, clip.x1),
           std::min(box.y1, clip.y1)};
    if (box.Empty()) return;
    UiDrawn d;
    d.kind = kind;
    d.path = go.name();
    for (const Transform* t = go.transform().parent(); t; t = t->parent())
        d.path = t->gameObject().name() + "/" + d.path;
    d.text = std::move(text);
    d.missing = missing;
    // Flips y to count from the top: in a window 720 high, a box from y 600 to 700 gets top 20 and
    // height 100.
    d.box = {static_cast<int>(std::lround(box.x0)), static_cast<int>(std::lround(height_ - box.y1)),
             static_cast<int>(std::lround(box.x1 - box.x0)), static_cast<int>(std::lround(box.y1 - box.y0))};
    d.pixels = pixels;
    d.color = color;
    drawn_.push_back(std::move(d));
}

void UiRenderer::Draw(int width, int height, gl::Textures& textures) {
    ++frame_;
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    drawn_.clear();
    const Clip window{0, 0, static_cast<float>(width), static_cast<float>(height)};
    // The window size may have changed since the last frame, so the remembered clip and the GL box
    // are reset together.
    scissor_ = window;
    glScissor(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    for (Scene* s : SceneManager::LoadedScenes())
        for (GameObject* root : s->GetRootGameObjects()) {
            if (!root->activeInHierarchy() || root->destroyQueued()) continue;
            auto* rt = root->GetComponent<RectTransform>();
            if (!rt) continue;
            const CanvasFit f = Fit(*rt, width, height);
            Walk(*root, f.scale, f.offset, f.min, window, textures);
        }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    // Labels that have not shown for a while give their textures back.
    if (frame_ % 60 != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // With a sweep every 60 frames, a label goes 121 to 180 frames after its last use.
        // DrawText's pointers into texts_ are no longer in use at this point.
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteTextures(1, &it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws one object, then its children in order; with no depth test, later ones cover earlier ones.
// clip comes by value, so a mask narrows it for its own subtree and not for siblings. An object
// without a RectTransform draws nothing, but its children are still visited.
void UiRenderer::Walk(GameObject& go, float scale, Vector2 offset, Vector2 canvasMin, Clip clip,
                      gl::Textures& textures) {
    if (!go.activeInHierarchy() || go.destroyQueued()) return;
    if (auto* rt = go.GetComponent<RectTransform>()) {
        const float alpha = CanvasGroup::EffectiveAlpha(go);
        auto toScreen = [&](Vector2 n) {
            const Vector3 w = rt->WorldPoint(n);
            return (Vector2(w.x, w.y) - canvasMin) * scale + offset;
        };
        auto boxOf = [](const Corners& c) {
            Clip b{c.p[0].x, c.p[0].y, c.p[0].x, c.p[0].y};
            for (const Vector2& p : c.p)
                b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
            return b;
        };
        // Zero skips only this object's own drawing; children ask for their own alpha.
        if (alpha > 0) {
            for (Graphic* g : go.GetComponents<Graphic>()) {
                if (!g->isActiveAndEnabled()) continue;
                const Color tint = TintOf(*g);
                if (auto* img = dynamic_cast<Image*>(g)) {
                    // fill moves the right-hand corners: at 0.25 the quad covers the left quarter.
                    // Quad's texture coordinates do not change, so the whole sprite is squeezed
                    // into that part.
                    const float fill = img->fillAmount();
                    Corners c{{toScreen({0, 0}), toScreen({fill, 0}), toScreen({fill, 1}), toScreen({0, 1})}};
                    const Color color = Times(img->color(), tint, alpha);
                    if (Quad(c, color, textures.Get(img->sprite()), clip))
                        Note(UiDrawn::Kind::Image, go, img->sprite(), boxOf(c), clip, color, 0,
                             !img->sprite().empty() && !textures.Loaded(img->sprite()));
                } else if (dynamic_cast<Text*>(g)) {
                    DrawText(go, *rt, scale, tint, alpha, offset, canvasMin, clip);
                }
            }
            // A field without a label of its own shows what is typed, with a caret while focused: large
            // enough for its box, light on a dark field and dark on a light one.
            if (auto* field = go.GetComponent<InputField>();
                field && field->isActiveAndEnabled() && !go.GetComponentInChildren<Text>()) {
                const std::string shown = field->text() + (field->isFocused() ? "|" : "");
                if (!shown.empty()) {
                    const Vector2 lo = toScreen({0, 0}), hi = toScreen({1, 1});
                    // 60% of the field's height in pixels: a field 40 high gets size 24.
                    const int px = std::max(8, static_cast<int>(std::lround((hi.y - lo.y) * 0.6f)));
                    const TextTexture& t = Rendered(shown, px, false, false);
                    const float x = std::round(lo.x + 8 * scale), y = std::round((lo.y + hi.y - t.h) * 0.5f);
                    const float w = static_cast<float>(t.w), h = static_cast<float>(t.h);
                    const auto* back = go.GetComponent<Image>();
                    const Color under = back ? back->color() : Color{1, 1, 1, 1};
                    // Brightness with green weighing most. A field of grey 0.2 gives 0.2 and so
                    // light ink; one without an Image counts as white and gets dark ink.
                    const float luma = 0.2126f * under.r + 0.7152f * under.g + 0.0722f * under.b;
                    const Color ink = luma < 0.5f ? Color{0.95f, 0.96f, 1.0f, alpha} : Color{0.08f, 0.08f, 0.12f, alpha};
                    Corners c{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
                    if (t.tex && Quad(c, ink, t.tex, clip))
                        Note(UiDrawn::Kind::Text, go, shown, boxOf(c), clip, ink, px);
                }
            }
            if (auto* stick = go.GetComponent<Joystick>(); stick && stick->isActiveAndEnabled()) {
                // An offset in fractions of the rectangle: Direction (1, 0) with handleRange 1
                // gives (0.5, 0), which puts the handle's centre on the right edge. r is half the
                // handle's side, so it spans 40% of the rectangle.
                const Vector2 d = stick->Direction() * stick->handleRange * 0.5f;
                const float r = 0.2f;
                Corners c{
                    {toScreen({0.5f + d.x - r, 0.5f + d.y - r}), toScreen({0.5f + d.x + r, 0.5f + d.y - r}),
                     toScreen({0.5f + d.x + r, 0.5f + d.y + r}), toScreen({0.5f + d.x - r, 0.5f + d.y + r})}};
                Quad(c, {1, 1, 1, 0.85f * alpha}, textures.Get(""), clip, true);
            }
        }
        // Applied after the object's own graphics, so a mask clips its children and not its own
        // image. The clip is axis-aligned: a turned mask clips to its bounding box.
        if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled()) {
            const Clip own = boxOf({{toScreen({0, 0}), toScreen({1, 0}), toScreen({1, 1}), toScreen({0, 1})}});
            clip = {std::max(clip.x0, own.x0), std::max(clip.y0, own.y0), std::min(clip.x1, own.x1),
                    std::min(clip.y1, own.y1)};
            if (clip.Empty()) return;
        }
    }
    for (Transform* child : go.transform().children())
        Walk(child->gameObject(), scale, offset, canvasMin, clip, textures);
}

// Works in three steps: split the label into runs and line breaks, render the runs and group them
// into lines, then draw the lines from the top down, centred on the rectangle. Rich text brings
// its own runs and is not wrapped here.
void UiRenderer::DrawText(const GameObject& go, const RectTransform& rt, float scale, const Color& tint,
                          float alpha, Vector2 offset, Vector2 canvasMin, const Clip& clip) {
    auto* text = go.GetComponent<Text>();
    if (!text || text->text().empty()) return;
    std::vector<TextRun> runs;
    if (auto* rich = dynamic_cast<const RichText*>(text)) {
        runs = rich->GetRuns();
    } else {
        // Plain labels wrap at spaces where a line is wider than their rectangle.
        const Vector3 lo = rt.WorldPoint({0, 0}), hi = rt.WorldPoint({1, 1});
        const int room = static_cast<int>((hi.x - lo.x) * scale);
        TTF_Font* font = Font(static_cast<int>(std::lround(text->fontSize() * scale)), false, false);
        auto fits = [&](const std::string& s) {
            int w = 0, h = 0;
            // Without a font, a width or a measurement everything fits, so the text stays
            // unwrapped rather than breaking at every space.
            return !font || room <= 0 || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0 || w <= room;
        };
        TextRun r;
        r.color = text->color();
        TextRun br;
        br.newline = true;
        auto emit = [&](const std::string& line) {
            if (!line.empty()) {
                r.text = line;
                runs.push_back(r);
            }
            runs.push_back(br);
        };
        std::string paragraph;
        // The added newline flushes the last paragraph through the same branch; pop_back after the
        // loop removes the extra break it leaves.
        for (char ch : text->text() + "\n") {
            if (ch != '\n') {
                paragraph += ch;
                continue;
            }
            std::string line;
            std::size_t at = 0;
            while (at <= paragraph.size()) {
                std::size_t end = paragraph.find(' ', at);
                if (end == std::string::npos) end = paragraph.size();
                const std::string word = paragraph.substr(at, end - at);
                const std::string longer = line.empty() ? word : line + " " + word;
                // If "one two" fits and "one two three" does not, the lines are "one two" and
                // "three". A single word wider than the rectangle is not split: it gets a line to
                // itself and sticks out.
                if (!line.empty() && !fits(longer)) {
                    emit(line);
                    line = word;
                } else {
                    line = longer;
                }
                at = end + 1;
            }
            emit(line);
            paragraph.clear();
        }
        runs.pop_back();
    }
    // Lines of rendered runs, centred in the label's rectangle.
    struct Piece {
        // Points into texts_, so entries must stay in place while later runs are rendered; the
        // sweep in Draw waits until all labels are done.
        const TextTexture* tex;
        Color color;
    };
    std::vector<std::vector<Piece>> lines(1);
    std::vector<int> lineHeights(1, 0);
    const int basePixels = static_cast<int>(std::lround(text->fontSize() * scale));
    for (const TextRun& r : runs) {
        if (r.newline) {
            // A blank line takes the base size as its height. An empty last line has no break
            // after it and adds no height.
            if (lineHeights.back() == 0) lineHeights.back() = basePixels;
            lines.emplace_back();
            lineHeights.push_back(0);
            continue;
        }
        const int px = r.size > 0 ? static_cast<int>(std::lround(r.size * scale)) : basePixels;
        const TextTexture& t = Rendered(r.text, px, r.bold, r.italic);
        if (!t.tex) continue;
        lines.back().push_back({&t, r.color});
        lineHeights.back() = std::max(lineHeights.back(), t.h);
    }
    int total = 0;
    for (int h : lineHeights)
        total += h;
    const Vector3 lo = rt.WorldPoint({0, 0}), hi = rt.WorldPoint({1, 1});
    const Vector2 rmin = (Vector2(lo.x, lo.y) - canvasMin) * scale + offset;
    const Vector2 rmax = (Vector2(hi.x, hi.y) - canvasMin) * scale + offset;
    const Vector2 centre = (rmin + rmax) * 0.5f;
    // Y grows upward, so lines go down from here: centre 100 with lines of 20 and 30 starts at
    // 125, and the second line starts at 105.
    float top = std::round(centre.y + static_cast<float>(total) * 0.5f);
    Clip ink{centre.x, centre.y, centre.x, centre.y};
    bool drew = false;
    int pixels = 0;
    Color first = text->color();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        int w = 0;
        for (const Piece& p : lines[l])
            w += p.tex->w;
        float x = std::round(centre.x - static_cast<float>(w) * 0.5f);
        const float h = static_cast<float>(lineHeights[l]);
        for (const Piece& p : lines[l]) {
            const float pw = static_cast<float>(p.tex->w), ph = static_cast<float>(p.tex->h);
            const float y0 = top - h + (h - ph); // bottom-aligned on the line
            Corners c{{{x, y0}, {x + pw, y0}, {x + pw, y0 + ph}, {x, y0 + ph}}};
            // Pieces that Quad rejects leave no mark on ink, first or pixels, but x still moves
            // past them, so clipping does not shift the layout.
            if (Quad(c, Times(p.color, tint, alpha), p.tex->tex, clip)) {
                if (!drew) first = Times(p.color, tint, alpha);
                ink = drew ? Clip{std::min(ink.x0, x), std::min(ink.y0, y0), std::max(ink.x1, x + pw),
                                  std::max(ink.y1, y0 + ph)}
                           : Clip{x, y0, x + pw, y0 + ph};
                drew = true;
                pixels = std::max(pixels, p.tex->pixels);
            }
            x += pw;
        }
        top -= h;
    }
    // One record stands for the whole label, with the colour of its first drawn piece.
    if (drew) {
        auto* rich = dynamic_cast<const RichText*>(text);
        Note(UiDrawn::Kind::Text, go, rich ? rich->GetParsedText() : text->text(), ink, clip, first, pixels);
    }
}

} // namespace tumblix
