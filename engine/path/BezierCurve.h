#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace eng {

// An open chain of cubic bezier segments through anchor points, with every control handle
// placed automatically from the anchors around it.
class BezierCurve {
public:
    // Handles of an interior anchor lie along the mean of its incoming and outgoing directions,
    // each `controlLength` times the distance to the neighbour on its side. At the two open ends
    // the single handle points at the neighbour's nearer handle (the neighbour itself when that
    // is the other end), `controlLength` of the way there, so a road leaves its ends heading
    // into the next bend. Anchors that repeat the one before them are dropped: a segment of no
    // length has no direction. [Limit: controlLength >= 0]
    static BezierCurve ThroughAnchors(const std::vector<Vec3>& anchors, float controlLength);

    // Anchor, handle out, handle in, anchor, ...: 3 × segmentCount() + 1 points.
    const std::vector<Vec3>& points() const { return points_; }
    int segmentCount() const { return points_.size() < 4 ? 0 : static_cast<int>((points_.size() - 1) / 3); }
    // t in 0..1 along one segment.
    Vec3 Evaluate(int segment, float t) const;

private:
    std::vector<Vec3> points_;
};

}  // namespace eng
