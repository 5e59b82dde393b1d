#include "game/course/ConveyorBelt.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/CourseLog.h"
#include "game/course/MapFormat.h"

#include <cmath>

namespace tumblix::game::LevelManagers {

void ConveyorBelt::Awake() {
    _rigidbody = GetComponent<Rigidbody>();
}

void ConveyorBelt::Start() {
    if (!_rigidbody) {
        inert_ = true;
        LogInert(*this, "Rigidbody");
    } else if (!_rend) {
        LogInert(*this, "renderer to scroll");
    }
}

void ConveyorBelt::FixedUpdate() {
    Rigidbody* body = _rigidbody.get();
    if (inert_ || !body) return;
    const float dt = Time::fixedDeltaTime();
    // Stepped ahead and moved back within the step: the belt stays put and its surface moves at `speed`
    // toward -z, which friction passes on to what rests on it.
    const Vector3 p = body->position();
    body->SetPosition(p + Vector3(0, 0, 1) * speed * dt);
    body->MovePosition(p);
    if (MeshRenderer* rend = _rend.get()) rend->SetTextureOffset(Vector2(0, -Time::time() * speed));
}

void PendulumOscilation::Awake() {
    Vector3 euler = EulerAngles(transform().rotation());
    _eulerRot = Vector3(0, euler.y, euler.z);
}

void PendulumOscilation::Update() {
    const float phase = Time::time() * _frequency;
    fluctuations = static_cast<float>(_amplitude) * (useSin ? std::sin(phase) : std::cos(phase));
    // The previous pose's quaternion x joins the swing as degrees: at most one degree off a pure swing.
    _eulerRot.x = fluctuations + transform().rotation().x;
    transform().SetRotation(Euler(_eulerRot));
}

void ConveyorBelt::RegisterMapFields() {
    MapComponents::Register<ConveyorBelt>("LevelManagers.ConveyorBelt", [](MapFields<ConveyorBelt>& f) {
        f.Float("speed", &ConveyorBelt::speed).ComponentRef("_rend", &ConveyorBelt::_rend);
    });
}

void PendulumOscilation::RegisterMapFields() {
    MapComponents::Register<PendulumOscilation>(
        "LevelManagers.PendulumOscilation", [](MapFields<PendulumOscilation>& f) {
            f.Int("_amplitude", &PendulumOscilation::_amplitude, -360, 360)
                .Float("_frequency", &PendulumOscilation::_frequency)
                .Bool("useSin", &PendulumOscilation::useSin)
                .Float("_delay", &PendulumOscilation::_delay);
        });
}

} // namespace tumblix::game::LevelManagers
