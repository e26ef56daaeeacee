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
// [Units: m] Samples closer than this to the one before add no direction.
constexpr float kSamePoint = 1e-6f;

float AngleBetween(const Vec3& a, const Vec3& b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)));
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

    // Fine samples of the whole curve, without repeats.
    std::vector<Vec3> fine{cp.front()};
    for (int s = 0; s < curve.segmentCount(); ++s) {
        float net = 0;
        for (int k = 0; k < 3; ++k) net += glm::length(cp[3 * s + k + 1] - cp[3 * s + k]);
        const int steps = std::max(kMinSamplesPerSegment, static_cast<int>(std::ceil(net / kSampleSpacing)));
        for (int k = 1; k <= steps; ++k) {
            const Vec3 p = curve.Evaluate(s, static_cast<float>(k) / static_cast<float>(steps));
            if (glm::length(p - fine.back()) > kSamePoint) fine.push_back(p);
        }
    }

    // A vertex wherever the direction has turned by more than the allowed error since the last.
    const float maxTurn = std::max(maxAngleError, 1e-3f);
    points_.push_back(fine.front());
    if (fine.size() > 1) {
        Vec3 prevDir = glm::normalize(fine[1] - fine[0]);
        float turned = 0;
        for (std::size_t i = 1; i + 1 < fine.size(); ++i) {
            const Vec3 dir = glm::normalize(fine[i + 1] - fine[i]);
            turned += AngleBetween(prevDir, dir);
            prevDir = dir;
            if (turned > maxTurn) {
                points_.push_back(fine[i]);
                turned = 0;
            }
        }
        points_.push_back(fine.back());
    }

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
