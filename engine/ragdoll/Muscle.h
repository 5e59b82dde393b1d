// One muscle of a ragdoll: a rigid body, the animated bone it follows, and how hard it follows it.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/math/Types.h"
#include "engine/physics/Rigidbody.h"

#include <string>

namespace tumblix {

// Rotation range of a muscle's joint, in degrees about its target bone's local x, y and z axes, measured
// from the rest pose the muscle was added in. y must stay inside (-90, 90).
struct JointLimits {
    Vector3 low{-30, -30, -30};
    Vector3 high{30, 30, 30};
};

struct Muscle {
    std::string name;
    Ref<Rigidbody> rigidbody;
    Ref<GameObject> target; // the animated bone
    int parent = -1;        // index of the muscle it hangs from; -1 for the root muscle
    JointLimits limits;

    // 0..1 each. The pin pulls the body to the target's world position, the muscle turns it to the
    // target's rotation relative to its parent; the puppet behaviour and hits lower them.
    float pinWeightMultiplier = 1;
    float muscleWeightMultiplier = 1;

    // The body's pose in the target bone's frame, taken when the muscle was added.
    Vector3 offsetPosition{0, 0, 0};
    Quaternion offsetRotation{1, 0, 0, 0};
};

} // namespace tumblix
