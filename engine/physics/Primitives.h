// Ready-made scene objects of the engine's primitive kinds, each with its collider.
#pragma once

#include <string>

namespace tumblix {

class GameObject;

// In the engine's numbering: 0 sphere, 1 capsule, 2 cylinder, 3 cube, 4 plane, 5 quad.
enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

// A new root object in the active scene named after its kind ("Sphere", "Cube", ...), unit sized: sphere of
// diameter 1, capsule and cylinder 2 high (the cylinder collides as a capsule), cube of side 1, a 10 x 10
// plane and a 1 x 1 quad facing -z, both flat meshes.
GameObject& CreatePrimitive(PrimitiveType type);
std::string PrimitiveName(PrimitiveType type);

} // namespace tumblix
