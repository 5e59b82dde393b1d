/*
 * Imitates a review flow without a store: each call is recorded at once, its outcome is decided
 * from the shared configuration, and Later completes the returned task through the main-thread
 * queue. A launch needs the token that a successful request delivered.
 */
#include "sdk/review/Review.h"

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"

#include <functional>
#include <memory>

namespace tumblix::review {

namespace {

struct State {
    ReviewConfig config;
    std::vector<ReviewCall> calls;
    int issued = 0;
    State() {
        Engine::onReset().Add([this] {
            config = {};
            calls.clear();
            issued = 0;
        });
    }
};

State& S() {
    static State s;
    return s;
}

// Runs fn after the configured number of frames, through the main-thread queue.
void Later(int frames, std::function<void()> fn) {
    // Each step posts the next with one frame less: 2 posts 1, 1 posts 0, and 0 posts fn itself,
    // so fn is the third post.
    if (frames <= 0) {
        MainThreadQueue::Post(std::move(fn));
        return;
    }
    MainThreadQueue::Post([frames, fn = std::move(fn)]() mutable { Later(frames - 1, std::move(fn)); });
}

template <class T> void Fail(TaskSource<T>& source, const char* what) {
    source.SetException(std::make_exception_ptr(ReviewError(what)));
}

} // namespace

Task<ReviewInfo> ReviewManager::RequestReviewFlow() {
    State& s = S();
    s.calls.push_back(ReviewCall::Request);
    auto source = std::make_shared<TaskSource<ReviewInfo>>();
    // Decided now, so a Configure made while the request is pending does not change its outcome.
    const bool fails = s.config.requestFails;
    // The first token is "review-1"; the count starts again after an engine reset but not after
    // Clear.
    const std::string token = "review-" + std::to_string(++s.issued);
    Later(s.config.delayFrames, [source, fails, token] {
        if (fails)
            Fail(*source, "review request failed");
        else
            source->SetResult(ReviewInfo{token});
    });
    return source->task();
}

Task<> ReviewManager::LaunchReviewFlow(const ReviewInfo& info) {
    State& s = S();
    s.calls.push_back(ReviewCall::Launch);
    auto source = std::make_shared<TaskSource<>>();
    // Information without a token, such as a default-made ReviewInfo, fails like a configured
    // launch failure.
    const bool fails = s.config.launchFails || info.token.empty();
    Later(s.config.delayFrames, [source, fails] {
        if (fails)
            Fail(*source, "review launch failed");
        else
            source->SetResult();
    });
    return source->task();
}

void ReviewManager::Configure(const ReviewConfig& config) {
    S().config = config;
}

const std::vector<ReviewCall>& ReviewManager::Calls() {
    return S().calls;
}

void ReviewManager::Clear() {
    S().calls.clear();
}

} // namespace tumblix::review
