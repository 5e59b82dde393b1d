// The way of a platform that shuttles between where it starts and an offset end point, with the speed of
// each direction from its duration.
#pragma once

#include "engine/math/Math.h"

namespace tumblix::game {

struct ShuttleWay {
    Vector3 start{0, 0, 0};
    Vector3 end{0, 0, 0};
    float extendSpeed = 0; // units per second
    float returnSpeed = 0;

    static ShuttleWay From(const Vector3& start, const Vector3& relativeEnd, float extendDuration,
                           float returnDuration) {
        const float distance = Distance(start, start + relativeEnd);
        return {start, start + relativeEnd, distance / extendDuration, distance / returnDuration};
    }
};

} // namespace tumblix::game
