/*
 * Drives the platform through its phases. LateUpdate moves it while the state is one of the two
 * travelling ones, and WaitForDelay holds it in the waiting ones. Both finish by calling
 * MoveToNextState, which records the change and starts the wait that the new state needs. Awake
 * has to measure the way before Start begins the cycle, because the targets and speeds come from
 * it.
 */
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
    // The offset is added to the position in world axes. With an offset of (0, 6, 0), an extend
    // duration of 2 and a return duration of 3, the speeds become 3 and 2 units per second.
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
    const float dt = Time::deltaTime();
    // An endless speed over a paused frame (infinity times 0) is no step at all, not a NaN one.
    const float step = dt > 0 ? speed * dt : 0;
    const Vector3 moved = MoveTowards(t.position(), target, step);
    // A non-finite result is dropped before it reaches the transform; the state stays as it is, so
    // the next frame tries again.
    if (!IsFinite(moved)) return;
    t.SetPosition(moved);
    if (Approximately(t.position(), target)) MoveToNextState(next);
}

// The state is stored before the wait begins, because a wait of zero calls this method again at
// once and a refused wait logs the current state. Without repetition, EndDelay therefore becomes
// Ended within the same call, and Ended starts nothing further.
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
    // The negated comparison also catches NaN. A delay of -1.5 becomes -1 and is refused, whereas
    // -0.5 becomes negative zero, passes, and continues at once like 0.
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
    // Until the timer fires the state stays a waiting one, so LateUpdate leaves the platform
    // alone. A delay of 2.7 waits 2 seconds.
    RealTimers::After(this, seconds, [this, next] { MoveToNextState(next); });
}

void MovingPlatforms::RegisterMapFields() {
    // Moves run in frame time, which stops in a pause: a duration of 0 (an endless speed) has no sound
    // step there.
    const auto duration = [](const ResourceReader& r) {
        const float seconds = r.AsFloat(0);
        // Negated so that NaN fails together with 0; ShuttleWay::From divides the distance by this
        // value.
        if (!(seconds > 0)) r.Fail("expected a duration above 0 s, got 0");
        return seconds;
    };
    MapComponents::Register<MovingPlatforms>(
        "LevelManagers.MovingPlatforms", [duration](MapFields<MovingPlatforms>& f) {
            f.Value<float>("_returnDuration", duration,
                           [](MovingPlatforms& p, float v) { p._returnDuration = v; })
                .Value<float>("_extendDuration", duration,
                              [](MovingPlatforms& p, float v) { p._extendDuration = v; })
                .Vec3("relativeEndpoint", &MovingPlatforms::relativeEndpoint)
                .Float("_initialDelay", &MovingPlatforms::_initialDelay)
                .Float("endDelay", &MovingPlatforms::endDelay)
                .Float("startDelay", &MovingPlatforms::startDelay)
                .Bool("_shouldRepeat", &MovingPlatforms::_shouldRepeat);
        });
}

} // namespace tumblix::game::LevelManagers
