/*
 * Turns level-set anchors into a sampled vertex path, lazily: queries go through path(), which
 * resamples only when an input differs from the copy kept in built_. Results stay in object space
 * until the two distance getters apply the transform, so moving the object costs no rebuild and
 * leaves the version unchanged.
 */
#include "engine/path/CurvePath.h"

#include "engine/core/Transform.h"
#include "engine/level/LevelError.h"
#include "engine/level/LevelLoader.h"
#include "engine/path/BezierCurve.h"

#include <algorithm>
#include <string>

namespace eng {

const VertexPath& CurvePath::path() const {
    // Compares by value because the fields are public and can change without a call; a new field
    // that shapes the path must join both this test and the copy below.
    const bool same = built_.valid && built_.anchors == anchors && built_.normalsAngle == globalNormalsAngle &&
                      built_.controlLength == autoControlLength && built_.angleError == maxAngleError;
    if (!same) {
        path_ = VertexPath(BezierCurve::ThroughAnchors(anchors, autoControlLength), maxAngleError, globalNormalsAngle);
        built_ = {anchors, globalNormalsAngle, autoControlLength, maxAngleError, true};
        ++version_;
    }
    return path_;
}

std::uint64_t CurvePath::version() const {
    // Brings the path up to date first, so an edit not yet queried is already counted.
    path();
    return version_;
}

Vec3 CurvePath::GetPointAtDistance(float d) const {
    // The w of 1 makes the object's translation apply to the point.
    return Vec3(transform().localToWorld() * Vec4(path().PointAtDistance(d), 1.0f));
}

Quat CurvePath::GetRotationAtDistance(float d) const { return transform().rotation() * path().RotationAtDistance(d); }

void CurvePath::Fields(FieldBinder& b) {
    b.Field("anchors", anchors);
    b.Field("globalNormalsAngle", globalNormalsAngle);
    b.Field("autoControlLength", autoControlLength);
    b.Field("maxAngleError", maxAngleError);
}

void CurvePath::Validate(LevelCheck& c) const {
    c.RequireWithin(autoControlLength, "autoControlLength", "a share", 0, true, kMaxControlLength);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        // Absolute values let one upper limit cover both directions: (-5, 2, 0) is tested as 5.
        const Vec3 off = glm::abs(anchors[i]);
        c.Require(std::max({off.x, off.y, off.z}) <= LevelLoader::kMaxWorldCoordinate, "anchors/" + std::to_string(i),
                  "an anchor within " + std::to_string(static_cast<int>(LevelLoader::kMaxWorldCoordinate)) +
                      " m of the object on each axis");
    }
    c.Require(maxAngleError > 0, "maxAngleError", "an angle > 0 degrees");
}

}  // namespace eng
