/*
 * Checks how the main camera is chosen, whether screen rays, world points and matrices agree on a
 * pixel, how bad settings are bounded, and how camera effects alter the drawn view. Cameras come
 * from the fixture's Make helper. The effect tests play a preset, step the engine, then compare
 * the drawn values with the transform and field of view set on the camera, which must stay put.
 * Expected numbers rest on a default field of view of 60 degrees and, where no size is set, a 1280
 * x 720 screen.
 */
#include "engine/render/Camera.h"

#include "engine/av/CameraEffects.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/render/Screen.h"
#include "tests/support/EngineTest.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace tumblix::testing {
namespace {

class CameraTest : public EngineTest {
protected:
    // Passing main = false leaves the object untagged, so Camera::main() passes over it.
    Camera& Make(const std::string& name, bool main = true) {
        GameObject& go = GameObject::Create(name);
        if (main) go.SetTag(Camera::kMainCameraTag);
        return go.AddComponent<Camera>();
    }
};

TEST_F(CameraTest, MainIsAnEnabledTaggedCameraOnAnActiveObjectHighestDepthFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    Make("Untagged", false);
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& a = Make("A");
    Camera& b = Make("B");
    // At equal depth the camera made first wins; only a greater depth lets B take over.
    EXPECT_EQ(Camera::main(), &a);
    b.SetDepth(1);
    EXPECT_EQ(Camera::main(), &b);
    b.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &a);
    a.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // B is enabled again first, so the null result below can come only from its destruction. The
    // lookup waits for a step and so does not depend on Destroy acting at once.
    b.SetEnabled(true);
    Destroy(&b.gameObject());
    Engine::Step();
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras().size(), 1u); // the untagged one
}

TEST_F(CameraTest, ScreenPointRaysFollowThePoseAndTheFieldOfView) {
    Screen::SetSize(800, 400);
    Camera& cam = Make("Cam");
    cam.transform().SetPosition({1, 2, 3});
    cam.transform().SetRotation(Euler(0, 90, 0)); // looking along +x
    cam.SetFieldOfView(90);

    // The middle of an 800 x 400 screen looks straight ahead, and its ray starts on the near plane
    // rather than at the camera, hence the near distance added to x.
    const Ray centre = cam.ScreenPointToRay({400, 200, 0});
    EXPECT_TRUE(Approximately(centre.direction, Vector3(1, 0, 0)));
    EXPECT_TRUE(Approximately(centre.origin, Vector3(1 + cam.nearClipPlane(), 2, 3)));

    // Top edge: 45 degrees up. Right edge: the wider half-angle, atan(2) for a 2:1 screen, toward -z.
    const Ray top = cam.ScreenPointToRay({400, 400, 0});
    EXPECT_NEAR(Angle(top.direction, Vector3(1, 0, 0)), 45, 1e-3);
    EXPECT_GT(top.direction.y, 0);
    // The field of view is vertical, so the half-width is tan(45) * 800 / 400 = 2 and the angle
    // about 63.4 degrees.
    const Ray right = cam.ScreenPointToRay({800, 200, 0});
    EXPECT_NEAR(Angle(right.direction, Vector3(1, 0, 0)), std::atan(2.0f) * Mathf::Rad2Deg, 1e-3);
    EXPECT_LT(right.direction.z, 0);
    EXPECT_NEAR(Magnitude(right.direction), 1, 1e-5);
}

