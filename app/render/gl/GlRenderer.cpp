/*
 * Draws a finished RenderFrame with OpenGL: first a depth map from the sun, then the solids lit
 * with it, the frame's own meshes, the blended shapes, and last the world and screen UI. The
 * constructor creates the programs, unit meshes, shadow target and glyph texture that later frames
 * reuse. Each frame first uploads its instances and UI vertices into two shared buffers and notes
 * where each group starts; the draw steps rely on those offsets. A triangle mesh the frame brings
 * itself gets its buffers when first drawn and loses them after a frame that does not draw it. All
 * of this needs the same GL context to be current.
 */
#include "app/render/gl/GlRenderer.h"

#include "app/render/GlyphAtlas.h"
#include "app/render/gl/GlShaders.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace app {

using eng::Mat4;
using eng::Vec3;

namespace {

// [Units: m] Fog starts this far from the camera and is complete at the second distance: the
// park's edge fades into the sky instead of ending in a hard line.
constexpr float kFogStart = 70;
constexpr float kFogEnd = 220;
// [Units: m] How far the shadow lookup moves off a surface along its normal.
constexpr float kShadowNormalOffset = 0.04f;
// World UI draws this much nearer than its depth so a ring laid on the ground stays on top.
constexpr float kWorldUiOffsetFactor = -1;
// Negative values pull towards the viewer. The factor grows with a surface's slope, while the
// units add a constant part that also works on quads facing the camera squarely, where the slope
// is zero.
constexpr float kWorldUiOffsetUnits = -4;

// GLSL wants the version directive before everything else, so Compile passes this as the first of
// its source strings.
constexpr const char* kVersion = "#version 330 core\n";

// Joins the version, `a` and `b` into one source, which lets two vertex shaders share a common
// first part. On failure it deletes the shader and throws with the compiler's log, cut to 4096
// bytes if longer.
unsigned Compile(GLenum type, const char* a, const char* b = "") {
    const GLuint s = glCreateShader(type);
    const char* parts[3] = {kVersion, a, b};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

// Takes over both shaders: they are marked for deletion whether or not linking succeeds, and GL
// frees them once the program they are attached to is gone. Callers must not use them again.
unsigned Link(unsigned vs, unsigned fs) {
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader program does not link: ") + log);
    }
    return p;
}

// Gives -1 for a name the linked program does not use, and GL ignores a write to location -1. A
// misspelt uniform name therefore shows up as a missing effect, not as an error.
GLint U(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

// glUniform calls write to the program in use, not to the one named here, so `program` must
// already be current. No transpose is needed, as glm stores matrices by column like GL.
void SetMat4(unsigned program, const char* name, const Mat4& m) { glUniformMatrix4fv(U(program, name), 1, GL_FALSE, glm::value_ptr(m)); }
void SetVec3(unsigned program, const char* name, const Vec3& v) { glUniform3f(U(program, name), v.x, v.y, v.z); }

}  // namespace

// Needs a current GL context and throws std::runtime_error when a shader or the shadow target
// fails. A null `atlas` is allowed. The atlas pixels are uploaded once, here, so later changes to
// the atlas do not reach the texture.
GlRenderer::GlRenderer(const GlyphAtlas* atlas) {
    solidProgram_ = Link(Compile(GL_VERTEX_SHADER, shaders::kSolidCommon, shaders::kSolidVertex),
                         Compile(GL_FRAGMENT_SHADER, shaders::kSolidFragment));
    shadowProgram_ = Link(Compile(GL_VERTEX_SHADER, shaders::kSolidCommon, shaders::kShadowVertex),
                          Compile(GL_FRAGMENT_SHADER, shaders::kShadowFragment));
    uiProgram_ = Link(Compile(GL_VERTEX_SHADER, shaders::kUiVertex), Compile(GL_FRAGMENT_SHADER, shaders::kUiFragment));

    glGenBuffers(1, &instanceBuffer_);
    for (int k = 0; k < kShapeKindCount; ++k) {
        // The loop index is the shape kind, so `meshes_[KindIndex(kind)]` finds the right mesh
        // later. Reordering the enum has to keep the primitives in the first kShapeKindCount
        // places.
        const ShapeMesh src = BuildShapeMesh(static_cast<eng::ShapeKind>(k));
        Mesh& m = meshes_[k];
        m.indexCount = static_cast<int>(src.indices.size());
        m.twoSided = src.twoSided;
        m.indexType = GL_UNSIGNED_SHORT;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(src.vertices.size() * sizeof(MeshVertex)), src.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, morph)));
        glGenBuffers(1, &m.ibo);
        // The index buffer binding is stored in the vertex array, so this has to happen while
        // `m.vao` is bound. Draw calls can then pass nullptr, meaning the start of this buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(src.indices.size() * sizeof(std::uint16_t)), src.indices.data(),
                     GL_STATIC_DRAW);
        // Attributes 3 to 12 hold the Instance and advance once per instance rather than per
        // vertex. They are only switched on here; PointInstances has to set their addresses before
        // any draw.
        for (GLuint a = 3; a <= 12; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    const struct {
        GLuint index;
        GLint size;
        std::size_t offset;
    } uiAttributes[] = {{0, 3, offsetof(UiVertex, position)},
                        {1, 2, offsetof(UiVertex, uv)},
                        {2, 4, offsetof(UiVertex, color)},
                        {3, 4, offsetof(UiVertex, shape)},
                        {4, 4, offsetof(UiVertex, fill)}};
    // Each pointer remembers the buffer bound now. UploadLayers gives that same buffer new storage
    // every frame, so these pointers stay valid and need no resetting.
    for (const auto& a : uiAttributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(a.offset));
    }
    glBindVertexArray(0);

    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Together with the compare mode below, linear filtering usually blends the results of
    // neighbouring depth comparisons, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup returns a comparison instead of a depth: 1 where the given depth is at most the
    // stored one, so lit, and 0 where something nearer the sun was drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // glDrawBuffers, not glDrawBuffer: the one that OpenGL ES 3 (WebGL 2) has too.
    const GLenum noColour = GL_NONE;
    // The target has a depth attachment only. Without switching off colour output and reading,
    // desktop GL may report the framebuffer as incomplete. Both settings belong to the bound
    // framebuffer, so the window's own is unaffected.
    glDrawBuffers(1, &noColour);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) throw std::runtime_error("shadow framebuffer is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // Atlas rows are one byte per texel and tightly packed. GL's default alignment of 4 would
    // misread every row after the first whenever the width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (atlas)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->width(), atlas->height(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas->pixels().data());
    else {
        // A single texel keeps the texture complete, so the UI program has something valid to
        // sample when there is no atlas.
        const std::uint8_t empty = 0;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &empty);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glUseProgram(solidProgram_);
    // Fixes the texture units once: the shadow map on unit 0, the atlas on unit 1. Draw and
    // DrawLayer must bind their textures to these same units.
    glUniform1i(U(solidProgram_, "uShadowMap"), 0);
    glUseProgram(uiProgram_);
    glUniform1i(U(uiProgram_, "uAtlas"), 1);
    glUseProgram(0);
}

