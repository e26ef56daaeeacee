/*
 * Packs radius, height and axis into the shared geometry, and replaces the base shape when the
 * capsule lies down.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

namespace eng {

ColliderGeometry CapsuleCollider::Geometry() const {
    return ColliderGeometry{ColliderGeometry::Kind::Capsule, Vec3(radius, height, 0), static_cast<int>(axis)};
}

ShapeDesc CapsuleCollider::LocalShape() const {
    // The base shape carries no axis, so only an upright capsule can use it.
    if (axis == CapsuleAxis::Y) return Collider::LocalShape();
    // Never shorter than the diameter: radius 0.5 with height 0.6 gives 1.
    const float length = std::max(height, 2 * radius);
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.center = center;
    d.size = Vec3(2 * radius);
    d.size[static_cast<int>(axis)] = length;
    return d;
}

void CapsuleCollider::Fields(FieldBinder& b) {
    Collider::Fields(b);
    b.Field("radius", radius);
    b.Field("height", height);
    b.Field("axis", axis);
}

}  // namespace eng
