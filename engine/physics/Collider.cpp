// Collider components and the Bullet shapes they build.
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {

// Degenerate sizes (a ball growing from scale 0) still need a valid shape.
constexpr float kMinExtent = 1e-4f;

// Folds mirrored scales to a positive size and raises anything smaller to kMinExtent: -2 gives 2,
// 0 gives 0.0001.
float Abs(float v) {
    return std::max(std::fabs(v), kMinExtent);
}

// Keeps the mesh it scales alive as long as any shape built from it.
template <class Data> class OwnedScaledMesh final : public btScaledBvhTriangleMeshShape {
public:
    // The base takes only a raw pointer to the BVH, so data_ is what keeps that tree alive. Bases
    // are initialised before members, so data is still full when data->bvh is read and is moved
    // from only afterwards.
    OwnedScaledMesh(std::shared_ptr<Data> data, const btVector3& scale)
        : btScaledBvhTriangleMeshShape(data->bvh.get(), scale), data_(std::move(data)) {}

private:
    std::shared_ptr<Data> data_;
};

} // namespace

Collider::Collider() = default;

// Defined here because shape_ and own_ point to types the header only declares. Existing() may
// give null, so a collider destroyed when there is no world just goes.
Collider::~Collider() {
    if (registered_)
        if (auto* w = PhysicsWorld::Existing()) w->Remove(*this, false);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Add(*this);
}

void Collider::OnDisable() {
    if (auto* w = PhysicsWorld::Existing()) w->Remove(*this, true);
}

// An unchanged flag returns early, so setting it again costs no rebind or rebuild.
void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    // The cached answer depends on the trigger flag, so it goes back to "not known".
    riding_ = 0;
    // Triggers never sit in a body's compound: the binding changes.
    if (auto* w = PhysicsWorld::Existing()) w->MarkRebind();
    Invalidate();
}

// Friction and bounciness go straight onto the collider's own Bullet object without rebuilding its
// shape. As a child of a body it has no object to write to, so the body is marked dirty instead.
void Collider::SetMaterial(const PhysicMaterial& m) {
    material_ = m;
    if (own_) {
        own_->setFriction(m.friction);
        own_->setRestitution(m.bounciness);
    }
    if (body_) body_->shapeDirty_ = true;
    if (auto* w = PhysicsWorld::Existing()) w->MarkEdited();
}

void Collider::SetCenter(const Vector3& c) {
    center_ = c;
    Invalidate();
}

// Only marks work to be done, so several setters in a row can share one rebuild. The body is
// marked as well because its compound contains this shape.
void Collider::Invalidate() {
    shapeDirty_ = true;
    if (body_) body_->shapeDirty_ = true;
    if (auto* w = PhysicsWorld::Existing()) w->MarkEdited();
}

Rigidbody* Collider::attachedRigidbody() const {
    return body_;
}

// The offset is scaled, then rotated, then moved: centre (1,0,0) at scale 2, unrotated, on an
// object at (5,0,0) gives (7,0,0).
Vector3 Collider::worldCenter() const {
    const Transform& t = transform();
    return t.position() + t.rotation() * (center_ * t.lossyScale());
}

void BoxCollider::SetSize(const Vector3& s) {
    size_ = s;
    Invalidate();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale) const {
    // Bullet takes half extents, so size 1 at scale -2 gives 1.
    btVector3 half(Abs(size_.x * scale.x) * 0.5f, Abs(size_.y * scale.y) * 0.5f,
                   Abs(size_.z * scale.z) * 0.5f);
    auto shape = std::make_unique<btBoxShape>(half);
    // The margin sits inside the box; thin boxes need a thinner one.
    float smallest = std::min({half.x(), half.y(), half.z()});
    // A box 0.02 thick has a half extent of 0.01 and so gets a margin of 0.005; from a half extent
    // of 0.08 up the margin stays 0.04.
    shape->setMargin(std::min(0.04f, smallest * 0.5f));
    return shape;
}

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    Invalidate();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale) const {
    // A sphere can't stretch, so the largest axis scale wins: radius 0.5 at scale (1,3,-2) becomes
    // 1.5.
    float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return std::make_unique<btSphereShape>(Abs(radius_ * s));
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    Invalidate();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    Invalidate();
}
// A bad axis is logged and the old one kept, because BuildShape uses direction_ as an index into
// the scale.
void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Debug::LogError("CapsuleCollider: direction must be 0, 1 or 2, not " + std::to_string(axis));
        return;
    }
    direction_ = axis;
    Invalidate();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vector3& scale) const {
    const Vector3 a(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    float along = a[direction_];
    // The two axes other than direction_: for direction 2 these are 0 and 1. The larger keeps the
    // cross-section round.
    float across = std::max(a[(direction_ + 1) % 3], a[(direction_ + 2) % 3]);
    float r = Abs(radius_ * across);
    // Bullet wants the cylinder's length without the caps, while height_ includes them: height 2
    // and radius 0.5 leave 1. When the caps alone exceed the height, 0 leaves a sphere.
    float cylinder = std::max(0.0f, height_ * along - 2 * r);
    switch (direction_) {
    case 0:
        return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2:
        return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default:
        return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

// Each part points into the ones before it: array reads the two vectors in place and bvh reads
// array. The vectors must not change once array exists, and the member order makes bvh the first
// to be destroyed.
struct MeshCollider::MeshData {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

// If SetMesh refuses the mesh, data_ stays null and the collider behaves as an empty one.
MeshCollider::MeshCollider(std::vector<Vector3> vertices, std::vector<int> indices) {
    SetMesh(std::move(vertices), std::move(indices));
}

MeshCollider::~MeshCollider() = default;

const std::vector<Vector3>& MeshCollider::vertices() const {
    // Gives the returned reference something lasting to refer to while there is no mesh.
    static const std::vector<Vector3> none;
    return data_ ? data_->vertices : none;
}

const std::vector<int>& MeshCollider::indices() const {
    static const std::vector<int> none;
    return data_ ? data_->indices : none;
}

// All checks come before data_ is touched, so a refused mesh leaves the current one in use.
bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    if (indices.size() % 3 != 0) {
        Debug::LogError("MeshCollider: index count " + std::to_string(indices.size()) +
                        " is not a multiple of 3");
        return false;
    }
    for (int i : indices)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
            Debug::LogError("MeshCollider: index " + std::to_string(i) + " outside " +
                            std::to_string(vertices.size()) + " vertices");
            return false;
        }
    // A fresh MeshData rather than an edit of the old one, which shapes already built may still be
    // reading.
    auto data = std::make_shared<MeshData>();
    data->vertices = std::move(vertices);
    data->indices = std::move(indices);
    if (!data->indices.empty()) {
        // Bullet keeps these pointers and copies nothing, so they must be taken after the vectors
        // have moved into data. vertices[0] exists because at least one index passed the range
        // check.
        data->array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(data->indices.size() / 3), data->indices.data(), 3 * sizeof(int),
            static_cast<int>(data->vertices.size()), &data->vertices[0].x, sizeof(Vector3));
        data->bvh = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true);
    }
    data_ = std::move(data);
    Invalidate();
    return true;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale) const {
    // Without triangles there is no BVH, yet callers still get a valid shape that touches nothing.
    if (!data_ || !data_->bvh) return std::make_unique<btEmptyShape>();
    // The wrapper only scales the shared BVH, so a new scale doesn't rebuild the tree.
    return std::make_unique<OwnedScaledMesh<MeshData>>(data_,
                                                       btVector3(Abs(scale.x), Abs(scale.y), Abs(scale.z)));
}

} // namespace tumblix
