/*
 * Gathers the course's registrations in one place: component types that maps can name, the ball
 * template and the map scenes. RegisterCourse runs all three steps, while RegisterCourseMapTypes
 * can be called alone for just the vocabulary.
 */
#include "game/course/CourseMaps.h"

#include "game/course/BallSpawner.h"
#include "game/course/ConveyorBelt.h"
#include "game/course/CourseHelpers.h"
#include "game/course/EngineMapTypes.h"
#include "game/course/KnockOver.h"
#include "game/course/MapLoader.h"
#include "game/course/MovingPlatform.h"
#include "game/course/MovingPlatforms.h"
#include "game/course/PlatformMovers.h"
#include "game/course/WaypointBots.h"

namespace tumblix::game {

// Declaring RegisterMapFields on a component is not enough; this list is what runs it, so a new
// course component needs its line here.
void RegisterCourseMapTypes() {
    RegisterEngineMapTypes();
    PlatformMove::RegisterMapFields();
    PlatformRotate::RegisterMapFields();
    PlatformSliding::RegisterMapFields();
    MoverTestDemo::RegisterMapFields();
    PlatfromRotateClamp::RegisterMapFields();
    a::MovingPlatform::RegisterMapFields();
    LevelManagers::MovingPlatforms::RegisterMapFields();
    LevelManagers::ConveyorBelt::RegisterMapFields();
    LevelManagers::PendulumOscilation::RegisterMapFields();
    PuppetActivator::RegisterMapFields();
    ObstaclePusher::RegisterMapFields();
    BallSpawner::RegisterMapFields();
    AI::BotNavigationWaypoint::RegisterMapFields();
    AI::BotNavigationWaypoints::RegisterMapFields();
    AI::BotNavigationPathCollection::RegisterMapFields();
    AI::BotNavigationData::RegisterMapFields();
    Assets::AI_::Script::AIController::RegisterMapFields();
    TargetPoint::RegisterMapFields();
    Movement::RegisterMapFields();
    LevelManagers::Test::RegisterMapFields();
}

void RegisterCourse() {
    RegisterCourseMapTypes();
    // BallSpawner's default prefabName equals the name this template is registered under, so the
    // two must change together.
    RegisterBallTemplate();
    // The scenes come from kMapScenes, so a map added to that array is registered here without
    // further code.
    for (const char* map : kMapScenes)
        Maps::RegisterScene(map);
}

} // namespace tumblix::game
