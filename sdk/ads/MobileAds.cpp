/*
 * Simulates an ad service with one worker thread that runs queued tasks in order of due time.
 * LoadAd and Show take the next scripted outcome on the caller's thread and queue a closure, which
 * the worker later runs to raise the ad's handlers. Queue, scripts, counters and configuration sit
 * in one State behind one mutex, while an Ad guards its own flags and handlers with a recursive
 * one. Tasks queued before Initialize wait until it starts the worker; Reset stops the worker and
 * clears the state.
 */
#include "sdk/ads/MobileAds.h"

#include "engine/core/Engine.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

namespace tumblix::ads {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Task {
    SteadyClock::time_point due;
    // Breaks ties, so that tasks due at the same instant run in the order they were queued.
    std::uint64_t order;
    std::function<void()> fn;
};

struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::thread worker;
    bool stopping = false;
    bool running = false; // a task is being run
    std::uint64_t order = 0;
    std::vector<Task> tasks;
    // Load completions kept out of tasks while holdLoads is set, so neither the worker nor
    // WaitIdle sees them.
    std::vector<std::function<void()>> held;

    AdsConfig config;
    std::map<AdKind, std::deque<LoadScript>> loadScripts;
    std::map<AdKind, std::deque<ShowScript>> showScripts;
    std::map<AdKind, int> loads;
    std::map<AdKind, int> shows;
    bool pauseOnBackground = false;
    RequestConfiguration requestConfiguration;

    // Destroying a std::thread that is still joinable terminates the program, so the worker is
    // joined first.
    ~State() { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex so that the worker cannot miss it between testing the flag and
            // starting to wait.
            stopping = true;
        }
        wake.notify_all();
        // Joined without the lock, which the worker must take again after a task before it can see
        // stopping. Tasks not yet begun are dropped below.
        if (worker.joinable()) worker.join();
        std::lock_guard lock(mutex);
        tasks.clear();
        held.clear();
        // Lowered again so that the loop of a worker started by a later Initialize runs.
        stopping = false;
    }

    // With the lock held.
    void Schedule(double seconds, std::function<void()> fn) {
        const auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                  std::chrono::duration<double>(seconds));
        tasks.push_back({due, ++order, std::move(fn)});
        wake.notify_all();
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (tasks.empty()) {
                idle.notify_all();
                wake.wait(lock);
                continue;
            }
            // The list is unsorted, so the earliest task is searched for each time: one due in 0.1
            // s runs before one queued earlier but due in 0.5 s.
            auto next = std::min_element(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next->due > SteadyClock::now()) {
                // A copy: the wait reads its deadline again after waking, when a task scheduled meanwhile
                // may have moved the queue.
                const SteadyClock::time_point due = next->due;
                wake.wait_until(lock, due);
                continue;
            }
            // Moved out first, because erase invalidates the iterator.
            auto fn = std::move(next->fn);
            tasks.erase(next);
            // The task has left the list but is not finished; this flag keeps WaitIdle from
            // returning in between.
            running = true;
            // The mutex is not recursive, and a handler run by the task may call LoadAd or Show,
            // which lock it.
            lock.unlock();
            fn();
            lock.lock();
            running = false;
        }
        idle.notify_all();
    }
};

