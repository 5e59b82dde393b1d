/*
 * Moves an object by a fixed vector and, on a key press, builds a physics shape above or on the
 * course from a target's position and a random depth. Both work from Update and keep no state
 * between frames.
 */
#include "game/course/CourseHelpers.h"

#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Primitives.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/CourseLog.h"
#include "game/course/MapFormat.h"

namespace tumblix::game {

// Scaling by the frame time keeps the speed independent of frame rate: 2 units per second over a
// 0.02 s frame moves 0.04.
void Movement::Update() {
    transform().SetPosition(transform().position() + movementVector * Time::deltaTime());
}

void Movement::RegisterMapFields() {
    MapComponents::Register<Movement>(
        "Movement", [](MapFields<Movement>& f) { f.Vec3("movementVector", &Movement::movementVector); });
}

namespace LevelManagers {

void Test::Start() {
    if (!_target) LogInert(*this, "target");
}

void Test::Update() {
    // The target is tested at each press as well as in Start, since it can be destroyed later.
    if (!_target || !Input::GetKeyDown(KeyCode::Space)) return;
    const Vector3 at = _target->transform().position();
    // Only x and y come from the target; its own z is ignored, so the shape lands in this fixed
    // band of world z.
    const float z = Random::Range(16.5f, 22.5f);
    // Sphere, capsule, cylinder or cube: the engine's kinds 0 to 3.
    const auto kind = static_cast<PrimitiveType>(Random::Range(0, 4));
    GameObject& shape = CreatePrimitive(kind);
    shape.AddComponent<MeshRenderer>(kind);
    shape.transform().SetPosition(Vector3(at.x, at.y, z));
    // Added after the position is set, so the body begins at the drop point.
    shape.AddComponent<Rigidbody>();
}

void Test::RegisterMapFields() {
    MapComponents::Register<Test>("LevelManagers.Test",
                                  [](MapFields<Test>& f) { f.Object("_target", &Test::_target); });
}

} // namespace LevelManagers
} // namespace tumblix::game