// GL ignores the name 0, so releasing a mesh that is empty or already released does nothing. The
// reset at the end is what makes a second call harmless.
void GlRenderer::Release(Mesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = Mesh{};
}

// Returns the GL copy of a mesh, creating it on first sight, and marks it as used this frame. A
// match goes by object, not content, so changed geometry needs a new mesh object to show. The
// returned reference lasts only until the next call, because adding to `ownMeshes_` may move its
// elements. `mesh` must not be null.
const GlRenderer::Mesh& GlRenderer::Upload(const std::shared_ptr<const eng::TriangleMesh>& mesh) {
    for (OwnMesh& own : ownMeshes_)
        if (own.key == mesh.get() && own.source.lock() == mesh) {
            // Reached only when both tests hold: the raw pointer is a cheap first check, and
            // locking the weak reference rules out a new mesh that happens to sit at the address
            // of a dead one.
            own.used = true;
            return own.gl;
        }
    std::vector<MeshVertex> vertices;
    vertices.reserve(mesh->positions.size());
    // Missing normals are replaced by straight up. The morph stays zero, so the instance's stretch
    // and inner ratio have nothing to act on.
    for (std::size_t i = 0; i < mesh->positions.size(); ++i)
        vertices.push_back({mesh->positions[i], i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0), {0, 0}});
    OwnMesh own;
    // Only a weak reference, so this cache does not keep the scene's mesh alive.
    own.source = mesh;
    own.key = mesh.get();
    own.used = true;
    Mesh& m = own.gl;
    m.indexCount = static_cast<int>(mesh->indices.size());
    m.twoSided = true;
    // These meshes bring 32-bit indices, unlike the unit meshes with their 16-bit ones, so draws
    // must use the mesh's own index type.
    m.indexType = GL_UNSIGNED_INT;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, morph)));
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)), mesh->indices.data(),
                 GL_STATIC_DRAW);
    for (GLuint a = 3; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    ownMeshes_.push_back(std::move(own));
    // Returned from the vector, not through `m`, which refers to the local object that has just
    // been moved from.
    return ownMeshes_.back().gl;
}

