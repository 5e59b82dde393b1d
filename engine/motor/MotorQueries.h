// The character motor's queries on the Bullet world, with the motor's own capsule shape: sweeps, rays and
// penetration tests that see only what the motor may collide with (engine/motor internal).
#pragma once

#include "engine/math/Math.h"
#include "engine/motor/CharacterMotor.h"

#include <btBulletCollisionCommon.h>

#include <cstdint>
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

    // The tree's leaves in a box about the motor, kept for as long as the motor stays in the box: the
    // queries of a step then test these instead of walking the whole tree each. The broadphase's log of
    // moved leaves brings the list up to date (those that came into the box are added, those gone from it
    // dropped), so the trees are walked again only when a query leaves the box or the log starts anew.
    // The leaves are in the order the broadphase made them (their unique ids): the same objects are tested
    // as a world query would test, and where two hits are equally near the older object's is found, whatever
    // the trees' layout.
    // Left out are the motor's own body, and the leaves that the motor's layer mask alone rules out (its own
    // ragdoll's, mostly): a collider on a masked layer, or a body whose every collider is on one. Layers are
    // the filter's first test, so nothing else could let these through while the layers, the mask and the
    // bodies' sets of colliders stay as they were; the list is gathered again when any of them changes.
    std::vector<const btDbvtProxy*> nearby;
    btVector3 nearbyMin{0, 0, 0}, nearbyMax{0, 0, 0};
    const void* nearbyTree = nullptr;
    std::uint64_t nearbyEpoch = 0;
    std::size_t nearbySeen = 0;     // the broadphase's log read up to here
    std::uint64_t nearbyLayers = 0; // GameObject::layerChangeCount() when gathered
    std::uint32_t nearbyMask = 0;
    std::uint64_t nearbySets = 0; // PhysicsWorld::colliderSetChanges() when gathered
    // What the layer mask made of each leaf, by proxy id (0: not looked at yet, 1: left in, 2: left out),
    // so that gathering the list again does not look at every collider and object it finds once more. Good
    // for as long as the tree, the layers, the mask and the sets of colliders are those the list was last
    // gathered with: an id is never given to another leaf, and an object put back into the tree gets a new
    // one.
    std::vector<std::uint8_t> verdicts;
    std::vector<std::uint64_t> known;     // bits by proxy id: in `nearby`, or left out
    std::vector<int> knownIds;            // the ids whose bits were set since the last walk
    std::vector<const btDbvtNode*> stack; // the tree walk's, kept between walks
    struct Filter;
    const std::vector<const btDbvtProxy*>& Nearby(const btVector3& min, const btVector3& max,
                                                  const Filter& f);

    // The sweeps' cast box about the shape, for the basis it was worked out for; reset with the shape.
    btMatrix3x3 castBasis;
    btVector3 castMin{0, 0, 0}, castMax{0, 0, 0};
    bool castValid = false;

    // The shape's pose for the character's pose; the basis and centre offset kept for the last rotation.
    btTransform ShapePose(float yOffset, const Vector3& position, const Quaternion& rotation);
    Quaternion poseRotation{1, 0, 0, 0};
    float poseOffset = 0;
    Vector3 poseLift{0, 0, 0};
    btMatrix3x3 poseBasis;
    bool poseValid = false;

    // What every query sees (MotorQueries.cpp): one filter, and the callbacks built on it.
    template <class Base> struct Filtered;
    struct SweepCallback;
    struct RayCallback;
    struct ContactCallback;

    // The closest hit of the capsule swept from the pose along `direction` (unit), within `distance`.
    // `ground`: the ground probe, which meets the flat faces of boxes in closed form.
    bool Sweep(CharacterMotor& m, const Vector3& position, const Quaternion& rotation,
               const Vector3& direction, float distance, Hit& out, const Rigidbody* ignoreBody = nullptr,
               bool ground = false);
    bool Ray(CharacterMotor& m, const Vector3& origin, const Vector3& direction, float distance, Hit& out);
    // The deepest penetration at the pose, if any; dynamic bodies are left to Bullet.
    bool Deepest(CharacterMotor& m, const Vector3& position, const Quaternion& rotation, Collider*& collider,
                 Vector3& normal, float& depth);
    // Every collider the capsule touches at the pose.
    const std::vector<Collider*>& Touching(CharacterMotor& m, const Vector3& position,
                                           const Quaternion& rotation);
    // The probe's penetrations, as the world's contact test finds them.
    void Contacts(ContactCallback& cb);
};

} // namespace tumblix
