// Small scene aids: an object moving at a constant velocity, and a developer aid dropping random shapes
// onto the course when Space is pressed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Types.h"

namespace tumblix::game {

class Movement : public Component {
public:
    Vector3 movementVector{0, 0, 0}; // world units per second

    void Update() override;
    std::string TypeName() const override { return "Movement"; }
    static void RegisterMapFields();
};

namespace LevelManagers {

class Test : public Component {
public:
    Ref<GameObject> _target;

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "Test"; }
    static void RegisterMapFields();
};

} // namespace LevelManagers
} // namespace tumblix::game
