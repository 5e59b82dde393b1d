// Small builders for the widgets scene builders put on their canvases.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace tumblix::game {

inline GameObject& Widget(GameObject& parent, const std::string& name, Vector2 size) {
    GameObject& go = GameObject::Create(name);
    go.transform().SetParent(&parent.transform(), false);
    go.AddComponent<RectTransform>().SetSizeDelta(size);
    return go;
}

template <class T> T& Label(GameObject& parent, const std::string& name) {
    GameObject& go = Widget(parent, name, {300, 40});
    T& text = go.AddComponent<T>();
    text.SetRaycastTarget(false);
    return text;
}

inline Button& MakeButton(GameObject& parent, const std::string& name, const std::string& caption) {
    GameObject& go = Widget(parent, name, {200, 60});
    go.AddComponent<Image>();
    Button& button = go.AddComponent<Button>();
    Label<Text>(go, "Text").SetText(caption);
    return button;
}

} // namespace tumblix::game
