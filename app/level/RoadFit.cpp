#include "app/level/RoadFit.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavModifier.h"
#include "engine/navigation/NavSurface.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStrip.h"
#include "engine/path/RoadStripMesh.h"
#include "engine/path/VertexPath.h"
#include "engine/physics/Collider.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>

namespace app {

namespace {

using eng::Vec2;
using eng::Vec3;

// [Units: m] Spacing of the points tested along the road and across it: finer than the
// thinnest solid of a park (a 0.3 m fence, a 0.8 m trunk), so none slips between two points.
constexpr float kAlongSpacing = 0.25f;
constexpr float kAcrossSpacing = 0.1f;
// [Units: m] How far above or below walkable ground a point of a road may lie and still
// count as on it: under half a step, so a road that leaves the ground anywhere is caught.
constexpr float kGroundReach = 0.3f;
// [Units: m] A solid must reach this far into the road to count: one that only touches its
// edge (a hedge laid along it) leaves the road whole.
constexpr float kTouching = 0.01f;
// [Units: m] A solid whose top is within this of the road's surface is flush with it (the
// ground's own box) and lies under the road, not on it.
constexpr float kFlush = 0.005f;

float Cross(const Vec2& o, const Vec2& a, const Vec2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Height of the triangle's plane over (x, z), when the point lies inside it seen from above.
bool HeightInside(const Vec3& a, const Vec3& b, const Vec3& c, const Vec2& p, float& y) {
    const Vec2 a2(a.x, a.z), b2(b.x, b.z), c2(c.x, c.z);
    const float area = Cross(a2, b2, c2);
    if (std::abs(area) < 1e-9f) return false;
    const float u = Cross(b2, c2, p) / area, v = Cross(c2, a2, p) / area, w = 1.0f - u - v;
    // A point on a shared edge belongs to both faces: a little slack keeps it on one of them.
    constexpr float kSlack = 1e-4f;
    if (u < -kSlack || v < -kSlack || w < -kSlack) return false;
    y = u * a.y + v * b.y + w * c.y;
    return true;
}

// Whether the segment runs through the box of half extents `half` round the origin.
bool SegmentInBox(const Vec3& p0, const Vec3& p1, const Vec3& half) {
    float t0 = 0, t1 = 1;
    const Vec3 d = p1 - p0;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(half[axis] > 0)) return false;
        if (std::abs(d[axis]) < 1e-9f) {
            if (std::abs(p0[axis]) >= half[axis]) return false;
            continue;
        }
        float a = (-half[axis] - p0[axis]) / d[axis], b = (half[axis] - p0[axis]) / d[axis];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// Shortest distance between segments p0-p1 and q0-q1.
float SegmentDistance(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
    const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= 1e-12f && e <= 1e-12f) return glm::length(r);
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return glm::length((p0 + d1 * s) - (q0 + d2 * t));
}

bool Within(const Vec2& lo, const Vec2& hi, const Vec2& p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }

bool InsideRoad(const eng::SceneObject& road, const eng::SceneObject* o) {
    for (; o; o = o->parent())
        if (o == &road) return true;
    return false;
}

std::string Metres(float v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << v;
    return s.str();
}

std::string Point(const Vec3& p) { return "(" + Metres(p.x) + ", " + Metres(p.y) + ", " + Metres(p.z) + ")"; }

}  // namespace

// The collider in world space, as the physics world scales it: a box by the object's full
// transform, a sphere by its largest scale, a capsule's radius by the larger scale across it
// and its length by the scale along it.
RoadFit::Solid RoadFit::ColliderSolid(const eng::Collider& collider) {
    const eng::ColliderGeometry g = collider.Geometry();
    const eng::Transform& t = collider.transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    const Vec3 centre = Vec3(t.localToWorld() * eng::Vec4(collider.center, 1.0f));
    Solid s;
    s.object = &collider.object();
    switch (g.kind) {
    case eng::ColliderGeometry::Kind::Box: {
        s.kind = Solid::Kind::Box;
        const eng::Mat4 toWorld = t.localToWorld() * glm::translate(eng::Mat4(1), collider.center);
        s.toLocal = glm::inverse(toWorld);
        s.lo = Vec3(1e30f);
        s.hi = Vec3(-1e30f);
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner = 0.5f * g.size * Vec3((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
            const Vec3 w = Vec3(toWorld * eng::Vec4(corner, 1.0f));
            s.lo = glm::min(s.lo, w);
            s.hi = glm::max(s.hi, w);
        }
        // The reach is in metres; the box's own space may be scaled.
        for (int axis = 0; axis < 3; ++axis)
            s.half[axis] = 0.5f * std::abs(g.size[axis]) - (scale[axis] > 0 ? kTouching / scale[axis] : 0.0f);
        return s;
    }
    case eng::ColliderGeometry::Kind::Sphere:
        s.kind = Solid::Kind::Sphere;
        s.radius = std::abs(g.size.x) * std::max({scale.x, scale.y, scale.z});
        s.a = s.b = centre;
        break;
    case eng::ColliderGeometry::Kind::Capsule: {
        s.kind = Solid::Kind::Capsule;
        const int along = std::clamp(g.axis, 0, 2);
        s.radius = std::abs(g.size.x) * std::max(scale[(along + 1) % 3], scale[(along + 2) % 3]);
        Vec3 axis(0);
        axis[along] = 1;
        const float inner = std::max(0.0f, 0.5f * std::abs(g.size.y) * scale[along] - s.radius);
        const Vec3 dir = t.rotation() * axis;
        s.a = centre - dir * inner;
        s.b = centre + dir * inner;
        break;
    }
    }
    s.lo = glm::min(s.a, s.b) - Vec3(s.radius);
    s.hi = glm::max(s.a, s.b) + Vec3(s.radius);
    return s;
}

RoadFit::RoadFit(eng::Runtime& runtime) {
    eng::Scene& scene = runtime.scene();
    eng::NavBuildSettings settings;
    if (const auto surfaces = scene.FindAll<eng::NavSurface>(true); !surfaces.empty()) settings = surfaces.front()->settings();
    walkerHeight_ = settings.agentHeight;
    climb_ = settings.agentMaxClimb;
    steepestCos_ = std::cos(glm::radians(settings.agentMaxSlope));

    // Ground: what the bake walks on today, so only modifiers that take part in it.
    for (eng::NavModifier* m : scene.FindAll<eng::NavModifier>()) {
        eng::ShapeDesc shape;
        if (!m->enabled() || m->area != eng::NavArea::Walkable || !m->Shape(shape)) continue;
        eng::NavGeometry faces;
        faces.AddShape(shape, m->transform().localToWorld(), false);
        for (std::size_t t = 0; t < faces.triangleCount(); ++t) {
            const Vec3 a = faces.vertices[faces.indices[3 * t]], b = faces.vertices[faces.indices[3 * t + 1]],
                       c = faces.vertices[faces.indices[3 * t + 2]];
            const Vec3 n = glm::cross(b - a, c - a);
            if (glm::length(n) < 1e-9f || glm::normalize(n).y < steepestCos_) continue;
            ground_.push_back({a, b, c, Vec2(std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z})),
                               Vec2(std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z}))});
        }
    }

    // Solids: everything the level lays out as solid, shown yet or not.
    for (eng::Collider* c : scene.FindAll<eng::Collider>(true))
        if (c->enabled() && !c->isTrigger && !c->attachedRigidBody()) solids_.push_back(ColliderSolid(*c));
    for (eng::NavModifier* m : scene.FindAll<eng::NavModifier>(true)) {
        eng::ShapeDesc shape;
        if (!m->enabled() || m->area != eng::NavArea::Obstacle || !m->Shape(shape)) continue;
        eng::NavGeometry footprint;
        footprint.AddShape(shape, m->transform().localToWorld(), true);
        for (eng::NavVolume& v : footprint.volumes) {
            Solid s;
            s.kind = Solid::Kind::Footprint;
            s.object = &m->object();
            s.lo = Vec3(1e30f, v.minY, 1e30f);
            s.hi = Vec3(-1e30f, v.maxY, -1e30f);
            for (const Vec2& p : v.outline) {
                s.lo = glm::min(s.lo, Vec3(p.x, v.minY, p.y));
                s.hi = glm::max(s.hi, Vec3(p.x, v.maxY, p.y));
            }
            s.volume = std::move(v);
            solids_.push_back(std::move(s));
        }
    }
}

