/*
 * Builds a look as two nested objects: a holder that follows the collider's object in LateUpdate,
 * and below it a shape with the mesh, its turn and its scale. The collider's dimensions and centre
 * are read once, when the look is made, so later movement shows but later resizing does not.
 */
#include "engine/render/ColliderLooks.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace tumblix {

namespace {
// Capsules of one size share one mesh (eight avatars have the same bodies).
std::shared_ptr<const Mesh> CapsuleMesh(float radius, float height) {
    // Weak pointers let a mesh go with its last user, and an expired entry is rebuilt on demand.
    // Keys are rounded to thousandths, so radius 0.25 and height 1.5 become (250, 1500), and sizes
    // that round alike share the first mesh built.
    static std::map<std::pair<int, int>, std::weak_ptr<const Mesh>> cache;
    const auto key = std::make_pair(static_cast<int>(std::lround(radius * 1000)),
                                    static_cast<int>(std::lround(height * 1000)));
    if (auto m = cache[key].lock()) return m;
    auto m = std::make_shared<const Mesh>(Mesh::Capsule(radius, height, 16, 4));
    cache[key] = m;
    return m;
}

void Place(PoseFollower& f) {
    // Without a target the follower stays where it was.
    if (GameObject* t = f.target.get())
        f.transform().SetPositionAndRotation(t->transform().TransformPoint(f.offset),
                                             t->transform().rotation());
}
} // namespace

void PoseFollower::LateUpdate() {
    Place(*this);
}

MeshRenderer* AddColliderLook(Collider& collider, const Color& color, GameObject* parent) {
    GameObject& owner = collider.gameObject();
    const Vector3 scale = owner.transform().lossyScale();
    std::shared_ptr<const Mesh> mesh;
    Vector3 lookScale(1, 1, 1);
    Quaternion turn = kIdentity;
    if (auto* box = dynamic_cast<BoxCollider*>(&collider)) {
        mesh = Mesh::Primitive(PrimitiveType::Cube);
        lookScale = box->size() * scale;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&collider)) {
        mesh = Mesh::Primitive(PrimitiveType::Sphere);
        // The largest axis scale applies to the whole sphere so that it stays round: radius 0.5
        // under scale (1, 2, 3) gives a diameter of 3.
        const float s = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        lookScale = Vector3(2 * sphere->radius() * s);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&collider)) {
        const int axis = capsule->direction();
        const float along = std::abs(scale[axis]);
        // The index wraps round to the two axes across the capsule's length; the larger scale sets
        // the radius.
        const float across = std::max(std::abs(scale[(axis + 1) % 3]), std::abs(scale[(axis + 2) % 3]));
        // The size goes into the mesh and the look's scale stays 1, since uneven scaling would
        // flatten the caps. The height is at least the diameter: radius 0.5 and height 0.8 at
        // scale 1 give height 1, a sphere.
        mesh = CapsuleMesh(capsule->radius() * across,
                           std::max(capsule->height() * along, 2 * capsule->radius() * across));
        if (axis == 0) turn = AngleAxis(-90, Vector3(0, 0, 1)); // y onto x
        if (axis == 2) turn = AngleAxis(90, Vector3(1, 0, 0));  // y onto z
    } else {
        return nullptr;
    }
    GameObject& holder = (parent ? *parent : owner).CreateChild(owner.name() + " Look");
    // The look's own child carries the shape's turn, so the follower can copy the body's rotation as it is.
    GameObject& shape = holder.CreateChild("Shape");
    shape.transform().SetLocalRotation(turn);
    shape.transform().SetLocalScale(lookScale);
    auto& r = shape.AddComponent<MeshRenderer>();
    r.SetMesh(mesh);
    r.SetColor(color);
    auto& follow = holder.AddComponent<PoseFollower>();
    follow.target = &owner;
    follow.offset = collider.center();
    // Placed at once, so the pose is right before the first LateUpdate.
    Place(follow);
    return &r;
}

std::vector<MeshRenderer*> AddColliderLooks(GameObject& root, const Color& color, GameObject* parent,
                                            bool includeTriggers) {
    std::vector<MeshRenderer*> out;
    for (Collider* c : root.GetComponentsInChildren<Collider>(true)) {
        if (c->isTrigger() && !includeTriggers) continue;
        // Shapes without a look are left out, so the result can be shorter than the list of
        // colliders.
        if (MeshRenderer* r = AddColliderLook(*c, color, parent)) out.push_back(r);
    }
    return out;
}

} // namespace tumblix
