// A perspective camera: field of view, clip planes and background; the main camera is the enabled camera
// of highest depth on an active object tagged "MainCamera". Rays and projections follow the engine's
// left-handed convention (the camera looks along its transform's forward, +z) and screen points are pixels
// from the bottom left of the viewport, as Input::mousePosition reports them. They are those of the drawn
// view: the main camera's is moved by the camera effects playing (engine/av/CameraEffects.h).
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <glm/mat4x4.hpp>
#include <vector>

namespace tumblix {

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1}; // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    float fieldOfView() const { return fieldOfView_; } // vertical, degrees
    void SetFieldOfView(float degrees);                // clamped to 1..179
    float nearClipPlane() const { return near_; }      // world units
    float farClipPlane() const { return far_; }
    // The far plane stays beyond the near plane, which stays above zero.
    void SetClipPlanes(float nearPlane, float farPlane);
    const Color& backgroundColor() const { return background_; }
    void SetBackgroundColor(const Color& c) { background_ = c; }
    // Among several main cameras, the highest depth wins.
    float depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }

    // The view as the window draws it: the transform's pose and the field of view, with the camera effects
    // that play while this is the main camera; exactly the transform's and fieldOfView() otherwise.
    Vector3 drawnPosition() const;
    Quaternion drawnRotation() const;
    float drawnFieldOfView() const;

    // The viewport is the whole screen (Screen's size).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // Through a screen point (pixels from the bottom left; z ignored), starting on the near plane.
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    // Pixels from the bottom left, and z the distance in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;

    // OpenGL's conventions (right-handed eye space, depth -1..1), for the window.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    // Or none.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    void OnEnable() override;
    void OnDisable() override;

private:
    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    float depth_ = 0;
    Color background_{0.19f, 0.30f, 0.47f, 1};
};

} // namespace tumblix
