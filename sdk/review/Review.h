// Stand-in for the store's in-app review flow: a request that yields review information and a launch that
// takes it. Both complete on a later frame, with or without an error as configured; every call is recorded.
#pragma once

#include "engine/core/Task.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tumblix::review {

// What a successful request hands back; needed by the launch.
struct ReviewInfo {
    std::string token;
};

struct ReviewConfig {
    bool requestFails = false;
    bool launchFails = false;
    // Frames before a request or a launch completes (0: the next main-thread drain).
    int delayFrames = 0;
};

enum class ReviewCall { Request, Launch };

struct ReviewError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ReviewManager {
public:
    // Completes with the information, or faults with ReviewError.
    Task<ReviewInfo> RequestReviewFlow();
    // Completes, or faults with ReviewError.
    Task<> LaunchReviewFlow(const ReviewInfo& info);

    // For the whole process until the engine's Reset.
    static void Configure(const ReviewConfig& config);
    static const std::vector<ReviewCall>& Calls();
    static void Clear();
};

} // namespace tumblix::review
