/*
 * Builds small scenes that load the race map beside an orbit camera and a ViewCheck component,
 * then stop time at a chosen moment. Build makes the objects and links them; ViewCheck waits until
 * the map's ShowData exists, sets the view up once, and polls until its moment has come. Freezing
 * sets the time scale to 0 and logs the drawn camera.
 */
#include "apps/tumblix/ViewCheckScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/character/CharacterCamera.h"
#include "game/match/CameraShaker.h"
#include "game/match/ShowDataContainer.h"

#include <string>

namespace tumblix::apps {

namespace {

constexpr const char* kMap = "RaceMap1";

// The view decides where the follow point stands, which effect is played and what Ready waits for.
// Gameplay and Gate differ only in the place.
enum class View { Gameplay, Intro, Zoom, Gate };

// Drives the check: the orbit camera as the player rig would, the map's intro or a preset, then the freeze.
class ViewCheck : public Component {
public:
    View view = View::Gameplay;
    Ref<CharacterCamera> orbit;
    Ref<GameObject> follow;

    // Polls every frame, because the map loads after this component is made. Start runs once, and
    // Ready may already hold in the same frame.
    void Update() override {
        if (frozen_) return;
        GameObject* data = GameObject::Find("ShowData");
        ShowDataContainer* container = data ? data->GetComponent<ShowDataContainer>() : nullptr;
        if (!container) return; // the map is still loading
        if (!started_) Start(*container);
        if (Ready(*container)) Freeze();
    }
    void LateUpdate() override {
        // Passes zero input, so the camera does nothing but follow its point. This goes on after
        // the freeze as well.
        if (CharacterCamera* cam = orbit.get()) cam->UpdateWithInput(Time::deltaTime(), 0, Vector3(0, 0, 0));
    }

private:
    void Start(ShowDataContainer& container) {
        started_ = true;
        GameObject* grid = container.SpawnPoint.get();
        GameObject* gate = GameObject::Find("Checkpoint1");
        GameObject* point = follow.get();
        CharacterCamera* cam = orbit.get();
        if (!grid || !gate || !point || !cam) {
            Debug::LogError("view check: the map lacks its grid or its first checkpoint");
            return;
        }
        // Where a player's camera-follow point stands: above the grid facing down the course, or ahead of
        // the gate so that the camera stands just short of its near face (a gate is two units deep).
        const Vector3 at = view == View::Gate
                               ? gate->transform().position() + Vector3(0, 0, cam->DefaultDistance - 1.6f)
                               : grid->transform().position() + Vector3(0, 1.6f, 0);
        // For a gate at z 50 and a DefaultDistance of 6, the point goes to z 54.4; a camera 6
        // behind it is at 48.4, which is 0.6 short of the near face at 49.
        point->transform().SetPositionAndRotation(at, kIdentity);
        cam->SetFollowTransform(point);
        if (view == View::Intro) container.StartCinematicEffect();
        if (view == View::Zoom) shaker_.ZoomShake.Play();
        playedAt_ = Time::time();
    }
    bool Ready(ShowDataContainer& container) {
        switch (view) {
        case View::Intro: {
            const CinematicIntro* intro = container.cinematicIntro.get();
            const DollyCart* cart = intro ? intro->dollyTarget.get() : nullptr;
            // A missing intro or cart counts as not ready, so the check keeps waiting instead of
            // freezing on the wrong picture.
            return cart && cart->position() >= 0.5f;
        }
        case View::Zoom:
            // For a shake of 1 s played at time 4.0, this holds from the first frame at or after
            // 4.5.
            return Time::time() - playedAt_ >= shaker_.ZoomShake.duration / 2;
        default:
            // Counts the engine's frames, not those since Start: a map that is ready later than
            // frame 10 freezes in the frame it is set up.
            return Time::frameCount() > 10;
        }
    }
    void Freeze() {
        // Set before the camera check, so that a missing camera is logged once and not every
        // frame.
        frozen_ = true;
        Time::SetTimeScale(0);
        const Camera* cam = Camera::main();
        if (!cam) {
            Debug::LogError("view check: no main camera");
            return;
        }
        const Vector3 p = cam->drawnPosition();
        Debug::Log("view check: ready; camera '" + cam->gameObject().name() + "' at " + std::to_string(p.x) + " " +
                   std::to_string(p.y) + " " + std::to_string(p.z) + ", field of view " +
                   std::to_string(cam->drawnFieldOfView()));
    }

    bool started_ = false, frozen_ = false;
    float playedAt_ = 0;
    CameraShaker shaker_; // the match's presets, as designed
};

void Build(View view) {
    GameObject& camera = GameObject::Create("OrbitCamera");
    camera.SetTag(Camera::kMainCameraTag);
    camera.AddComponent<Camera>();
    auto& orbit = camera.AddComponent<CharacterCamera>();
    auto& check = GameObject::Create("ViewCheck").AddComponent<ViewCheck>();
    check.view = view;
    check.orbit = &orbit;
    check.follow = &GameObject::Create("CameraFollowPoint");
    // Additive, so that the map joins the camera and the check made above instead of replacing
    // them.
    SceneManager::LoadScene(kMap, LoadSceneMode::Additive);
}

} // namespace

void RegisterViewCheckScenes() {
    SceneManager::Register(kGameplayCheckScene, -1, [](Scene&) { Build(View::Gameplay); });
    SceneManager::Register(kIntroCheckScene, -1, [](Scene&) { Build(View::Intro); });
    SceneManager::Register(kZoomCheckScene, -1, [](Scene&) { Build(View::Zoom); });
    SceneManager::Register(kGateCheckScene, -1, [](Scene&) { Build(View::Gate); });
}

} // namespace tumblix::apps
