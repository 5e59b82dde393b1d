#include "game/course/CourseHelpers.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/EngineTest.h"

using namespace tumblix;
using namespace tumblix::game;

namespace {

class CourseHelpersTest : public tumblix::testing::EngineTest {};

TEST_F(CourseHelpersTest, MovementFollowsGameTimeAtAnyFrameRateAndStopsWhenPaused) {
    GameObject& g = GameObject::Create("Drifter");
    g.AddComponent<Movement>().movementVector = Vector3(0, 0, 1);
    Engine::StepSeconds(1, 1.0 / 30);
    Engine::StepSeconds(1, 1.0 / 144);
    EXPECT_NEAR(g.transform().position().z, 2, 0.02f);
    Time::SetTimeScale(0);
    Engine::StepSeconds(1);
    EXPECT_NEAR(g.transform().position().z, 2, 0.02f);
}

TEST_F(CourseHelpersTest, EachSpacePressDropsOneFallingShapeAboveTheTarget) {
    GameObject& target = GameObject::Create("Target");
    target.transform().SetPosition(Vector3(3, 7, -50));
    GameObject& dropper = GameObject::Create("Dropper");
    dropper.SetActive(false);
    dropper.AddComponent<LevelManagers::Test>()._target = &target;
    dropper.SetActive(true);
    auto shapes = [] {
        std::vector<Rigidbody*> out;
        for (Rigidbody* b : FindObjectsOfType<Rigidbody>())
            out.push_back(b);
        return out;
    };
    for (int press = 1; press <= 3; ++press) {
        InputSource::PressKey(KeyCode::Space);
        Engine::Step();
        Engine::StepFrames(3); // held: no more shapes
        InputSource::ReleaseKey(KeyCode::Space);
        Engine::Step();
        ASSERT_EQ(shapes().size(), static_cast<size_t>(press));
    }
    for (Rigidbody* b : shapes()) {
        const Vector3 at = b->transform().position();
        EXPECT_NEAR(at.x, 3, 1e-4f);
        EXPECT_LT(at.y, 7); // falling
        EXPECT_GE(at.z, 16.5f);
        EXPECT_LE(at.z, 22.5f);
    }
}

} // namespace
