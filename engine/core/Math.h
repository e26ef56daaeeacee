#pragma once

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Axes: +X right, +Y up, +Z forward.
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

inline Quat IdentityQuat() { return Quat(1, 0, 0, 0); }

// Euler angles are degrees applied Z first, then X, then Y (the vertical axis last), so a
// level designer's yaw never tilts the object.
Quat EulerToQuat(const Vec3& degrees);
// Reads each angle back in [0, 360).
Vec3 QuatToEuler(const Quat& q);

// Rotation that faces `forward` with `up` as the upward hint; identity when forward is zero.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);

// Wraps an angle in degrees into [0, 360).
float WrapDegrees(float degrees);

}  // namespace eng
