// Vector and quaternion types of the engine: GLM underneath, named as the game code spells them.
#pragma once

// GLM_FORCE_XYZW_ONLY comes from the engine_math target, so every file sees the same glm types.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tumblix {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// glm::quat's constructor takes w first; these read in the engine's x, y, z, w order.
inline Quaternion Quat(float x, float y, float z, float w) {
    return Quaternion(w, x, y, z);
}
inline const Quaternion kIdentity = Quaternion(1, 0, 0, 0);

} // namespace tumblix