bool RoadFit::OnGround(const Vec3& p) const {
    const Vec2 xz(p.x, p.z);
    for (const GroundFace& f : ground_) {
        float y = 0;
        if (Within(f.lo, f.hi, xz) && HeightInside(f.a, f.b, f.c, xz, y) && std::abs(y - p.y) <= kGroundReach) return true;
    }
    return false;
}

bool RoadFit::Blocks(const Solid& solid, const Vec3& bottom, const Vec3& top) const {
    if (bottom.x < solid.lo.x || bottom.x > solid.hi.x || bottom.z < solid.lo.z || bottom.z > solid.hi.z || top.y <= solid.lo.y)
        return false;
    // The bake blanks the ground from a climb below an obstacle up to its top, so a flat one
    // on the road takes the road away as well; a collider must reach up from the surface.
    const float reachDown = solid.kind == Solid::Kind::Footprint ? climb_ : 0.0f;
    if (bottom.y - reachDown >= solid.hi.y) return false;
    switch (solid.kind) {
    case Solid::Kind::Box: return SegmentInBox(Vec3(solid.toLocal * eng::Vec4(bottom, 1.0f)), Vec3(solid.toLocal * eng::Vec4(top, 1.0f)), solid.half);
    case Solid::Kind::Sphere:
    case Solid::Kind::Capsule: return SegmentDistance(bottom, top, solid.a, solid.b) < solid.radius - kTouching;
    case Solid::Kind::Footprint: {
        const Vec2 xz(bottom.x, bottom.z);
        const auto& outline = solid.volume.outline;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const Vec2& a = outline[i];
            const Vec2& b = outline[(i + 1) % outline.size()];
            // Counter-clockwise outline: the inside lies left of every edge, here by kTouching.
            if (Cross(a, b, xz) < kTouching * glm::length(b - a)) return false;
        }
        return true;
    }
    }
    return false;
}

