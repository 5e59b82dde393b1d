// A platform that moves out to an end point and, when asked, back and forth for ever: its state is an
// enumeration, its moves run after each frame's updates in game time, its pauses are whole seconds of real
// time whose continuations run on the main thread.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "game/course/ShuttleWay.h"

#include <cstdint>

namespace tumblix::game::LevelManagers {

class MovingPlatforms : public Component {
public:
    enum class PlatformState : std::int32_t {
        InitialDelay = 0,
        ExtendToEnd = 1,
        EndDelay = 2,
        ReturnToStartPosition = 3,
        StartDelay = 4,
        Ended = 5,
    };

    PlatformState _platformState = PlatformState::Ended;
    PlatformState _previousPlatformState = PlatformState::InitialDelay;
    float _returnDuration = 1;
    float _extendDuration = 1;
    Vector3 relativeEndpoint{0, 0, 0};
    float _initialDelay = 0;
    float endDelay = 0;
    float startDelay = 0;
    bool _shouldRepeat = false;

    // Restarts the cycle from where the platform is (scene events may call it).
    void InitObstacle();

    Vector3 StartPosition() const { return way_.start; }
    Vector3 EndPosition() const { return way_.end; }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    std::string TypeName() const override { return "MovingPlatforms"; }
    static void RegisterMapFields();

private:
    void MoveToPosition(const Vector3& target, PlatformState next, float speed);
    void MoveToNextState(PlatformState state);
    void WaitForDelay(float delay, PlatformState next);

    ShuttleWay way_; // start, end and both speeds, taken on creation
};

const char* ToString(MovingPlatforms::PlatformState state);

} // namespace tumblix::game::LevelManagers
