#include "engine/path/BezierCurve.h"

#include <algorithm>

namespace eng {

namespace {
// [Units: m] Anchors closer than this to the one before count as the same point.
constexpr float kSameAnchor = 1e-5f;
}  // namespace

BezierCurve BezierCurve::ThroughAnchors(const std::vector<Vec3>& anchors, float controlLength) {
    std::vector<Vec3> a;
    for (const Vec3& p : anchors)
        if (a.empty() || glm::length(p - a.back()) > kSameAnchor) a.push_back(p);
    BezierCurve curve;
    if (a.size() < 2) {
        curve.points_ = a;
        return curve;
    }
    const float L = std::max(controlLength, 0.0f);
    const std::size_t n = a.size();
    // Interior handles first: the end handles aim at them.
    std::vector<Vec3> in(n), out(n);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Vec3 toPrev = a[i - 1] - a[i];
        const Vec3 toNext = a[i + 1] - a[i];
        Vec3 dir = glm::normalize(toNext) - glm::normalize(toPrev);
        // A road that doubles back on itself has no mean direction: take the line through its
        // neighbours' midpoint instead (still zero only if it returns exactly where it came from).
        if (glm::length(dir) < 1e-6f) dir = a[i + 1] - a[i - 1];
        if (glm::length(dir) < 1e-6f) dir = glm::normalize(toNext);
        dir = glm::normalize(dir);
        in[i] = a[i] - dir * glm::length(toPrev) * L;
        out[i] = a[i] + dir * glm::length(toNext) * L;
    }
    out[0] = a[0] + ((n > 2 ? in[1] : a[1]) - a[0]) * L;
    in[n - 1] = a[n - 1] + ((n > 2 ? out[n - 2] : a[n - 2]) - a[n - 1]) * L;

    curve.points_.push_back(a[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        curve.points_.push_back(out[i]);
        curve.points_.push_back(in[i + 1]);
        curve.points_.push_back(a[i + 1]);
    }
    return curve;
}

Vec3 BezierCurve::Evaluate(int segment, float t) const {
    const std::size_t i = static_cast<std::size_t>(segment) * 3;
    const Vec3& p0 = points_[i];
    const Vec3& p1 = points_[i + 1];
    const Vec3& p2 = points_[i + 2];
    const Vec3& p3 = points_[i + 3];
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

}  // namespace eng
