// The match's third-person camera: orbits a followed point at a zoomable distance, turns about the
// followed object's up axis, tilts within limits, and pulls in when scenery lies between the point and the
// camera. Its owner calls UpdateWithInput once per frame, after the frame's updates.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Types.h"
#include "engine/physics/Physics.h"

#include <array>
#include <vector>

class CharacterCamera : public tumblix::Component {
public:
    using Vector2 = tumblix::Vector2;
    using Vector3 = tumblix::Vector3;

    // Framing: offset along the camera's own right (x) and up (y), world units.
    Vector2 FollowPointFraming{0, 0};
    float FollowingSharpness = 10000;

    // Distance.
    float DefaultDistance = 6;
    float MinDistance = 0;
    float MaxDistance = 10;
    float DistanceMovementSpeed = 5;
    float DistanceMovementSharpness = 10;

    // Rotation, degrees.
    bool InvertX = false;
    bool InvertY = false;
    float DefaultVerticalAngle = 20; // kept within the limits by OnValidate; not read at run time
    float MinVerticalAngle = -90;
    float MaxVerticalAngle = 90;
    float RotationSpeed = 1;
    float RotationSharpness = 10000;

    // Obstruction.
    float ObstructionCheckRadius = 0.2f;
    int ObstructionLayers = tumblix::Physics::kAllLayers;
    float ObstructionSharpness = 10000;
    std::vector<tumblix::Ref<tumblix::Collider>> IgnoredColliders;

    Vector3 PlanarDirection{0, 0, 1};
    float TargetDistance = 0;

    tumblix::Transform& Transform() const { return transform(); }
    // The followed object, or none (never set, or destroyed).
    tumblix::GameObject* FollowTransform() const { return followTransform_.get(); }

    // Designer edits: the default distance and angle kept within their limits.
    void OnValidate();
    void SetFollowTransform(tumblix::GameObject* followed);
    void ResetCamera() { PlanarDirection = Vector3(0, 0, 1); }
    // rotationInput: x horizontal, y vertical look; zoomInput positive moves out.
    void UpdateWithInput(float deltaTime, float zoomInput, const Vector3& rotationInput);

    void Awake() override;
    std::string TypeName() const override { return "CharacterCamera"; }

    bool distanceIsObstructed() const { return _distanceIsObstructed; }
    float currentDistance() const { return _currentDistance; }
    float targetVerticalAngle() const { return _targetVerticalAngle; }

    static constexpr int MaxObstructions = 32;

private:
    tumblix::Ref<tumblix::GameObject> followTransform_;
    bool _distanceIsObstructed = false;
    float _currentDistance = 0;
    float _targetVerticalAngle = 0;
    int _obstructionCount = 0;
    std::array<tumblix::RaycastHit, MaxObstructions> _obstructions{};
    Vector3 _currentFollowPosition{0, 0, 0};
};
