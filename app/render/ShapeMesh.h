#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderShape.h"

#include <array>
#include <cstdint>
#include <vector>

namespace app {

// The primitive kinds, each drawn from one shared unit mesh; Mesh shapes (the last kind) bring
// their own triangles and are drawn one by one.
inline constexpr int kShapeKindCount = 7;
inline int KindIndex(eng::ShapeKind k) { return static_cast<int>(k); }

struct MeshVertex {
    eng::Vec3 position;
    eng::Vec3 normal;
    // x: capsule half (-1 bottom, +1 top, 0 elsewhere), moved apart by the instance's stretch;
    // y: 1 on a ring's inner edge, pulled in to the instance's inner ratio.
    eng::Vec2 morph{0, 0};
};

// One unit solid per shape kind; an instance's matrix sizes it (see ShapeScale), so every
// object of a kind shares one mesh and one draw call.
//   Box: cube of side 1. Sphere: radius 1. Cylinder, Cone: radius 1, height 1, centred.
//   Capsule: sphere of radius 1 split at its equator. Plane: 1 x 1 facing +Y. Ring: outer
//   radius 0.5 facing +Y.
struct ShapeMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    bool twoSided = false;  // flat shapes are seen from below as well
};

ShapeMesh BuildShapeMesh(eng::ShapeKind kind);

// How an instance sizes its unit mesh for a render shape's size; for capsules also how far the
// two halves move apart, in the scaled units of the mesh.
struct ShapeFit {
    eng::Vec3 scale{1, 1, 1};
    float stretch = 0;
};
ShapeFit FitShape(eng::ShapeKind kind, const eng::Vec3& size);

}  // namespace app
