/*
 * Start records the mesh's pose relative to the ragdoll's root body; each LateUpdate applies that
 * offset to the body's current pose, then lifts the mesh if its lowest vertex lies below the
 * support height. All measuring is done in world y alone.
 */
#include "game/character/RagdollMesh.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tumblix;

namespace {

// Means "nothing to measure": as infinity it loses every min, and the < kNone tests then leave the
// mesh unlifted.
constexpr float kNone = std::numeric_limits<float>::infinity();

// Heights of the rotated and scaled local axes: the world y of R * (S * v) is their dot product with v.
Vector3 Heights(const Transform& t) {
    const Quaternion q = t.rotation();
    const Vector3 s = t.lossyScale();
    return {Rotate(q, Vector3Right).y * s.x, Rotate(q, Vector3Up).y * s.y, Rotate(q, Vector3Forward).y * s.z};
}

float Lowest(const Collider& c) {
    const Transform& t = c.transform();
    const Vector3 h = Heights(t);
    const float centre = c.worldCenter().y;
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vector3 half = box->size() * 0.5f;
        // Each half extent reaches down by its absolute height, whatever the signs. An unscaled
        // cube of size 2 rolled by 45 degrees gives 0.707 + 0.707, so its lowest point is 1.41
        // below the centre.
        return centre - std::abs(h.x) * half.x - std::abs(h.y) * half.y - std::abs(h.z) * half.z;
    }
    const Vector3 s = t.lossyScale();
    const float across = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return centre - sphere->radius() * across;
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(capsule->direction(), 0, 2);
        const float r = capsule->radius() * across;
        const float along = std::abs(h[axis]);
        const float scaleAlong = std::abs(s[axis]);
        // The height includes both round caps. Unscaled, height 2 and radius 0.5 leave a half
        // segment of 0.5: upright the lowest point is 1 below the centre, lying flat 0.5. A
        // capsule shorter than its diameter measures as a sphere.
        const float halfSegment = std::max(0.0f, capsule->height() * 0.5f * scaleAlong - r);
        // h already contains the axis scale, and so does halfSegment; the division takes it out
        // once, and the test avoids dividing by zero.
        return centre - (scaleAlong > 0 ? along / scaleAlong : 0) * halfSegment - r;
    }
    return kNone;
}

} // namespace

void RagdollMesh::Start() {
    renderers_.clear();
    // Collected once; whether each one is drawn is checked anew at every measurement.
    for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>(true))
        renderers_.emplace_back(r);
    RagdollController* rig = ragdoll.get();
    const int root = rig ? rig->rootMuscle() : -1;
    // Without a root muscle or its body pelvis_ is not set here, and LateUpdate leaves the mesh
    // alone while it is empty.
    if (root < 0) return;
    Rigidbody* body = rig->muscles()[static_cast<std::size_t>(root)].rigidbody.get();
    if (!body) return;
    pelvis_ = body;
    const Quaternion inverse = Inverse(body->rotation());
    offsetPosition_ = Rotate(inverse, transform().position() - body->position());
    offsetRotation_ = inverse * transform().rotation();
}

void RagdollMesh::LateUpdate() {
    const RagdollController* rig = ragdoll.get();
    const Rigidbody* body = pelvis_.get();
    if (!rig || !body || !rig->isActive()) return;
    const Quaternion q = body->rotation();
    transform().SetPositionAndRotation(body->position() + Rotate(q, offsetPosition_), q * offsetRotation_);
    const float drawn = DrawnLowest(), support = SupportHeight();
    // Only ever raises: lowest vertex at -0.2 over a support at 0 moves the mesh up by 0.2, while
    // a mesh above its support stays there.
    if (drawn < kNone && support < kNone && drawn < support)
        transform().SetPosition(transform().position() + Vector3(0, support - drawn, 0));
}

float RagdollMesh::SupportHeight() const {
    const PuppetBehaviour* p = puppet.get();
    const GameObject* foot = capsuleFoot.get();
    if (p && foot && p->state() == PuppetState::Puppet) return foot->transform().position().y;
    return RagdollLowest();
}

float RagdollMesh::DrawnLowest() const {
    float lowest = kNone;
    for (const Ref<MeshRenderer>& ref : renderers_) {
        const MeshRenderer* r = ref.get();
        if (!r || !r->isActiveAndEnabled() || !r->mesh()) continue;
        const Transform& t = r->transform();
        const Vector3 h = Heights(t);
        float low = kNone;
        for (const Vector3& v : r->mesh()->vertices)
            low = std::min(low, h.x * v.x + h.y * v.y + h.z * v.z);
        // Heights covers rotation and scale only, so the transform's own height is added here.
        if (low < kNone) lowest = std::min(lowest, t.position().y + low);
    }
    return lowest;
}

float RagdollMesh::RagdollLowest() const {
    float lowest = kNone;
    const RagdollController* rig = ragdoll.get();
    if (!rig) return lowest;
    for (const Muscle& m : rig->muscles())
        if (const Rigidbody* body = m.rigidbody.get())
            for (const Collider* c : body->colliders())
                if (c->isActiveAndEnabled() && !c->isTrigger()) lowest = std::min(lowest, Lowest(*c));
    return lowest;
}
