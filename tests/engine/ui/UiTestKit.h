// A tiny canvas for widget tests: a root "Canvas" rectangle and helpers that add a widget with its image.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineTest.h"

namespace tumblix::testing {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = &GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>().SetSizeDelta({800, 600});
    }

    // A child of parent (the canvas by default) with a rectangle of the given size and a raycast-target
    // image.
    template <class W>
    W& Add(const std::string& name, Vector2 size = {100, 100}, GameObject* parent = nullptr) {
        GameObject& go = (parent ? *parent : *canvas).CreateChild(name);
        go.AddComponent<RectTransform>().SetSizeDelta(size);
        go.AddComponent<Image>();
        if constexpr (std::is_same_v<W, Image>)
            return *go.GetComponent<Image>();
        else
            return go.AddComponent<W>();
    }

    GameObject* canvas = nullptr;
};

} // namespace tumblix::testing
