#include "engine/path/VertexPath.h"

#include "engine/path/BezierCurve.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// [Units: m] Spacing of the fine samples the vertices are picked from: far below any turn a
// road can make, and 2000 samples for a 100 m road cost nothing at edit time.
constexpr float kSampleSpacing = 0.05f;
// Fine samples per segment, at least, so a short tight bend still gets its vertices.
constexpr int kMinSamplesPerSegment = 16;
// Evenly spaced samples a segment takes at most: 3 km of road at full spacing. A longer one
// (control points far outside the world) is sampled more coarsely rather than counted past
// an int or sampled for minutes.
constexpr float kMaxSamplesPerSegment = 65536;
// [Units: m] Samples closer than this to the one before add no direction.
constexpr float kSamePoint = 1e-6f;
// Fine samples turn by at most this share of the allowed error between them, so the vertex
// test below sees every turn; and a sample interval is split at most this many times.
constexpr float kFineTurnShare = 0.25f;
constexpr int kMaxRefineDepth = 12;

float AngleBetween(const Vec3& a, const Vec3& b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)));
}

Vec3 Derivative(const BezierCurve& c, int segment, float t) {
    const auto& p = c.points();
    const std::size_t i = static_cast<std::size_t>(segment) * 3;
    const float u = 1.0f - t;
    return (p[i + 1] - p[i]) * (3 * u * u) + (p[i + 2] - p[i + 1]) * (6 * u * t) + (p[i + 3] - p[i + 2]) * (3 * t * t);
}

// Headings of an edge closer than this share of the error to one already kept are not kept:
// they would pass or fail the same test to within that share.
constexpr float kHeadingShare = 0.125f;
// Direction differences over shorter chords than this are float noise, not turns.
constexpr float kShortestChord = 1e-3f;

template <class Add>
void Refine(const BezierCurve& c, int segment, float t0, float t1, float maxTurn, int depth, Add& add) {
    const Vec3 d0 = Derivative(c, segment, t0), d1 = Derivative(c, segment, t1);
    const bool turns = glm::length(d0) > 1e-9f && glm::length(d1) > 1e-9f &&
                       glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(d0), glm::normalize(d1)), -1.0f, 1.0f))) > maxTurn;
    if (turns && depth < kMaxRefineDepth) {
        const float mid = 0.5f * (t0 + t1);
        Refine(c, segment, t0, mid, maxTurn, depth + 1, add);
        Refine(c, segment, mid, t1, maxTurn, depth + 1, add);
        return;
    }
    add(segment, t1);
}

// Sideways axis of an upright frame facing `forward`; for a vertical forward, the one before.
Vec3 Sideways(const Vec3& forward, const Vec3& fallback) {
    const Vec3 side = glm::cross(kUp, forward);
    return glm::length(side) > 1e-6f ? glm::normalize(side) : fallback;
}

}  // namespace

