// Keeps its object facing a target object, world up as its up: a camera riding one dolly cart aimed at
// the point another carries. It turns after every frame's updates, when the carts have moved.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tumblix {

class LookAt : public Component {
public:
    Ref<GameObject> target;

    // Now; nothing without a target or while standing on it.
    void Aim();
    void OnEnable() override { Aim(); }
    void LateUpdate() override { Aim(); }
    std::string TypeName() const override { return "LookAt"; }
};

} // namespace tumblix