// Draws each mesh of the frame with one instance and then drops unused ones. It works in
// mark-and-sweep fashion: all flags are cleared, Upload sets them, and what is still unmarked at
// the end is released. UploadInstances must have run first, as it sets `ownMeshFirst_`.
void GlRenderer::DrawOwnMeshes(const RenderFrame& frame) {
    for (OwnMesh& own : ownMeshes_) own.used = false;
    // Flat surfaces on the ground: seen from above or below, and casting nothing.
    glDisable(GL_CULL_FACE);
    for (std::size_t i = 0; i < frame.meshes.size(); ++i) {
        const auto& draw = frame.meshes[i];
        const Mesh& mesh = Upload(draw.mesh);
        // The i-th mesh finds its instance at this place because UploadInstances writes them in
        // the order of `frame.meshes`. It also has to follow Upload, which may have left another
        // array buffer bound.
        PointInstances(mesh, ownMeshFirst_ + i);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, 1);
        ++drawCalls_;
    }
    glEnable(GL_CULL_FACE);
    // Meshes no frame draws any more (a road rebuilt, a level left) give their buffers back.
    for (std::size_t i = ownMeshes_.size(); i-- > 0;)
        if (!ownMeshes_[i].used) {
            // Release comes before erase, since erasing loses the buffer names without deleting
            // the buffers. Walking from the back keeps the remaining indices right: removing entry
            // 3 leaves 0 to 2 where they were.
            Release(ownMeshes_[i].gl);
            ownMeshes_.erase(ownMeshes_.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

// The context that created these objects must still be current here.
GlRenderer::~GlRenderer() {
    for (Mesh& m : meshes_) Release(m);
    for (OwnMesh& own : ownMeshes_) Release(own.gl);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiBuffer_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteTextures(1, &atlasTexture_);
    glDeleteProgram(solidProgram_);
    glDeleteProgram(shadowProgram_);
    glDeleteProgram(uiProgram_);
}

// Lays out all instances of the frame in one buffer and records where each group begins.
// DrawSolids, DrawOwnMeshes and the blended pass compute their slices from these offsets, so a
// change of order here has to be made there too.
void GlRenderer::UploadInstances(const RenderFrame& frame) {
    // One buffer for the frame: each kind's opaque instances, then the blended ones.
    std::size_t total = frame.blended.size() + frame.meshes.size();
    for (int k = 0; k < kShapeKindCount; ++k)
        total += frame.shadowOnly[k].size() + frame.opaque[k].size() + frame.opaqueUnshadowed[k].size();
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t bytes = total * sizeof(Instance);
    // Grows with half as much again to spare and never shrinks: a need of 1000 bytes reserves
    // 1500, and a later frame needing 1200 keeps that size.
    if (bytes > instanceCapacity_) instanceCapacity_ = bytes + bytes / 2;
    // Passing no data asks for fresh storage, so draws still queued from the previous frame keep
    // reading the old contents and the driver need not wait for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    std::size_t at = 0;
    // Per kind: the out-of-view casters, the casters in view, the unshadowed solids in view.
    // The shadow pass draws the first two groups, the view the last two.
    for (int k = 0; k < kShapeKindCount; ++k) {
        opaqueFirst_[k] = at;
        for (const auto* list : {&frame.shadowOnly[k], &frame.opaque[k], &frame.opaqueUnshadowed[k]}) {
            if (!list->empty())
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(Instance)),
                                static_cast<GLsizeiptr>(list->size() * sizeof(Instance)), list->data());
            // Counted in instances, not bytes; it becomes a byte offset only at the upload.
            at += list->size();
        }
    }
    blendedFirst_ = at;
    if (!frame.blended.empty())
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(Instance)),
                        static_cast<GLsizeiptr>(frame.blended.size() * sizeof(Instance)), frame.blended.data());
    at += frame.blended.size();
    // The frame's own meshes follow the blended instances, one instance for each entry.
    ownMeshFirst_ = at;
    for (const auto& draw : frame.meshes) {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(Instance)), sizeof(Instance), &draw.instance);
        ++at;
    }
}

