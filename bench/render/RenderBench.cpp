// Frame time of the window at 1280 x 720: an empty frame against the busiest course map with eight avatars
// drawn as their bodies and an in-match UI. Run under a display (Xvfb with Mesa's software renderer:
// xvfb-run -a -s '-screen 0 1280x720x24' build/bench/render/bench_render).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/ragdoll/Humanoid.h"
#include "engine/ragdoll/RagdollController.h"
#include "engine/render/Camera.h"
#include "engine/render/ColliderLooks.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/window/Window.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/GameScenes.h"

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

bool Camera() {
    GameObject& cam = GameObject::Create("Main Camera");
    cam.SetTag(tumblix::Camera::kMainCameraTag);
    cam.AddComponent<tumblix::Camera>().SetClipPlanes(0.3f, 500);
    cam.transform().SetPositionAndRotation({0, 8, -14}, Euler(20, 0, 0));
    return true;
}

// Eight avatars near a start line, each its humanoid ragdoll drawn as its bodies in a colour of its own.
void Avatars(const Vector3& start) {
    for (int a = 0; a < 8; ++a) {
        GameObject& avatar = GameObject::Create("Avatar");
        avatar.transform().SetPosition(
            start + Vector3(static_cast<float>(a % 4) * 1.5f - 2.25f, 0, static_cast<float>(a / 4) * 1.5f));
        GameObject& meshRoot = avatar.CreateChild("MeshRoot");
        Humanoid h = BuildHumanoid(avatar);
        AddColliderLooks(h.ragdoll->gameObject(), {0.2f + 0.1f * static_cast<float>(a), 0.8f, 0.4f, 1},
                         &meshRoot);
    }
}

// An in-match UI: a dozen widgets with rich-text labels.
void MatchUi() {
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

// A synthetic scene about the size of a race map: a long track of platforms with walls, posts and rotating
// bars (the measure used before the shipped maps could load on their own).
bool SyntheticCourse() {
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
    Avatars({0, 0.6f, 0});
    MatchUi();
    return true;
}

// The busiest shipped course map (the most pieces), seen from behind its start.
bool Race() {
    SceneManager::LoadScene("RaceMap3");
    Engine::Step();
    if (MeshRenderer::visible().empty()) return false; // the map did not load (its error line says why)
    Camera();
    GameObject::Find("Main Camera")->transform().SetPositionAndRotation({0, 5, 0}, Euler(15, 0, 0));
    Avatars({0, 0.05f, 8});
    MatchUi();
    return true;
}

void Frame(benchmark::State& state, bool (*build)()) {
    Window& w = TheWindow();
    Engine::Reset();
    game::RegisterGameScenes();
    SceneManager::Register("Bench", -1, [](Scene&) {});
    SceneManager::LoadScene("Bench");
    Engine::Step();
    if (!build()) {
        state.SkipWithError("the scene does not load");
        Engine::Reset();
        return;
    }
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

void BM_SyntheticCourseWithEightAvatars(benchmark::State& state) {
    Frame(state, &SyntheticCourse);
}
BENCHMARK(BM_SyntheticCourseWithEightAvatars)->Unit(benchmark::kMillisecond);

void BM_RaceMap3WithEightAvatars(benchmark::State& state) {
    Frame(state, &Race);
}
BENCHMARK(BM_RaceMap3WithEightAvatars)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tumblix

BENCHMARK_MAIN();
