#include "engine/navigation/NavGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eng {

namespace {

// Round shapes become prisms with this many sides: the flat sides lie at most 3.5% of the
// radius inside the true surface, well under one voxel for the park's props.
constexpr int kRoundSides = 12;

struct LocalSolid {
    std::vector<Vec3> v;
    std::vector<std::array<int, 3>> t;
};

void Box(LocalSolid& s, const Vec3& c, const Vec3& size) {
    const Vec3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i)
        s.v.push_back(c + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
    // Faces as corner quads; their winding is fixed up afterwards.
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        s.t.push_back({q[0], q[1], q[2]});
        s.t.push_back({q[0], q[2], q[3]});
    }
}

// A prism (or frustum) standing on the local Y axis: bottom radius rb, top radius rt.
void Prism(LocalSolid& s, const Vec3& c, float rb, float rt, float height) {
    const float y0 = c.y - height * 0.5f;
    const float y1 = c.y + height * 0.5f;
    const int bottomCentre = 0;
    const int topCentre = 1;
    s.v.push_back(Vec3(c.x, y0, c.z));
    s.v.push_back(Vec3(c.x, y1, c.z));
    for (int i = 0; i < kRoundSides; ++i) {
        const float a = 2.0f * 3.14159265358979f * static_cast<float>(i) / kRoundSides;
        s.v.push_back(Vec3(c.x + rb * std::sin(a), y0, c.z + rb * std::cos(a)));
        s.v.push_back(Vec3(c.x + rt * std::sin(a), y1, c.z + rt * std::cos(a)));
    }
    for (int i = 0; i < kRoundSides; ++i) {
        const int j = (i + 1) % kRoundSides;
        const int b0 = 2 + 2 * i, t0 = b0 + 1, b1 = 2 + 2 * j, t1 = b1 + 1;
        s.t.push_back({bottomCentre, b0, b1});
        s.t.push_back({topCentre, t0, t1});
        s.t.push_back({b0, b1, t1});
        s.t.push_back({b0, t1, t0});
    }
}

void Disc(LocalSolid& s, const Vec3& c, float rx, float rz) {
    s.v.push_back(c);
    for (int i = 0; i < kRoundSides; ++i) {
        const float a = 2.0f * 3.14159265358979f * static_cast<float>(i) / kRoundSides;
        s.v.push_back(Vec3(c.x + rx * std::sin(a), c.y, c.z + rz * std::cos(a)));
    }
    for (int i = 0; i < kRoundSides; ++i) s.t.push_back({0, 1 + i, 1 + (i + 1) % kRoundSides});
}

void Quad(LocalSolid& s, const Vec3& c, float sx, float sz) {
    const float hx = sx * 0.5f, hz = sz * 0.5f;
    s.v = {c + Vec3(-hx, 0, -hz), c + Vec3(hx, 0, -hz), c + Vec3(hx, 0, hz), c + Vec3(-hx, 0, hz)};
    s.t = {{0, 1, 2}, {0, 2, 3}};
}

// A mesh keeps its own faces and their winding; a face seen edge-on from above is dropped by
// the degenerate check like any other.
void Triangles(LocalSolid& s, const TriangleMesh& m) {
    s.v = m.positions;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
        s.t.push_back({static_cast<int>(m.indices[i]), static_cast<int>(m.indices[i + 1]), static_cast<int>(m.indices[i + 2])});
}

// Convex hull of the points seen from above (monotone chain), counter-clockwise.
std::vector<Vec2> Outline(const std::vector<Vec3>& points) {
    std::vector<Vec2> p;
    p.reserve(points.size());
    for (const Vec3& v : points) p.push_back(Vec2(v.x, v.z));
    std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
        hull[k++] = p[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

}  // namespace

void NavGeometry::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool isObstacle) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
    obstacle.push_back(isObstacle ? 1 : 0);
}