// Points attributes 3 to 12 of `mesh` at the instance buffer, starting with `firstInstance`. It
// leaves the mesh's vertex array bound, ready for the draw call that must follow.
void GlRenderer::PointInstances(const Mesh& mesh, std::size_t firstInstance) const {
    // GL 3.3 has no base instance, so each batch re-points the instance attributes at its slice.
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t base = firstInstance * sizeof(Instance);
    auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // A matrix takes one attribute per column: the model matrix fills 3 to 6, column c lying 16 *
    // c bytes in, and the normal matrix fills 7 to 9 with three columns padded to four floats.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, normal) + c * 4 * sizeof(float)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, color)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, emissive)));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, morph)));
}

// Draws one slice per kind. Say a kind starts at 10 with 3 casters out of view, 5 in view and 2
// unshadowed: the shadow pass draws 8 instances from 10 (10 to 17), the view 7 from 13 (13 to 19).
// The caster group in the middle is shared, so each pass needs just one call per kind.
void GlRenderer::DrawSolids(const RenderFrame& frame, bool shadowPass) {
    for (int k = 0; k < kShapeKindCount; ++k) {
        const std::size_t first = opaqueFirst_[k] + (shadowPass ? 0 : frame.shadowOnly[k].size());
        const std::size_t count = frame.opaque[k].size() + (shadowPass ? frame.shadowOnly[k].size() : frame.opaqueUnshadowed[k].size());
        if (count == 0) continue;
        const Mesh& mesh = meshes_[k];
        // Flat shapes (the ground, rings on it) lie on what they would shade: they cast nothing,
        // and skipping them spares the sun's view its largest fills.
        if (shadowPass && mesh.twoSided) continue;
        // The shadow pass keeps the culling that Draw has set up for it. In the view it is set for
        // every kind, because a flat shape before may have switched it off.
        if (!shadowPass) {
            if (mesh.twoSided) glDisable(GL_CULL_FACE);
            else glEnable(GL_CULL_FACE);
        }
        PointInstances(mesh, first);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
        ++drawCalls_;
    }
}

// World vertices come first and screen vertices straight after; Draw passes matching start
// positions to DrawLayer. Capacity grows as in UploadInstances.
void GlRenderer::UploadLayers(const RenderFrame& frame) {
    // Both layers in one upload: rewriting a buffer that a queued draw still reads makes a
    // software driver finish the whole frame so far before it can go on.
    const std::size_t bytes = (frame.world.size() + frame.screen.size()) * sizeof(UiVertex);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    if (bytes > uiCapacity_) uiCapacity_ = bytes + bytes / 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_), nullptr, GL_STREAM_DRAW);
    if (!frame.world.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(frame.world.size() * sizeof(UiVertex)), frame.world.data());
    if (!frame.screen.empty())
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(frame.world.size() * sizeof(UiVertex)),
                        static_cast<GLsizeiptr>(frame.screen.size() * sizeof(UiVertex)), frame.screen.data());
}

// Draws `count` vertices from vertex `first` of the UI buffer. Blending is enabled here, but the
// blend function is the caller's job. Afterwards culling is off, and after the screen layer the
// depth test is off too; Draw sets both again at the start of the next frame.
void GlRenderer::DrawLayer(std::size_t first, std::size_t count, const Mat4& matrix, bool world) {
    if (count == 0) return;
    glUseProgram(uiProgram_);
    SetMat4(uiProgram_, "uMatrix", matrix);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glBindVertexArray(uiVao_);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Layers never write depth, so overlapping see-through quads blend in the order given instead
    // of cutting holes into each other. World quads are still tested and vanish behind solids.
    glDepthMask(GL_FALSE);
    if (world) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(kWorldUiOffsetFactor, kWorldUiOffsetUnits);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++drawCalls_;
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Restored because glClear obeys the depth mask: with it off, a later clear would leave old
    // depths in place.
    glDepthMask(GL_TRUE);
}

