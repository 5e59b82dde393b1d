// Base of the scene-wide managers: X derives from Singleton<X> and gets the one live X on demand; a second
// copy removes its own object, and the designer flag keeps the manager across scene loads.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

template <class T> class Singleton : public tumblix::Component {
public:
    // The registered manager, else the first active one in the loaded scenes, else a new object named
    // after the type. Never none.
    static T& Instance() {
        if (T* registered = _instance.get()) return *registered;
        if (T* found = tumblix::FindObjectOfType<T>()) {
            _instance = found;
            return *found;
        }
        // Built inactive so that the object carries the type's name before the creation step runs.
        tumblix::GameObject& object = tumblix::GameObject::Create();
        object.SetActive(false);
        T& made = object.template AddComponent<T>();
        object.SetName(made.TypeName());
        object.SetActive(true);
        _instance = &made;
        return made;
    }

    // Designer data, set before the creation step.
    void SetDontDestroy(bool keep) { dontDestroy = keep; }
    bool dontDestroyOnLoad() const { return dontDestroy; }

    // The creation step; a manager with its own runs this one first.
    void Awake() override {
        T* self = static_cast<T*>(this);
        if (T* registered = _instance.get(); registered && registered != self) {
            tumblix::Destroy(&gameObject());
            return;
        }
        _instance = self;
        if (dontDestroy) {
            transform().SetParent(nullptr);
            tumblix::SceneManager::DontDestroyOnLoad(gameObject());
        }
    }

protected:
    Singleton() = default;

private:
    bool dontDestroy = false;
    static inline tumblix::Ref<T> _instance;
};
