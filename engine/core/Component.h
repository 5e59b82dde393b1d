// A behaviour attached to a scene object, driven by the engine's lifecycle callbacks.
#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tumblix {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Routine;
struct RoutineHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Which callbacks a component type overrides; the engine walks only the lists that need it.
enum CallbackMask : std::uint32_t {
    kWantsFixedUpdate = 1u << 0,
    kWantsUpdate = 1u << 1,
    kWantsLateUpdate = 1u << 2,
    kWantsContacts = 1u << 3, // any trigger or collision callback
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    // Defined in GameObject.h (read on every hot path, so inline).
    inline Transform& transform() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    inline bool isActiveAndEnabled() const; // defined in GameObject.h
    bool awoken() const { return awoken_; }
    // Overrides a trigger or collision callback (the physics layer calls no one else).
    bool wantsContacts() const { return callbacks_ & kWantsContacts; }
    bool started() const { return started_; }

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;

    // Routines run on this component and stop when its object is deactivated or destroyed.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();
    // Like a routine, but only the component's destruction ends it (work that outlives deactivation).
    RoutineHandle StartTask(Routine routine);

    // The engine's callbacks, in lifecycle order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    // The simple type name, for logs and generated object names.
    virtual std::string TypeName() const;

    template <class T> static constexpr std::uint32_t CallbacksOf() {
        std::uint32_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            m |= kWantsFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kWantsUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kWantsLateUpdate;
        using Trigger = void (Component::*)(Collider*);
        using Contact = void (Component::*)(const Collision&);
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), Trigger> ||
                      !std::is_same_v<decltype(&T::OnTriggerStay), Trigger> ||
                      !std::is_same_v<decltype(&T::OnTriggerExit), Trigger> ||
                      !std::is_same_v<decltype(&T::OnCollisionEnter), Contact> ||
                      !std::is_same_v<decltype(&T::OnCollisionStay), Contact> ||
                      !std::is_same_v<decltype(&T::OnCollisionExit), Contact>)
            m |= kWantsContacts;
        return m;
    }

private:
    friend class GameObject;
    friend class Lifecycle;
    GameObject* owner_ = nullptr;
    std::uint32_t callbacks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false; // between OnEnable and OnDisable
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    bool destroyed_ = false;
};

} // namespace tumblix
