/*
 * Starts coroutines on components and steps the engine by hand, then compares what they traced or
 * counted with the frame each wait should end in. Most bodies write into locals of the test
 * through pointers, so those locals must outlive the last step that can resume them. A body runs
 * inside StartCoroutine up to its first real suspension, so counts are one higher than the number
 * of frames stepped. The later tests cover real-time timers and the queue through which other
 * threads hand work to the main thread.
 */
#include "engine/core/Routine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineTest.h"

#include <thread>

using namespace tumblix;
using tumblix::testing::Trace;

namespace {

class Host : public Component {};

class RoutineTest : public tumblix::testing::EngineTest {
protected:
    Host& MakeHost(const std::string& name = "host") { return GameObject::Create(name).AddComponent<Host>(); }
};

// Takes a function that makes the awaiter, not the awaiter itself, so the wait is created inside
// the running body, after the "begin" line. Both parameters are by value and so live in the
// coroutine frame across the suspension.
Routine Waits(std::string tag, std::function<detail::WaitAwaiter()> wait) {
    Trace::Add(tag + " begin");
    co_await wait();
    Trace::Add(tag + " end @" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, EachWaitResumesAtItsMoment) {
    Time::SetTimeScale(0.5f);
    auto& h = MakeHost();
    // Frames of 0.1 s: game time advances 0.05 per frame, unscaled time 0.1.
    h.StartCoroutine(Waits("game", [] { return WaitForSeconds(0.2); }));             // 4 frames of game time
    h.StartCoroutine(Waits("unscaled", [] { return WaitForSecondsUnscaled(0.2); })); // 2 frames
    h.StartCoroutine(Waits("real", [] { return WaitForSecondsRealtime(0.3); }));     // 3 frames
    h.StartCoroutine(Waits("frame", [] { return NextFrame(); }));
    h.StartCoroutine(Waits("real0", [] { return WaitForSecondsRealtime(0); })); // at once
    // No frame has been stepped yet: each body ran to its first suspension within StartCoroutine.
    // The real-time wait of 0 does not suspend, so its end is already traced in frame 0.
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"game begin", "unscaled begin", "real begin",
                                                        "frame begin", "real0 begin", "real0 end @0"}));
    Trace::Clear();
    Engine::StepFrames(5, 0.1);
    EXPECT_EQ(Trace::Lines(),
              (std::vector<std::string>{"frame end @1", "unscaled end @2", "real end @3", "game end @4"}));
}

TEST_F(RoutineTest, GameTimeWaitsStopWhilePaused) {
    auto& h = MakeHost();
    h.StartCoroutine(Waits("game", [] { return WaitForSeconds(0.1); }));
    Time::SetTimeScale(0);
    // Twenty frames would cover the 0.1 s wait many times over, yet at scale 0 they add no game
    // time, so the "begin" line stays alone.
    Engine::StepFrames(20, 0.1);
    EXPECT_EQ(Trace::Lines().size(), 1u);
    Time::SetTimeScale(1);
    Engine::StepFrames(2, 0.1);
    EXPECT_EQ(Trace::Lines().size(), 2u);
}

// Counts its own start as well as each resume: after k frames *n is k + 1. It has no end of its
// own, so it runs until it is stopped or its owner goes.
Routine Counter(int* n) {
    while (true) {
        ++*n;
        co_await NextFrame();
    }
}

TEST_F(RoutineTest, RoutinesDieWithDeactivationAndDestructionTasksOnlyWithDestruction) {
    auto& h = MakeHost();
    int routineTicks = 0, taskTicks = 0;
    h.StartCoroutine(Counter(&routineTicks));
    h.StartTask(Counter(&taskTicks));
    Engine::StepFrames(2);
    EXPECT_EQ(routineTicks, 3);
    h.gameObject().SetActive(false);
    Engine::StepFrames(2);
    EXPECT_EQ(routineTicks, 3) << "deactivation stops a routine for good";
    h.gameObject().SetActive(true);
    Engine::StepFrames(1);
    EXPECT_EQ(routineTicks, 3);
    // One at the start, then 2 + 2 + 1 frames, the middle two of them inactive: 6. The routine
    // stayed at 3, as reactivation does not revive it.
    EXPECT_EQ(taskTicks, 6) << "a task runs on while its object is inactive";
    Destroy(&h.gameObject());
    Engine::StepFrames(2);
    // The task still gets one resume in the frame after Destroy, 6 to 7, and none in the second.
    EXPECT_EQ(taskTicks, 7);
    EXPECT_EQ(Routines::Count(), 0);

    LogCapture log;
    auto& hidden = MakeHost("hidden");
    hidden.gameObject().SetActive(false);
    EXPECT_FALSE(hidden.StartCoroutine(Counter(&routineTicks)));
    EXPECT_TRUE(log.Contains("inactive"));
}

// Stops the routine while its own body is on the stack. The body can't be torn down there, so it
// runs on to the co_await and the second increment is not reached.
Routine StopsItself(Host* h, int* n) {
    ++*n;
    h->StopAllCoroutines();
    co_await NextFrame();
    ++*n;
}

Routine Child(int* n) {
    co_await NextFrame();
    ++*n;
    co_await NextFrame();
    ++*n;
}

