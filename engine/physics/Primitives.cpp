// Primitive objects and their colliders.
#include "engine/physics/Primitives.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace tumblix {

// Builds the object through GameObject::Create under the name of its kind, then adds one collider
// chosen by a switch.
GameObject& CreatePrimitive(PrimitiveType type) {
    GameObject& g = GameObject::Create(ToString(type));
    switch (type) {
    case PrimitiveType::Sphere:
        g.AddComponent<SphereCollider>(0.5f);
        break;
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder:
        // Both kinds share one capsule: 2 high with radius 0.5 leaves a straight middle of 1
        // between the rounded ends.
        g.AddComponent<CapsuleCollider>(0.5f, 2.0f);
        break;
    case PrimitiveType::Cube:
        g.AddComponent<BoxCollider>();
        break;
    case PrimitiveType::Plane:
        // Two triangles sharing the diagonal from corner 0 to corner 2, without thickness.
        g.AddComponent<MeshCollider>(std::vector<Vector3>{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                     std::vector<int>{0, 2, 1, 0, 3, 2});
        break;
    case PrimitiveType::Quad:
        g.AddComponent<MeshCollider>(
            std::vector<Vector3>{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
            std::vector<int>{0, 1, 2, 0, 2, 3});
        break;
    }
    return g;
}

} // namespace tumblix
