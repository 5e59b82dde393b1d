/*
 * Registers a scene builder that lays out fixed shapes and widgets whose places come from the
 * header's pixel rectangles, so a test can compare a screenshot with the same constants. Those
 * rectangles count y from the top, while the camera's screen points and the canvas count it from
 * the bottom, so both helpers flip y. Nothing is created until the scene manager runs the
 * registered callback.
 */
#include "apps/tumblix/RenderCheckScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace tumblix::apps {

namespace {
// A world point at distance `depth` in front of the camera that shows at a pixel (from the top left).
Vector3 AtPixel(const Camera& cam, float px, float py, float depth) {
    // The ray is stretched until its z part equals depth, which is distance along z and not along
    // the ray. This holds only while the camera looks along +z.
    const Ray r = cam.ScreenPointToRay({px, static_cast<float>(Screen::kDefaultHeight) - py, 0});
    return r.origin + r.direction * (depth / r.direction.z);
}

GameObject& Widget(GameObject& canvas, const char* name, PixelRect r) {
    GameObject& go = canvas.CreateChild(name);
    auto& rt = go.AddComponent<RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0, 0});
    rt.SetSizeDelta({static_cast<float>(r.width), static_cast<float>(r.height)});
    // With anchors and pivot at the lower left, the position is that of the widget's lower left
    // corner. For the button, 720 - 40 - 80 gives y = 600.
    rt.SetAnchoredPosition(
        {static_cast<float>(r.x), static_cast<float>(Screen::kDefaultHeight - r.y - r.height)});
    return go;
}
} // namespace

void RegisterRenderCheckScene() {
    SceneManager::Register(kRenderCheckScene, -1, [](Scene&) {
        GameObject& camGo = GameObject::Create("Main Camera");
        camGo.SetTag(Camera::kMainCameraTag);
        Camera& cam = camGo.AddComponent<Camera>();
        cam.SetBackgroundColor({0.2f, 0.2f, 0.2f, 1});
        GameObject::Create("Sun").AddComponent<Light>().transform().SetRotation(Euler(0, 0, 0)); // along +z
        RenderSettings::current().fog = false;
        // With black ambient light and no fog, the sun alone lights the boxes. It shines along +z,
        // onto the faces turned to the camera.
        RenderSettings::current().ambientLight = {0, 0, 0, 1};

        GameObject& box = GameObject::Create("RedBox");
        box.transform().SetPosition({0, 0, 5});
        box.AddComponent<MeshRenderer>(PrimitiveType::Cube, Color{1, 0, 0, 1});

        const auto hiddenAt = [&](const char* name, PixelRect r) -> GameObject& {
            GameObject& g = GameObject::Create(name);
            // Aims at the middle of the rectangle: kHiddenRect gives pixel (1080, 530).
            g.transform().SetPosition(AtPixel(cam, r.x + r.width / 2.0f, r.y + r.height / 2.0f, 8));
            g.AddComponent<MeshRenderer>(PrimitiveType::Cube, Color{0, 1, 0, 1});
            return g;
        };
        hiddenAt("HiddenBox", kHiddenRect).GetComponent<MeshRenderer>()->SetEnabled(false);
        GameObject& parent = GameObject::Create("HiddenParent");
        // The child and its renderer stay enabled themselves; only the inactive parent hides them.
        hiddenAt("HiddenChild", kHiddenParentRect).transform().SetParent(&parent.transform());
        parent.SetActive(false);

        GameObject& canvas = GameObject::Create("Canvas");
        auto& crt = canvas.AddComponent<RectTransform>();
        crt.SetPivot({0, 0});
        crt.SetSizeDelta(
            {static_cast<float>(Screen::kDefaultWidth), static_cast<float>(Screen::kDefaultHeight)});

        GameObject& button = Widget(canvas, "Button", kButtonRect);
        // The image is white so that the colour seen is the button's tint.
        button.AddComponent<Image>().SetColor({1, 1, 1, 1});
        auto& b = button.AddComponent<Button>();
        b.colors.normalColor = {kButtonRgb[0] / 255.0f, kButtonRgb[1] / 255.0f, kButtonRgb[2] / 255.0f, 1};

        GameObject& panel = Widget(canvas, "Panel", kLabelRect);
        panel.AddComponent<Image>().SetColor({1, 1, 1, 1});
        GameObject& label = panel.CreateChild("Label");
        auto& lrt = label.AddComponent<RectTransform>();
        // Anchors at opposite corners with no extra size make the label fill its panel.
        lrt.SetAnchorMin({0, 0});
        lrt.SetAnchorMax({1, 1});
        lrt.SetSizeDelta({0, 0});
        lrt.SetAnchoredPosition({0, 0});
        auto& text = label.AddComponent<RichText>();
        text.SetColor({0, 0, 0, 1});
        text.SetFontSize(40);
        text.SetText("<b>Tum</b>blix");
    });
}

} // namespace tumblix::apps
