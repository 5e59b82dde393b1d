// Vector and quaternion operations with the engine's conventions.
#include "engine/math/Math.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace tumblix {

namespace Mathf {

float Clamp(float value, float min, float max) {
    return value < min ? min : value > max ? max : value;
}
int Clamp(int value, int min, int max) {
    return value < min ? min : value > max ? max : value;
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

// A negative maxDelta fails the landing test and steps away from target instead. Otherwise 2
// toward 5 by 1 gives 3, and by 4 gives exactly 5.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Polynomial approximation of exp(-x); it stays within (0, 1] for an x that is not negative.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Capping the gap at maxSpeed * smoothTime limits the speed. target is then moved to match, so
    // the spring works on the capped gap, while originalTo keeps the real goal.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the original target.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : 0.0f;
    }
    return output;
}

float Repeat(float t, float length) {
    // floor makes a negative t wrap upward: Repeat(-30, 360) is -30 + 360 = 330. The clamp catches
    // rounding at either end.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Folds a saw of twice the length: for length 3, t = 4 lies 1 past the peak and gives 2.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    // From 10 to 350 the raw difference 340 becomes -20; from 350 to 10, -340 wraps to 20.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // Aims at current + delta, not at target, so the short way is taken and the result is not
    // wrapped: 350 toward 10 by 5 gives 355, and by 15 gives 365.
    return MoveTowards(current, current + delta, maxDelta);
}

float LerpAngle(float a, float b, float t) {
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return a + delta * Clamp01(t);
}

bool Approximately(float a, float b) {
    // The tolerance grows with the larger value, about 0.001 at 1000. The Epsilon term matters
    // only around zero, where it lets 0 equal 0 under the strict comparison.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}

} // namespace Mathf

float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return glm::cross(a, b);
}
float SqrMagnitude(const Vector3& v) {
    return glm::dot(v, v);
}
float Magnitude(const Vector3& v) {
    return std::sqrt(SqrMagnitude(v));
}
float Distance(const Vector3& a, const Vector3& b) {
    return Magnitude(a - b);
}

Vector3 Normalized(const Vector3& v) {
    float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector3Zero;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sqr = SqrMagnitude(v);
    if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
    return v;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

namespace {

// Any unit axis perpendicular to the unit vector d.
Vector3 Perpendicular(const Vector3& d) {
    // The cross product with right vanishes when d is nearly parallel to it; up is then far enough
    // from d to give an axis.
    Vector3 axis = glm::cross(d, Vector3Right);
    if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(d, Vector3Up);
    return glm::normalize(axis);
}

} // namespace

Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    float la = Magnitude(a), lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f) return LerpUnclamped(a, b, t);
    Vector3 da = a / la, db = b / lb;
    float angle = std::acos(Mathf::Clamp(glm::dot(da, db), -1.0f, 1.0f));
    if (angle < 1e-5f) return LerpUnclamped(a, b, t);
    Vector3 axis = glm::cross(da, db);
    // Opposite directions have a zero cross product and no single arc between them, so any
    // perpendicular axis serves. Parallel ones have already returned.
    axis = SqrMagnitude(axis) < 1e-12f ? Perpendicular(da) : glm::normalize(axis);
    Vector3 direction = glm::angleAxis(angle * t, axis) * da;
    return direction * (la + (lb - la) * t);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    Vector3 d = target - current;
    float sqr = SqrMagnitude(d);
    // The zero test keeps a zero length out of the division below. A negative maxDistanceDelta
    // skips the second test and moves away from target.
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + d / std::sqrt(sqr) * maxDistanceDelta;
}

Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    // Dividing by the squared length lets onNormal have any length. Epsilon is the smallest
    // positive float, so only a square of zero is caught here.
    float sqr = SqrMagnitude(onNormal);
    if (sqr < Mathf::Epsilon) return Vector3Zero;
    return onNormal * (glm::dot(v, onNormal) / sqr);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    float sqr = SqrMagnitude(planeNormal);
    if (sqr < Mathf::Epsilon) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / sqr);
}

float Angle(const Vector3& from, const Vector3& to) {
    float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denominator < 1e-15f) return 0.0f;
    // One root of both squared lengths multiplied normalises the dot product. Rounding can carry
    // it just past 1, where acos gives NaN.
    float d = Mathf::Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // Sign(0) is 1, so parallel and opposite vectors give 0 and +180. Forward to right about up is
    // +90, since their cross product is up.
    return Angle(from, to) * Mathf::Sign(glm::dot(axis, glm::cross(from, to)));
}

bool Approximately(const Vector3& a, const Vector3& b) {
    return SqrMagnitude(a - b) < 9.9999994e-11f;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    float m = Magnitude(axis);
    if (m < 1e-12f) return kIdentity;
    return glm::angleAxis(degrees * Mathf::Deg2Rad, axis / m);
}

