// Ready-made scene objects of the engine's primitive kinds, each with its collider.
#pragma once

#include "engine/core/PrimitiveType.h"

namespace tumblix {

class GameObject;

// A new root object in the active scene named after its kind ("Sphere", "Cube", ...), unit sized: sphere of
// diameter 1, capsule and cylinder 2 high (the cylinder collides as a capsule), cube of side 1, a 10 x 10
// plane and a 1 x 1 quad facing -z, both flat meshes.
GameObject& CreatePrimitive(PrimitiveType type);

} // namespace tumblix
