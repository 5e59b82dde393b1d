// Plain looks for physics shapes: a mesh renderer shaped like each box, sphere and capsule collider, in a
// colour. Avatars are drawn this way as their ragdoll bodies, and course pieces that carry no model of
// their own as their colliders. A look lives under a parent of the caller's choice (an avatar's mesh root,
// so that hiding the mesh root hides the body) and follows its collider's pose after every frame's updates.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <vector>

namespace tumblix {

class Collider;
class GameObject;
class MeshRenderer;

// Keeps its object at a target object's world pose (position and rotation).
class PoseFollower : public Component {
public:
    Ref<GameObject> target;
    Vector3 offset{0, 0, 0}; // in the target's local space

    void LateUpdate() override;
};

// One look for one collider, or none for a shape without a look (mesh colliders). The look is a child of
// `parent` (the collider's own object when none) named "<object> Look".
MeshRenderer* AddColliderLook(Collider& collider, const Color& color, GameObject* parent = nullptr);

// Looks for every box, sphere and capsule collider on `root` and below it (triggers skipped unless asked).
std::vector<MeshRenderer*> AddColliderLooks(GameObject& root, const Color& color,
                                            GameObject* parent = nullptr, bool includeTriggers = false);

} // namespace tumblix
