/*
 * A path turns a fraction of its length into a world point, and a cart advances its fraction on
 * each update and moves to that point. Segments are measured anew at each evaluation, so changed
 * waypoints count at once.
 */
#include "engine/av/DollyCart.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

float DollyPath::PathLength() const {
    float length = 0;
    for (std::size_t i = 1; i < waypoints_.size(); ++i)
        length += glm::length(waypoints_[i] - waypoints_[i - 1]);
    return length;
}

Vector3 DollyPath::EvaluatePosition(float normalized) const {
    if (waypoints_.empty()) return transform().position();
    const float total = PathLength();
    float remaining = std::clamp(normalized, 0.0f, 1.0f) * total;
    // The last waypoint is the fallback if rounding leaves a remainder just past the final
    // segment.
    Vector3 local = waypoints_.back();
    if (normalized < 1 && total > 0) {
        for (std::size_t i = 1; i < waypoints_.size(); ++i) {
            const float seg = glm::length(waypoints_[i] - waypoints_[i - 1]);
            if (remaining <= seg && seg > 0) {
                // With waypoints at x = 0, 2 and 10 and a fraction of 0.5, remaining is 5, then 3
                // after the first segment, giving 2 + 8 * 3/8 = 5.
                local = waypoints_[i - 1] + (waypoints_[i] - waypoints_[i - 1]) * (remaining / seg);
                break;
            }
            remaining -= seg;
        }
    } else if (total <= 0) {
        local = waypoints_.front();
    }
    return transform().TransformPoint(local);
}

void DollyCart::SetPosition(float position) {
    // std::clamp would let NaN through, so it becomes 0 first.
    position_ = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    Place();
}

void DollyCart::Update() {
    position_ = std::clamp(position_ + speed * Time::deltaTime(), 0.0f, 1.0f);
    Place();
}

void DollyCart::Place() {
    if (auto* p = path.get()) transform().SetPosition(p->EvaluatePosition(position_));
}

} // namespace tumblix
