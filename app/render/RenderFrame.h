#pragma once

#include "app/render/ShapeMesh.h"
#include "engine/core/Math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace app {

// [Units: texels] Side of the square sun shadow map: at the usual 30 m reach round the
// player, a texel is 6 cm, finer than the smallest solid that casts.
inline constexpr int kShadowMapSize = 1024;

// One drawn solid, laid out as the renderer's per-instance vertex attributes.
struct Instance {
    float model[16];    // unit mesh to world
    float normal[12];   // inverse transpose of the model's 3x3, as three padded columns
    float color[4];     // RGBA, linear
    float emissive[4];  // RGB, linear; w: capsule stretch
    float morph[4];     // x: ring inner ratio
};
static_assert(sizeof(Instance) == 40 * sizeof(float));

void SetInstance(Instance& out, const eng::Mat4& model, const eng::Vec4& color, const eng::Vec3& emissive, float stretch = 0,
                 float innerRatio = 0);

// Blended instances that draw in one call: same kind, same depth writing, next to each other
// in back-to-front order.
struct BlendedRun {
    eng::ShapeKind kind;
    bool depthWrite;
    int first;
    int count;
};

// A vertex of flat things: HUD elements, world-space UI, particles. The fragment stage draws
// the element's shape (and fill) from `shape` and `fill`, so one call draws a whole layer.
struct UiVertex {
    enum Shape { Rect = 0, Circle = 1, Ring = 2, RoundedRect = 3, Gear = 4, Glyph = 5, SoftDisc = 6 };
    float position[3];  // pixels (screen layer) or metres (world layer)
    float uv[2];        // 0..1 across the element (glyphs: atlas coordinates)
    float color[4];
    float shape[4];     // kind, ring thickness or corner radius, width over height, unused
    float fill[4];      // method (0 none, 1 horizontal, 2 vertical, 3 radial), origin, clockwise, amount
};
static_assert(sizeof(UiVertex) == 17 * sizeof(float));

// Where a text of the game was drawn: the rectangle round its glyphs in pixels of the frame
// (top-left origin, y down), so a check can read sizes without guessing from pixels.
struct DrawnText {
    enum class Layer { Screen, World };
    int objectId = 0;
    std::string name;
    std::string text;
    Layer layer = Layer::Screen;
    eng::Vec2 min{0, 0};  // [Units: px]
    eng::Vec2 max{0, 0};  // [Units: px]
    eng::Vec4 color{1, 1, 1, 1};
    float grown = 1;      // how much the legibility floor enlarged it (1: drawn at its own size)
    bool onScreen = false;  // in front of the camera and overlapping the frame
    float height() const { return max.y - min.y; }
};

// Everything one frame draws, gathered from the scene without touching the GPU.
struct RenderFrame {
    int width = 0;
    int height = 0;

    bool hasCamera = false;
    eng::Mat4 view{1.0f};
    eng::Mat4 projection{1.0f};
    eng::Vec3 cameraPosition{0, 0, 0};
    eng::Vec3 cameraRight{1, 0, 0};
    eng::Vec3 cameraUp{0, 1, 0};
    eng::Vec3 cameraForward{0, 0, 1};

    eng::Vec3 sunDirection{0, -1, 0};  // unit, the way the light travels
    eng::Vec3 sunColor{1, 1, 1};
    float sunIntensity = 1;
    eng::Vec3 ambientColor{0.4f, 0.4f, 0.4f};
    eng::Vec3 skyColor{0.5f, 0.7f, 0.9f};
    eng::Vec3 shadowFocus{0, 0, 0};  // the shadow map covers a square round this point
    float shadowRadius = 30;         // [Units: m]
    eng::Mat4 lightViewProjection{1.0f};  // world to the sun's clip space

    // Opaque solids by kind, in three groups the renderer lays out one after the other, so
    // each pass draws one contiguous slice per kind:
    //   shadowOnly        out of view, but their shadows may fall into it
    //   opaque            in view, casting
    //   opaqueUnshadowed  in view, too small to matter in the sun's view (a figure's hands,
    //                     shoes and hair)
    std::array<std::vector<Instance>, kShapeKindCount> shadowOnly;
    std::array<std::vector<Instance>, kShapeKindCount> opaque;
    std::array<std::vector<Instance>, kShapeKindCount> opaqueUnshadowed;
    std::vector<Instance> blended;  // back to front
    std::vector<BlendedRun> blendedRuns;
    // Solids with triangles of their own (road strips), in view; flat, so they cast nothing.
    struct MeshDraw {
        std::shared_ptr<const eng::TriangleMesh> mesh;
        Instance instance;
    };
    std::vector<MeshDraw> meshes;
    std::vector<UiVertex> world;   // triangles, back to front, drawn after the solids
    std::vector<UiVertex> screen;  // triangles in pixels, top-left origin, in drawing order
    std::vector<DrawnText> texts;  // the game's texts, world ones first, then the HUD's

    int drawnObjects = 0;
    int figures = 0;
    int culled = 0;  // objects and figures neither in view nor in the sun's view of it

    void Clear();
    int instanceCount() const;
};

}  // namespace app
