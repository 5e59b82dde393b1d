/*
 * Shuttles a platform between two points, waiting at each end, by means of state objects that each
 * run one coroutine. Delay states wait and then install the next state, while travel states only
 * fill in a move order and raise a flag. FixedUpdate carries out the order and, on arrival,
 * installs the state it names, which closes the loop.
 */
#include "game/course/MovingPlatform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "game/course/MapFormat.h"

namespace tumblix::game::a::PlatformState {
namespace {

// The routine holds its state, so a state replaced while its routine waits stays alive until it ends.
Routine Run(std::shared_ptr<State> state) {
    co_await state->Start();
}

} // namespace

void StateMachine::SetState(std::shared_ptr<State> newState) {
    state = newState;
    StartCoroutine(Run(std::move(newState)));
}

Routine State::MovePlatform(float speed, Vector3 targetPos, std::shared_ptr<State> nextState) {
    Transform& t = _machine->transform();
    while (!Approximately(t.position(), targetPos)) {
        t.SetPosition(MoveTowards(t.position(), targetPos, speed * Time::deltaTime()));
        co_await NextFrame();
    }
    _machine->SetState(std::move(nextState));
}

Routine Initial::Start() {
    co_await WaitForSeconds(_machine->InitialDelay());
    _machine->SetState(std::make_shared<ExtendToEnd>(*_machine));
}

Routine ExtendToEnd::Start() {
    // The order has to be complete before the flag goes up, since FixedUpdate reads it as soon as
    // the flag is set. The EndDelay state is created now but starts only on arrival.
    _machine->move = {_machine->EndPos(), std::make_shared<EndDelay>(*_machine), _machine->ExpandSpeed()};
    _machine->platformIsMoving = true;
    co_await NextFrame();
}

Routine EndDelay::Start() {
    co_await WaitForSeconds(_machine->EndDelay());
    _machine->SetState(std::make_shared<ReturnToStart>(*_machine));
}

Routine ReturnToStart::Start() {
    _machine->move = {_machine->StartPos(), std::make_shared<StartDelay>(*_machine), _machine->ReturnSpeed()};
    _machine->platformIsMoving = true;
    co_await NextFrame();
}

Routine StartDelay::Start() {
    co_await WaitForSeconds(_machine->StartDelay());
    _machine->SetState(std::make_shared<ExtendToEnd>(*_machine));
}

} // namespace tumblix::game::a::PlatformState

namespace tumblix::game::a {

void MovingPlatform::Awake() {
    // Samples the position once, before any movement. Maps::Build sets the fields before
    // components wake, so the file's values are already in place.
    way_ = ShuttleWay::From(transform().position(), relativeEndpoint, _extendDuration, _returnDuration);
}

void MovingPlatform::Start() {
    SetState(std::make_shared<PlatformState::Initial>(*this));
}

void MovingPlatform::FixedUpdate() {
    if (!platformIsMoving) return;
    Transform& t = transform();
    // At speed 2 with a fixed step of 0.02 s, the platform covers 0.04 units per tick.
    t.SetPosition(MoveTowards(t.position(), move.targetPosition, move.speed * Time::fixedDeltaTime()));
    if (Approximately(t.position(), move.targetPosition)) {
        // Cleared before the state changes, so that a new state raising the flag is not undone.
        platformIsMoving = false;
        SetState(move.newState);
    }
}

void MovingPlatform::RegisterMapFields() {
    // The lower bound of 0 rejects negative times but allows zero.
    MapComponents::Register<MovingPlatform>("a.MovingPlatform", [](MapFields<MovingPlatform>& f) {
        f.Float("initialDelay", &MovingPlatform::initialDelay, 0)
            .Float("endDelay", &MovingPlatform::endDelay, 0)
            .Float("startDelay", &MovingPlatform::startDelay, 0)
            .Float("_returnDuration", &MovingPlatform::_returnDuration, 0)
            .Float("_extendDuration", &MovingPlatform::_extendDuration, 0)
            .Vec3("relativeEndpoint", &MovingPlatform::relativeEndpoint);
    });
}

} // namespace tumblix::game::a