void GlRenderer::Draw(const RenderFrame& frame) {
    drawCalls_ = 0;
    // Both uploads come before any drawing, since every later step reads the buffers and offsets
    // they set.
    UploadInstances(frame);
    UploadLayers(frame);
    // The same matrix must serve the shadow pass and the lookup in the solid shader, otherwise
    // shadows would not line up with their casters.
    lightViewProj_ = frame.lightViewProjection;

    // Shadow map: the far sides of the opaque solids, nudged back as well, so surfaces facing
    // the sun never shadow themselves. The sun's view is not mirrored, so outward faces wind
    // counter-clockwise there.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // The state is set in full instead of assumed, because the previous frame ended with the depth
    // test and culling off and blending on.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_FRONT);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Positive values push the stored depths away from the sun, the opposite direction to the
    // world UI's offset.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProgram_);
    SetMat4(shadowProgram_, "uLightViewProjection", lightViewProj_);
    DrawSolids(frame, true);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // The view.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The shadow pass left the viewport at the shadow map's size, so the window's size has to be
    // set again.
    glViewport(0, 0, frame.width, frame.height);
    const Vec3 sky = frame.skyColor;
    glClearColor(sky.x, sky.y, sky.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Our world axes are left-handed (+Z forward) and the view mirrors them, so outward faces
    // wind clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    const Mat4 viewProj = frame.projection * frame.view;
    glUseProgram(solidProgram_);
    SetMat4(solidProgram_, "uViewProjection", viewProj);
    SetMat4(solidProgram_, "uLightViewProjection", lightViewProj_);
    glUniform1f(U(solidProgram_, "uNormalOffset"), kShadowNormalOffset);
    SetVec3(solidProgram_, "uSunDirection", frame.sunDirection);
    SetVec3(solidProgram_, "uSunColor", frame.sunColor);
    glUniform1f(U(solidProgram_, "uSunIntensity"), frame.sunIntensity);
    SetVec3(solidProgram_, "uAmbient", frame.ambientColor);
    SetVec3(solidProgram_, "uSky", frame.skyColor);
    SetVec3(solidProgram_, "uCameraPosition", frame.cameraPosition);
    glUniform2f(U(solidProgram_, "uFog"), kFogStart, kFogEnd);
    // DrawLayer leaves unit 1 active, so unit 0 must be selected before the shadow map is bound.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    // Solids come before anything blended: their colours have to be there to blend with, and their
    // depths hide what lies behind them.
    DrawSolids(frame, false);
    DrawOwnMeshes(frame);

    if (!frame.blendedRuns.empty()) {
        glEnable(GL_BLEND);
        // Colour is mixed by source alpha, while alpha is accumulated as a + d * (1 - a). Where
        // the target's alpha d is 1, the result is again 1, so blending does not make an opaque
        // pixel see-through.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Runs are drawn in the order of the list, since blended results depend on it; neither the
        // runs nor the instances inside them are sorted here.
        for (const BlendedRun& run : frame.blendedRuns) {
            const Mesh& mesh = meshes_[KindIndex(run.kind)];
            if (mesh.twoSided) glDisable(GL_CULL_FACE);
            else glEnable(GL_CULL_FACE);
            glDepthMask(run.depthWrite ? GL_TRUE : GL_FALSE);
            // `run.first` counts within the blended list, so the start of that list in the shared
            // buffer is added.
            PointInstances(mesh, blendedFirst_ + static_cast<std::size_t>(run.first));
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, run.count);
            ++drawCalls_;
        }
        glDepthMask(GL_TRUE);
    }

    // Set again because the block above is skipped when the frame has no blended runs.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawLayer(0, frame.world.size(), viewProj, true);
    // The projection takes pixels with the origin at the top left: with a height of 600, y = 0
    // maps to the top of the window and y = 600 to the bottom. Screen vertices have z = 0, inside
    // the -1 to 1 depth range.
    DrawLayer(frame.world.size(), frame.screen.size(),
              glm::ortho(0.0f, static_cast<float>(frame.width), static_cast<float>(frame.height), 0.0f, -1.0f, 1.0f), false);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Copies the lower left `width` x `height` pixels of the back buffer into an image whose first row
// is the top one. Call it after Draw, which leaves the window's framebuffer bound, and before the
// buffers are swapped, as the back buffer's contents are undefined after that.
Image GlRenderer::ReadPixels(int width, int height) const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    std::vector<std::uint8_t> raw(image.rgba.size());
    // Rows are packed without padding, which the row arithmetic below relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // With a height of 3, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row), row,
                    image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    // Alpha is every fourth byte, starting at index 3. Forcing it to 255 makes the image opaque
    // whatever alpha the framebuffer holds.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

}  // namespace app
