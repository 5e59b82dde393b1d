// The engine's built-in shape kinds, shared by the physics primitives (colliders) and the render meshes.
#pragma once

#include <string>

namespace tumblix {

// In the engine's numbering: 0 sphere, 1 capsule, 2 cylinder, 3 cube, 4 plane, 5 quad.
enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };
inline constexpr int kPrimitiveTypeCount = 6;

// "Sphere", "Cube", ...
std::string ToString(PrimitiveType type);

} // namespace tumblix
