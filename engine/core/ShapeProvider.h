#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

// Triangles in an object's local space, for surfaces no primitive describes (a road strip).
// Faces are counter-clockwise seen from the side their normal points to.
struct TriangleMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // one per position
    std::vector<std::uint32_t> indices;  // three per triangle

    std::size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
};

// A simple solid in an object's local space. Colliders and render shapes describe
// themselves this way so other systems (the navigation bake, say) can read their geometry
// without depending on physics or rendering.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, Cylinder, Cone, Plane, Ring, Mesh };
    Kind kind = Kind::Box;
    Vec3 center{0, 0, 0};
    // Box: full extents. Sphere: x = radius. Capsule/Cylinder/Cone: x = radius, y = height
    // along the local Y axis. Plane/Ring: x and z extents, y ignored.
    Vec3 size{1, 1, 1};
    // Mesh: the triangles themselves (size and center are ignored). Shared, so a shape handed
    // to a worker thread stays valid while the scene rebuilds its source.
    std::shared_ptr<const TriangleMesh> mesh{};
};

// Mixed into components that have a shape (cross-cast from Component with dynamic_cast, or
// found with GetComponent<ShapeProvider>()).
class ShapeProvider {
public:
    virtual ~ShapeProvider() = default;
    virtual ShapeDesc LocalShape() const = 0;
};

// Mixed into components that generate triangles for their object (found with
// GetComponent<MeshSource>()). A render shape of kind Mesh draws what the first one on its
// object offers: the surface in the material's colour, the markings a lighter shade of it.
class MeshSource {
public:
    virtual ~MeshSource() = default;
    // Empty pointers when there is nothing to draw. Built from the component's fields when
    // asked, so a reader early in a level's load (the navigation bake) sees the same surface
    // as the renderer later.
    virtual std::shared_ptr<const TriangleMesh> SurfaceMesh() const = 0;
    virtual std::shared_ptr<const TriangleMesh> MarkingsMesh() const { return nullptr; }
};

}  // namespace eng