VertexPath::VertexPath(const BezierCurve& curve, float maxAngleError, float normalsAngle) {
    const std::vector<Vec3>& cp = curve.points();
    if (cp.empty()) return;
    if (curve.segmentCount() == 0) {
        points_ = {cp.front()};
        tangents_ = {Vec3(0, 0, 1)};
        normals_ = {kUp};
        distances_ = {0};
        return;
    }

    // Fine samples of the whole curve, without repeats: evenly spaced, and split further
    // wherever the direction turns faster than the samples could follow (the tight turn at an
    // anchor whose handles are short).
    const float maxTurn = std::max(maxAngleError, 1e-3f);
    // Each fine sample keeps the curve's exact direction there: differences of points a
    // fraction of a millimetre apart would carry more float noise than the error allowed.
    std::vector<Vec3> fine{cp.front()};
    std::vector<Vec3> heading{glm::normalize(Derivative(curve, 0, 0) + (cp[3] - cp[0]) * 1e-6f)};
    auto add = [&](int s, float t) {
        const Vec3 p = curve.Evaluate(s, t);
        if (glm::length(p - fine.back()) <= kSamePoint) return;
        const Vec3 d = Derivative(curve, s, t);
        fine.push_back(p);
        heading.push_back(glm::length(d) > 1e-9f ? glm::normalize(d) : glm::normalize(p - fine[fine.size() - 2]));
    };
    for (int s = 0; s < curve.segmentCount(); ++s) {
        float net = 0;
        for (int k = 0; k < 3; ++k) net += glm::length(cp[3 * s + k + 1] - cp[3 * s + k]);
        const int steps = std::max(kMinSamplesPerSegment,
                                   static_cast<int>(std::min(std::ceil(net / kSampleSpacing), kMaxSamplesPerSegment)));
        for (int k = 1; k <= steps; ++k)
            Refine(curve, s, static_cast<float>(k - 1) / static_cast<float>(steps), static_cast<float>(k) / static_cast<float>(steps),
                   maxTurn * kFineTurnShare, 0, add);
    }

    // The edge from the last vertex grows sample by sample while its direction stays within
    // the allowed error of the curve's own direction at the samples it would cover; the sample
    // before the first that breaks this becomes a vertex.
    // The edge's headings are kept only where they differ by more than a small share of the
    // error from the last one kept: a straight leg then has one, a bend a handful, and a long
    // road costs time in proportion to its length.
    points_.push_back(fine.front());
    std::vector<Vec3> covered{heading.front()};
    auto cover = [&](const Vec3& h) {
        if (AngleBetween(covered.back(), h) > maxTurn * kHeadingShare) covered.push_back(h);
    };
    for (std::size_t i = 1; i + 1 < fine.size(); ++i) {
        cover(heading[i]);
        const Vec3 chord = fine[i + 1] - points_.back();
        if (glm::length(chord) < kShortestChord) continue;
        const Vec3 dir = glm::normalize(chord);
        bool within = AngleBetween(dir, heading[i + 1]) <= maxTurn;
        for (std::size_t k = 0; k < covered.size() && within; ++k) within = AngleBetween(dir, covered[k]) <= maxTurn;
        if (!within) {
            points_.push_back(fine[i]);
            covered.assign(1, heading[i]);
        }
    }
    if (fine.size() > 1) points_.push_back(fine.back());

    const std::size_t n = points_.size();
    distances_.assign(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i) distances_[i] = distances_[i - 1] + glm::length(points_[i] - points_[i - 1]);
    tangents_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 back = i > 0 ? glm::normalize(points_[i] - points_[i - 1]) : Vec3(0);
        const Vec3 ahead = i + 1 < n ? glm::normalize(points_[i + 1] - points_[i]) : Vec3(0);
        Vec3 t = back + ahead;
        tangents_[i] = glm::length(t) > 1e-6f ? glm::normalize(t) : (i + 1 < n ? ahead : back);
    }
    normals_.resize(n);
    const float a = glm::radians(normalsAngle);
    Vec3 side(1, 0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        side = Sideways(tangents_[i], side);
        const Vec3 up = glm::normalize(glm::cross(tangents_[i], side));
        normals_[i] = glm::normalize(side * std::cos(a) + up * std::sin(a));
    }
}

void VertexPath::Locate(float d, std::size_t& edge, float& t) const {
    edge = 0;
    t = 0;
    if (points_.size() < 2) return;
    d = std::clamp(d, 0.0f, length());
    const auto it = std::upper_bound(distances_.begin(), distances_.end(), d);
    edge = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - distances_.begin() - 1, 0)),
                                 points_.size() - 2);
    const float span = distances_[edge + 1] - distances_[edge];
    t = span > 0 ? std::clamp((d - distances_[edge]) / span, 0.0f, 1.0f) : 0.0f;
}

Vec3 VertexPath::PointAtDistance(float d) const {
    if (points_.empty()) return Vec3(0);
    std::size_t e;
    float t;
    Locate(d, e, t);
    if (points_.size() < 2) return points_.front();
    return glm::mix(points_[e], points_[e + 1], t);
}

Vec3 VertexPath::TangentAtDistance(float d) const {
    if (points_.empty()) return Vec3(0, 0, 1);
    std::size_t e;
    float t;
    Locate(d, e, t);
    if (points_.size() < 2) return tangents_.front();
    const Vec3 v = glm::mix(tangents_[e], tangents_[e + 1], t);
    return glm::length(v) > 1e-6f ? glm::normalize(v) : tangents_[e];
}

Vec3 VertexPath::NormalAtDistance(float d) const {
    if (points_.empty()) return kUp;
    std::size_t e;
    float t;
    Locate(d, e, t);
    if (points_.size() < 2) return normals_.front();
    const Vec3 v = glm::mix(normals_[e], normals_[e + 1], t);
    return glm::length(v) > 1e-6f ? glm::normalize(v) : normals_[e];
}

Quat VertexPath::RotationAtDistance(float d) const { return LookRotation(TangentAtDistance(d), NormalAtDistance(d)); }

}  // namespace eng
