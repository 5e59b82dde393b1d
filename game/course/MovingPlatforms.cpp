#include "game/course/MovingPlatforms.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "game/course/MapFormat.h"

#include <cmath>
#include <cstdio>

namespace tumblix::game::LevelManagers {

using State = MovingPlatforms::PlatformState;

const char* ToString(State state) {
    switch (state) {
    case State::InitialDelay:
        return "InitialDelay";
    case State::ExtendToEnd:
        return "ExtendToEnd";
    case State::EndDelay:
        return "EndDelay";
    case State::ReturnToStartPosition:
        return "ReturnToStartPosition";
    case State::StartDelay:
        return "StartDelay";
    case State::Ended:
        return "Ended";
    }
    return "?";
}

void MovingPlatforms::Awake() {
    way_ = ShuttleWay::From(transform().position(), relativeEndpoint, _extendDuration, _returnDuration);
}

void MovingPlatforms::Start() {
    InitObstacle();
}

void MovingPlatforms::InitObstacle() {
    _platformState = State::InitialDelay;
    WaitForDelay(_initialDelay, State::ExtendToEnd);
}

void MovingPlatforms::LateUpdate() {
    if (_platformState == State::ExtendToEnd)
        MoveToPosition(way_.end, State::EndDelay, way_.extendSpeed);
    else if (_platformState == State::ReturnToStartPosition)
        MoveToPosition(way_.start, State::StartDelay, way_.returnSpeed);
}

void MovingPlatforms::MoveToPosition(const Vector3& target, State next, float speed) {
    Transform& t = transform();
    t.SetPosition(MoveTowards(t.position(), target, speed * Time::deltaTime()));
    if (Approximately(t.position(), target)) MoveToNextState(next);
}

void MovingPlatforms::MoveToNextState(State state) {
    _previousPlatformState = _platformState;
    _platformState = state;
    if (state == State::StartDelay)
        WaitForDelay(startDelay, State::ExtendToEnd);
    else if (state == State::EndDelay)
        _shouldRepeat ? WaitForDelay(endDelay, State::ReturnToStartPosition) : WaitForDelay(0, State::Ended);
}

void MovingPlatforms::WaitForDelay(float delay, State next) {
    // Whole seconds: the fraction is cut off.
    const double seconds = std::trunc(static_cast<double>(delay));
    if (!(seconds >= 0)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", seconds);
        Debug::LogError("MovingPlatforms on '" + gameObject().name() + "': a wait of " + text +
                        " s is refused; the platform stays in " + ToString(_platformState));
        return;
    }
    if (seconds == 0) {
        MoveToNextState(next);
        return;
    }
    RealTimers::After(this, seconds, [this, next] { MoveToNextState(next); });
}

void MovingPlatforms::RegisterMapFields() {
    MapComponents::Register<MovingPlatforms>(
        "LevelManagers.MovingPlatforms", [](MapFields<MovingPlatforms>& f) {
            f.Float("_returnDuration", &MovingPlatforms::_returnDuration, 0)
                .Float("_extendDuration", &MovingPlatforms::_extendDuration, 0)
                .Vec3("relativeEndpoint", &MovingPlatforms::relativeEndpoint)
                .Float("_initialDelay", &MovingPlatforms::_initialDelay)
                .Float("endDelay", &MovingPlatforms::endDelay)
                .Float("startDelay", &MovingPlatforms::startDelay)
                .Bool("_shouldRepeat", &MovingPlatforms::_shouldRepeat);
        });
}

} // namespace tumblix::game::LevelManagers
