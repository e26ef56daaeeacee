/*
 * Turns a render shape's level data into a geometry description and a material to draw with. The
 * material is resolved lazily: the first query looks up the named shared entry or copies the
 * inline look, and caches the result in shared_. Once material() has made an own copy, look_ holds
 * it and renderMaterial() returns that instead.
 */
#include "engine/render/RenderShape.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelError.h"
#include "engine/render/SharedMaterial.h"

namespace eng {

const std::vector<std::pair<const char*, int>>* EnumNames<ShapeKind>::get() {
    // Static, because callers receive a pointer to the table and it must stay valid after the
    // return.
    static const std::vector<std::pair<const char*, int>> names = {
        {"Box", static_cast<int>(ShapeKind::Box)},         {"Cylinder", static_cast<int>(ShapeKind::Cylinder)},
        {"Cone", static_cast<int>(ShapeKind::Cone)},       {"Sphere", static_cast<int>(ShapeKind::Sphere)},
        {"Capsule", static_cast<int>(ShapeKind::Capsule)}, {"Plane", static_cast<int>(ShapeKind::Plane)},
        {"Ring", static_cast<int>(ShapeKind::Ring)},       {"Mesh", static_cast<int>(ShapeKind::Mesh)},
    };
    return &names;
}

void RenderShape::Fields(FieldBinder& b) {
    b.Field("shape", shape);
    b.Field("size", size);
    b.Field("center", center);
    b.Field("innerRatio", innerRatio);
    b.Field("material", materialName_);
    look_.LookFields(b);
}

void RenderShape::Validate(LevelCheck& c) const {
    c.Require(size.x >= 0 && size.y >= 0 && size.z >= 0, "size", "sizes >= 0");
    // A ratio of 1 is refused because the inner and outer radius would be equal, leaving a ring
    // with no width.
    c.Require(innerRatio >= 0 && innerRatio < 1, "innerRatio", "a ratio in 0 .. < 1");
    c.Require(look_.queue >= 0, "queue", "a draw queue >= 0");
    c.Require(shape != ShapeKind::Mesh || object().GetComponent<MeshSource>() != nullptr, "shape",
              "a component that builds the mesh (a RoadStrip) on the same object for shape Mesh");
    if (!materialName_.empty()) {
        c.Require(static_cast<bool>(SharedMaterial::Find(scene(), materialName_)), "material",
                  "the name of a SharedMaterial of the level (none is named " + materialName_ + ")");
        // Either the shared data or inline fields: mixing them would leave it unclear which wins.
        c.Require(look_.SameLook(Material{}), "material", "a shared material name or inline material fields, not both");
    }
}

ShapeDesc RenderShape::LocalShape() const {
    ShapeDesc d;
    switch (shape) {
        case ShapeKind::Box: d.kind = ShapeDesc::Kind::Box; break;
        case ShapeKind::Cylinder: d.kind = ShapeDesc::Kind::Cylinder; break;
        case ShapeKind::Cone: d.kind = ShapeDesc::Kind::Cone; break;
        case ShapeKind::Sphere: d.kind = ShapeDesc::Kind::Sphere; break;
        case ShapeKind::Capsule: d.kind = ShapeDesc::Kind::Capsule; break;
        case ShapeKind::Plane: d.kind = ShapeDesc::Kind::Plane; break;
        case ShapeKind::Ring: d.kind = ShapeDesc::Kind::Ring; break;
        case ShapeKind::Mesh:
            d.kind = ShapeDesc::Kind::Mesh;
            // Without a MeshSource on the object, the mesh member keeps its default.
            if (const auto* source = object().GetComponent<MeshSource>()) d.mesh = source->SurfaceMesh();
            break;
    }
    d.center = center;
    d.size = size;
    return d;
}

void RenderShape::Resolve() const {
    // The cached handle is kept until SetSharedMaterial drops it, so the scene is searched once
    // per assignment and not on every draw.
    if (shared_) return;
    if (!materialName_.empty()) {
        shared_ = SharedMaterial::Find(scene(), materialName_);
        if (!shared_) {
            // Only code can get here (levels are checked at load): draw something visible.
            log().Warning("RenderShape on " + object().name() + ": no material named " + materialName_);
            shared_ = std::make_shared<const Material>();
        }
    } else {
        // A separate copy, so later writes to look_ through material() do not alter what
        // sharedMaterial() reports.
        shared_ = std::make_shared<const Material>(look_);
    }
}

Material& RenderShape::material() {
    if (!owned_) {
        // Must come first: Resolve reads materialName_ and look_, and both are overwritten below.
        // shared_ stays set afterwards, which lets sharedMaterial() still answer with the
        // original.
        Resolve();
        look_ = *shared_;
        look_.name.clear();
        // The copy is inline data now, so copies of this live object look like it.
        materialName_.clear();
        owned_ = true;
    }
    return look_;
}

const Material& RenderShape::sharedMaterial() const {
    Resolve();
    return *shared_;
}

const Material& RenderShape::renderMaterial() const {
    if (owned_) return look_;
    Resolve();
    return *shared_;
}

void RenderShape::SetSharedMaterial(const std::string& name) {
    materialName_ = name;
    look_ = Material{};
    owned_ = false;
    // Without this reset, Resolve would return early with the previous material. The new name is
    // looked up on the next query, so an unknown one is only logged then.
    shared_.reset();
}

}  // namespace eng
