// Scene objects: a name, tag, layer, active flag, a transform in a hierarchy, and the components they own.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace tumblix {

class Scene;
class GameObject;

class Transform;

// Hears when a transform's world pose goes stale: it or a parent changed, or it moved in the hierarchy. Told
// once per change after each read of the world values, so a watcher that notes the transform and reads it
// (version()) when it handles the note hears of every later change. Lets a system keep a list of what moved
// instead of scanning everything it follows.
class TransformWatch {
public:
    TransformWatch() = default;
    TransformWatch(const TransformWatch&) = delete;
    TransformWatch& operator=(const TransformWatch&) = delete;
    virtual ~TransformWatch() { Unwatch(); }
    // Follows t from now on (and stops following the one before).
    void Watch(Transform& t);
    void Unwatch();
    Transform* watched() const { return on_; }

protected:
    virtual void Moved() = 0;

private:
    friend class Transform;
    Transform* on_ = nullptr;
    TransformWatch* next_ = nullptr;
};

// Position, rotation and scale relative to the parent; world values are composed through the parents and
// kept until this transform or one of its parents changes.
class alignas(64) Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    ~Transform();

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const { return parent_; }
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    // Out of range gives none (and an error line), never a stray pointer.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    bool IsChildOf(const Transform& other) const;
    // A descendant by name, or by a path of names separated by '/'.
    Transform* Find(const std::string& path) const;

    // worldPositionStays keeps the world pose; otherwise the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void DetachChildren();

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);

    Vector3 position() const {
        Refresh();
        return worldPosition_;
    }
    Quaternion rotation() const {
        Refresh();
        return worldRotation_;
    }
    Vector3 lossyScale() const {
        Refresh();
        return worldScale_;
    }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    void Translate(const Vector3& delta, bool worldSpace = false);
    // Local euler degrees, applied in the engine's z-x-y order.
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    // Turns position and rotation by degrees about the world axis through the world point.
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

    // Bumped on every change to this transform or an ancestor; lets physics see code moves cheaply.
    // A read of it counts as a read of the world values for the watches, but a transform with no children
    // keeps those stale until they are read themselves.
    std::uint64_t version() const {
        return stale_ ? StaleVersion() : worldVersion_;
    }
    // Raised by every change of any transform in the process (a cheap "did anything move" test).
    static std::uint64_t changeCount();
    // Raised by every change of any transform's parent (depths in the hierarchy may have changed).
    static std::uint64_t parentChangeCount();

private:
    friend class GameObject;
    friend class Lifecycle;
    friend class TransformWatch;
    void Touch();
    // A change here stales the world values of the whole subtree. A stale transform's descendants are all
    // stale too, so marking stops at the first one found stale.
    void MarkStale();
    void Refresh() const {
        if (stale_) Recompute();
    }
    void Recompute() const;
    std::uint64_t StaleVersion() const;
    // Laid out by use: the first cache line holds what a walk up the chain reads of each parent (point
    // transforms, recomputes, stale marks), the second what marking and version reads add, the third the
    // kept world pose.
    Transform* parent_ = nullptr;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    // The world values as the parent chain composes them.
    mutable bool stale_ = true;
    // Every scale above this transform is uniform, so its kept pose carries a point to the world as the walk
    // up its chain does: a child's world position is composed from it in one step.
    mutable bool composes_ = true;
    // Stale, but its version was read since it went stale: the next change tells the watches again.
    mutable bool rearmed_ = false;
    std::uint64_t version_ = 0;
    std::vector<Transform*> children_;
    TransformWatch* watches_ = nullptr;
    mutable std::uint64_t worldVersion_ = 0;
    GameObject* owner_;
    mutable Vector3 worldPosition_{0, 0, 0};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 worldScale_{1, 1, 1};
};

class GameObject : public Object {
public:
    // Use Create or Scene::CreateObject; the scene or the parent owns the object.
    GameObject(std::string name, Scene* scene);
    ~GameObject() override;

    // A new root object in the active scene (in the scene being built, inside a scene builder).
    static GameObject& Create(std::string name = "New Game Object");
    // The first active object with that name in the loaded scenes, or none.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Raised by every layer change of any object in the process.
    static std::uint64_t layerChangeCount();
    // Raised whenever an object's attachedCallbacks() gains the contact bit (its first component that
    // listens for triggers or collisions).
    static std::uint64_t contactListenerCount();

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // A child object, created under this one (local pose identity).
    GameObject& CreateChild(std::string name);

    template <class T, class... Args> T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), Component::CallbacksOf<T>());
        return ref;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : transform_.children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its parents.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            const GameObject& go = t->gameObject();
            if (!includeInactive && !go.activeInHierarchy()) continue;
            if (auto* c = go.GetComponent<T>()) return c;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The callback bits (CallbackMask) of every component ever attached here; a removed component leaves
    // its bits, so a bit that is clear means that no component here asks for that callback.
    std::uint32_t attachedCallbacks() const { return attachedCallbacks_; }

    bool destroyQueued() const { return destroyQueued_; }

private:
    friend class Transform;
    friend class Scene;
    friend class Lifecycle;
    friend class SceneManager;
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>())
            out.push_back(t);
        for (auto* child : transform_.children())
            child->gameObject().CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c, std::uint32_t callbacks);
    void SetSceneRecursive(Scene* scene);

    Transform transform_;
    Scene* scene_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyQueued_ = false;
    bool destroying_ = false; // inside Lifecycle::DestroyNow: the hierarchy is fixed until it is freed
    std::vector<std::unique_ptr<Component>> components_;
    std::uint32_t attachedCallbacks_ = 0;
    std::vector<std::unique_ptr<GameObject>> ownedChildren_;
};

inline Transform& Component::transform() const {
    return owner_->transform();
}

// Asked for every component the frame walks: inline.
inline bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

// Asked for every component the frame walks: inline.
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

template <class T> T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T> std::vector<T*> Component::GetComponents() const {
    return owner_->GetComponents<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_->GetComponentInParent<T>(includeInactive);
}

// Deferred to the end of the frame; the whole hierarchy is disabled before anything is freed.
void Destroy(GameObject* object);
void Destroy(Component* component);
// Immediately (scene unloads, tests); never call it on an object whose callbacks are running.
void DestroyImmediate(GameObject* object);

} // namespace tumblix
