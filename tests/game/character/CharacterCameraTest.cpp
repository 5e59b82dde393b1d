// The orbit camera: where it starts, its tilt and zoom limits, and obstruction by scenery that keeps the
// followed point in view.
#include "engine/math/Math.h"

#include "game/character/CharacterCamera.h"
#include "tests/engine/physics/PhysicsFixture.h"
#include <algorithm>

using namespace tumblix;
using namespace tumblix::testing;

namespace {

// Holds a followed point 1.5 above the origin and a camera tied to it. No physics scenery is added
// here, so each test decides what can obstruct the view.
class CharacterCameraTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        target = &GameObject::Create("Follow");
        target->transform().SetPosition(Vector3(0, 1.5f, 0));
        camera = &GameObject::Create("Camera").AddComponent<CharacterCamera>();
        camera->SetFollowTransform(target);
    }
    // One camera frame, 1/60 s unless told otherwise. Tests call it directly, so nothing moves
    // between two updates.
    void Update(float zoom = 0, Vector3 look = Vector3(0, 0, 0), float dt = 1.0f / 60) {
        camera->UpdateWithInput(dt, zoom, look);
    }
    // Nothing but the player's own colliders between the camera and the followed point.
    bool SeesTarget() const {
        const Vector3 from = camera->Transform().position();
        const Vector3 to = target->transform().position();
        // Triggers and the camera's ignored colliders are left out of the ray, matching what the
        // camera itself is expected to look through.
        QueryOptions options(Physics::kAllLayers, QueryTriggerInteraction::Ignore);
        const auto& ignored = camera->IgnoredColliders;
        options.filter = [&](const Collider& c) {
            return std::none_of(ignored.begin(), ignored.end(),
                                [&](const Ref<Collider>& r) { return r.get() == &c; });
        };
        // The ray stops at the followed point, so scenery beyond it does not count as blocking.
        return !Physics::Raycast(from, Normalized(to - from), Distance(from, to), options);
    }

    GameObject* target = nullptr;
    CharacterCamera* camera = nullptr;
};

TEST_F(CharacterCameraTest, StartsLevelBehindTheFollowedPoint) {
    Update();
    EXPECT_LT(Distance(camera->Transform().position(), Vector3(0, 1.5f, -6)), 1e-4f);
    EXPECT_EQ(camera->targetVerticalAngle(), 0.0f);
}

TEST_F(CharacterCameraTest, TiltAndZoomStayWithinTheirLimits) {
    Update(0, Vector3(0, 1, 0));
    // A positive look y lowers the angle, one degree per unit here. The -500 that follows would
    // take it from -1 to 499, and it stops at 90.
    EXPECT_FLOAT_EQ(camera->targetVerticalAngle(), -1);
    Update(0, Vector3(0, -500, 0));
    EXPECT_FLOAT_EQ(camera->targetVerticalAngle(), 90);
    Update(1);
    // One unit of zoom is worth 5: from the starting 6 it would reach 11 and stops at 10, then
    // drops to 5, and -3 would give -10 but stops at 0.
    EXPECT_FLOAT_EQ(camera->TargetDistance, 10);
    Update(-1);
    EXPECT_FLOAT_EQ(camera->TargetDistance, 5);
    Update(-3);
    EXPECT_FLOAT_EQ(camera->TargetDistance, 0);
}

TEST_F(CharacterCameraTest, AWallPullsTheCameraInSoTheFollowedPointStaysInView) {
    // The player's box and the trigger both cross the line of sight nearer than the wall. If
    // either counted, the camera would stop short of the distance expected below.
    GameObject& player = Box("PlayerCapsule", Vector3(0, 1, -1), Vector3(1, 2, 1));
    camera->IgnoredColliders.emplace_back(player.GetComponent<Collider>());
    Box("Trigger", Vector3(0, 1.5f, -2), Vector3(4, 4, 0.2f), BodyKind::Static, true);
    GameObject& wall = Box("Wall", Vector3(0, 1.5f, -3), Vector3(6, 6, 0.2f));
    // No physics step runs in this test, so the new boxes must be handed to the queries before the
    // camera looks for obstructions.
    Physics::SyncTransforms();
    Update();
    EXPECT_TRUE(camera->distanceIsObstructed());
    // The wall's centre is 3 away, its half thickness is 0.1 and the camera's radius 0.2, which
    // leaves 2.7.
    EXPECT_NEAR(camera->currentDistance(), 3 - 0.1f - 0.2f, 0.02f) << "pulled in at once, a radius short";
    EXPECT_TRUE(SeesTarget());

    // Zooming while pulled in starts from where the camera is.
    Update(0.1f);
    EXPECT_NEAR(camera->TargetDistance, camera->currentDistance() + 0.5f, 0.02f);

    DestroyImmediate(&wall);
    Physics::SyncTransforms();
    const float pulled = camera->currentDistance();
    Update();
    EXPECT_FALSE(camera->distanceIsObstructed());
    // The easing covers the same share of the remaining distance for a given time: 1 - e^(-10/60),
    // about 0.154. From 2.7 towards 3.2 that is a move of roughly 0.08 in this frame.
    const float share = 1 - std::exp(-10.0f / 60);
    EXPECT_NEAR(camera->currentDistance(), pulled + (camera->TargetDistance - pulled) * share, 1e-3f)
        << "eases back out";
}

} // namespace
