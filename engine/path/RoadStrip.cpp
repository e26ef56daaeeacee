/*
 * Turns the CurvePath on the same object into a surface mesh and a markings mesh when one is asked
 * for. Both getters call Refresh, which rebuilds only if the path, its version or the strip's own
 * settings differ from the last build; LocalShape offers the surface as a mesh shape.
 */
#include "engine/path/RoadStrip.h"

#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStripMesh.h"

namespace eng {

void RoadStrip::Refresh() const {
    const CurvePath* path = object().GetComponent<CurvePath>();
    // Asking for the version also brings the path up to date, so edited anchors change the key.
    const Key key{path, path ? path->version() : 0, flattenSurface, textureTiling, roadWidth, lift};
    if (built_ && key == key_) return;
    key_ = key;
    built_ = true;
    if (!path) {
        // Without a path the meshes are empty, not null.
        surface_ = std::make_shared<const TriangleMesh>();
        markings_ = std::make_shared<const TriangleMesh>();
        return;
    }
    RoadStripMeshes m = BuildRoadStrip(path->path(), RoadStripSettings{roadWidth, flattenSurface, textureTiling, lift});
    // A new mesh replaces the pointer, so holders of the earlier one keep it unchanged.
    surface_ = std::make_shared<const TriangleMesh>(std::move(m.surface));
    markings_ = std::make_shared<const TriangleMesh>(std::move(m.markings));
}

std::shared_ptr<const TriangleMesh> RoadStrip::SurfaceMesh() const {
    Refresh();
    return surface_;
}

std::shared_ptr<const TriangleMesh> RoadStrip::MarkingsMesh() const {
    Refresh();
    return markings_;
}

ShapeDesc RoadStrip::LocalShape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Mesh;
    d.mesh = SurfaceMesh();
    return d;
}

void RoadStrip::Fields(FieldBinder& b) {
    b.Field("flattenSurface", flattenSurface);
    b.Field("textureTiling", textureTiling);
    b.Field("roadWidth", roadWidth);
    b.Field("lift", lift);
}

void RoadStrip::Validate(LevelCheck& c) const {
    c.Require(textureTiling >= 0, "textureTiling", "a count >= 0");
    c.Require(roadWidth >= 0, "roadWidth", "a width >= 0 m");
    c.Require(lift >= 0, "lift", "a height >= 0 m");
    c.Require(object().GetComponent<CurvePath>() != nullptr, "", "a CurvePath on the same object to build along");
}

}  // namespace eng
