#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldBinder.h"
#include "engine/path/VertexPath.h"

#include <cstdint>
#include <vector>

namespace eng {

// A smooth open curve through anchor points, in its object's space, and the vertex path
// sampled from it. Level data (or a tool) sets the anchors; the vertex path follows them on
// the next query.
class CurvePath : public Component {
public:
    std::vector<Vec3> anchors;  // [Units: m, local] [Limit: within 100000 of 0] at least two distinct ones make a path
    // [Units: degrees] Turn of the path's normals about its direction from the sideways axis;
    // 90 keeps objects placed on a flat road upright.
    float globalNormalsAngle = 0;
    // Past a handle as long as the distance to the neighbour the curve loops back on itself.
    static constexpr float kMaxControlLength = 1;

    // Handle length of each anchor as a share of the distance to its neighbour: small values
    // give nearly straight runs between anchors, 0.3 a gently rounded curve. [Limit: 0..1]
    float autoControlLength = 0.3f;
    // [Units: degrees] [Limit: > 0] Largest turn of direction between vertex path points.
    float maxAngleError = VertexPath::kDefaultMaxAngleError;

    // Replaces the anchors: the path runs through these from now on.
    void CreatePath(std::vector<Vec3> points) { anchors = std::move(points); }

    // In the object's space.
    const VertexPath& path() const;
    float length() const { return path().length(); }
    // In world space; distances clamp to the ends of the vertex path.
    Vec3 GetPointAtDistance(float d) const;
    Quat GetRotationAtDistance(float d) const;
    // Counts rebuilds of the vertex path, so what is built from it can tell when to follow.
    std::uint64_t version() const;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

private:
    struct Built {
        std::vector<Vec3> anchors;
        float normalsAngle = 0, controlLength = 0, angleError = 0;
        bool valid = false;
    };
    mutable Built built_;
    mutable VertexPath path_;
    mutable std::uint64_t version_ = 0;
};

}  // namespace eng