TEST_F(CameraTest, WorldToScreenUndoesTheRayAndMatchesTheMatrices) {
    Camera& cam = Make("Cam");
    cam.transform().SetPositionAndRotation({-2, 5, 1}, Euler(20, -30, 5));
    const glm::mat4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
    // The first pixel is the centre; the other two lie far off it on both axes, where a flipped or
    // swapped axis would show.
    for (Vector3 px : {Vector3(640, 360, 0), Vector3(10, 700, 0), Vector3(1200, 50, 0)}) {
        const Ray ray = cam.ScreenPointToRay(px);
        // The distance along the ray is free as long as it stays between the clip planes: every
        // point on the ray projects to the same pixel.
        const Vector3 world = ray.GetPoint(17);
        const Vector3 back = cam.WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, px.x, 1e-2);
        EXPECT_NEAR(back.y, px.y, 1e-2);
        EXPECT_GT(back.z, 0);

        // What the window draws lands on the same pixel.
        const glm::vec4 clip = viewProj * glm::vec4(world, 1);
        // Dividing by w gives -1..1, which is mapped to pixels: 0 becomes (0 + 1) * 0.5 * 1280 =
        // 640. Screen y grows upward like clip y, so neither axis is flipped.
        EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * 1280, px.x, 1e-1);
        EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * 720, px.y, 1e-1);
        EXPECT_GT(clip.z / clip.w, -1);
        EXPECT_LT(clip.z / clip.w, 1);
    }
    // A point behind the camera still yields an x and y; the negative z is what tells a caller to
    // ignore them.
    EXPECT_LT(cam.WorldToScreenPoint(cam.transform().position() - cam.transform().forward()).z, 0);
}

TEST_F(CameraTest, SettingsStayUsable) {
    Camera& cam = Make("Cam");
    cam.SetFieldOfView(500);
    EXPECT_EQ(cam.fieldOfView(), 179);
    // NAN must leave the earlier 179 standing, since it would otherwise spread into the projection
    // and every ray.
    cam.SetFieldOfView(NAN);
    EXPECT_EQ(cam.fieldOfView(), 179);
    // A perspective projection needs 0 < near < far, so both bad values have to be replaced, in
    // the right order.
    cam.SetClipPlanes(-1, -5);
    EXPECT_GT(cam.nearClipPlane(), 0);
    EXPECT_GT(cam.farClipPlane(), cam.nearClipPlane());
    // Sizes of zero or less count as one pixel, which keeps the aspect ratio finite.
    Screen::SetSize(0, -3);
    EXPECT_EQ(cam.pixelWidth(), 1);
    EXPECT_EQ(cam.pixelHeight(), 1);
}

} // namespace
} // namespace tumblix::testing

