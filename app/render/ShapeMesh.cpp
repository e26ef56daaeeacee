/*
 * Generates one unit-sized mesh for each built-in shape kind and works out the scale and stretch
 * that turn it into a solid of a given size. The shape functions append vertices to a Builder and
 * join the returned indices into triangles, wound counter-clockwise seen from the side the normal
 * faces. Building and fitting share no state but must agree on unit dimensions: boxes, planes and
 * rings are 1 across, while spheres, cylinders and cones have radius 1. Capsules and rings also
 * carry per-vertex morph values, because their proportions vary by instance.
 */
#include "app/render/ShapeMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

using eng::Vec2;
using eng::Vec3;

namespace {

// Segment counts: enough to read as round at park distances, few enough that a thousand
// visitors stay cheap on a software rasteriser (whose vertex work is not spread over cores).
// Spheres are the heads of every figure, so they get fewer faces still: facets suit the look.
constexpr int kRoundSegments = 16;
constexpr int kSphereSegments = 12;
// Keep this even: the capsule splits at ring kSphereRings / 2, which lies on the equator only
// then. With 6, ring 3 has latitude pi * (0.5 - 3/6) = 0.
constexpr int kSphereRings = 6;

struct Builder {
    ShapeMesh mesh;

    // Returns the new vertex's index for use in triangles. Indices are 16-bit, so a mesh must stay
    // within 65536 vertices; the largest here, the capsule, has 8 rings of 13, or 104.
    std::uint16_t Vertex(Vec3 p, Vec3 n, Vec2 morph = {0, 0}) {
        mesh.vertices.push_back({p, n, morph});
        return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
    }
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
    // Counter-clockwise seen from the side the normal points to.
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

// Callers take x from the sine and z from the cosine, so angles run from +Z towards +X,
// counter-clockwise seen from above. Step 4 of 16 is a quarter turn, at +X.
float Angle(int i) { return 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kRoundSegments; }

ShapeMesh Box() {
    Builder b;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face, ordered so (u, v, n) is right-handed.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(0, 0, n.y) : glm::cross(Vec3(0, 1, 0), n);
        // For the +Z face u is +X and v is +Y. The top and bottom faces take u along Z instead,
        // since crossing the Y axis with their normal would give zero.
        const Vec3 v = glm::cross(n, u);
        const Vec3 c = n * 0.5f;
        const auto p0 = b.Vertex(c - u * 0.5f - v * 0.5f, n);
        const auto p1 = b.Vertex(c + u * 0.5f - v * 0.5f, n);
        const auto p2 = b.Vertex(c + u * 0.5f + v * 0.5f, n);
        const auto p3 = b.Vertex(c - u * 0.5f + v * 0.5f, n);
        b.Quad(p0, p1, p2, p3);
    }
    return b.mesh;
}

// Rings of latitude from the north pole down; `capsule` duplicates the equator so the two
// halves can be pulled apart into a capsule.
ShapeMesh Sphere(bool capsule) {
    Builder b;
    const int half = kSphereRings / 2;
    std::vector<std::vector<std::uint16_t>> rings;
    for (int r = 0; r <= kSphereRings; ++r) {
        const int copies = (capsule && r == half) ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            const float lat = std::numbers::pi_v<float> * (0.5f - static_cast<float>(r) / kSphereRings);
            // Marks which half a vertex belongs to: 1 above, -1 below, 0 on a plain sphere. Of the
            // capsule's two equator rings the first goes with the upper half and the second with
            // the lower.
            const float cap = !capsule ? 0.0f : (r < half || (r == half && copy == 0)) ? 1.0f : -1.0f;
            std::vector<std::uint16_t> ring;
            // The last vertex repeats the first one's place, so the quads below can use i + 1
            // without wrapping round.
            for (int i = 0; i <= kSphereSegments; ++i) {
                const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSphereSegments;
                const Vec3 n(std::cos(lat) * std::sin(a), std::sin(lat), std::cos(lat) * std::cos(a));
                ring.push_back(b.Vertex(n, n, {cap, 0}));
            }
            rings.push_back(std::move(ring));
        }
    }
    // Between a capsule's two equator rings the quads have no area until the halves separate; then
    // they form its straight side. At the poles one triangle of each quad collapses.
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
        for (int i = 0; i < kSphereSegments; ++i)
            b.Quad(rings[r][i], rings[r + 1][i], rings[r + 1][i + 1], rings[r][i + 1]);
    return b.mesh;
}

void Disc(Builder& b, float y, float radius, Vec3 normal) {
    const auto centre = b.Vertex({0, y, 0}, normal);
    std::vector<std::uint16_t> rim;
    for (int i = 0; i <= kRoundSegments; ++i) rim.push_back(b.Vertex({radius * std::sin(Angle(i)), y, radius * std::cos(Angle(i))}, normal));
    for (int i = 0; i < kRoundSegments; ++i) {
        // Rim order is counter-clockwise from above, so a downward-facing disc swaps two corners
        // to face outward.
        if (normal.y > 0) b.Triangle(centre, rim[i], rim[i + 1]);
        else b.Triangle(centre, rim[i + 1], rim[i]);
    }
}

