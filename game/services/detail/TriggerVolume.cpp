/*
 * Tests a world point against an object's trigger colliders in the object's local space, shifted
 * by each collider's center so the shapes sit at the origin; one hit is enough.
 */
#include "game/services/detail/TriggerVolume.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

namespace game::services_detail {

namespace {

// [Units: m] Points on the surface count as inside, whatever the float noise of the transform.
constexpr float kSurfaceTolerance = 1e-3f;

bool Inside(const eng::ColliderGeometry& g, const eng::Vec3& p) {
    using Kind = eng::ColliderGeometry::Kind;
    switch (g.kind) {
        case Kind::Box:
            return std::abs(p.x) <= g.size.x / 2 + kSurfaceTolerance && std::abs(p.y) <= g.size.y / 2 + kSurfaceTolerance &&
                   std::abs(p.z) <= g.size.z / 2 + kSurfaceTolerance;
        case Kind::Sphere:
            return glm::length(p) <= g.size.x + kSurfaceTolerance;
        case Kind::Capsule: {
            // An axis outside 0 to 2 would index past the vector.
            const int axis = std::clamp(g.axis, 0, 2);
            // A height below twice the radius gives 0, and the capsule tests as a sphere.
            const float half = std::max(0.0f, g.size.y / 2 - g.size.x);
            eng::Vec3 q = p;
            // Keeps only the distance beyond the straight part, alike for both ends: with radius
            // 0.5 and height 2, half is 0.5, so 0.9 along the axis becomes 0.4, inside.
            q[axis] = std::max(0.0f, std::abs(p[axis]) - half);
            return glm::length(q) <= g.size.x + kSurfaceTolerance;
        }
    }
    return false;
}

}  // namespace

bool TriggerContains(const eng::SceneObject& object, const eng::Vec3& worldPoint) {
    const eng::Vec3 local = object.transform().InverseTransformPoint(worldPoint);
    for (const eng::Collider* c : object.GetComponents<eng::Collider>())
        if (c->isTrigger && Inside(c->Geometry(), local - c->center)) return true;
    return false;
}

}  // namespace game::services_detail