namespace tumblix::testing {
namespace {

// The drawn view over one play of each preset kind, on the manual clock: it moves while the preset plays,
// only on the main camera, and comes back exactly.
TEST_F(CameraTest, EffectsMoveTheMainCamerasDrawnViewOverTheirDurationThenLetGo) {
    Camera& cam = Make("Cam");
    Camera& other = Make("Other", false);
    cam.transform().SetPosition({1, 2, 3});
    cam.transform().SetRotation(Euler(10, 30, 0));
    // Taken before any effect plays; the exact comparisons after each case go back to these.
    const Vector3 pose = cam.transform().position();
    const Quaternion turn = cam.transform().rotation();
    const glm::mat4 view = cam.ViewMatrix();

    struct Case {
        CameraEffect effect;
        bool zooms, moves, rolls;
    };
    // Each effect gives its name, kind, duration in seconds and intensity; the three flags say
    // which parts of the view it may touch. Parts flagged false must not change at all.
    const Case cases[] = {
        {{"CameraImpulse", CameraEffectKind::Impulse, 0.25f, 0.4f}, false, true, false},
        {{"ViewShake", CameraEffectKind::Shake, 0.4f, 0.2f}, false, true, false},
        {{"ZoomShake", CameraEffectKind::Zoom, 0.35f, 4}, true, true, false},
        {{"ZoomRotation", CameraEffectKind::ZoomRotation, 0.5f, 6}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect.name);
        c.effect.Play();
        // These start at the resting values, so an effect that leaves a part alone leaves its
        // extreme exactly there.
        float narrowest = 60, farthest = 0, roll = 0;
        // Stops one frame short of the end: 0.25 s at 60 frames a second is 15, so 14 are run and
        // the checks after the loop still fall within the play.
        const int frames = static_cast<int>(c.effect.duration * 60) - 1;
        for (int i = 0; i < frames; ++i) {
            Engine::Step();
            narrowest = std::min(narrowest, cam.drawnFieldOfView());
            farthest = std::max(farthest, Distance(cam.drawnPosition(), pose));
            roll = std::max(roll, Angle(cam.drawnRotation(), turn));
            EXPECT_EQ(other.drawnFieldOfView(), 60) << "not the main camera";
            EXPECT_EQ(other.drawnPosition(), other.transform().position());
        }
        EXPECT_EQ(cam.fieldOfView(), 60) << "the designer's value stays";
        EXPECT_EQ(cam.transform().position(), pose) << "the transform stays";
        if (c.zooms) {
            // For the zooms the intensity is in degrees: with 4, the narrowest view must lie from
            // 56 up to just under 56.4.
            EXPECT_LT(narrowest, 60 - c.effect.intensity * 0.9f);
            EXPECT_GE(narrowest, 60 - c.effect.intensity);
        } else {
            EXPECT_EQ(narrowest, 60);
        }
        if (c.moves)
            EXPECT_GT(farthest, c.effect.intensity * 0.005f);
        else
            EXPECT_EQ(farthest, 0);
        if (c.rolls)
            EXPECT_GT(roll, c.effect.intensity * 0.4f);
        else
            EXPECT_EQ(roll, 0);
        EXPECT_LE(farthest, c.effect.intensity * 1.1f) << "within its amplitude";

        // The first case has run 14 of its 15 frames, so three more pass the end. Exact equality
        // matters: a small leftover would pile up with every play.
        Engine::StepFrames(3); // past its duration: back exactly
        EXPECT_EQ(cam.drawnFieldOfView(), 60);
        EXPECT_EQ(cam.drawnPosition(), pose);
        EXPECT_EQ(cam.drawnRotation(), turn);
        EXPECT_EQ(cam.ViewMatrix(), view);
        EXPECT_EQ(CameraEffects::playing(), 0);
    }
}

TEST_F(CameraTest, AZoomNarrowsTheProjectionAndRaysAsDrawnAndOverlappingPlaysAdd) {
    Screen::SetSize(800, 400);
    Camera& cam = Make("Cam");
    const CameraEffect zoom{"ZoomShake", CameraEffectKind::Zoom, 1, 10};
    const float before = cam.ProjectionMatrix()[1][1];
    zoom.Play();
    // Half of a one-second, 10 degree zoom gives 60 - 10 = 50.
    Engine::StepSeconds(0.5); // the middle of the play: the narrowest
    const float fov = cam.drawnFieldOfView();
    EXPECT_NEAR(fov, 50, 0.05f);
    // This matrix element is the cotangent of half the vertical field of view, so it grows as the
    // view narrows: about 1.73 at 60 degrees, 2.14 at 50.
    EXPECT_NEAR(cam.ProjectionMatrix()[1][1], 1 / std::tan(fov * Mathf::Deg2Rad / 2), 1e-4);
    EXPECT_GT(cam.ProjectionMatrix()[1][1], before);
    // Rays must use the narrowed view too, or a click would miss what is drawn under it: the top
    // edge is now about 25 degrees up, not 30.
    const Ray top = cam.ScreenPointToRay({400, 400, 0});
    EXPECT_NEAR(Angle(top.direction, cam.transform().forward()), fov / 2, 0.05f);

    zoom.Play(); // a second play a half-play later adds to the first
    Engine::StepSeconds(0.25);
    // The plays are now at 0.75 and 0.25 of their length, each worth about 7.07 degrees, so the
    // view is near 45.9. The bound is about 47.9; one play alone would give 52.9 and fail.
    EXPECT_LT(cam.drawnFieldOfView(), 60 - 10 * std::sin(0.75f * 3.14159265f) - 5);
    // Many plays at once stay bounded.
    for (int i = 0; i < 100; ++i)
        zoom.Play();
    EXPECT_EQ(CameraEffects::playing(), CameraEffects::kMaxPlaying);
    EXPECT_GE(cam.drawnFieldOfView(), 1);
    // Longer than the one-second duration, so even the latest plays have ended.
    Engine::StepSeconds(1.1);
    EXPECT_EQ(cam.drawnFieldOfView(), 60);
}

} // namespace
} // namespace tumblix::testing
