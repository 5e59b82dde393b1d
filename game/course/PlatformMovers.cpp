/*
 * Supplies platform movers with goal poses. Start registers a component as the controller, after
 * which UpdateMovement fills in the goal position and rotation for each step. PlatformMove places
 * its goal between two anchors, while the other controllers work from the current transform, so
 * their motion builds up from one step to the next.
 */
#include "game/course/PlatformMovers.h"

#include "engine/math/Math.h"
#include "game/course/CourseLog.h"
#include "game/course/MapFormat.h"

#include <algorithm>

namespace tumblix::game {
namespace {

// Makes the component the controller of the mover on its object; without one it stays inert.
void Drive(Component& self, MoverController& controller) {
    // Callers pass the same object twice: once as the component to search from, once as the
    // controller interface to register.
    if (auto* mover = self.GetComponent<PlatformMover>())
        mover->SetController(&controller);
    else
        LogInert(self, "PlatformMover");
}

} // namespace

void PlatformMove::Start() {
    if (!position1 || !position2) {
        LogInert(*this, "anchors");
        return;
    }
    Drive(*this, *this);
}

void PlatformMove::UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) {
    // Checked again on each step, since an anchor reference may become empty after Start.
    if (!position1 || !position2) return;
    float step;
    // The ends choose the direction and `forward` remembers it in between. At speed 0.5 and steps
    // of 0.02 s, delta changes by 0.01: from 0.995 it reaches 1.005, the position is clamped to
    // the anchor, and the next step turns back.
    if (delta >= 1) {
        forward = false;
        step = -deltaTime;
    } else if (delta <= 0) {
        forward = true;
        step = deltaTime;
    } else {
        step = forward ? deltaTime : -deltaTime;
    }
    delta += step * speed;
    const Transform& a = position1->transform();
    const Transform& b = position2->transform();
    goalPosition = a.position() + (b.position() - a.position()) * std::clamp(delta, 0.0f, 1.0f);
    goalRotation = Lerp(a.rotation(), b.rotation(), delta);
}

void PlatformRotate::Start() {
    Drive(*this, *this);
}

void PlatformRotate::UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) {
    // The target is rebuilt from the current rotation, so the turns add up while delta raises
    // their size. At speed 0.5 and steps of 0.02 s, the tenth step has a weight of about 0.1.
    delta += speed * deltaTime;
    goalPosition = transform().position();
    Quaternion current = transform().rotation();
    goalRotation = Lerp(current, current * Euler(rotaion), delta);
}

void PlatformSliding::Start() {
    Drive(*this, *this);
}

void PlatformSliding::UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float) {
    goalRotation = transform().rotation();
    // The offset is not scaled by time, so the drift depends on the step rate: 0.1 units at 50
    // steps per second makes 5 units per second.
    goalPosition = transform().position() + offsetPosition;
}

void MoverTestDemo::Start() {
    for (PlatformMover* mover : gameObject().GetComponentsInChildren<PlatformMover>())
        if (mover->enabled()) mover->SetController(this);
    // The object's own mover is set even when disabled, unlike those handled by the loop.
    if (auto* own = GetComponent<PlatformMover>())
        own->SetController(this);
    else
        LogInert(*this, "PlatformMover");
}

void MoverTestDemo::UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) {
    goalPosition = transform().position();
    // Scaling by the step time makes the rate independent of the step length: 90 degrees per
    // second over 0.02 s turns 1.8 degrees.
    goalRotation = transform().rotation() * Euler(rotaion * deltaTime);
}

void PlatformMove::RegisterMapFields() {
    MapComponents::Register<PlatformMove>("PlatformMove", [](MapFields<PlatformMove>& f) {
        f.Object("position1", &PlatformMove::position1)
            .Object("position2", &PlatformMove::position2)
            .Float("speed", &PlatformMove::speed, 0, 10)
            .Float("VizualizeProgress", &PlatformMove::VizualizeProgress, 0, 1);
    });
}

void PlatformRotate::RegisterMapFields() {
    MapComponents::Register<PlatformRotate>("PlatformRotate", [](MapFields<PlatformRotate>& f) {
        f.Vec3("rotaion", &PlatformRotate::rotaion).Float("speed", &PlatformRotate::speed, 0, 10);
    });
}

void PlatformSliding::RegisterMapFields() {
    MapComponents::Register<PlatformSliding>("PlatformSliding", [](MapFields<PlatformSliding>& f) {
        f.Vec3("offsetPosition", &PlatformSliding::offsetPosition);
    });
}

void MoverTestDemo::RegisterMapFields() {
    MapComponents::Register<MoverTestDemo>(
        "MoverTestDemo", [](MapFields<MoverTestDemo>& f) { f.Vec3("rotaion", &MoverTestDemo::rotaion); });
}

void PlatfromRotateClamp::RegisterMapFields() {
    MapComponents::Register<PlatfromRotateClamp>("PlatfromRotateClamp");
}

} // namespace tumblix::game
