/*
 * Checks the unit meshes that shape instances are drawn from, how a shape's size becomes a
 * capsule's stretch, and the frame time statistics. The mesh tests run once for each listed kind
 * and look at winding, extent and normals.
 */
#include "app/render/FrameStats.h"
#include "app/render/ShapeMesh.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using eng::ShapeKind;

// The unit mesh as an instance of it is drawn: capsule halves pulled apart, ring inner edge in.
eng::Vec3 Morphed(const MeshVertex& v) {
    // morph.x says which way a vertex moves along y when a capsule is stretched, and morph.y marks
    // a ring's inner edge. The base mesh has to be morphed first, as some triangles have area only
    // after that.
    const float stretch = 0.5f, inner = 0.4f;
    return v.position * (v.morph.y > 0 ? inner : 1.0f) + eng::Vec3(0, v.morph.x * stretch, 0);
}

class Meshes : public ::testing::TestWithParam<ShapeKind> {};

// Back faces are culled, so a triangle wound the wrong way is a hole in the park.
TEST_P(Meshes, EveryTriangleFacesTheWayItsNormalsPoint) {
    const ShapeMesh mesh = BuildShapeMesh(GetParam());
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const MeshVertex& a = mesh.vertices.at(mesh.indices[i]);
        const MeshVertex& b = mesh.vertices.at(mesh.indices[i + 1]);
        const MeshVertex& c = mesh.vertices.at(mesh.indices[i + 2]);
        // The cross product points to the side from which a, b, c run anticlockwise, so a positive
        // dot product with the summed normals means the front is outside.
        const eng::Vec3 face = glm::cross(Morphed(b) - Morphed(a), Morphed(c) - Morphed(a));
        if (glm::length(face) < 1e-7f) continue;  // the poles of a sphere
        EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
    }
}

TEST_P(Meshes, FitInsideTheirUnitBounds) {
    const ShapeMesh mesh = BuildShapeMesh(GetParam());
    // Round solids are built with radius 1, while box, plane and ring have side 1 and so reach 0.5
    // from the centre.
    const float limit = GetParam() == ShapeKind::Sphere || GetParam() == ShapeKind::Capsule ? 1.0f
                        : GetParam() == ShapeKind::Cylinder || GetParam() == ShapeKind::Cone ? 1.0f
                                                                                              : 0.5f;
    for (const MeshVertex& v : mesh.vertices) {
        EXPECT_LE(std::abs(v.position.x), limit + 1e-5f);
        EXPECT_LE(std::abs(v.position.z), limit + 1e-5f);
        EXPECT_NEAR(glm::length(v.normal), 1, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Meshes,
                         ::testing::Values(ShapeKind::Box, ShapeKind::Cylinder, ShapeKind::Cone, ShapeKind::Sphere, ShapeKind::Capsule,
                                           ShapeKind::Plane, ShapeKind::Ring));

TEST(ShapeFit, ACapsuleShorterThanItsWidthIsASphere) {
    // Stretch is half the straight part divided by the radius: a height of 3 gives (1.5 - 0.5) /
    // 0.5 = 2. A height of 0.6 would give -0.4, which is held at 0.
    EXPECT_FLOAT_EQ(FitShape(ShapeKind::Capsule, {0.5f, 0.6f, 0}).stretch, 0);
    EXPECT_FLOAT_EQ(FitShape(ShapeKind::Capsule, {0.5f, 3, 0}).stretch, 2);
    EXPECT_EQ(FitShape(ShapeKind::Capsule, {0, 3, 0}).stretch, 0) << "no division by a zero radius";
}

TEST(FrameStats, QuantilesByNearestRank) {
    FrameStats s;
    // Ten frames of 1 to 10 ms, passed in seconds, with 101 to 110 draw calls.
    for (int i = 1; i <= 10; ++i) s.Add(i / 1000.0, 100 + i, 0);
    // The rank is the quantile times the count: 0.5 * 10 picks the fifth value. Quantile 0 still
    // picks the first, and no samples at all give 0.
    EXPECT_DOUBLE_EQ(s.WorkMs(0.5), 5);
    EXPECT_DOUBLE_EQ(s.WorkMs(0.9), 9);
    EXPECT_DOUBLE_EQ(s.WorkMs(1.0), 10);
    EXPECT_DOUBLE_EQ(s.WorkMs(0.0), 1);
    EXPECT_EQ(s.DrawCalls(0.5), 105);
    EXPECT_EQ(s.maxDrawCalls(), 110);
    EXPECT_EQ(FrameStats().WorkMs(0.5), 0);
}

}  // namespace
}  // namespace app
