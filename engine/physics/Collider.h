// Colliders: the shapes physics sees. A collider joins the nearest enabled Rigidbody on its object or a
// parent as a child shape of that body; without one it is static (moving it by code is still honoured).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btRigidBody;

namespace tumblix {

class Rigidbody;
class PhysicsWorld;

// Surface response. Two touching materials combine by averaging.
struct PhysicMaterial {
    float friction = 0.6f;   // Coulomb coefficient
    float bounciness = 0.0f; // restitution, 0..1
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    const PhysicMaterial& material() const { return material_; }
    void SetMaterial(const PhysicMaterial& material);
    // Shape offset in the object's local space (scaled with it).
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& c);

    // The body this collider is a child shape of, or none.
    Rigidbody* attachedRigidbody() const;
    // World point of the collider's centre.
    Vector3 worldCenter() const;
    // Concave shapes never go into a dynamic body's compound.
    virtual bool concave() const { return false; }

    void OnEnable() override;
    void OnDisable() override;
    std::string TypeName() const override { return "Collider"; }

protected:
    // Builds the shape for the object's world scale, centred on the origin.
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const = 0;
    // Shape parameters changed: rebuilt before the next step or query.
    void Invalidate();

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    bool isTrigger_ = false;
    PhysicMaterial material_;
    Vector3 center_{0, 0, 0};

    // Maintained by the world.
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btRigidBody> own_; // when static, a trigger, or concave under a dynamic body
    Rigidbody* body_ = nullptr;        // when a child shape of a body
    int childIndex_ = -1;
    Vector3 builtScale_{0, 0, 0};
    std::uint64_t syncedVersion_ = ~0ull;
    int syncedLayer_ = -1;
    bool registered_ = false;
    bool shapeDirty_ = true;
    // As for bodies: the place in the world's collider list and the state in its moved list.
    struct MoveNote final : TransformWatch {
        Collider* collider = nullptr;
        void Moved() override;
    } moveNote_;
    int index_ = -1;
    std::uint8_t note_ = 0;
    // Whether the shape rides on its body (PhysicsWorld::RidesOn), kept beside the note that every write of
    // the body reads anyway; 0 (not known) again whenever the body, the trigger flag or the body's kind
    // changes.
    std::uint8_t riding_ = 0;
};

class BoxCollider : public Collider {
public:
    explicit BoxCollider(const Vector3& size = Vector3(1, 1, 1)) : size_(size) {}
    Vector3 size() const { return size_; }
    void SetSize(const Vector3& s);
    std::string TypeName() const override { return "BoxCollider"; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;

private:
    Vector3 size_;
};

class SphereCollider : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f) : radius_(radius) {}
    float radius() const { return radius_; }
    void SetRadius(float r);
    std::string TypeName() const override { return "SphereCollider"; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;

private:
    float radius_;
};

class CapsuleCollider : public Collider {
public:
    // direction: 0 = x, 1 = y, 2 = z; height includes both caps.
    explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, int direction = 1)
        : radius_(radius), height_(height), direction_(direction) {}
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void SetRadius(float r);
    void SetHeight(float h);
    void SetDirection(int axis);
    std::string TypeName() const override { return "CapsuleCollider"; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;

private:
    float radius_;
    float height_;
    int direction_;
};

// A triangle mesh in the object's local space; meant for static scenery (and kinematic bodies).
class MeshCollider : public Collider {
public:
    MeshCollider() = default;
    MeshCollider(std::vector<Vector3> vertices, std::vector<int> indices);
    ~MeshCollider() override;
    // Three indices per triangle; a bad index is refused with an error and keeps the old mesh.
    bool SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    const std::vector<Vector3>& vertices() const;
    const std::vector<int>& indices() const;
    std::string TypeName() const override { return "MeshCollider"; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;

public:
    bool concave() const override { return true; }

private:
    struct MeshData;
    // Shared with the shapes built from it, which may outlive a mesh change by a step.
    std::shared_ptr<MeshData> data_;
};

} // namespace tumblix
