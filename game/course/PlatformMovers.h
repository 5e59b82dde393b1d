// Moving and rotating course pieces characters stand on: each is the controller of the platform mover on its
// object and gives it a goal pose every physics step; the motor package moves the platform and carries
// riders.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Types.h"
#include "engine/motor/PlatformMover.h"

namespace tumblix::game {

// Back and forth between two anchors, position and rotation; `speed` is the fraction of the way per second.
class PlatformMove : public Component, public MoverController {
public:
    Ref<GameObject> position1;
    Ref<GameObject> position2;
    float speed = 1;
    float delta = 0;
    bool forward = true;
    float VizualizeProgress = 0; // editor preview only

    void Start() override;
    void UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) override;
    std::string TypeName() const override { return "PlatformMove"; }
    static void RegisterMapFields();
};

// Turns on the spot by `rotaion` (Euler degrees) every physics step once its ramp of 1/`speed` s is over.
class PlatformRotate : public Component, public MoverController {
public:
    Vector3 rotaion{0, 0, 0};
    float speed = 1;
    float delta = 0;

    void Start() override;
    void UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) override;
    std::string TypeName() const override { return "PlatformRotate"; }
    static void RegisterMapFields();
};

// Drifts by `offsetPosition` world units every physics step, for ever.
class PlatformSliding : public Component, public MoverController {
public:
    Vector3 offsetPosition{0, 0, 0};

    void Start() override;
    void UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) override;
    std::string TypeName() const override { return "PlatformSliding"; }
    static void RegisterMapFields();
};

// Turns on the spot by `rotaion` Euler degrees per second; drives every platform mover on its object and
// its active children.
class MoverTestDemo : public Component, public MoverController {
public:
    Vector3 rotaion{0, 0, 0};

    void Start() override;
    void UpdateMovement(Vector3& goalPosition, Quaternion& goalRotation, float deltaTime) override;
    std::string TypeName() const override { return "MoverTestDemo"; }
    static void RegisterMapFields();
};

// Placed on some rotating pieces; it does nothing.
class PlatfromRotateClamp : public Component {
public:
    std::string TypeName() const override { return "PlatfromRotateClamp"; }
    static void RegisterMapFields();
};

} // namespace tumblix::game
