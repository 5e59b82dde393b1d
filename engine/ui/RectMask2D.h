// Clips the UI below an object to the object's rectangle: its children (a scroll view's content) are drawn
// only inside it, and pointers outside it do not reach them.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace tumblix {

class GameObject;

class RectMask2D : public Component {
public:
    // Whether a world point lies inside the rectangle of every enabled mask above the object (the object's
    // own mask clips only its children).
    static bool Reveals(const GameObject& object, const Vector3& world);
};

} // namespace tumblix
