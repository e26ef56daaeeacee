#include "app/render/SceneDraw.h"

#include "app/render/AnimalPose.h"
#include "engine/render/AnimalLook.h"
#include "engine/render/CharacterLook.h"
#include "app/render/MotionSmoother.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Runtime.h"
#include "engine/render/Environment.h"
#include "engine/render/RenderShape.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace app {

using eng::Mat4;
using eng::Vec3;
using eng::Vec4;

namespace {
// [Units: m] Shadows are sharp near what the camera looks at and cover a square this size
// round it at least, at most the larger one (a zoomed-out view trades detail for reach).
constexpr float kMinShadowRadius = 12;
constexpr float kMaxShadowRadius = 70;
// [Units: m] How far along its view a camera that does not look down at the ground focuses.
constexpr float kLevelViewFocus = 20;
// A camera looking down less steeply than this (the y of its forward axis) sees no ground point.
constexpr float kMinDownward = 0.05f;
// [Units: m] Depth range of the sun's view either side of the focus point.
constexpr float kShadowDepthRange = 120;
// A figure's bounding sphere, in figure heights: centred at half height, wide enough for
// arms raised overhead or a sleeper lying along its bench.
constexpr float kFigureCentre = 0.5f;
constexpr float kFigureRadius = 0.8f;
// A mesh's markings (a road's centre dashes) draw in its material's colour mixed this far
// toward white: the renderer samples no textures, so shade is what tells them apart.
constexpr float kMarkingLighten = 0.65f;

// Centre and radius of a sphere round a mesh's vertices (the box's centre; not the tightest,
// but cheap and never too small).
void MeshBounds(const eng::TriangleMesh& m, Vec3& centre, float& radius) {
    Vec3 lo(0), hi(0);
    if (!m.positions.empty()) lo = hi = m.positions.front();
    for (const Vec3& p : m.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    centre = (lo + hi) * 0.5f;
    radius = glm::length(hi - lo) * 0.5f;
}

// Radius of each unit mesh's bounding sphere round its origin (see ShapeMesh.h).
float MeshRadius(eng::ShapeKind kind, float stretch) {
    switch (kind) {
        case eng::ShapeKind::Box: return 0.867f;
        case eng::ShapeKind::Sphere: return 1.0f;
        case eng::ShapeKind::Cylinder:
        case eng::ShapeKind::Cone: return 1.119f;
        case eng::ShapeKind::Capsule: return 1.0f + stretch;
        case eng::ShapeKind::Plane: return 0.708f;
        case eng::ShapeKind::Ring: return 0.5f;
        case eng::ShapeKind::Mesh: return 0.0f;  // bounded from its own vertices
    }
    return 1.0f;
}

float LargestScale(const Mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

// The sun's view: an orthographic box round the focus, moved in whole texels so shadow edges
// do not crawl as the camera follows the player.
Mat4 LightViewProjection(const RenderFrame& f) {
    const Vec3 dir = f.sunDirection;
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 view = glm::lookAt(Vec3(0), dir, up);
    Vec3 c = Vec3(view * Vec4(f.shadowFocus, 1));
    const float texel = 2 * f.shadowRadius / kShadowMapSize;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float r = f.shadowRadius;
    const Mat4 proj = glm::ortho(c.x - r, c.x + r, c.y - r, c.y + r, -c.z - kShadowDepthRange, -c.z + kShadowDepthRange);
    return proj * view;
}
}  // namespace

bool SceneDraw::Planes::Outside(const Vec3& c, float r) const {
    for (const Vec4& plane : p)
        if (glm::dot(Vec3(plane), c) + plane.w < -r) return true;
    return false;
}

namespace {
// The six clip planes of a view-projection, normalised so distances are in metres.
void ExtractPlanes(const Mat4& m, Vec4 (&out)[6]) {
    const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const Vec4 planes[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i) {
        const float len = glm::length(Vec3(planes[i]));
        out[i] = len > 0 ? planes[i] / len : planes[i];
    }
}
}  // namespace

SceneDraw::Reach SceneDraw::Classify(const Vec3& center, float radius) const {
    if (!viewPlanes_.Outside(center, radius)) return Reach::View;
    if (!sun_.Outside(center, radius)) return Reach::ShadowOnly;
    return Reach::None;
}

void SetInstance(Instance& out, const Mat4& model, const Vec4& color, const Vec3& emissive, float stretch, float innerRatio) {
    std::memcpy(out.model, glm::value_ptr(model), sizeof out.model);
    const glm::mat3 m3(model);
    const glm::mat3 n = std::abs(glm::determinant(m3)) > 1e-12f ? glm::inverseTranspose(m3) : glm::mat3(1.0f);
    for (int c = 0; c < 3; ++c) {
        out.normal[c * 4 + 0] = n[c].x;
        out.normal[c * 4 + 1] = n[c].y;
        out.normal[c * 4 + 2] = n[c].z;
        out.normal[c * 4 + 3] = 0;
    }
    std::memcpy(out.color, glm::value_ptr(color), sizeof out.color);
    out.emissive[0] = emissive.x;
    out.emissive[1] = emissive.y;
    out.emissive[2] = emissive.z;
    out.emissive[3] = stretch;
    out.morph[0] = innerRatio;
    out.morph[1] = out.morph[2] = out.morph[3] = 0;
}

void RenderFrame::Clear() {
    for (auto& v : shadowOnly) v.clear();
    for (auto& v : opaque) v.clear();
    for (auto& v : opaqueUnshadowed) v.clear();
    blended.clear();
    blendedRuns.clear();
    meshes.clear();
    world.clear();
    screen.clear();
    texts.clear();
    drawnObjects = 0;
    figures = 0;
    culled = 0;
    hasCamera = false;
}

int RenderFrame::instanceCount() const {
    std::size_t n = blended.size() + meshes.size();
    for (const auto& v : shadowOnly) n += v.size();
    for (const auto& v : opaque) n += v.size();
    for (const auto& v : opaqueUnshadowed) n += v.size();
    return static_cast<int>(n);
}

void SceneDraw::Build(eng::Runtime& runtime, const eng::Viewport& viewport, RenderFrame& out) {
    out.Clear();
    out.width = static_cast<int>(viewport.width);
    out.height = static_cast<int>(viewport.height);
    Camera(runtime, viewport, out);
    Light(runtime, out);
    Cull(out);
    Solids(runtime, out);
    WorldLayer(runtime, viewport, out);
    ScreenLayer(runtime, viewport, out);
}

void SceneDraw::Camera(eng::Runtime& runtime, const eng::Viewport& viewport, RenderFrame& out) {
    cameraShift_ = Vec3(0);
    eng::Camera* cam = eng::Camera::Main(runtime.scene());
    const float aspect = cam ? cam->AspectFor(viewport) : viewport.aspect();
    if (!cam) {
        // A level without a camera still shows something: the origin from above and behind.
        const Vec3 eye(0, 14, -16);
        out.cameraPosition = eye;
        out.cameraForward = glm::normalize(-eye);
        const Mat4 worldFromEye = glm::translate(Mat4(1.0f), eye) * glm::mat4_cast(eng::LookRotation(out.cameraForward));
        out.view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(worldFromEye);
        out.projection = glm::perspective(glm::radians(60.0f), aspect > 0 ? aspect : 16.0f / 9.0f, 0.3f, 1000.0f);
        view_ = {{eye, eng::LookRotation(out.cameraForward), 60}, aspect > 0 ? aspect : 16.0f / 9.0f};
    } else {
        eng::CameraPose pose = cam->pose();
        std::optional<Vec3> follow;
        // A camera following a body that moves in physics steps follows where the body is drawn.
        if (auto* brain = cam->object().GetComponent<eng::CameraBrain>())
            if (eng::VirtualCamera* vc = brain->ActiveVirtualCamera())
                if (eng::Transform* target = vc->follow.get()) {
                    follow = target->position();
                    if (smoother_) {
                        smoother_->Track(target->object());
                        cameraShift_ = smoother_->PlacementOf(target->object()).position - target->position();
                        follow = *follow + cameraShift_;
                    }
                }
        pose.position += cameraShift_;
        view_ = framer_.Update(*cam, pose, follow, viewport, runtime.time().unscaledDelta());
        out.cameraPosition = view_.pose.position;
        out.cameraForward = view_.pose.forward();
        out.view = view_.ViewMatrix();
        out.projection = view_.ProjectionMatrix();
    }
    const glm::mat3 eyeToWorld = glm::transpose(glm::mat3(out.view));
    out.cameraRight = eyeToWorld[0];
    out.cameraUp = eyeToWorld[1];
    out.hasCamera = cam != nullptr;

    const Vec3 f = out.cameraForward;
    float reach = kLevelViewFocus;
    if (f.y < -kMinDownward) reach = std::clamp(-out.cameraPosition.y / f.y, 0.0f, kMaxShadowRadius);
    out.shadowFocus = out.cameraPosition + f * reach;
    out.shadowFocus.y = 0;
    out.shadowRadius = std::clamp(reach * 1.1f + 8.0f, kMinShadowRadius, kMaxShadowRadius);
}

void SceneDraw::Cull(RenderFrame& out) {
    ExtractPlanes(out.projection * out.view, viewPlanes_.p);
    ExtractPlanes(out.lightViewProjection, sun_.p);
}

void SceneDraw::Light(eng::Runtime& runtime, RenderFrame& out) {
    static const eng::Environment defaults;
    const eng::Environment* env = eng::Environment::Find(runtime.scene());
    if (!env) env = &defaults;
    out.sunDirection = env->sunDirectionNormalized();
    out.sunColor = env->sunColor;
    out.sunIntensity = env->sunIntensity;
    out.ambientColor = env->ambientColor;
    out.skyColor = env->skyColor;
    out.lightViewProjection = LightViewProjection(out);
}

void SceneDraw::MeshShape(const eng::RenderShape& s, const Mat4& world, RenderFrame& out) {
    const auto* source = s.object().GetComponent<eng::MeshSource>();
    if (!source) return;
    const eng::Material& m = s.renderMaterial();
    const std::shared_ptr<const eng::TriangleMesh> surface = source->SurfaceMesh();
    if (!surface || surface->empty()) return;
    Vec3 centre;
    float radius;
    MeshBounds(*surface, centre, radius);
    if (viewPlanes_.Outside(Vec3(world * Vec4(centre, 1)), radius * LargestScale(world))) {
        ++out.culled;
        return;
    }
    ++out.drawnObjects;
    out.meshes.push_back({surface, {}});
    SetInstance(out.meshes.back().instance, world, m.color, m.emissive);
    if (const auto markings = source->MarkingsMesh(); markings && !markings->empty()) {
        const Vec4 light(glm::mix(Vec3(m.color), Vec3(1), kMarkingLighten), m.color.a);
        out.meshes.push_back({markings, {}});
        SetInstance(out.meshes.back().instance, world, light, m.emissive);
    }
}

void SceneDraw::Solids(eng::Runtime& runtime, RenderFrame& out) {
    eng::Scene& scene = runtime.scene();
    blended_.clear();
    auto worldOf = [this](eng::SceneObject& o) {
        if (!smoother_) return o.transform().localToWorld();
        smoother_->Track(o);
        return smoother_->WorldOf(o);
    };

    for (eng::RenderShape* s : scene.FindAll<eng::RenderShape>()) {
        if (!s->isActiveAndEnabled()) continue;
        eng::SceneObject& o = s->object();
        // A figure stands in for whatever placeholder solid the character carries.
        if (auto* look = o.GetComponent<eng::CharacterLook>(); look && look->isActiveAndEnabled()) continue;
        if (auto* look = o.GetComponent<eng::AnimalLook>(); look && look->isActiveAndEnabled()) continue;
        const eng::Material& m = s->renderMaterial();
        if (s->shape == eng::ShapeKind::Mesh) {
            MeshShape(*s, worldOf(o), out);
            continue;
        }
        const ShapeFit fit = FitShape(s->shape, s->size);
        const Mat4 world = worldOf(o);
        const Mat4 model = world * glm::translate(Mat4(1.0f), s->center) * glm::scale(Mat4(1.0f), fit.scale);
        const Reach reach = Classify(Vec3(model[3]), MeshRadius(s->shape, fit.stretch) * LargestScale(model));
        // See-through surfaces cast no shadow, so only the view counts for them.
        if (reach == Reach::None || (m.blended && reach != Reach::View)) {
            ++out.culled;
            continue;
        }
        ++out.drawnObjects;
        if (m.blended) {
            BlendedItem item{m.drawQueue(), 0, s->shape, m.depthWrite, {}};
            item.depth = glm::dot(Vec3(world[3]) - out.cameraPosition, out.cameraForward);
            SetInstance(item.instance, model, m.color, m.emissive, fit.stretch, s->innerRatio);
            blended_.push_back(item);
        } else {
            auto& list = (reach == Reach::View ? out.opaque : out.shadowOnly)[KindIndex(s->shape)];
            list.emplace_back();
            SetInstance(list.back(), model, m.color, m.emissive, fit.stretch, s->innerRatio);
        }
    }

    const double seconds = runtime.time().time();
    // People and animals are culled by a sphere round their size and split into shadow
    // casters the same way. Posing waits until the figure is known to show: most of a crowd
    // is often out of view.
    auto addFigure = [&](eng::SceneObject& o, float size, auto&& pose) {
        const Mat4 world = worldOf(o);
        const float height = size * LargestScale(world);
        const Reach reach = Classify(Vec3(world[3]) + Vec3(0, height * kFigureCentre, 0), height * kFigureRadius);
        if (reach == Reach::None) {
            ++out.culled;
            return;
        }
        parts_.clear();
        pose();
        for (const FigurePart& p : parts_) {
            // Hands, shoes, eyes and tails throw specks, and hair's shadow is the head's.
            const bool casts = p.role != FigurePart::Role::Hand && p.role != FigurePart::Role::Shoe &&
                               p.role != FigurePart::Role::Hair && p.role != FigurePart::Role::Eye &&
                               p.role != FigurePart::Role::Tail;
            if (reach == Reach::ShadowOnly && !casts) continue;
            auto& list = (reach == Reach::ShadowOnly ? out.shadowOnly : casts ? out.opaque : out.opaqueUnshadowed)[KindIndex(p.kind)];
            list.emplace_back();
            SetInstance(list.back(), world * p.local, p.color, Vec3(0));
        }
        ++out.figures;
    };
    for (eng::CharacterLook* look : scene.FindAll<eng::CharacterLook>()) {
        if (!look->isActiveAndEnabled()) continue;
        addFigure(look->object(), look->height, [&] { PoseFigure(*look, ReadFigureMotion(look->animator(), seconds), parts_); });
    }
    for (eng::AnimalLook* look : scene.FindAll<eng::AnimalLook>()) {
        if (!look->isActiveAndEnabled()) continue;
        addFigure(look->object(), look->length, [&] { PoseAnimal(*look, ReadFigureMotion(look->animator(), seconds), parts_); });
    }

    // Far to near within each queue, so each see-through surface blends over what lies behind it.
    std::stable_sort(blended_.begin(), blended_.end(), [](const BlendedItem& a, const BlendedItem& b) {
        return a.queue != b.queue ? a.queue < b.queue : a.depth > b.depth;
    });
    for (const BlendedItem& item : blended_) {
        const int index = static_cast<int>(out.blended.size());
        out.blended.push_back(item.instance);
        if (!out.blendedRuns.empty() && out.blendedRuns.back().kind == item.kind && out.blendedRuns.back().depthWrite == item.depthWrite)
            ++out.blendedRuns.back().count;
        else
            out.blendedRuns.push_back({item.kind, item.depthWrite, index, 1});
    }
}

}  // namespace app
