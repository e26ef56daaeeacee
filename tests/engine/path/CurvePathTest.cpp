// Curves through anchors, their vertex paths and the road strips built on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/path/BezierCurve.h"
#include "engine/path/RoadStripMesh.h"
#include "engine/path/VertexPath.h"

namespace eng {
namespace {

float DistanceToPolyline(const Vec3& p, const std::vector<Vec3>& line) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec3 a = line[i], ab = line[i + 1] - line[i];
        const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
        best = std::min(best, glm::length(a + ab * t - p));
    }
    return best;
}

const std::vector<Vec3> kWandering = {{0, 0, 0}, {2, 0, 10}, {-3, 0, 20}, {1, 0, 30}, {0, 0, 40}};

struct CurveCase {
    float controlLength;
    float maxAngleError;
};

class VertexPathCases : public ::testing::TestWithParam<CurveCase> {};

// Whatever the handles and the sampling, the road goes through every anchor, starts at the
// first, ends at the last, and turns by no more than the allowed error between vertices.
TEST_P(VertexPathCases, RunsThroughEveryAnchorAndTurnsWithinTheError) {
    const CurveCase c = GetParam();
    const VertexPath path(BezierCurve::ThroughAnchors(kWandering, c.controlLength), c.maxAngleError, 90);
    ASSERT_GE(path.points().size(), 2u);
    EXPECT_EQ(path.points().front(), kWandering.front());
    EXPECT_EQ(path.points().back(), kWandering.back());
    // The polyline strays from the curve by about its leg length times the sine of the error
    // (10 m legs here); a coarse error may cut a whole gentle bend, so only fine ones are held
    // to the anchors.
    if (c.maxAngleError <= 5) {
        const float slack = std::max(0.05f, 10.0f * std::sin(glm::radians(c.maxAngleError)));
        for (const Vec3& a : kWandering) EXPECT_LT(DistanceToPolyline(a, path.points()), slack) << a.x << " " << a.z;
    }
    for (std::size_t i = 1; i + 1 < path.points().size(); ++i) {
        const Vec3 d0 = glm::normalize(path.points()[i] - path.points()[i - 1]);
        const Vec3 d1 = glm::normalize(path.points()[i + 1] - path.points()[i]);
        const float turn = glm::degrees(std::acos(std::clamp(glm::dot(d0, d1), -1.0f, 1.0f)));
        // Each chord strays at most the error from the curve's direction, so two chords differ
        // by at most twice that (plus the fine samples' own step).
        EXPECT_LE(turn, c.maxAngleError * 2 + 0.5f) << "vertex " << i;
    }
    EXPECT_NEAR(path.length(), path.distances().back(), 1e-4f);
    EXPECT_GE(path.length(), 40.0f - 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Settings, VertexPathCases,
                         ::testing::Values(CurveCase{0.3f, VertexPath::kDefaultMaxAngleError}, CurveCase{0.3f, 5},
                                           CurveCase{0.01f, 45}, CurveCase{0.01f, 5}));

TEST(VertexPathTest, AFinerErrorGivesMoreVertices) {
    const BezierCurve curve = BezierCurve::ThroughAnchors(kWandering, 0.3f);
    EXPECT_GT(VertexPath(curve, 0.3f, 90).points().size(), 2 * VertexPath(curve, 5, 90).points().size());
}

// Distances clamp to the ends; a straight road between two anchors is exactly as long as
// they are apart.
TEST(VertexPathTest, TwoAnchorsMakeAStraightRoadAndDistancesClampToItsEnds) {
    const VertexPath path(BezierCurve::ThroughAnchors({{0, 0, 0}, {0, 0, 12}}, 0.3f), 0.3f, 90);
    EXPECT_NEAR(path.length(), 12.0f, 1e-4f);
    EXPECT_EQ(path.PointAtDistance(-5), Vec3(0, 0, 0));
    EXPECT_EQ(path.PointAtDistance(1e6f), Vec3(0, 0, 12));
    EXPECT_NEAR(path.PointAtDistance(3).z, 3.0f, 1e-4f);
}

TEST(VertexPathTest, RepeatedAnchorsAndASingleAnchorAreHarmless) {
    const VertexPath repeated(BezierCurve::ThroughAnchors({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 5}}, 0.3f), 0.3f, 90);
    EXPECT_NEAR(repeated.length(), 5.0f, 1e-4f);
    const VertexPath single(BezierCurve::ThroughAnchors({{1, 2, 3}}, 0.3f), 0.3f, 90);
    EXPECT_EQ(single.length(), 0.0f);
    EXPECT_EQ(single.PointAtDistance(10), Vec3(1, 2, 3));
}

// Normals turned 90 degrees up keep what stands on a flat road upright, with no roll; at 0
// they lie sideways.
TEST(VertexPathTest, NormalsAtNinetyDegreesStandUp) {
    const BezierCurve curve = BezierCurve::ThroughAnchors(kWandering, 0.3f);
    const VertexPath upright(curve, 0.3f, 90);
    const VertexPath sideways(curve, 0.3f, 0);
    for (float d = 0; d <= upright.length(); d += 2.5f) {
        EXPECT_GT(upright.NormalAtDistance(d).y, 0.999f) << d;
        EXPECT_NEAR(sideways.NormalAtDistance(d).y, 0.0f, 1e-3f) << d;
        const Vec3 up = upright.RotationAtDistance(d) * kUp;
        EXPECT_GT(up.y, 0.999f) << d;
        const Vec3 forward = upright.RotationAtDistance(d) * Vec3(0, 0, 1);
        EXPECT_GT(glm::dot(forward, upright.TangentAtDistance(d)), 0.999f) << d;
    }
}

TEST(RoadStripMeshTest, AFlatStripIsAsWideAsTheRoadFacesUpAndSitsAboveThePath) {
    const VertexPath path(BezierCurve::ThroughAnchors(kWandering, 0.3f), 0.3f, 90);
    const RoadStripMeshes m = BuildRoadStrip(path, {4.0f, true, 8.0f, 0.02f});
    ASSERT_FALSE(m.surface.empty());
    EXPECT_EQ(m.surface.triangleCount(), 2 * (path.points().size() - 1));
    for (std::size_t t = 0; t < m.surface.triangleCount(); ++t) {
        const Vec3 a = m.surface.positions[m.surface.indices[3 * t]];
        const Vec3 b = m.surface.positions[m.surface.indices[3 * t + 1]];
        const Vec3 c = m.surface.positions[m.surface.indices[3 * t + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t << " faces down";
    }
    // Each band's first two corners are one cross-section: left and right of the path.
    for (std::size_t q = 0; q < m.surface.positions.size(); q += 4) {
        const Vec3 l = m.surface.positions[q], r = m.surface.positions[q + 1];
        EXPECT_NEAR(glm::length(r - l), 4.0f, 1e-3f);
        EXPECT_NEAR(l.y, 0.02f, 1e-5f);
        EXPECT_NEAR(r.y, 0.02f, 1e-5f);
    }
    // One dash per repeat of the markings, above the surface.
    EXPECT_EQ(m.markings.triangleCount(), 2u * 8u);
    for (const Vec3& p : m.markings.positions) EXPECT_GT(p.y, 0.02f);
    EXPECT_TRUE(BuildRoadStrip(path, {4.0f, true, 0.0f, 0.02f}).markings.empty());
    EXPECT_TRUE(BuildRoadStrip(path, {0.0f, true, 1.0f, 0.02f}).surface.empty());
}

}  // namespace
}  // namespace eng
