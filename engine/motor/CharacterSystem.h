// Steps every enabled platform mover and character motor once per physics step, before the physics world:
// movers asked for their goals, motors' first phase, movers moved, motors' second phase.
#pragma once

#include <vector>

namespace tumblix {

class CharacterMotor;
class PlatformMover;

class CharacterSystem {
public:
    // The first registration hooks the system into the engine (EngineSystem).
    static void Register(CharacterMotor& motor);
    static void Unregister(CharacterMotor& motor);
    static void Register(PlatformMover& mover);
    static void Unregister(PlatformMover& mover);

    // One step of everything registered (the engine's physics step calls it with the fixed step).
    static void Simulate(float deltaTime);

    static int motorCount();
    static int moverCount();
};

} // namespace tumblix
