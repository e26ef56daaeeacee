#pragma once

#include "engine/core/Math.h"

namespace eng {

// A simple solid in an object's local space. Colliders and render shapes describe
// themselves this way so other systems (the navigation bake, say) can read their geometry
// without depending on physics or rendering.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, Cylinder, Cone, Plane, Ring };
    Kind kind = Kind::Box;
    Vec3 center{0, 0, 0};
    // Box: full extents. Sphere: x = radius. Capsule/Cylinder/Cone: x = radius, y = height
    // along the local Y axis. Plane/Ring: x and z extents, y ignored.
    Vec3 size{1, 1, 1};
};

// Mixed into components that have a shape (cross-cast from Component with dynamic_cast, or
// found with GetComponent<ShapeProvider>()).
class ShapeProvider {
public:
    virtual ~ShapeProvider() = default;
    virtual ShapeDesc LocalShape() const = 0;
};

}  // namespace eng
