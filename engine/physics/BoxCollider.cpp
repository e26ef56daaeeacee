/*
 * Hands its full extents, before scale, to the shared collider code, which builds the shape from
 * them.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/FieldBinder.h"

namespace eng {

ColliderGeometry BoxCollider::Geometry() const {
    return ColliderGeometry{ColliderGeometry::Kind::Box, size, 1};
}

void BoxCollider::Fields(FieldBinder& b) {
    Collider::Fields(b);
    b.Field("size", size);
}

}  // namespace eng
