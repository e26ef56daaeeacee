#pragma once

#include "engine/core/Math.h"

namespace eng {

class Collider;

// What one side learns when two solid colliders start touching. Each side gets its own copy,
// told from its point of view.
struct Collision {
    // The collider on the far side; never null inside OnCollide.
    Collider* other = nullptr;
    // [Units: m, world] A point of the first contact.
    Vec3 point{0, 0, 0};
    // [Unit vector, world] Points from the other collider toward this side.
    Vec3 normal{0, 0, 0};
    // [Units: m/s, world] The other side's velocity minus this side's, taken just before the
    // step in which they touched (static colliders count as still).
    Vec3 relativeVelocity{0, 0, 0};
};

}  // namespace eng
