#pragma once

#include "engine/core/Component.h"
#include "engine/core/ShapeProvider.h"
#include "engine/core/FieldBinder.h"

#include <cstdint>
#include <memory>

namespace eng {

class CurvePath;

// The road surface along the CurvePath of the same object: drawn by a render shape of kind
// Mesh, and walked on, or made cheaper to walk, through a NavModifier of the object.
class RoadStrip : public Component, public ShapeProvider, public MeshSource {
public:
    bool flattenSurface = false;  // level across its width and facing up, however the path tilts
    // How many times the markings repeat along the road (the surface has no texture to tile).
    // [Limit: >= 0]
    float textureTiling = 1;
    float roadWidth = 1;   // [Units: m] [Limit: >= 0; 0 builds nothing]
    // [Units: m] [Limit: >= 0] Height over the path, so the strip sits on the ground rather
    // than flickering in it.
    float lift = 0.02f;

    ShapeDesc LocalShape() const override;
    std::shared_ptr<const TriangleMesh> SurfaceMesh() const override;
    std::shared_ptr<const TriangleMesh> MarkingsMesh() const override;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

private:
    // Rebuilds the meshes when the path or a field changed since the last build.
    void Refresh() const;

    struct Key {
        const CurvePath* path = nullptr;
        std::uint64_t pathVersion = 0;
        bool flatten = false;
        float tiling = 0, width = 0, lift = 0;
        bool operator==(const Key&) const = default;
    };
    mutable Key key_;
    mutable bool built_ = false;
    mutable std::shared_ptr<const TriangleMesh> surface_;
    mutable std::shared_ptr<const TriangleMesh> markings_;
};

}  // namespace eng
