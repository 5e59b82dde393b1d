// The character motor's queries on the Bullet world, with the motor's own capsule shape: sweeps, rays and
// penetration tests that see only what the motor may collide with (engine/motor internal).
#pragma once

#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace tumblix {

class Collider;
class Rigidbody;

struct CharacterMotor::Hit {
    bool found = false;
    float distance = 0;
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    Collider* collider = nullptr;
};

struct CharacterMotor::Queries {
    std::unique_ptr<btCapsuleShape> shape;
    // Bullet's contact test reports penetrations only: touching is overlapping this slightly larger capsule.
    std::unique_ptr<btCapsuleShape> touchShape;
    btCollisionObject probe;
    std::vector<Collider*> touched; // reused by the discrete collision events
    std::vector<Collider*> struck;  // reused by penetration recovery

    // What every query sees (MotorQueries.cpp): one filter, and the callbacks built on it.
    struct Filter;
    template <class Base> struct Filtered;
    struct SweepCallback;
    struct RayCallback;
    struct ContactCallback;

    // The closest hit of the capsule swept from the pose along `direction` (unit), within `distance`.
    bool Sweep(CharacterMotor& m, const Vector3& position, const Quaternion& rotation,
               const Vector3& direction, float distance, Hit& out, const Rigidbody* ignoreBody = nullptr);
    bool Ray(CharacterMotor& m, const Vector3& origin, const Vector3& direction, float distance, Hit& out);
    // The deepest penetration at the pose, if any; dynamic bodies are left to Bullet.
    bool Deepest(CharacterMotor& m, const Vector3& position, const Quaternion& rotation, Collider*& collider,
                 Vector3& normal, float& depth);
    // Every collider the capsule touches at the pose.
    const std::vector<Collider*>& Touching(CharacterMotor& m, const Vector3& position,
                                           const Quaternion& rotation);
};

} // namespace tumblix
