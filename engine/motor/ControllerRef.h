// How a motor or a platform mover holds its controller: a plain interface pointer, dropped once the scene
// object behind it (when it is one) is destroyed, so a controller destroyed before its motor is never called.
#pragma once

#include "engine/core/Object.h"

namespace tumblix {

template <class Controller> class ControllerRef {
public:
    void Set(Controller* controller) {
        controller_ = controller;
        object_ = dynamic_cast<Object*>(controller);
        isObject_ = object_.alive();
    }
    Controller* get() const {
        if (isObject_ && !object_) return nullptr;
        return controller_;
    }

private:
    Controller* controller_ = nullptr;
    Ref<Object> object_;
    bool isObject_ = false;
};

} // namespace tumblix
