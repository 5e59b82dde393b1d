/*
 * Turns the object towards its target, keeping its rotation when the two nearly coincide and give
 * no direction.
 */
#include "engine/av/LookAt.h"

#include "engine/math/Math.h"

namespace tumblix {

void LookAt::Aim() {
    const GameObject* t = target.get();
    if (!t) return;
    const Vector3 to = t->transform().position() - transform().position();
    if (Magnitude(to) < 1e-5f) return;
    transform().SetRotation(LookRotation(to, Vector3Up));
}

} // namespace tumblix