namespace {

// AngleAxis about a unit axis: its length is exactly 1, so normalising it would change nothing.
Quaternion UnitTurn(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * Mathf::Deg2Rad, axis);
}

bool IsPlusZero(float f) {
    // Only the bit pattern of +0 passes; -0 compares equal to 0 but has its sign bit set.
    return std::bit_cast<std::uint32_t>(f) == 0;
}

bool FiniteNonZero(float f) {
    return std::isfinite(f) && f != 0.0f;
}

} // namespace

// The product AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward), bit for bit. A turn of +0
// degrees is exactly the identity, and a product with the identity gives back every finite non-zero component
// as it was while its zero ones come out +0; so those factors are skipped where that holds (most bones of a
// pose turn about one or two axes).
Quaternion Euler(const Vector3& degrees) {
    const bool turnsY = !IsPlusZero(degrees.y), turnsZ = !IsPlusZero(degrees.z);
    const Quaternion x = UnitTurn(degrees.x, Vector3Right);
    if (!turnsY && FiniteNonZero(x.w) && FiniteNonZero(x.x)) {
        // y and z are written as +0 because a sine times a zero axis component can be -0, which
        // the skipped product would have turned into +0.
        const Quaternion yx(x.w, x.x, 0.0f, 0.0f);
        return turnsZ ? yx * UnitTurn(degrees.z, Vector3Forward) : yx;
    }
    const Quaternion yx = UnitTurn(degrees.y, Vector3Up) * x;
    // A zero component may be a -0 here, so such a value still goes through the product with the
    // identity.
    if (!turnsZ && FiniteNonZero(yx.w) && FiniteNonZero(yx.x) && FiniteNonZero(yx.y) && FiniteNonZero(yx.z))
        return yx;
    return yx * UnitTurn(degrees.z, Vector3Forward);
}

Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3(x, y, z));
}

namespace {

float WrapDegrees(double radians) {
    double d = std::fmod(radians * (180.0 / 3.14159265358979323846), 360.0);
    if (d < 0) d += 360.0;
    // A tiny negative angle plus 360 can round up to 360 when narrowed to float, which would break
    // the half-open range.
    float f = static_cast<float>(d);
    return f >= 360.0f ? 0.0f : f;
}

} // namespace

Vector3 EulerAngles(const Quaternion& q) {
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (n < 1e-12) return Vector3Zero;
    double x = q.x / n, y = q.y / n, z = q.z / n, w = q.w / n;
    // Rows and columns of the rotation matrix R = Ry * Rx * Rz that the angles are read from.
    double m12 = 2 * (y * z - w * x);
    // m12 is -sin(x) for this rotation order; rounding may push it past 1, outside the domain of
    // asin.
    double sx = std::clamp(-m12, -1.0, 1.0);
    double ax = std::asin(sx), ay, az;
    if (std::fabs(sx) < 0.9999999) {
        double m02 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
        double m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: y and z turn about the same axis, so all of it goes to y.
        double m20 = 2 * (x * z - w * y), m00 = 1 - 2 * (y * y + z * z);
        ay = std::atan2(-m20, m00);
        az = 0;
    }
    return Vector3(WrapDegrees(ax), WrapDegrees(ay), WrapDegrees(az));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 z = Normalized(forward);
    if (z == Vector3Zero) return kIdentity;
    Vector3 x = glm::cross(up, z);
    float xm = Magnitude(x);
    if (xm < 1e-5f) return FromToRotation(Vector3Forward, z);
    x /= xm;
    Vector3 y = glm::cross(z, x);
    return Normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 f = Normalized(from), t = Normalized(to);
    if (f == Vector3Zero || t == Vector3Zero) return kIdentity;
    float d = glm::dot(f, t);
    if (d >= 1.0f - 1e-6f) return kIdentity;
    // Opposite vectors would make the quaternion below all zero, so a half turn about any
    // perpendicular axis is used.
    if (d <= -1.0f + 1e-6f) return AngleAxis(180.0f, Perpendicular(f));
    Vector3 c = glm::cross(f, t);
    // (1 + cos, sin * axis) points the same way as the half-angle quaternion, so normalising
    // replaces trigonometry. Forward to right gives d = 0 and (1, 0, 1, 0) in w, x, y, z, a 90
    // degree turn about up.
    return Normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, hence the absolute value.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // Dots this near 1 give 0, so turns under roughly 0.16 degrees count as none.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // A zero angle would divide by zero below, so it lands on to.
    if (angle == 0.0f || maxDegreesDelta >= angle) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    return Normalize(glm::slerp(a, b, t));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    Quaternion target = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(Quaternion(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                                a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t));
}

} // namespace tumblix
