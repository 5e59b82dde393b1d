// NavMeshAgent: follows the corners of its Detour path at a speed that accelerates, brakes and turns.
#include "engine/nav/NavMeshAgent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

void NavMeshAgent::Awake() {
    // Moved by code every frame: as a kinematic body its collider meets static triggers too.
    if (!GetComponent<Rigidbody>()) {
        auto& rb = gameObject().AddComponent<Rigidbody>();
        rb.SetKinematic(true);
        rb.SetUseGravity(false);
    }
    Place();
}

bool NavMeshAgent::Place() {
    placed_ = NavMesh::available() &&
              NavMesh::SamplePosition(transform().position() - Vector3(0, baseOffset, 0), onMesh_, 4);
    meshVersion_ = NavMesh::version();
    return placed_;
}

bool NavMeshAgent::Plan() {
    pending_ = false;
    std::vector<Vector3> path;
    if (!NavMesh::CalculatePath(onMesh_, destination_, path)) {
        corners_.clear();
        return false;
    }
    // The first corner is where the agent stands.
    corners_.assign(path.size() > 1 ? path.begin() + 1 : path.begin(), path.end());
    return true;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    destination_ = target;
    if (!placed_ && !Place()) {
        pending_ = true;
        return false;
    }
    return Plan();
}

void NavMeshAgent::ResetPath() {
    corners_.clear();
    pending_ = false;
}

bool NavMeshAgent::Warp(const Vector3& position) {
    Vector3 p;
    if (!NavMesh::SamplePosition(position, p, 4)) return false;
    onMesh_ = p;
    placed_ = true;
    meshVersion_ = NavMesh::version();
    corners_.clear();
    pending_ = false;
    velocity_ = Vector3(0, 0, 0);
    transform().SetPosition(onMesh_ + Vector3(0, baseOffset, 0));
    return true;
}

float NavMeshAgent::remainingDistance() const {
    if (pending_ || corners_.empty()) return std::numeric_limits<float>::infinity();
    float d = glm::length(corners_[0] - onMesh_);
    for (std::size_t i = 1; i < corners_.size(); ++i)
        d += glm::length(corners_[i] - corners_[i - 1]);
    return d;
}

void NavMeshAgent::Update() {
    if (meshVersion_ != NavMesh::version()) {
        // A rebuilt mesh: stand on it again and replan what was under way.
        const bool replan = pending_ || !corners_.empty();
        if (Place() && replan) Plan();
    }
    if (!placed_ && !Place()) return;
    if (pending_) Plan();
    const float dt = Time::deltaTime();
    if (dt <= 0) return;

    const float remaining = corners_.empty() ? 0 : remainingDistance();
    float target = 0;
    if (!corners_.empty() && !stopped_ && remaining > stoppingDistance) {
        target = speed;
        if (autoBraking)
            target = std::min(target, std::sqrt(2 * acceleration * (remaining - stoppingDistance)));
    }
    float current = glm::length(velocity_);
    current = target > current ? std::min(target, current + acceleration * dt)
                               : std::max(target, current - acceleration * dt);

    // Walk the corners by the distance of this frame; never past the stopping point.
    float step = std::min(current * dt, std::max(0.0f, remaining - stoppingDistance));
    Vector3 heading(0, 0, 0);
    while (step > 0 && !corners_.empty()) {
        const Vector3 to = corners_[0] - onMesh_;
        const float d = glm::length(to);
        if (d > 1e-6f) heading = to / d;
        if (d <= step) {
            onMesh_ = corners_[0];
            step -= d;
            if (corners_.size() == 1) break; // the end stays as the path's last corner
            corners_.erase(corners_.begin());
        } else {
            onMesh_ += heading * step;
            step = 0;
        }
    }
    // Arrived: nothing left to carry speed into.
    velocity_ = corners_.empty() || remainingDistance() <= stoppingDistance + 1e-4f ? Vector3(0, 0, 0)
                                                                                    : heading * current;
    transform().SetPosition(onMesh_ + Vector3(0, baseOffset, 0));

    const Vector3 flat(velocity_.x, 0, velocity_.z);
    if (updateRotation && glm::length(flat) > 1e-3f)
        transform().SetRotation(RotateTowards(transform().rotation(), LookRotation(flat), angularSpeed * dt));
}

} // namespace tumblix
