// Frame time of the window at 1280 x 720: an empty frame against a course-sized scene with eight avatars
// drawn as their bodies and an in-match UI. Run under a display (Xvfb with Mesa's software renderer:
// xvfb-run -a -s '-screen 0 1280x720x24' build/bench/render/bench_render).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/window/Window.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <memory>

namespace tumblix {
namespace {

Window& TheWindow() {
    static std::unique_ptr<Window> w = [] {
        Engine::SetClock(std::make_shared<ManualClock>());
        return std::make_unique<Window>(WindowSettings{"bench", 1280, 720, false, false});
    }();
    return *w;
}

void Camera() {
    GameObject& cam = GameObject::Create("Main Camera");
    cam.SetTag(tumblix::Camera::kMainCameraTag);
    cam.AddComponent<tumblix::Camera>().SetClipPlanes(0.3f, 500);
    cam.transform().SetPositionAndRotation({0, 8, -14}, Euler(20, 0, 0));
}

// About the size of a race map: a long track of platforms with walls, rotating bars, pendulums, belts and
// bumpers; eight avatars of eleven bodies each near the start; a score bar, a joystick and labels.
void Course() {
    Camera();
    GameObject::Create("Sun").AddComponent<Light>().transform().SetRotation(Euler(50, -30, 0));
    for (int i = 0; i < 60; ++i) {
        const float z = static_cast<float>(i) * 8;
        GameObject& floor = GameObject::Create("Platform");
        floor.transform().SetPosition({0, 0, z});
        floor.transform().SetLocalScale({12, 1, 8});
        floor.AddComponent<MeshRenderer>(PrimitiveType::Cube, Color{0.3f, 0.6f, 0.9f, 1})
            .material()
            .mainTexture = "builtin/stripes";
        for (float side : {-6.5f, 6.5f}) {
            GameObject& wall = GameObject::Create("Wall");
            wall.transform().SetPosition({side, 1, z});
            wall.transform().SetLocalScale({1, 2, 8});
            wall.AddComponent<MeshRenderer>(PrimitiveType::Cube, Color{0.9f, 0.9f, 0.95f, 1});
        }
        GameObject& post = GameObject::Create("Obstacle");
        post.transform().SetPosition({static_cast<float>(i % 5) * 2 - 4, 1.5f, z});
        post.AddComponent<MeshRenderer>(i % 2 ? PrimitiveType::Cylinder : PrimitiveType::Sphere,
                                        Color{1, 0.4f, 0.1f, 1});
        GameObject& bar = GameObject::Create("Bar");
        bar.transform().SetPositionAndRotation({0, 1, z + 4}, Euler(0, static_cast<float>(i) * 17, 0));
        bar.transform().SetLocalScale({10, 0.4f, 0.4f});
        bar.AddComponent<MeshRenderer>(PrimitiveType::Cube, Color{0.9f, 0.2f, 0.3f, 1});
    }
    auto body = std::make_shared<const Mesh>(Mesh::Capsule(0.15f, 0.6f, 16, 4));
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 11; ++b) {
            GameObject& part = GameObject::Create("Body");
            part.transform().SetPosition(
                {static_cast<float>(a % 4) * 1.5f - 2.25f, 0.8f + static_cast<float>(b % 4) * 0.3f,
                 static_cast<float>(a / 4) * 1.5f + static_cast<float>(b / 4) * 0.2f});
            auto& r = part.AddComponent<MeshRenderer>(PrimitiveType::Capsule,
                                                      Color{0.2f + 0.1f * a, 0.8f, 0.4f, 1});
            r.SetMesh(body);
        }
    GameObject& canvas = GameObject::Create("Canvas");
    auto& crt = canvas.AddComponent<RectTransform>();
    crt.SetPivot({0, 0});
    crt.SetSizeDelta({1280, 720});
    for (int i = 0; i < 12; ++i) {
        GameObject& w = canvas.CreateChild("Widget");
        auto& rt = w.AddComponent<RectTransform>();
        rt.SetSizeDelta({160, 60});
        rt.SetAnchoredPosition({static_cast<float>(i % 6) * 200 - 500, i < 6 ? 300.0f : -300.0f});
        w.AddComponent<Image>().SetColor({1, 1, 1, 0.6f});
        GameObject& label = w.CreateChild("Label");
        label.AddComponent<RectTransform>().SetSizeDelta({160, 60});
        auto& t = label.AddComponent<RichText>();
        t.SetText("<b>" + std::to_string(i + 1) + "</b>/8");
        t.SetColor({0, 0, 0, 1});
        t.SetFontSize(28);
    }
}

void Frame(benchmark::State& state, void (*build)()) {
    Window& w = TheWindow();
    Engine::Reset();
    SceneManager::Register("Bench", -1, [build](Scene&) { build(); });
    SceneManager::LoadScene("Bench");
    Engine::Step();
    for (auto _ : state) {
        w.Draw();
        glFinish();
    }
    state.counters["renderers"] = static_cast<double>(MeshRenderer::visible().size());
    Engine::Reset();
}

void BM_EmptyFrame(benchmark::State& state) {
    Frame(state, &Camera);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_CourseWithEightAvatars(benchmark::State& state) {
    Frame(state, &Course);
}
BENCHMARK(BM_CourseWithEightAvatars)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tumblix

BENCHMARK_MAIN();
