/*
 * Keeps the tree of objects and the poses that hang on it. A scene owns its root objects and each
 * object owns its children and components, while transforms link to each other by plain pointers
 * that must change together with that ownership. World poses are cached: a local change marks the
 * transform and its descendants stale and tells their watches, and the pose is composed again when
 * read. Activation, destruction and component callbacks go through Lifecycle, and coroutines
 * through Routines.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"

#include <algorithm>
#include <cxxabi.h>
#include <glm/gtc/quaternion.hpp>
#include <typeinfo>

namespace tumblix {
namespace {

// Shared by the whole process and counting upwards, so versions of different transforms can be
// compared. These are plain integers without a lock, so changes must not come from several threads
// at once.
std::uint64_t transformCounter = 0;
std::uint64_t parentCounter = 0;
std::uint64_t layerCounter = 0;
std::uint64_t contactListenerCounter = 0;

Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
    // A division by one changes no bit: the unscaled transforms, nearly all of them, skip the divisions.
    if (s.x == 1 && s.y == 1 && s.z == 1) return v;
    // A zero scale has no inverse, so its axis gives 0 instead of infinity: (4, 6, 1) by (2, 0, 1)
    // is (2, 0, 1).
    return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0};
}

} // namespace

// ---- Transform ----

void TransformWatch::Watch(Transform& t) {
    // A watch sits on one transform at a time. The list runs through the watches themselves, so
    // watching allocates nothing.
    if (on_ == &t) return;
    Unwatch();
    on_ = &t;
    next_ = t.watches_;
    t.watches_ = this;
}

void TransformWatch::Unwatch() {
    if (!on_) return;
    // Walks the links and not the nodes, so the first watch is unhooked in the same way as a later
    // one.
    for (TransformWatch** w = &on_->watches_; *w; w = &(*w)->next_)
        if (*w == this) {
            *w = next_;
            break;
        }
    on_ = nullptr;
    next_ = nullptr;
}

Transform::~Transform() {
    // A watch may outlive its transform. Each is unhooked without a Moved call, so its later
    // Unwatch does not reach into freed memory.
    for (TransformWatch* w = watches_; w;) {
        TransformWatch* next = w->next_;
        w->on_ = nullptr;
        w->next_ = nullptr;
        w = next;
    }
}

void Transform::Touch() {
    // Takes a new version even when the pose is already stale, so a reader comparing versions sees
    // this change too.
    version_ = ++transformCounter;
    if (!stale_ || rearmed_) MarkStale();
}

// stale_ says the cached world pose is out of date. rearmed_ says the version was handed out while
// the pose stayed stale, so the next change must be announced again. Without it, a watcher that
// reads just the version would hear of the first move and miss later ones.
void Transform::MarkStale() {
    if (stale_) {
        // Its children are stale too, and none had its version read since this one went stale: that
        // composes the parent (see StaleVersion).
        if (rearmed_) {
            rearmed_ = false;
            for (TransformWatch* w = watches_; w; w = w->next_)
                w->Moved();
        }
        return;
    }
    stale_ = true;
    // next_ is read after Moved returns, so Moved must not unhook or rehook its own watch.
    for (TransformWatch* w = watches_; w; w = w->next_)
        w->Moved();
    // A child already stale and not read since has nothing to mark: passed over without the call.
    for (Transform* c : children_)
        if (!c->stale_ || c->rearmed_) c->MarkStale();
}

void Transform::Recompute() const {
    if (parent_) {
        const Transform& p = *parent_;
        p.Refresh();
        // A scale turns with a rotation only when it is uniform. Where every scale above the parent is, the
        // parent's kept pose applies to the local position as the walk up the chain would; otherwise the walk
        // keeps what a skewing scale does to it.
        worldPosition_ = p.composes_ ? p.worldPosition_ + p.worldRotation_ * (p.worldScale_ * localPosition_)
                                     : p.TransformPoint(localPosition_);
        worldRotation_ = p.worldRotation_ * localRotation_;
        // Multiplied axis by axis, so below a rotated parent with unequal scale this is an
        // approximation.
        worldScale_ = p.worldScale_ * localScale_;
        // A move of either counts: own version 3 under a parent at 7 gives 7.
        worldVersion_ = std::max(version_, p.worldVersion_);
        // Looks at the scales above this transform and not at its own, which affects its children
        // alone. The comparison is exact, so nearly equal axes take the longer walk.
        composes_ = p.composes_ && p.localScale_.x == p.localScale_.y && p.localScale_.y == p.localScale_.z;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldVersion_ = version_;
        composes_ = true;
    }
    stale_ = false;
    rearmed_ = false;
}

std::uint64_t Transform::StaleVersion() const {
    // With children the pose must be composed: MarkStale does not go down from a transform that is
    // still stale, so the children would miss the next move.
    if (!children_.empty()) {
        Recompute();
        return worldVersion_;
    }
    // What Recompute would make of it, without composing the pose nobody asked for. The parent is composed
    // (it has a child), which MarkStale relies on.
    const std::uint64_t v = parent_ ? std::max(version_, parent_->version()) : version_;
    // The pose stays stale, but the next change will notify the watches again.
    rearmed_ = true;
    return v;
}

std::uint64_t Transform::changeCount() {
    // Two equal readings mean that no transform was touched between them.
    return transformCounter;
}

std::uint64_t Transform::parentChangeCount() {
    return parentCounter;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError("Transform child out of bounds: index " + std::to_string(index) + " of " +
                        std::to_string(childCount()) + " on '" + owner_->name() + "'");
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

// A root's index is its place among its scene's roots, or 0 when it has no scene.
int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
    if (!parent_) {
        if (Scene* s = owner_->scene()) {
            auto roots = s->GetRootGameObjects();
            for (std::size_t i = 0; i < roots.size(); ++i)
                if (roots[i] == owner_) return static_cast<int>(i);
        }
        return 0;
    }
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

// A transform counts as a child of itself, which is how SetParent also refuses to make an object
// its own parent.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Goes down one level for each part: "A/B" takes the first child named A, then that child's first
// child named B. It does not go back to try a second A, and inactive objects are found as well.
Transform* Transform::Find(const std::string& path) const {
    const Transform* at = this;
    std::size_t start = 0;
    while (at && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (auto* c : at->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(at);
}

// Both refusals come before anything changes, so a rejected call leaves the tree as it was. With
// worldPositionStays false the local values are kept, and the world pose follows the new parent.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (owner_->destroying_ || (parent && parent->owner_->destroying_)) {
        Debug::LogError("Cannot change the parent of '" + owner_->name() + "' while it is being destroyed");
        return;
    }
    if (parent && parent->IsChildOf(*this)) {
        Debug::LogError("Cannot make '" + owner_->name() + "' a child of its own descendant '" +
                        parent->owner_->name() + "'");
        return;
    }
    // The world pose and the active state are read while the old parent still applies; after the
    // relinking they could not be recovered.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();
    const bool wasActive = owner_->activeInHierarchy();

    // Move ownership: from the old parent (or the scene roots) to the new parent (or the new scene's roots).
    std::unique_ptr<GameObject> self;
    // Ownership is held in self between the two parents, so the object survives being taken out of
    // the old list.
    if (parent_) {
        auto& owned = parent_->owner_->ownedChildren_;
        auto it = std::find_if(owned.begin(), owned.end(), [&](auto& p) { return p.get() == owner_; });
        self = std::move(*it);
        owned.erase(it);
        parent_->children_.erase(std::find(parent_->children_.begin(), parent_->children_.end(), this));
    } else if (owner_->scene_) {
        self = owner_->scene_->ReleaseRoot(owner_);
    }
    parent_ = parent;
    ++parentCounter;
    // The cached pose belongs to the old parent. Marking it before joining the new one keeps the
    // rule that a stale parent has stale children, without which later moves of the parent would
    // not reach this subtree.
    MarkStale();
    if (parent) {
        parent->children_.push_back(this);
        parent->owner_->ownedChildren_.push_back(std::move(self));
        // Descendants store the scene as well, so the whole subtree is updated.
        if (owner_->scene_ != parent->owner_->scene_) owner_->SetSceneRecursive(parent->owner_->scene_);
    } else if (owner_->scene_) {
        owner_->scene_->AdoptRoot(std::move(self));
    }

    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        const Vector3 ps = parent ? parent->lossyScale() : Vector3(1);
        // A world scale of 6 under a parent of scale 2 becomes a local 3.
        localScale_ = SafeDivide(ws, ps);
    }
    // Covers the scale written directly above, and the case where no setter ran.
    Touch();
    // Callbacks come last, when links, scene and pose are settled, and run just when the state in
    // the hierarchy has changed.
    const bool isActive = owner_->activeInHierarchy();
    if (wasActive && !isActive) Lifecycle::Deactivate(*owner_);
    if (!wasActive && isActive) Lifecycle::Activate(*owner_);
}

void Transform::DetachChildren() {
    // A copy, because SetParent erases from children_ during the loop.
    auto copy = children_;
    for (auto* c : copy)
        c->SetParent(nullptr, true);
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q;
    Touch();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Touch();
}

// Walks the chain in a loop (the point stays in registers, the next parent is fetched while this one's
// arithmetic runs), one level after another.
Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 q = p;
    // Each level scales, then rotates, then moves: with scale 2, no rotation and position (5, 0,
    // 0), the point (1, 0, 0) becomes (7, 0, 0).
    for (const Transform* t = this; t; t = t->parent_)
        q = t->localPosition_ + t->localRotation_ * (t->localScale_ * q);
    return q;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // The recursion undoes the topmost level first and this one last. Each level reverses the
    // move, the rotation and the scale in that order, so (7, 0, 0) in the example for
    // TransformPoint returns to (1, 0, 0).
    const Vector3 q = parent_ ? parent_->InverseTransformPoint(p) : p;
    return SafeDivide(glm::inverse(localRotation_) * (q - localPosition_), localScale_);
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}
void Transform::SetRotation(const Quaternion& q) {
    // World rotation is the parent's times the local one, so the parent's inverse goes on the
    // left.
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * q : q;
    Touch();
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // Both local values from the parent as it stands, then one change: the same values as the two setters.
    if (parent_) {
        const Quaternion undo = glm::inverse(parent_->rotation());
        // Below a root the walk is that one level, whose rotation is the root's kept one: undone once.
        localPosition_ = parent_->parent_
                             ? parent_->InverseTransformPoint(p)
                             : SafeDivide(undo * (p - parent_->localPosition_), parent_->localScale_);
        localRotation_ = undo * q;
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
    Touch();
}

Vector3 Transform::forward() const {
    return rotation() * Vector3(0, 0, 1);
}
Vector3 Transform::right() const {
    return rotation() * Vector3(1, 0, 0);
}
Vector3 Transform::up() const {
    return rotation() * Vector3(0, 1, 0);
}

Vector3 Transform::TransformDirection(const Vector3& d) const {
    return rotation() * d;
}
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(rotation()) * d;
}
Vector3 Transform::TransformVector(const Vector3& v) const {
    // Subtracting the transformed origin cancels the positions and leaves scale and rotation.
    // TransformDirection applies rotation alone.
    return TransformPoint(v) - TransformPoint(Vector3(0));
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    // A local delta is turned by the rotation but not scaled.
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    // Multiplying on the left turns about the world's axes, on the right about the object's own.
    // Normalizing keeps rounding errors from building up over many calls.
    const Quaternion e = Euler(eulerDegrees);
    if (worldSpace)
        SetRotation(glm::normalize(e * rotation()));
    else
        SetLocalRotation(glm::normalize(localRotation_ * e));
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion q = AngleAxis(degrees, axis);
    // Turns the offset from the point and the object itself by the same rotation: half a turn
    // about the up axis through the origin takes (1, 0, 0) to (-1, 0, 0) and faces the object the
    // other way.
    SetPositionAndRotation(point + tumblix::Rotate(q, position() - point), glm::normalize(q * rotation()));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 dir = worldTarget - position();
    // A target closer than about 0.00001 units gives no usable direction, so the rotation is kept.
    if (SqrMagnitude(dir) < 1e-10f) return;
    SetRotation(LookRotation(dir, worldUp));
}

// ---- GameObject ----

GameObject::GameObject(std::string name, Scene* scene) : transform_(*this), scene_(scene) {
    name_ = std::move(name);
}

GameObject::~GameObject() {
    // Children first, then components; by now every callback has run (see Lifecycle::DestroyNow). The
    // child list goes first: a component's destructor that still moved this transform would walk it.
    transform_.children_.clear();
    ownedChildren_.clear();
    components_.clear();
}

GameObject& GameObject::Create(std::string name) {
    return SceneManager::SceneForNewObjects()->CreateObject(std::move(name));
}

namespace {
// Active, live objects of the loaded scenes in hierarchy order, until `visit` returns true.
template <class F> GameObject* FirstActive(F&& visit) {
    for (Scene* s : SceneManager::LoadedScenes()) {
        // Depth first with an explicit stack, pushed in reverse so that the first sibling is
        // visited first: roots A and B, with C under A, are seen as A, C, B. The stack holds plain
        // pointers, so visit must not destroy objects.
        std::vector<GameObject*> stack;
        auto roots = s->GetRootGameObjects();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            stack.push_back(*it);
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            // Skips the whole subtree, which is why activeSelf is enough here: what is reached has
            // active parents.
            if (!g->activeSelf() || g->destroyQueued()) continue;
            if (visit(*g)) return g;
            const auto& ch = g->transform().children();
            for (auto it = ch.rbegin(); it != ch.rend(); ++it)
                stack.push_back(&(*it)->gameObject());
        }
    }
    return nullptr;
}
} // namespace

GameObject* GameObject::Find(const std::string& name) {
    // Compares the whole name, so a slash in it is not treated as a path.
    return FirstActive([&](GameObject& g) { return g.name() == name; });
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    FirstActive([&](GameObject& g) {
        if (g.CompareTag(tag)) out.push_back(&g);
        // Never stops the walk, so the list holds every match in hierarchy order.
        return false;
    });
    return out;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::uint64_t GameObject::layerChangeCount() {
    return layerCounter;
}

std::uint64_t GameObject::contactListenerCount() {
    return contactListenerCounter;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogError(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    // Setting the same layer again does not count as a change.
    if (layer_ != layer) ++layerCounter;
    layer_ = layer;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    // Below an inactive parent just the flag changes, since the object's state in the hierarchy
    // stays inactive either way.
    const bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy();
    activeSelf_ = active;
    if (!parentActive) return;
    if (active)
        Lifecycle::Activate(*this);
    else
        Lifecycle::Deactivate(*this);
}

GameObject& GameObject::CreateChild(std::string name) {
    auto child = std::make_unique<GameObject>(std::move(name), scene_);
    GameObject& ref = *child;
    child->transform_.parent_ = &transform_;
    // The parent may be stale, and a stale parent must have stale children for later moves to be
    // passed on.
    child->transform_.MarkStale();
    transform_.children_.push_back(&child->transform_);
    // Moves the pointer and not the object, so ref stays valid.
    ownedChildren_.push_back(std::move(child));
    return ref;
}

void GameObject::Attach(std::unique_ptr<Component> c, std::uint32_t callbacks) {
    Component& ref = *c;
    ref.owner_ = this;
    ref.callbacks_ = callbacks;
    // Counts an object when a contact callback new to it arrives; a second component with the same
    // callbacks adds nothing.
    if (callbacks & ~attachedCallbacks_ & kWantsContacts) ++contactListenerCounter;
    attachedCallbacks_ |= callbacks;
    components_.push_back(std::move(c));
    // Runs after the component is owned and listed, so its first callbacks can already find it on
    // the object. With callbacks suspended or the object inactive, attaching wakes nothing.
    if (!Lifecycle::suspended() && activeInHierarchy()) Lifecycle::AwakeAndEnable(ref);
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : ownedChildren_)
        c->SetSceneRecursive(scene);
}

// ---- Component ----

Component::~Component() = default;

const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::CompareTag(const std::string& tag) const {
    return owner_->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Before the component has awoken, or while its object is inactive, just the flag is stored.
    if (!awoken_ || !owner_->activeInHierarchy()) return;
    if (enabled) {
        if (!onEnableCalled_) {
            // Set before the callback, so a SetEnabled call made inside it sees the new state. The
            // flag pairs the callbacks: OnDisable runs here just after an OnEnable.
            onEnableCalled_ = true;
            Lifecycle::Guard(*this, &Component::OnEnable);
        }
        // A component that was disabled when it awoke gets its start once it is enabled.
        if (!started_) Lifecycle::QueueStart(*this);
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        Lifecycle::Guard(*this, &Component::OnDisable);
    }
}

std::string Component::TypeName() const {
    int status = 0;
    const char* mangled = typeid(*this).name();
    // The returned text is allocated with malloc, hence the free below. If demangling fails, the
    // raw name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string full = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Drop template arguments' namespaces last: "a::b::Name<x>" reads as "Name".
    if (auto lt = full.find('<'); lt != std::string::npos) full = full.substr(0, lt);
    if (auto colon = full.rfind("::"); colon != std::string::npos) full = full.substr(colon + 2);
    return full;
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    // Started with this component as owner, which is what StopAllCoroutines goes by.
    return Routines::Start(*this, std::move(routine), Routines::Kind::Routine);
}
RoutineHandle Component::StartTask(Routine routine) {
    return Routines::Start(*this, std::move(routine), Routines::Kind::Task);
}
void Component::StopCoroutine(RoutineHandle handle) {
    Routines::Stop(handle);
}
void Component::StopAllCoroutines() {
    Routines::StopOwnedBy(*this, false);
}

// ---- Destroy ----

void Destroy(GameObject* object) {
    // Just queues: Engine::Frame processes the queue after the late updates and again after
    // pending scene work. Null is ignored.
    if (object) Lifecycle::QueueDestroy(*object);
}
void Destroy(Component* component) {
    if (component) Lifecycle::QueueDestroy(*component);
}
void DestroyImmediate(GameObject* object) {
    // Destroys during the call instead of queueing, so pointers to the object must not be used
    // afterwards.
    if (object) Lifecycle::DestroyNow(*object);
}

} // namespace tumblix
