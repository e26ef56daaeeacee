#pragma once

#include "engine/core/Math.h"
#include "engine/core/ShapeProvider.h"

#include <cstddef>
#include <vector>

namespace eng {

// The footprint of one obstacle: its convex outline seen from above and its height range.
// The build blanks the ground inside it, so an obstacle whose top is level with the ground
// (a flat pad, a low fence) still blocks.
struct NavVolume {
    std::vector<Vec2> outline;  // x, z; convex, counter-clockwise seen from above
    float minY = 0;
    float maxY = 0;
};

// Ground inside this outline counts as road: cheaper to walk, so paths prefer it. It makes no
// ground of its own.
struct NavAreaMark {
    std::vector<Vec2> outline;  // x, z; convex, counter-clockwise seen from above
    float minY = 0;
    float maxY = 0;
};

// What a navigation build starts from: world-space triangles, each marked ground or
// obstacle, and the obstacles' footprints. It is a plain copy of the scene's shapes, so a
// worker thread can build from it while the game thread goes on changing the scene.
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> indices;                // three per triangle
    std::vector<unsigned char> obstacle;     // per triangle: 1 blocks, 0 is ground
    std::vector<NavVolume> volumes;
    std::vector<NavAreaMark> roads;

    // Adds a solid in world space. Ground faces steeper than the build's slope limit do not
    // count as walkable; obstacle faces never do.
    void AddShape(const ShapeDesc& shape, const Mat4& localToWorld, bool isObstacle);
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool isObstacle);
    // Marks the ground under a shape's faces (each face on its own, so a winding strip needs
    // no convex outline) as road.
    void AddRoad(const ShapeDesc& shape, const Mat4& localToWorld);

    std::size_t triangleCount() const { return obstacle.size(); }
    bool empty() const { return obstacle.empty(); }
    void Clear();
};

// Agent and voxel settings of one build (the fields of NavSurface, copied at the call).
struct NavBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    float cellSize = 0.25f;
    float cellHeight = 0.1f;
    float roadCost = 1.0f;  // cost of a metre of road against a metre of other ground
};

}  // namespace eng
