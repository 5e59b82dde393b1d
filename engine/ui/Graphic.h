// What a UI object shows: a colour, and whether pointers that land on it hit it. Images and labels build on
// it.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/ui/NumberText.h"

#include <string>
#include <vector>

namespace tumblix {

class Graphic : public Component {
public:
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }
    // Active, enabled, a raycast target, and no canvas group above blocks raycasts.
    bool Hittable() const;

private:
    Color color_{1, 1, 1, 1};
    bool raycastTarget_ = true;
};

class Image : public Graphic {
public:
    // The sprite's resource id; empty shows the colour alone.
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string id) { sprite_ = std::move(id); }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount); // clamped to 0..1

private:
    std::string sprite_;
    float fillAmount_ = 1;
};

class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // As NumberText shows them.
    void SetText(int value) { text_ = NumberText(value); }
    void SetText(float value) { text_ = NumberText(value); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }

private:
    std::string text_;
    float fontSize_ = 14;
};

// A label that takes markup ("<b>3</b>/5"); text() keeps it as set, GetParsedText() shows what reads on
// screen.
// One stretch of a label in one style; a line break is a run of its own.
struct TextRun {
    std::string text;
    bool bold = false, italic = false, newline = false;
    Color color{1, 1, 1, 1};
    float size = 0; // canvas units; 0 keeps the label's size
};

class RichText : public Text {
public:
    std::string GetParsedText() const;
    // The markup as styled runs: <b>, <i>, <color=#RRGGBB[AA]> or a colour name, <size=N>, each closed by
    // its </...>; other tags are dropped as GetParsedText drops them. Colours start at the label's.
    std::vector<TextRun> GetRuns() const;
};

} // namespace tumblix
