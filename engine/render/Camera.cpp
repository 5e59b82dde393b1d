/*
 * Turns a transform's pose, a vertical field of view and two clip planes into rays, screen points
 * and matrices, and keeps the list of enabled cameras. The view calculations read pose and angle
 * through the drawn methods, so picking and drawing use the same shaken view. Those methods ask
 * main() which camera the shake belongs to, and main() searches the list that OnEnable and
 * OnDisable maintain.
 */
#include "engine/render/Camera.h"

#include "engine/av/CameraEffects.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace tumblix {

namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> list;
    return list;
}
CameraShake ShakeOf(const Camera& c) {
    return &c == Camera::main() ? CameraEffects::Current() : CameraShake{};
}
} // namespace

Vector3 Camera::drawnPosition() const {
    const CameraShake s = ShakeOf(*this);
    const Vector3 p = transform().position();
    // The offset is in the camera's own axes, so it is turned by the transform's rotation before
    // being added; the roll plays no part here.
    return s.offset == Vector3Zero ? p : p + Rotate(transform().rotation(), s.offset);
}

Quaternion Camera::drawnRotation() const {
    const CameraShake s = ShakeOf(*this);
    const Quaternion q = transform().rotation();
    // Multiplying on the right rolls about the camera's own forward axis, so the view tilts
    // without changing where it looks.
    return s.roll == 0 ? q : q * AngleAxis(s.roll, Vector3Forward);
}

float Camera::drawnFieldOfView() const {
    const CameraShake s = ShakeOf(*this);
    // Clamped after the sum, so 175 with an effect of 10 gives 179 and the tangent of the half
    // angle stays finite.
    return s.fieldOfView == 0 ? fieldOfView_ : std::clamp(fieldOfView_ + s.fieldOfView, 1.0f, 179.0f);
}

void Camera::SetFieldOfView(float degrees) {
    // Tested first because std::clamp lets NaN through; a refused value leaves the old angle in
    // place.
    if (!std::isfinite(degrees)) {
        Debug::LogError("Camera '" + gameObject().name() + "': field of view must be finite");
        return;
    }
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane)) {
        Debug::LogError("Camera '" + gameObject().name() + "': clip planes must be finite");
        return;
    }
    // The near plane is settled first because the far plane's lower limit depends on it: (5, 2)
    // becomes 5 and 5.01.
    near_ = std::max(nearPlane, 0.01f);
    far_ = std::max(farPlane, near_ + 0.01f);
}

int Camera::pixelWidth() const {
    return Screen::width();
}

int Camera::pixelHeight() const {
    return Screen::height();
}

float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Ray Camera::ScreenPointToRay(const Vector3& screenPoint) const {
    const float tanHalf = std::tan(drawnFieldOfView() * Mathf::Deg2Rad * 0.5f);
    const float nx = 2 * screenPoint.x / static_cast<float>(pixelWidth()) - 1;
    const float ny = 2 * screenPoint.y / static_cast<float>(pixelHeight()) - 1;
    // With z at 1, scaling by the near distance puts the origin on the near plane. The middle of
    // the screen gives (0, 0, 1), which is straight ahead.
    const Vector3 local(nx * tanHalf * aspect(), ny * tanHalf, 1);
    const Quaternion rot = drawnRotation();
    Ray ray;
    ray.origin = drawnPosition() + Rotate(rot, local * near_);
    ray.direction = Normalized(Rotate(rot, local));
    return ray;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 local = Rotate(Inverse(drawnRotation()), world - drawnPosition());
    const float tanHalf = std::tan(drawnFieldOfView() * Mathf::Deg2Rad * 0.5f);
    // A point level with the camera has no projection, so the division is skipped. Behind the
    // camera the negative z mirrors x and y, so callers must check the sign of z before using the
    // pixels.
    if (std::abs(local.z) < 1e-6f) return {0, 0, local.z};
    const float nx = local.x / (local.z * tanHalf * aspect());
    const float ny = local.y / (local.z * tanHalf);
    return {(nx + 1) * 0.5f * static_cast<float>(pixelWidth()),
            (ny + 1) * 0.5f * static_cast<float>(pixelHeight()), local.z};
}

glm::mat4 Camera::ViewMatrix() const {
    // The engine's camera space looks down +z; OpenGL's looks down -z, hence the flip.
    const glm::mat4 world = glm::translate(glm::mat4(1), drawnPosition()) * glm::mat4_cast(drawnRotation());
    return glm::scale(glm::mat4(1), Vector3(1, 1, -1)) * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(drawnFieldOfView() * Mathf::Deg2Rad, aspect(), near_, far_);
}

// The strict comparison gives a tie in depth to the camera enabled first.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : Cameras())
        if (c->CompareTag(kMainCameraTag) && (!best || c->depth_ > best->depth_)) best = c;
    return best;
}

const std::vector<Camera*>& Camera::allCameras() {
    return Cameras();
}

void Camera::OnEnable() {
    Cameras().push_back(this);
}

void Camera::OnDisable() {
    auto& list = Cameras();
    // Keeps the order of the others, which main() relies on for ties.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace tumblix
