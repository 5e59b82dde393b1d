// Vector and quaternion operations with the engine's conventions: left-handed, y up, z forward, angles in
// degrees, Euler angles applied z, then x, then y.
#pragma once

#include "engine/math/Types.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <limits>

namespace tumblix {

inline const Vector3 Vector3Zero{0, 0, 0};
inline const Vector3 Vector3One{1, 1, 1};
inline const Vector3 Vector3Forward{0, 0, 1};
inline const Vector3 Vector3Back{0, 0, -1};
inline const Vector3 Vector3Up{0, 1, 0};
inline const Vector3 Vector3Down{0, -1, 0};
inline const Vector3 Vector3Right{1, 0, 0};
inline const Vector3 Vector3Left{-1, 0, 0};

// Scalar helpers.
namespace Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
// The smallest positive float, as the engine's epsilon is.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
inline float Clamp01(float value) {
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// 0 when a == b.
float InverseLerp(float a, float b, float value);
float MoveTowards(float current, float target, float maxDelta);
// Critically damped approach; deltaTime is explicit because this module knows no clock.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
// Shortest difference between two angles, in (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowardsAngle(float current, float target, float maxDelta);
float LerpAngle(float a, float b, float t);
// t wrapped into [0, length).
float Repeat(float t, float length);
float PingPong(float t, float length);
bool Approximately(float a, float b);
float Sign(float f); // 1 for zero, as the engine has it

} // namespace Mathf

// Vectors.
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
// The zero vector below length 1e-5.
Vector3 Normalized(const Vector3& v);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
// Interpolates the direction by angle and the length linearly.
Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
// Lands exactly on target once the remaining distance is at most maxDistanceDelta.
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
Vector3 Project(const Vector3& v, const Vector3& onNormal);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
// Unsigned angle in degrees, [0, 180]; 0 when either vector is (nearly) zero.
float Angle(const Vector3& from, const Vector3& to);
// Angle in degrees, negative when the turn from `from` to `to` is clockwise seen along axis.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
// Equality with the engine's tolerance: squared distance below 1e-10.
bool Approximately(const Vector3& a, const Vector3& b);
// No NaN or infinity in any component: what may be handed to the physics library.
inline bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// The same bits in every component (so +0 and -0 differ, and a NaN matches itself): whether a value kept
// from before may stand for one computed from these.
inline bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool SameBits(const Vector3& a, const Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
inline bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(a.w, b.w) && SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Quaternions.
Quaternion Euler(const Vector3& degrees);
Quaternion Euler(float x, float y, float z);
// Each angle in [0, 360).
Vector3 EulerAngles(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Identity for a zero forward; when forward is parallel to up, the rotation from +z to forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3Up);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
inline Quaternion Inverse(const Quaternion& q) {
    return glm::conjugate(q);
}
// Unit length, or the identity for a quaternion of length below Mathf::Epsilon.
inline Quaternion Normalize(const Quaternion& q) {
    const float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (m < Mathf::Epsilon) return kIdentity;
    return Quaternion(q.w / m, q.x / m, q.y / m, q.z / m);
}
float Dot(const Quaternion& a, const Quaternion& b);
// Angle in degrees between two rotations, [0, 180].
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
// Normalised linear interpolation along the shorter arc.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
// q * v; the all-zero quaternion leaves v unchanged.
inline Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    return q * v;
}

} // namespace tumblix
