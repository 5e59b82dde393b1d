// A camera dolly track (waypoints in its object's space) and a cart that runs along it by itself, its
// position in normalised units: 0 at the first waypoint, exactly 1 at the last.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <vector>

namespace tumblix {

class DollyPath : public Component {
public:
    void SetWaypoints(std::vector<Vector3> localPoints) { waypoints_ = std::move(localPoints); }
    const std::vector<Vector3>& waypoints() const { return waypoints_; }
    // Length in the path's own space.
    float PathLength() const;
    // World point at a fraction of the length, clamped to 0..1; the object's position without waypoints.
    Vector3 EvaluatePosition(float normalized) const;

private:
    std::vector<Vector3> waypoints_;
};

class DollyCart : public Component {
public:
    Ref<DollyPath> path;
    float speed = 0; // normalised units per second of game time

    float position() const { return position_; }
    // Clamped to 0..1; the cart moves there at once.
    void SetPosition(float position);

    void Update() override;

private:
    void Place();
    float position_ = 0;
};

} // namespace tumblix