std::vector<std::string> RoadFit::Problems(const eng::SceneObject& road) const {
    const auto* curve = road.GetComponent<eng::CurvePath>();
    const auto* strip = road.GetComponent<eng::RoadStrip>();
    if (!curve || !strip || curve->path().empty()) return {};
    const eng::VertexPath& path = curve->path();
    const eng::Mat4 toWorld = road.transform().localToWorld();
    const float length = path.length();
    const float width = strip->roadWidth;
    const int across = std::max(1, static_cast<int>(std::ceil(width / kAcrossSpacing)));
    const float step = width / static_cast<float>(across);

    std::vector<std::string> problems;
    bool offGround = false;
    struct Blocked {
        float first = 0, last = 0, widest = 0;
        Vec3 at{0};
    };
    std::map<const eng::SceneObject*, Blocked> blocked;
    std::vector<const eng::SceneObject*> order;  // in the order the road meets them
    for (float d = 0;; d += kAlongSpacing) {
        const float at = std::min(d, length);
        const Vec3 centre = path.PointAtDistance(at);
        const eng::RoadStripFrame frame = eng::RoadStripFrameAt(path.TangentAtDistance(at), path.NormalAtDistance(at), strip->flattenSurface);
        std::map<const eng::SceneObject*, std::pair<float, float>> spans;  // offsets covered across this section
        for (int i = 0; i <= across; ++i) {
            const float offset = -0.5f * width + step * static_cast<float>(i);
            const Vec3 local = centre + frame.right * offset;
            const Vec3 p = Vec3(toWorld * eng::Vec4(local, 1.0f));
            if (!offGround && !OnGround(p)) {
                offGround = true;
                const std::string side = std::abs(offset) < 0.5f * step ? "on its centre line"
                                         : Metres(std::abs(offset)) + " m " + (offset < 0 ? "left" : "right") + " of its centre";
                problems.push_back("leaves the walkable ground " + Metres(at) + " m along, " + side + ", at " + Point(p));
            }
            const Vec3 surface = Vec3(toWorld * eng::Vec4(local + frame.up * strip->lift, 1.0f));
            const Vec3 bottom = surface + eng::kUp * kFlush, top = surface + eng::kUp * walkerHeight_;
            for (const Solid& s : solids_) {
                if (!Blocks(s, bottom, top) || InsideRoad(road, s.object)) continue;
                auto [span, fresh] = spans.try_emplace(s.object, offset, offset);
                if (!fresh) span->second.second = offset;
                auto [hit, first] = blocked.try_emplace(s.object, Blocked{at, at, 0, surface});
                if (first) order.push_back(s.object);
                hit->second.last = at;
            }
        }
        for (const auto& [object, span] : spans)
            blocked[object].widest = std::max(blocked[object].widest, std::min(width, span.second - span.first + step));
        if (at >= length) break;
    }
    for (const eng::SceneObject* o : order) {
        const Blocked& b = blocked[o];
        problems.push_back("runs into " + o->name() + " (object " + std::to_string(o->id()) + ") " + Metres(b.first) + " to " +
                           Metres(b.last) + " m along, across up to " + Metres(b.widest) + " m of its " + Metres(width) +
                           " m width, first at " + Point(b.at));
    }
    return problems;
}

}  // namespace app