Routine Parent(int* n, std::vector<int>* seen) {
    co_await Child(n);
    seen->push_back(*n);
    co_await Child(n);
    seen->push_back(*n);
}

Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, StopNestedAndFailingRoutines) {
    auto& h = MakeHost();
    int n = 0;
    h.StartCoroutine(StopsItself(&h, &n));
    Engine::StepFrames(2);
    EXPECT_EQ(n, 1) << "a routine that stops itself ends at its next wait";

    int m = 0;
    std::vector<int> seen;
    h.StartCoroutine(Parent(&m, &seen));
    Engine::StepFrames(6);
    // Each Child waits two frames and adds 2, and Parent goes on once the child has finished: 2,
    // then 4. Six frames leave some to spare.
    EXPECT_EQ(seen, (std::vector<int>{2, 4}));

    int k = 0;
    auto handle = h.StartCoroutine(Counter(&k));
    Engine::StepFrames(1);
    h.StopCoroutine(handle);
    Engine::StepFrames(3);
    EXPECT_EQ(k, 2);

    LogCapture log;
    h.StartCoroutine(Throws());
    // The exception must end the routine and reach the log without escaping from StepFrames, or
    // the test itself would fail here.
    Engine::StepFrames(2);
    EXPECT_TRUE(log.Contains("routine failed"));
    EXPECT_EQ(Routines::Count(), 0);
}

Routine HidesOwner(Host* h) {
    h->gameObject().SetActive(false);
    co_await NextFrame();
}

Routine EndsAtOnce() {
    co_return;
}

TEST_F(RoutineTest, AStoppedRoutineEndsAtAWaitThatWouldGoOnAtOnce) {
    struct Case {
        const char* name;
        // The host comes in as a parameter because a lambda's captures live in the closure, not in
        // the coroutine frame. A parameter is copied into the frame and stays valid after the
        // call.
        std::function<Routine(Host*)> body;
    };
    const std::vector<Case> cases = {
        {"its child hides the owner",
         [](Host* h) -> Routine {
             // Waiting first puts the hiding into a later frame's resume, outside StartCoroutine.
             // The other two cases stop while StartCoroutine is still running the body.
             co_await NextFrame();
             co_await HidesOwner(h);
             Trace::Add("went on");
         }},
        {"stopped, then a child that ends at once",
         [](Host* h) -> Routine {
             h->StopAllCoroutines();
             co_await EndsAtOnce();
             Trace::Add("went on");
         }},
        {"stopped, then a real-time wait of 0",
         [](Host* h) -> Routine {
             h->StopAllCoroutines();
             co_await WaitForSecondsRealtime(0);
             Trace::Add("went on");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset comes before MakeHost, so each case has a host of its own and Count() sees no
        // routine of the case before.
        Engine::Reset();
        Trace::Clear();
        auto& h = MakeHost();
        h.StartCoroutine(c.body(&h));
        Engine::StepFrames(3);
        EXPECT_TRUE(Trace::Lines().empty());
        EXPECT_EQ(Routines::Count(), 0);
    }
}

TEST_F(RoutineTest, WaitForAnAsyncOperation) {
    SceneManager::Register("Map", -1, [](Scene& s) { s.CreateObject("map"); });
    auto& h = MakeHost();
    h.StartCoroutine([]() -> Routine {
        auto op = SceneManager::LoadSceneAsync("Map", LoadSceneMode::Additive);
        co_await WaitFor(op);
        Trace::Add(GameObject::Find("map") ? "map loaded" : "map missing");
    }());
    Engine::StepFrames(3);
    EXPECT_EQ(Trace::Lines(), (std::vector<std::string>{"map loaded"}));
}

TEST_F(RoutineTest, RealTimersRunOnTheMainThreadAndAreDroppedWithTheirOwner) {
    auto& keep = MakeHost("keep");
    auto& gone = MakeHost("gone");
    std::vector<std::string> ran;
    RealTimers::After(&keep, 0.5, [&] { ran.push_back("keep"); });
    RealTimers::After(&gone, 0.5, [&] { ran.push_back("gone"); });
    // A delay of 0 runs the callback inside After itself, ahead of the two timers registered
    // earlier.
    RealTimers::After(&keep, 0, [&] { ran.push_back("now"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    Destroy(&gone.gameObject());
    Time::SetTimeScale(0); // real time runs on while the game is paused
    // Four frames make 0.4 s, short of the 0.5 s delay; the fifth frame below reaches it.
    Engine::StepFrames(4, 0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    Engine::StepFrames(1, 0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "keep"}));
    EXPECT_EQ(RealTimers::Pending(), 0u);
}

TEST_F(RoutineTest, ARealTimerCancelledByOneDueInTheSameFrameDoesNotRun) {
    auto& h = MakeHost();
    std::vector<std::string> ran;
    // Declared ahead of both timers and captured by reference: the first callback needs an id that
    // exists only after the second After returns, and reads it when it fires.
    std::uint64_t second = 0;
    RealTimers::After(&h, 0.5, [&] {
        ran.push_back("first");
        RealTimers::Cancel(second);
    });
    second = RealTimers::After(&h, 0.5, [&] { ran.push_back("second"); });
    Engine::StepFrames(6, 0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST_F(RoutineTest, MainThreadQueueTakesPostsFromOtherThreadsInOrder) {
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            MainThreadQueue::Post([&order, i] { order.push_back(i); });
    });
    // The join ends all posting before order is read. The worker queues the calls but does not run
    // them, so the vector is touched by the main thread alone.
    worker.join();
    EXPECT_TRUE(order.empty());
    MainThreadQueue::Post([&] { MainThreadQueue::Post([&] { order.push_back(-1); }); });
    Engine::Step();
    // Exactly 100: the outer post ran last in this drain, but the -1 it queued was held back for
    // the next Step.
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    Engine::Step();
    EXPECT_EQ(order.back(), -1) << "a post made while draining waits for the next frame";
}

} // namespace
