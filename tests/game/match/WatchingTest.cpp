// Stepping through the other players' follow points, and back to the own avatar.
#include "game/match/Watching.h"

#include "engine/av/CameraEffects.h"
#include "tests/support/EngineTest.h"

using namespace tumblix;

namespace {

class SpectatorManagerTest : public tumblix::testing::EngineTest {};

// The camera state is read through following() and spectatorIndex(), while the ZoomShake count
// tells whether a step really moved to a point.
TEST_F(SpectatorManagerTest, StepsWrapSkipRemovedPointsAndStopReturnsToTheOwnAvatar) {
    SpectatorManager& spectators = SpectatorManager::Instance();
    Transform& own = GameObject::Create("own").transform();
    spectators.SetPlayer(&own);
    spectators.SpectacleStart();
    spectators.SpectacleSpectatorNext();
    EXPECT_EQ(spectators.following(), nullptr) << "alone: the camera stays on the own avatar";
    EXPECT_EQ(CameraEffects::Count("ZoomShake"), 0);

    Transform* points[3];
    for (int i = 0; i < 3; ++i) {
        points[i] = &GameObject::Create("p" + std::to_string(i)).transform();
        spectators.AddSpectator(points[i]);
    }
    // Started again now that points are listed, it takes index 0. The four steps then give 1, 2,
    // 0, 1: the step from 2 wraps to 0.
    spectators.SpectacleStart();
    EXPECT_EQ(spectators.following(), points[0]);
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        spectators.SpectacleSpectatorNext();
        steps.push_back(spectators.spectatorIndex());
        EXPECT_EQ(spectators.following(), points[spectators.spectatorIndex()]);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1}));
    // The count was 0 before, so each of the four steps adds one shake and the start adds none.
    EXPECT_EQ(CameraEffects::Count("ZoomShake"), 4);

    spectators.SpectacleSpectatorNext(); // index 2
    // With index 2 current, removing two points leaves a list of one, so the index lies past its
    // end. The next step must land on 0, where points[2] now sits.
    spectators.RemoveSpectator(points[0]);
    spectators.RemoveSpectator(points[1]);
    spectators.RemoveSpectator(points[1]); // not listed any more: nothing
    EXPECT_EQ(spectators.spectatorCount(), 1u);
    spectators.SpectacleSpectatorNext();
    EXPECT_EQ(spectators.spectatorIndex(), 0);
    EXPECT_EQ(spectators.following(), points[2]);

    spectators.SpectacleStop();
    EXPECT_EQ(spectators.following(), &own);
    EXPECT_EQ(spectators.spectatorIndex(), 0);
}

} // namespace
