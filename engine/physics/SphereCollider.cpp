/*
 * Describes a sphere to the physics code, with the radius carried in the x component and y and z
 * left at zero.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/FieldBinder.h"

namespace eng {

ColliderGeometry SphereCollider::Geometry() const {
    return ColliderGeometry{ColliderGeometry::Kind::Sphere, Vec3(radius, 0, 0), 1};
}

void SphereCollider::Fields(FieldBinder& b) {
    Collider::Fields(b);
    b.Field("radius", radius);
}

}  // namespace eng
