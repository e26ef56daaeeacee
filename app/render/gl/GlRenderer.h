#pragma once

#include "app/render/Image.h"
#include "app/render/RenderFrame.h"

#include <array>
#include <memory>
#include <vector>

namespace app {

class GlyphAtlas;

// Draws RenderFrames with OpenGL 3.3 core: a sun shadow map, the opaque solids instanced by
// kind, the blended ones back to front, then the world UI layer and the HUD. Needs a current
// context for its whole life.
class GlRenderer {
public:
    // Throws std::runtime_error when a shader does not build (the message carries GL's log).
    explicit GlRenderer(const GlyphAtlas* atlas);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Draw(const RenderFrame& frame);
    // The picture just drawn (before it is shown), top row first.
    Image ReadPixels(int width, int height) const;

    int drawCalls() const { return drawCalls_; }

private:
    struct Mesh {
        unsigned vao = 0;
        unsigned vbo = 0;
        unsigned ibo = 0;
        int indexCount = 0;
        bool twoSided = false;
        unsigned indexType = 0;  // GL_UNSIGNED_SHORT for the unit meshes, GL_UNSIGNED_INT for the rest
    };
    // Vertex and index buffers of a mesh the scene brought (a road strip), kept while frames
    // keep drawing the same mesh.
    struct OwnMesh {
        std::weak_ptr<const eng::TriangleMesh> source;
        const eng::TriangleMesh* key = nullptr;
        Mesh gl;
        bool used = false;
    };
    const Mesh& Upload(const std::shared_ptr<const eng::TriangleMesh>& mesh);
    void DrawOwnMeshes(const RenderFrame& frame);
    static void Release(Mesh& m);
    void UploadInstances(const RenderFrame& frame);
    void PointInstances(const Mesh& mesh, std::size_t firstInstance) const;
    void DrawSolids(const RenderFrame& frame, bool shadowPass);
    void UploadLayers(const RenderFrame& frame);
    void DrawLayer(std::size_t first, std::size_t count, const eng::Mat4& matrix, bool world);

    std::array<Mesh, kShapeKindCount> meshes_{};
    std::vector<OwnMesh> ownMeshes_;
    std::size_t ownMeshFirst_ = 0;
    unsigned solidProgram_ = 0;
    unsigned shadowProgram_ = 0;
    unsigned uiProgram_ = 0;
    unsigned instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;
    unsigned uiVao_ = 0;
    unsigned uiBuffer_ = 0;
    std::size_t uiCapacity_ = 0;
    unsigned shadowFbo_ = 0;
    unsigned shadowTexture_ = 0;
    unsigned atlasTexture_ = 0;
    eng::Mat4 lightViewProj_{1.0f};
    std::array<std::size_t, kShapeKindCount> opaqueFirst_{};
    std::size_t blendedFirst_ = 0;
    int drawCalls_ = 0;
};

}  // namespace app
