#pragma once

#include "engine/core/ShapeProvider.h"

namespace eng {

class VertexPath;

struct RoadStripSettings {
    float width = 1;           // [Units: m] [Limit: > 0]
    // Keep the surface level across its width and facing straight up, whatever the path's
    // normals say; otherwise it tilts with them.
    bool flatten = false;
    // How many times the road's markings repeat along its length (rounded; 0 draws none).
    // [Limit: >= 0]
    float tiling = 1;
    float lift = 0.02f;        // [Units: m] [Limit: >= 0] height of the surface above the path
};

// The strip's cross-section at a point of its path: `right` runs from its centre to its right
// edge, `up` is the surface's normal. Flattened, the section is level and faces straight up.
struct RoadStripFrame {
    Vec3 right;
    Vec3 up;
};
RoadStripFrame RoadStripFrameAt(const Vec3& tangent, const Vec3& normal, bool flatten);

struct RoadStripMeshes {
    TriangleMesh surface;
    TriangleMesh markings;
};

// A strip of `width` centred on the path, one quad per path edge, faces up; and the markings:
// one dash in the middle of each of `tiling` equal stretches, a little above the surface so
// they are never hidden by it.
RoadStripMeshes BuildRoadStrip(const VertexPath& path, const RoadStripSettings& settings);

}  // namespace eng
