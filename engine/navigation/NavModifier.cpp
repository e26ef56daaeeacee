#include "engine/navigation/NavModifier.h"

#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "engine/level/LevelLoader.h"
#include "engine/navigation/NavGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace eng {

namespace {

// [Units: m] How far from the origin, on each axis, the bake's geometry may reach: the
// level's own limit on positions, which the build's grid is sized for.
constexpr float kMaxReach = LevelLoader::kMaxWorldCoordinate;

// The farthest any corner of `local` lands from the origin on an axis once moved by `m`;
// infinity when a corner is not a number at all.
float Reach(const NavGeometry& local, const Mat4& m) {
    float farthest = 0;
    for (const Vec3& v : local.vertices) {
        const Vec3 w(m * Vec4(v, 1.0f));
        for (int axis = 0; axis < 3; ++axis) {
            const float d = std::fabs(w[axis]);
            if (!(d <= farthest)) farthest = std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
        }
    }
    return farthest;
}

std::string Figure(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

}  // namespace

const ShapeProvider* NavModifier::Provider() const { return object().GetComponent<ShapeProvider>(); }

bool NavModifier::Shape(ShapeDesc& out) const {
    if (hasOwnShape()) {
        out = ShapeDesc{ShapeDesc::Kind::Box, center, size};
        return true;
    }
    if (const ShapeProvider* provider = Provider()) {
        out = provider->LocalShape();
        return true;
    }
    return false;
}

void NavModifier::Validate(LevelCheck& c) const {
    ShapeDesc shape;
    if (!Shape(shape)) return;
    NavGeometry local;
    local.AddShape(shape, Mat4(1.0f), false);
    if (Reach(local, transform().localToWorld()) <= kMaxReach) return;

    // Blame what carries the shape past the limit: the shape itself, or else the first
    // object, from this one up through its parents, whose placement does.
    const std::string expected = "expected ground and obstacles of the navigation mesh within " +
                                 Figure(kMaxReach) + " m of the origin on each axis; ";
    if (const float reach = Reach(local, Mat4(1.0f)); !(reach <= kMaxReach)) {
        const std::string what = expected + "the shape alone reaches " + Figure(reach) + " m";
        if (hasOwnShape()) {
            const Vec3 off = glm::abs(center);
            c.Fail(std::max({off.x, off.y, off.z}) > kMaxReach ? "center" : "size", what);
        }
        if (const auto* source = dynamic_cast<const Component*>(Provider())) c.FailAt(*source, "", what);
        c.Fail("", what);
    }
    Mat4 placed(1.0f);
    for (const SceneObject* o = &object(); o; o = o->parent()) {
        placed = o->transform().localMatrix() * placed;
        const float reach = Reach(local, placed);
        if (reach <= kMaxReach) continue;
        const Vec3 scale = glm::abs(o->transform().localScale());
        const bool scaled = std::max({scale.x, scale.y, scale.z}) > 1.0f;
        c.FailAt(*o, scaled ? "scale" : "position",
                 expected + "object " + std::to_string(o->id()) + "'s " + (scaled ? "scale" : "position") +
                     " puts the shape of object " + std::to_string(object().id()) + " " + Figure(reach) + " m out");
    }
    c.Fail("", expected + "it reaches past that");
}

void NavModifier::Fields(FieldBinder& b) {
    b.Field("area", area);
    b.Field("size", size);
    b.Field("center", center);
}

}  // namespace eng
