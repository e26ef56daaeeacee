#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace eng {

class BezierCurve;

// A curve sampled into a polyline fine enough that its direction turns by at most a given
// angle between vertices, with distances along it. Distance queries clamp to the two ends.
class VertexPath {
public:
    // The default turn between vertices when a caller sets none: fine enough that a road
    // strip's edges read as a smooth curve at park distances. [Units: degrees]
    static constexpr float kDefaultMaxAngleError = 0.3f;

    VertexPath() = default;
    // `maxAngleError` [Units: degrees] [Limit: > 0]: the largest turn of direction the path
    // lets pass before it places a vertex. `normalsAngle` [Units: degrees]: the normal's turn
    // about the direction of travel from the horizontal sideways axis; 90 makes the normal
    // the upward axis of an upright frame, so things placed on the road stand upright.
    VertexPath(const BezierCurve& curve, float maxAngleError, float normalsAngle);

    const std::vector<Vec3>& points() const { return points_; }
    const std::vector<Vec3>& tangents() const { return tangents_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    // Distance along the path from its start to each vertex.
    const std::vector<float>& distances() const { return distances_; }
    float length() const { return distances_.empty() ? 0.0f : distances_.back(); }
    bool empty() const { return points_.empty(); }

    Vec3 PointAtDistance(float d) const;
    Vec3 TangentAtDistance(float d) const;
    Vec3 NormalAtDistance(float d) const;
    // Forward along the path, up along its normal.
    Quat RotationAtDistance(float d) const;

private:
    // The edge holding distance d (clamped) and how far along it, 0..1.
    void Locate(float d, std::size_t& edge, float& t) const;

    std::vector<Vec3> points_;
    std::vector<Vec3> tangents_;
    std::vector<Vec3> normals_;
    std::vector<float> distances_;
};

}  // namespace eng
