/*
 * Checks two course helpers over simulated frames: a mover whose travel depends on game time, and
 * a dropper that makes a falling body for each key press. The tests step the engine by hand and
 * then read transforms and bodies directly. Presses are fed through the input source, so each
 * needs a release before the next one counts.
 */
#include "game/course/CourseHelpers.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/EngineTest.h"

#include <algorithm>

using namespace tumblix;
using namespace tumblix::game;

namespace {

class CourseHelpersTest : public tumblix::testing::EngineTest {};

TEST_F(CourseHelpersTest, MovementFollowsGameTimeAtAnyFrameRateAndStopsWhenPaused) {
    GameObject& g = GameObject::Create("Drifter");
    g.AddComponent<Movement>().movementVector = Vector3(0, 0, 1);
    // One second in 30 frames and one in 144 must each add a single unit, giving z 2; a fixed move
    // per frame would favour the second.
    Engine::StepSeconds(1, 1.0 / 30);
    Engine::StepSeconds(1, 1.0 / 144);
    EXPECT_NEAR(g.transform().position().z, 2, 0.02f);
    Time::SetTimeScale(0);
    Engine::StepSeconds(1);
    EXPECT_NEAR(g.transform().position().z, 2, 0.02f);
}

TEST_F(CourseHelpersTest, EachSpacePressDropsOneFallingShapeAboveTheTarget) {
    // A fixed seed keeps the random drop positions the same from run to run.
    Random::InitState(11);
    GameObject& target = GameObject::Create("Target");
    target.transform().SetPosition(Vector3(3, 7, -50));
    GameObject& dropper = GameObject::Create("Dropper");
    dropper.SetActive(false);
    dropper.AddComponent<LevelManagers::Test>()._target = &target;
    dropper.SetActive(true);
    // Neither the target nor the dropper is given a Rigidbody, so the bodies found are the dropped
    // shapes.
    auto shapes = [] {
        std::vector<Rigidbody*> out;
        for (Rigidbody* b : FindObjectsOfType<Rigidbody>())
            out.push_back(b);
        return out;
    };
    // Shapes from earlier presses have already fallen some way, so only bodies not yet in this
    // list have their position checked.
    std::vector<Rigidbody*> seen;
    for (int press = 1; press <= 3; ++press) {
        InputSource::PressKey(KeyCode::Space);
        Engine::Step();
        // Made in this frame's update, after its physics: where it was put, on a body under gravity.
        const std::vector<Rigidbody*> now = shapes();
        ASSERT_EQ(now.size(), static_cast<size_t>(press));
        for (Rigidbody* b : now) {
            if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
            const Vector3 at = b->transform().position();
            EXPECT_EQ(at.x, 3);
            EXPECT_EQ(at.y, 7);
            // Only x and y match the target; z lies in its own band, far from the target's -50.
            EXPECT_GE(at.z, 16.5f);
            EXPECT_LE(at.z, 22.5f);
            EXPECT_TRUE(b->useGravity());
            EXPECT_FALSE(b->isKinematic());
            seen.push_back(b);
        }
        Engine::StepFrames(3); // held: no more shapes
        // The release needs a frame of its own so that the next pass is a new press, and it must
        // drop nothing itself.
        InputSource::ReleaseKey(KeyCode::Space);
        Engine::Step();
        ASSERT_EQ(shapes().size(), static_cast<size_t>(press));
    }
}

} // namespace