State& S() {
    static State s;
    static const bool hooked = [] {
        Engine::onReset().Add([] { MobileAds::Reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

// Takes the front of the script, or the fallback once it is used up: with loads scripted as Fail,
// Fail, the first two loads of that kind fail and the third succeeds.
template <class T> T Next(std::deque<T>& script, T otherwise) {
    if (script.empty()) return otherwise;
    T v = script.front();
    script.pop_front();
    return v;
}

} // namespace

Ad::Ad(AdKind kind, std::string unitId) : kind_(kind), unitId_(std::move(unitId)) {}

void Ad::SetHandlers(Handlers handlers) {
    std::lock_guard lock(mutex_);
    handlers_ = std::move(handlers);
}

bool Ad::IsLoaded() const {
    std::lock_guard lock(mutex_);
    // Both flags count, since a load that finishes after Destroy still sets loaded_.
    return loaded_ && !destroyed_;
}

bool Ad::destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

void Ad::MarkLoaded(bool loaded) {
    std::lock_guard lock(mutex_);
    loaded_ = loaded;
}

void Ad::Destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    loaded_ = false;
    handlers_ = {};
}

void Ad::LoadAd(const AdRequest&) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    ++s.loads[kind_];
    MarkLoaded(false);
    // The outcome is used up by the call, not by its completion, so scripts match the order of
    // LoadAd calls.
    const LoadScript outcome = Next(s.loadScripts[kind_], LoadScript::Succeed);
    // The ad must be owned by a shared_ptr, as the Create functions make it. The weak pointer lets
    // it go while a load is pending; the task then raises nothing.
    std::weak_ptr<Ad> weak = shared_from_this();
    auto finish = [weak, outcome] {
        auto ad = weak.lock();
        if (!ad) return;
        if (outcome == LoadScript::Succeed) {
            ad->MarkLoaded(true);
            ad->Raise(&Handlers::loaded);
        } else {
            ad->Raise(&Handlers::failedToLoad, AdError{"No fill."});
        }
    };
    if (s.config.holdLoads)
        s.held.push_back(std::move(finish));
    else
        s.Schedule(s.config.loadDelaySeconds, std::move(finish));
}

void Ad::Show() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    ++s.shows[kind_];
    const ShowScript outcome = Next(s.showScripts[kind_], ShowScript::Normal);
    // Copied under the lock because the task runs without it; a later Configure does not alter
    // this show.
    const AdsConfig config = s.config;
    std::weak_ptr<Ad> weak = shared_from_this();
    // Decided at the call: a load that completes before the task runs does not turn this show into
    // a success.
    const bool wasLoaded = IsLoaded();
    s.Schedule(0, [weak, outcome, config, wasLoaded] {
        auto ad = weak.lock();
        if (!ad) return;
        if (!wasLoaded || outcome == ShowScript::FailToShow) {
            ad->Raise(&Handlers::failedToShow,
                      AdError{wasLoaded ? "The ad could not be shown." : "Not loaded."});
            return;
        }
        // One show's events are raised as one sequence: a Destroy on the main thread meanwhile waits, so
        // a show's events reach the game whole.
        auto hold = ad->Hold();
        // A show uses up the load, so IsLoaded is already false when the opening handler runs, and
        // another LoadAd is needed.
        ad->MarkLoaded(false);
        const bool rewarded = ad->kind() == AdKind::Rewarded;
        const RewardItem reward{config.rewardAmount, config.rewardType};
        ad->Raise(&Handlers::opening);
        ad->Raise(&Handlers::impression);
        // The default 1500 micros in USD is 0.0015 dollars.
        ad->Raise(&Handlers::paid, AdValue{config.paidValueMicros, config.paidCurrency});
        if (rewarded && outcome == ShowScript::Normal) ad->Raise(&Handlers::earnedReward, reward);
        ad->Raise(&Handlers::closed);
        if (rewarded && outcome == ShowScript::RewardAfterClose) ad->Raise(&Handlers::earnedReward, reward);
    });
}

void MobileAds::SetiOSAppPauseOnBackground(bool pause) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.pauseOnBackground = pause;
}

void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.requestConfiguration = configuration;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A repeated Initialize keeps the running worker but still queues its own onComplete. After
    // Reset the joined thread is no longer joinable, so a new one starts.
    if (!s.worker.joinable()) s.worker = std::thread([&s] { s.Run(); });
    s.Schedule(s.config.initDelaySeconds, [fn = std::move(onComplete)] {
        if (fn) fn(InitializationStatus{});
    });
}

bool MobileAds::initialized() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // True once the worker is started, which is before onComplete has run.
    return s.worker.joinable();
}

AdPtr MobileAds::CreateInterstitial(const std::string& unitId) {
    return std::make_shared<Ad>(AdKind::Interstitial, unitId);
}

AdPtr MobileAds::CreateRewarded(const std::string& unitId) {
    return std::make_shared<Ad>(AdKind::Rewarded, unitId);
}

void MobileAds::Configure(const AdsConfig& config) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.config = config;
}

void MobileAds::ScriptLoads(AdKind kind, std::vector<LoadScript> outcomes) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.loadScripts[kind].insert(s.loadScripts[kind].end(), outcomes.begin(), outcomes.end());
}

void MobileAds::ScriptShows(AdKind kind, std::vector<ShowScript> outcomes) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.showScripts[kind].insert(s.showScripts[kind].end(), outcomes.begin(), outcomes.end());
}

void MobileAds::ReleaseHeldLoads() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Queued with no delay in the order they were held, which the order number preserves.
    for (auto& fn : s.held)
        s.Schedule(0, std::move(fn));
    s.held.clear();
}

bool MobileAds::WaitIdle(double timeoutSeconds) {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    if (!s.worker.joinable()) return s.tasks.empty();
    // A delayed task counts as work even before it is due, so this also waits out load delays.
    // Call it from a thread other than the worker, whose running flag would hold it until the
    // timeout.
    return s.idle.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return s.tasks.empty() && !s.running; });
}

bool MobileAds::pauseOnBackground() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.pauseOnBackground;
}

RequestConfiguration MobileAds::requestConfiguration() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.requestConfiguration;
}

int MobileAds::loadsStarted(AdKind kind) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.loads[kind];
}

int MobileAds::showsStarted(AdKind kind) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.shows[kind];
}

void MobileAds::Reset() {
    auto& s = S();
    // Comes before the lock, since Stop takes the same mutex itself.
    s.Stop();
    std::lock_guard lock(s.mutex);
    s.config = {};
    s.loadScripts.clear();
    s.showScripts.clear();
    s.loads.clear();
    s.shows.clear();
    s.pauseOnBackground = false;
    s.requestConfiguration = {};
}

} // namespace tumblix::ads
