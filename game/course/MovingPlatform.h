// A platform that shuttles between its start and an end point with pauses; each phase is a state object and
// the platform is the state machine running it. Waits are game-time routines; moves happen in the physics
// step, setting the transform directly.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Types.h"
#include "game/course/ShuttleWay.h"

#include <memory>

namespace tumblix::game::a {
class MovingPlatform;
}

namespace tumblix::game::a::PlatformState {

class State;

class StateMachine : public Component {
public:
    // Starts the state's routine on this component; its first part runs at once.
    void SetState(std::shared_ptr<State> newState);

protected:
    std::shared_ptr<State> state;
};

class State {
public:
    explicit State(MovingPlatform& machine) : _machine(&machine) {}
    virtual ~State() = default;
    virtual Routine Start() = 0;
    // Moves the machine toward targetPos each frame and enters nextState on arrival (no state uses it).
    Routine MovePlatform(float speed, Vector3 targetPos, std::shared_ptr<State> nextState);

protected:
    MovingPlatform* _machine;
};

class Initial : public State {
public:
    using State::State;
    Routine Start() override;
};
class ExtendToEnd : public State {
public:
    using State::State;
    Routine Start() override;
};
class EndDelay : public State {
public:
    using State::State;
    Routine Start() override;
};
class ReturnToStart : public State {
public:
    using State::State;
    Routine Start() override;
};
class StartDelay : public State {
public:
    using State::State;
    Routine Start() override;
};

} // namespace tumblix::game::a::PlatformState

namespace tumblix::game::a {

class MovingPlatform : public PlatformState::StateMachine {
public:
    struct MoveData {
        MoveData() = default;
        MoveData(Vector3 target, std::shared_ptr<PlatformState::State> next, float s)
            : targetPosition(target), newState(std::move(next)), speed(s) {}
        Vector3 targetPosition{0, 0, 0};
        std::shared_ptr<PlatformState::State> newState;
        float speed = 0;
    };

    float initialDelay = 0;
    float endDelay = 0;
    float startDelay = 0;
    float _returnDuration = 1;
    float _extendDuration = 1;
    Vector3 relativeEndpoint{0, 0, 0};
    bool platformIsMoving = false;
    MoveData move;

    Vector3 EndPos() const { return way_.end; }
    Vector3 StartPos() const { return way_.start; }
    float ReturnSpeed() const { return way_.returnSpeed; }
    float ExpandSpeed() const { return way_.extendSpeed; }
    float EndDelay() const { return endDelay; }
    float StartDelay() const { return startDelay; }
    float InitialDelay() const { return initialDelay; }
    const PlatformState::State* CurrentState() const { return state.get(); }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    std::string TypeName() const override { return "MovingPlatform"; }
    static void RegisterMapFields();

private:
    ShuttleWay way_; // start, end and both speeds, taken on creation
};

} // namespace tumblix::game::a
