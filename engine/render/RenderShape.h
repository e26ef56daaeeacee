#pragma once

#include "engine/core/Component.h"
#include "engine/core/ShapeProvider.h"
#include "engine/core/FieldBinder.h"
#include "engine/render/Material.h"

#include <memory>
#include <string>

namespace eng {

// Mesh: the triangles of the object's MeshSource (a road strip), in the object's space; size
// and center do not apply to it.
enum class ShapeKind { Box, Cylinder, Cone, Sphere, Capsule, Plane, Ring, Mesh };

template <>
struct EnumNames<ShapeKind> {
    static const std::vector<std::pair<const char*, int>>* get();
};

// The solid an object is drawn as, and its material. Level data writes it as the object key
// "render": {"shape": "Box", "size": [1, 2, 1], "color": [1, 0, 0, 1]} or names a shared
// material: {"shape": "Sphere", "material": "Grass"}.
//
// Materials: an object that names a SharedMaterial draws with that shared data; one that
// gives inline fields has a material of its own. The first call of material() gives the object
// its own copy of what it draws with, so writing it never changes any other object;
// sharedMaterial() keeps answering what the object was given.
class RenderShape : public Component, public ShapeProvider {
public:
    ShapeKind shape = ShapeKind::Box;
    // Box: full extents. Sphere: x = radius. Cylinder, Capsule, Cone: x = radius, y = height
    // along local Y. Plane, Ring: x and z extents, y ignored. [Units: m] [Limit: >= 0]
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};    // [Units: m] offset of the shape in the object's local space
    float innerRatio = 0.5f;  // Ring only: inner radius over outer radius [Limit: 0 .. < 1]

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    ShapeDesc LocalShape() const override;

    // This object's own material, copied on first call from what it draws with now.
    Material& material();
    // What the object was given: the shared entry it names, or its inline material as loaded.
    const Material& sharedMaterial() const;
    // What the renderer draws with: the own copy once there is one, else the shared data.
    const Material& renderMaterial() const;
    bool hasOwnMaterial() const { return owned_; }

    // Points the object at a shared material by name, dropping any own copy.
    void SetSharedMaterial(const std::string& name);
    const std::string& materialName() const { return materialName_; }

private:
    void Resolve() const;

    std::string materialName_;
    // Inline look from level data; after material() it is the object's own copy, and a copy
    // of the live object carries it as inline fields.
    Material look_;
    bool owned_ = false;
    mutable std::shared_ptr<const Material> shared_;
};

}  // namespace eng