void NavGeometry::AddShape(const ShapeDesc& shape, const Mat4& localToWorld, bool isObstacle) {
    LocalSolid s;
    const Vec3 size = glm::abs(shape.size);
    bool flat = false;
    switch (shape.kind) {
    case ShapeDesc::Kind::Box: Box(s, shape.center, size); break;
    case ShapeDesc::Kind::Sphere: Prism(s, shape.center, size.x, size.x, 2.0f * size.x); break;
    case ShapeDesc::Kind::Capsule: Prism(s, shape.center, size.x, size.x, std::max(size.y, 2.0f * size.x)); break;
    case ShapeDesc::Kind::Cylinder: Prism(s, shape.center, size.x, size.x, size.y); break;
    case ShapeDesc::Kind::Cone: Prism(s, shape.center, size.x, 0.0f, size.y); break;
    case ShapeDesc::Kind::Plane: Quad(s, shape.center, size.x, size.z); flat = true; break;
    case ShapeDesc::Kind::Ring: Disc(s, shape.center, size.x * 0.5f, size.z * 0.5f); flat = true; break;
    case ShapeDesc::Kind::Mesh:
        if (!shape.mesh) return;
        Triangles(s, *shape.mesh);
        break;
    }
    if (s.v.empty()) return;

    std::vector<Vec3> world;
    world.reserve(s.v.size());
    for (const Vec3& p : s.v) world.push_back(Vec3(localToWorld * Vec4(p, 1.0f)));
    const Vec3 centre = Vec3(localToWorld * Vec4(shape.center, 1.0f));

    // Walkability is read from each face's normal, so every face of a solid must point out
    // of it whatever winding the shape was written in and whatever mirroring the scale adds.
    // A flat shape has no inside: it faces up, so a plane stays a floor however it is turned.
    for (const auto& tri : s.t) {
        Vec3 a = world[tri[0]], b = world[tri[1]], c = world[tri[2]];
        const Vec3 n = glm::cross(b - a, c - a);
        if (glm::dot(n, n) < 1e-12f) continue;  // collapsed by a zero scale
        if (shape.kind != ShapeDesc::Kind::Mesh) {
            const Vec3 outward = flat ? kUp : (a + b + c) / 3.0f - centre;
            if (glm::dot(n, outward) < 0) std::swap(b, c);
        }
        AddTriangle(a, b, c, isObstacle);
    }

    if (isObstacle && shape.kind == ShapeDesc::Kind::Mesh) {
        // A mesh need not be convex (a winding strip): each face blocks its own footprint.
        for (const auto& tri : s.t) {
            NavVolume volume;
            volume.outline = Outline({world[tri[0]], world[tri[1]], world[tri[2]]});
            if (volume.outline.size() < 3) continue;
            volume.minY = std::min({world[tri[0]].y, world[tri[1]].y, world[tri[2]].y});
            volume.maxY = std::max({world[tri[0]].y, world[tri[1]].y, world[tri[2]].y});
            volumes.push_back(std::move(volume));
        }
    } else if (isObstacle) {
        NavVolume volume;
        volume.outline = Outline(world);
        if (volume.outline.size() >= 3) {
            volume.minY = volume.maxY = world.front().y;
            for (const Vec3& p : world) {
                volume.minY = std::min(volume.minY, p.y);
                volume.maxY = std::max(volume.maxY, p.y);
            }
            volumes.push_back(std::move(volume));
        }
    }
}

void NavGeometry::AddRoad(const ShapeDesc& shape, const Mat4& localToWorld) {
    NavGeometry faces;
    faces.AddShape(shape, localToWorld, false);
    for (std::size_t t = 0; t < faces.triangleCount(); ++t) {
        std::vector<Vec3> corners;
        for (int k = 0; k < 3; ++k) corners.push_back(faces.vertices[faces.indices[3 * t + k]]);
        NavAreaMark mark;
        mark.outline = Outline(corners);
        if (mark.outline.size() < 3) continue;
        mark.minY = std::min({corners[0].y, corners[1].y, corners[2].y});
        mark.maxY = std::max({corners[0].y, corners[1].y, corners[2].y});
        roads.push_back(std::move(mark));
    }
}

void NavGeometry::Clear() {
    vertices.clear();
    indices.clear();
    obstacle.clear();
    volumes.clear();
    roads.clear();
}

}  // namespace eng
