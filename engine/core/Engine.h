// The engine loop: one process is one client; a frame runs input, the physics steps due, updates, routines,
// tweens, after-updates, network dispatch, destruction and scene loads, in that order, then the drawing.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Time.h"

#include <functional>
#include <memory>

namespace tumblix {

// Where engine systems (physics, motor, tweens, network) hook into the frame.
enum class Phase {
    PollEvents,      // first of all, before the frame's input takes effect: the window feeds input here
    FrameStart,      // after input and the main-thread queue, before the physics steps
    BeforeFixed,     // each physics step, before the components' FixedUpdate
    FixedSimulate,   // each physics step, after FixedUpdate: motors, then the physics world
    AfterUpdate,     // after Update and routines: tweens and delayed calls
    AfterLateUpdate, // after LateUpdate: network dispatch
    Render           // last, after destruction and scene loads: the window draws the frame
};

class Engine {
public:
    // Puts the engine on this clock (tests pass a ManualClock) and resets time; objects are kept.
    static void SetClock(std::shared_ptr<Clock> clock);
    static Clock& clock();

    // One frame, with the frame's delta read off the clock.
    static void Frame();
    // Advance the manual clock by dt seconds and run one frame (tests).
    static void Step(double dt = 1.0 / 60.0);
    static void StepFrames(int frames, double dt = 1.0 / 60.0);
    static void StepSeconds(double seconds, double dt = 1.0 / 60.0);

    // The real loop: frames at the target rate until Quit or the limits are reached (0 = no limit).
    static void Run(long maxFrames = 0, double maxSeconds = 0);
    static void Quit();
    static bool quitRequested();

    // Application.targetFrameRate: -1 is the platform default (60 here).
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Destroys every scene and object, stops routines and timers, resets time (tests, shutdown).
    static void Reset();
    // True while Reset tears the run down: a component's disable can tell the end of the run from a scene
    // change or a hidden panel.
    static bool resetting();

    static CallbackToken AddSystem(Phase phase, int order, std::function<void()> fn);
    static void RemoveSystem(CallbackToken& token);

    // True while the frame's callbacks run (scene loads then wait for the end of the frame).
    static bool inFrame();

    // Raised by Reset before anything is destroyed (systems drop per-run state).
    static CallbackList<>& onReset();
};

} // namespace tumblix
