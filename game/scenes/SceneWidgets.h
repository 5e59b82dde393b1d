// Small builders for the widgets scene builders put on their canvases, and the game's UI colours.
// Canvas units: positions relative to the parent's centre.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

#include <string>

namespace tumblix::game {

// Widget is the base of the other builders: it makes an object under the parent with a rectangle
// of the given size and place, and Label, MakeButton and MakeSlider add graphics and controls to
// it. Each returns a reference to what it added, so the caller can go on to set text, listeners or
// values. Label text and a slider's fill are taken out of raycasts, which leaves the control's own
// image as the touch target.
constexpr Color kBackdrop{0.13f, 0.16f, 0.26f, 1};
constexpr Color kPanel{0.18f, 0.22f, 0.34f, 1};
constexpr Color kOverlay{0.05f, 0.06f, 0.1f, 0.85f};
constexpr Color kButton{0.98f, 0.75f, 0.18f, 1};
constexpr Color kQuietButton{0.55f, 0.6f, 0.7f, 1};
constexpr Color kInk{0.08f, 0.08f, 0.12f, 1};
constexpr Color kLight{0.95f, 0.96f, 1.0f, 1};
constexpr Color kGold{1.0f, 0.82f, 0.2f, 1};
constexpr Color kGem{0.45f, 0.85f, 1.0f, 1};
constexpr Color kRarity[3] = {
    {0.7f, 0.72f, 0.78f, 1}, {0.35f, 0.6f, 1.0f, 1}, {0.75f, 0.4f, 1.0f, 1}}; // by ERarityType

inline Image& Fill(GameObject& go, Color color) {
    Image& image = go.AddComponent<Image>();
    image.SetColor(color);
    return image;
}

inline GameObject& Widget(GameObject& parent, const std::string& name, Vector2 size, Vector2 at = {0, 0}) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetParent(&parent.transform(), false);
    auto& rt = go.AddComponent<RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(at);
    return go;
}

// T is the text component to add; it must offer SetRaycastTarget, SetColor and SetFontSize. The
// box is 600 by 60 whatever the font size, and the text itself is left for the caller to set.
template <class T>
T& Label(GameObject& parent, const std::string& name, Vector2 at = {0, 0}, Color color = kLight,
         float size = 32) {
    GameObject& go = Widget(parent, name, {600, 60}, at);
    T& text = go.AddComponent<T>();
    text.SetRaycastTarget(false);
    text.SetColor(color);
    text.SetFontSize(size);
    return text;
}

inline Button& MakeButton(GameObject& parent, const std::string& name, const std::string& caption,
                          Vector2 at = {0, 0}, Color color = kButton, Vector2 size = {320, 90}) {
    GameObject& go = Widget(parent, name, size, at);
    go.AddComponent<Image>().SetColor(color);
    Button& button = go.AddComponent<Button>();
    Label<Text>(go, "Text", {0, 0}, kInk, 36).SetText(caption);
    return button;
}

// A bar whose fill grows from the left edge with its value.
inline Slider& MakeSlider(GameObject& parent, const std::string& name, Vector2 size, Vector2 at, Color fill) {
    GameObject& go = Widget(parent, name, size, at);
    Fill(go, kInk);
    // The bar starts with no width, its centre on the left edge: for a width of 400 that is x =
    // -200. It stays so until onValueChanged first fires.
    GameObject& bar = Widget(go, "Fill", {0, size.y}, {-size.x / 2, 0});
    Fill(bar, fill).SetRaycastTarget(false);
    Slider& slider = go.AddComponent<Slider>();
    // The fill grows from the left edge with the value.
    auto* rect = bar.GetComponent<RectTransform>();
    // The float argument is ignored in favour of the normalized value, so the slider's range need
    // not be 0 to 1. Both width and centre must move to hold the left edge still: with size.x 400
    // and a value of 0.25 the width is 100 and the centre -150, so the bar spans -200 to -100.
    const auto follow = [rect, size, ref = Ref<Slider>(slider)](float) {
        if (Slider* s = ref.get()) {
            const float width = size.x * s->normalizedValue();
            rect->SetSizeDelta({width, size.y});
            rect->SetAnchoredPosition({(width - size.x) / 2, 0});
        }
    };
    slider.onValueChanged.AddListener(bar, follow);
    return slider;
}

} // namespace tumblix::game
