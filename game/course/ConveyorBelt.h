// Course obstacles that stay in place: a belt that carries what lies on it toward world -z and scrolls its
// texture to match, and a pendulum swinging about its x axis. Both follow the game time since start.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

namespace tumblix {
class MeshRenderer;
class Rigidbody;
} // namespace tumblix

namespace tumblix::game::LevelManagers {

class ConveyorBelt : public Component {
public:
    float speed = 0;
    Ref<MeshRenderer> _rend;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    std::string TypeName() const override { return "ConveyorBelt"; }
    static void RegisterMapFields();

private:
    Ref<Rigidbody> _rigidbody;
    bool inert_ = false;
};

class PendulumOscilation : public Component {
public:
    int _amplitude = 40;
    float _frequency = 0;
    bool useSin = false;
    float _delay = 0; // read by nothing
    float fluctuations = 0;
    Vector3 _eulerRot{0, 0, 0};

    void Awake() override;
    void Update() override;
    std::string TypeName() const override { return "PendulumOscilation"; }
    static void RegisterMapFields();
};

} // namespace tumblix::game::LevelManagers
