// Conversions between the engine's math types and Bullet's, for the engine modules that talk to Bullet
// (physics, motor, ragdoll). Internal: game code never sees Bullet types.
#pragma once

#include "engine/math/Math.h"

#include <LinearMath/btTransform.h>

namespace tumblix {

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quat(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

} // namespace tumblix