ShapeMesh Cylinder() {
    Builder b;
    std::vector<std::uint16_t> top, bottom;
    for (int i = 0; i <= kRoundSegments; ++i) {
        const Vec3 n(std::sin(Angle(i)), 0, std::cos(Angle(i)));
        top.push_back(b.Vertex(n + Vec3(0, 0.5f, 0), n));
        bottom.push_back(b.Vertex(n - Vec3(0, 0.5f, 0), n));
    }
    for (int i = 0; i < kRoundSegments; ++i) b.Quad(bottom[i], bottom[i + 1], top[i + 1], top[i]);
    // The caps get vertices of their own, because the side's normals point outward and sharing
    // them would shade the edge as if it were rounded.
    Disc(b, 0.5f, 1, {0, 1, 0});
    Disc(b, -0.5f, 1, {0, -1, 0});
    return b.mesh;
}

ShapeMesh Cone() {
    Builder b;
    // The side's normal leans up by the slope of a radius-1, height-1 cone.
    const float ny = 1.0f / std::sqrt(2.0f);
    for (int i = 0; i < kRoundSegments; ++i) {
        const float a0 = Angle(i), a1 = Angle(i + 1), am = (a0 + a1) * 0.5f;
        const auto p0 = b.Vertex({std::sin(a0), -0.5f, std::cos(a0)}, {std::sin(a0) * ny, ny, std::cos(a0) * ny});
        const auto p1 = b.Vertex({std::sin(a1), -0.5f, std::cos(a1)}, {std::sin(a1) * ny, ny, std::cos(a1) * ny});
        // The tip has no single normal, so each segment gets its own apex vertex, with the normal
        // of its middle angle: 11.25 degrees for the first.
        const auto apex = b.Vertex({0, 0.5f, 0}, {std::sin(am) * ny, ny, std::cos(am) * ny});
        b.Triangle(p0, p1, apex);
    }
    Disc(b, -0.5f, 1, {0, -1, 0});
    return b.mesh;
}

ShapeMesh Plane() {
    Builder b;
    const Vec3 n(0, 1, 0);
    // The compiler may run these four Vertex calls in any order, but each returns its own index,
    // so the winding holds.
    b.Quad(b.Vertex({-0.5f, 0, 0.5f}, n), b.Vertex({0.5f, 0, 0.5f}, n), b.Vertex({0.5f, 0, -0.5f}, n),
           b.Vertex({-0.5f, 0, -0.5f}, n));
    b.mesh.twoSided = true;
    return b.mesh;
}

ShapeMesh Ring() {
    Builder b;
    const Vec3 n(0, 1, 0);
    std::vector<std::uint16_t> outer, inner;
    // Twice the segments over half the angle per step, so 32 steps still make one full turn.
    for (int i = 0; i <= kRoundSegments * 2; ++i) {
        const float a = std::numbers::pi_v<float> * static_cast<float>(i) / kRoundSegments;
        const Vec3 p(0.5f * std::sin(a), 0, 0.5f * std::cos(a));
        outer.push_back(b.Vertex(p, n));
        // Starts at the same place as its outer partner, so the band has no width yet; the 1 in
        // morph tells inner vertices apart for the instance's inner ratio.
        inner.push_back(b.Vertex(p, n, {0, 1}));
    }
    for (int i = 0; i < kRoundSegments * 2; ++i) b.Quad(inner[i], outer[i], outer[i + 1], inner[i + 1]);
    b.mesh.twoSided = true;
    return b.mesh;
}

}  // namespace

// The bounding radii in SceneDraw's MeshRadius follow from these meshes' extents, so changing a
// size here means changing it there, or solids may be culled while still visible.
ShapeMesh BuildShapeMesh(eng::ShapeKind kind) {
    switch (kind) {
        case eng::ShapeKind::Box: return Box();
        case eng::ShapeKind::Cylinder: return Cylinder();
        case eng::ShapeKind::Cone: return Cone();
        case eng::ShapeKind::Sphere: return Sphere(false);
        case eng::ShapeKind::Capsule: return Sphere(true);
        case eng::ShapeKind::Plane: return Plane();
        case eng::ShapeKind::Ring: return Ring();
        case eng::ShapeKind::Mesh: return {};
    }
    return Box();
}

// For round solids size.x is the radius, not the width, and size.z is ignored; a sphere ignores
// size.y too.
ShapeFit FitShape(eng::ShapeKind kind, const Vec3& size) {
    ShapeFit f;
    switch (kind) {
        case eng::ShapeKind::Box: f.scale = size; break;
        case eng::ShapeKind::Sphere: f.scale = Vec3(size.x); break;
        case eng::ShapeKind::Cylinder:
        case eng::ShapeKind::Cone: f.scale = {size.x, size.y, size.x}; break;
        case eng::ShapeKind::Capsule:
            // Height counts the rounded ends; a capsule shorter than its width is a sphere.
            f.scale = Vec3(size.x);
            // Stretch is in units of the radius. A size of x 0.5 and y 2 gives (1 - 0.5) / 0.5 =
            // 1, so the half height is 0.5 * (1 + 1) = 1. A zero radius skips the division.
            f.stretch = size.x > 0 ? std::max(size.y * 0.5f - size.x, 0.0f) / size.x : 0;
            break;
        case eng::ShapeKind::Plane:
        // These are flat, so size.y is ignored; a y scale of 1 rather than 0 keeps the matrix
        // invertible for SetInstance's normals.
        case eng::ShapeKind::Ring: f.scale = {size.x, 1, size.z}; break;
        case eng::ShapeKind::Mesh: break;
    }
    return f;
}

}  // namespace app
