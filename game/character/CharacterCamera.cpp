/*
 * Each UpdateWithInput call turns look and zoom input into a camera pose: heading and tilt first,
 * then zoom target, eased follow point, obstruction cast, and last the position. The heading,
 * tilt, distances and follow point persist between calls, so every call continues from the one
 * before. SetFollowTransform has to supply an object first; without one the camera stays where it
 * is.
 */
#include "game/character/CharacterCamera.h"

#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

using namespace tumblix;

namespace {
// Share of the remaining gap to close in `dt`, exponential so that the easing hardly depends on
// frame rate. Sharpness 10 over 0.1 s gives about 0.63; sharpness 10000 over a normal frame gives
// 1, a snap.
float Share(float sharpness, float dt) {
    return Mathf::Clamp01(1 - std::exp(-sharpness * dt));
}
} // namespace

void CharacterCamera::Awake() {
    TargetDistance = _currentDistance = DefaultDistance;
    _targetVerticalAngle = 0;
    PlanarDirection = Vector3(0, 0, 1);
}

void CharacterCamera::OnValidate() {
    DefaultDistance = Mathf::Clamp(DefaultDistance, MinDistance, MaxDistance);
    DefaultVerticalAngle = Mathf::Clamp(DefaultVerticalAngle, MinVerticalAngle, MaxVerticalAngle);
}

// Jumps the eased point straight to the new object, so the camera does not glide over from the
// previous one.
void CharacterCamera::SetFollowTransform(GameObject* followed) {
    followTransform_ = followed;
    if (!followed) return;
    PlanarDirection = followed->transform().forward();
    _currentFollowPosition = followed->transform().position();
}

void CharacterCamera::UpdateWithInput(float deltaTime, float zoomInput, const Vector3& rotationInput) {
    GameObject* followed = followTransform_.get();
    if (!followed) return;
    const tumblix::Transform& follow = followed->transform();
    tumblix::Transform& self = transform();
    const float x = InvertX ? -rotationInput.x : rotationInput.x;
    const float y = InvertY ? -rotationInput.y : rotationInput.y;

    const Vector3 up = follow.up();
    PlanarDirection = Rotate(Euler(up * (x * RotationSpeed)), PlanarDirection);
    // Removes the part along `up`, which keeps the heading level with the followed object even
    // after that object tilts.
    PlanarDirection = Cross(up, Cross(PlanarDirection, up));
    const Quaternion planarRotation = LookRotation(PlanarDirection, up);

    _targetVerticalAngle -= y * RotationSpeed;
    // Clamping the stored angle, not just the result, means input past a limit is not saved up and
    // reversing responds at once.
    if (_targetVerticalAngle < MinVerticalAngle)
        _targetVerticalAngle = MinVerticalAngle;
    else if (_targetVerticalAngle > MaxVerticalAngle)
        _targetVerticalAngle = MaxVerticalAngle;
    const Quaternion verticalRotation = Euler(_targetVerticalAngle, 0, 0);
    const Quaternion targetRotation = Slerp(self.rotation(), planarRotation * verticalRotation,
                                            1 - std::exp(-RotationSharpness * deltaTime));
    self.SetRotation(targetRotation);

    // While scenery holds the camera in, zooming starts from where it really is: at 3 units with a
    // target of 8, a zoom step of 0.5 gives 3.5, not 8.5.
    if (zoomInput != 0 && _distanceIsObstructed) TargetDistance = _currentDistance;
    TargetDistance =
        Mathf::Clamp(TargetDistance + zoomInput * DistanceMovementSpeed, MinDistance, MaxDistance);

    _currentFollowPosition =
        Lerp(_currentFollowPosition, follow.position(), Share(FollowingSharpness, deltaTime));

    const Vector3 back = -Rotate(targetRotation, Vector3Forward);
    QueryOptions options(ObstructionLayers, QueryTriggerInteraction::Ignore);
    // Casts over the full wanted distance rather than the current one, so scenery still counts
    // while the camera is already pulled in.
    _obstructionCount = TargetDistance > 0
                            ? Physics::SphereCastNonAlloc(_currentFollowPosition, ObstructionCheckRadius,
                                                          back, _obstructions, TargetDistance, options)
                            : 0;
    const RaycastHit* closest = nullptr;
    float closestDistance = Mathf::Infinity;
    for (int i = 0; i < _obstructionCount; ++i) {
        const RaycastHit& hit = _obstructions[static_cast<std::size_t>(i)];
        const bool ignored = std::any_of(IgnoredColliders.begin(), IgnoredColliders.end(),
                                         [&](const Ref<Collider>& c) { return c.get() == hit.collider; });
        // A hit at distance 0 would pull the camera onto the follow point.
        if (ignored || hit.distance <= 0) continue;
        if (hit.distance < closestDistance) {
            closestDistance = hit.distance;
            closest = &hit;
        }
    }
    if (closest) {
        _distanceIsObstructed = true;
        // With the default sharpness values the camera snaps in front of scenery but eases back
        // out once the way is clear.
        _currentDistance =
            Mathf::Lerp(_currentDistance, closestDistance, Share(ObstructionSharpness, deltaTime));
    } else {
        _distanceIsObstructed = false;
        _currentDistance =
            Mathf::Lerp(_currentDistance, TargetDistance, Share(DistanceMovementSharpness, deltaTime));
    }

    Vector3 position = _currentFollowPosition - Rotate(targetRotation, Vector3Forward) * _currentDistance;
    position += self.right() * FollowPointFraming.x + self.up() * FollowPointFraming.y;
    self.SetPosition(position);
}
