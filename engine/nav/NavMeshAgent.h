// An agent that walks its object along the navigation mesh toward a destination, each frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace tumblix {

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;       // top speed, units per second
    float angularSpeed = 120; // turning, degrees per second (about the world up axis)
    float acceleration = 8;   // units per second squared
    float stoppingDistance = 0;
    float baseOffset = 0;    // height of the object's pivot above the mesh
    bool autoBraking = true; // slow down to stop at the destination
    bool updateRotation = true;

    // Plans a path from where the agent stands; false if there is no mesh or no way to get closer.
    // Without a mesh yet the destination is kept and planned once one is built.
    bool SetDestination(const Vector3& target);
    Vector3 destination() const { return destination_; }
    void ResetPath();
    // Places the agent on the mesh at the nearest point to position, dropping its path.
    bool Warp(const Vector3& position);

    bool hasPath() const { return !corners_.empty(); }
    bool pathPending() const { return pending_; }
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    bool isOnNavMesh() const { return placed_; }
    // Along the path from the agent to its end; infinity while no path is known.
    float remainingDistance() const;
    Vector3 velocity() const { return velocity_; }
    Vector3 nextPosition() const { return onMesh_; }
    const std::vector<Vector3>& corners() const { return corners_; }

    void Awake() override;
    void Update() override;
    std::string TypeName() const override { return "NavMeshAgent"; }

private:
    bool Place();
    bool Plan();
    Vector3 onMesh_{0, 0, 0};
    Vector3 destination_{0, 0, 0};
    Vector3 velocity_{0, 0, 0};
    std::vector<Vector3> corners_; // still ahead; corners_[0] is the next one
    std::uint64_t meshVersion_ = 0;
    bool placed_ = false;
    bool pending_ = false;
    bool stopped_ = false;
};

} // namespace tumblix
