#pragma once

#include "engine/core/Math.h"

#include <limits>
#include <optional>

namespace eng {

class Runtime;
class Collider;

struct RaycastHit {
    // [Units: m, world]
    Vec3 point{0, 0, 0};
    // [Unit vector, world] The surface normal at the hit, facing the ray's origin.
    Vec3 normal{0, 0, 0};
    // [Units: m] From the origin along the ray.
    float distance = 0;
    Collider* collider = nullptr;
};

namespace Physics {

// The first solid collider along the ray from `origin` in `direction` (any length), within
// `maxDistance` [Units: m] (infinity allowed). Trigger colliders are never hit; a zero or
// non-finite direction hits nothing. Static colliders are where their transforms are now;
// bodies are where the last step left them.
std::optional<RaycastHit> Raycast(Runtime& runtime, const Vec3& origin, const Vec3& direction,
                                  float maxDistance = std::numeric_limits<float>::infinity());

}  // namespace Physics
}  // namespace eng
