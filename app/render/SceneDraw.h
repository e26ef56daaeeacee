#pragma once

#include "app/render/FigurePose.h"
#include "app/render/RenderFrame.h"
#include "engine/camera/CameraFraming.h"
#include "engine/camera/Display.h"

#include <optional>
#include <string_view>
#include <vector>

namespace eng {
class Runtime;
}

namespace app {

class GlyphAtlas;
class MotionSmoother;

// The floating joystick as the window sees it, when the window (not the engine's pointer)
// knows where the steering finger is.
struct StickOverlay {
    bool visible = false;
    eng::Vec2 background{0, 0};  // [Units: px] where the finger went down
    eng::Vec2 handle{0, 0};      // [Units: px]
    float radius = 0;            // [Units: px]
};

// Turns the scene into a RenderFrame: the camera, the light, every render shape and character
// figure as instances by kind, and the world and screen UI layers. Reads the scene only.
class SceneDraw {
public:
    // `smoother` may be null (no blending between physics steps); `atlas` may be null (no text).
    SceneDraw(MotionSmoother* smoother, const GlyphAtlas* atlas) : smoother_(smoother), atlas_(atlas) {}

    void Build(eng::Runtime& runtime, const eng::Viewport& viewport, RenderFrame& out);
    // Text over everything else (the debug overlay), its first line's top-left corner at `topLeft`.
    void AddScreenText(RenderFrame& out, std::string_view text, eng::Vec2 topLeft, float pixelSize, eng::Vec4 color) const;
    // The view the last Build drew from: the main camera framed for the window's shape.
    const eng::FramedView& view() const { return view_; }
    // Draws this stick instead of asking the scene's joysticks; nullopt asks them again.
    void SetStickOverlay(std::optional<StickOverlay> overlay) { stickOverlay_ = overlay; }

private:
    struct BlendedItem {
        int queue;
        float depth;
        eng::ShapeKind kind;
        bool depthWrite;
        Instance instance;
    };
    struct WorldItem {
        float depth;
        std::size_t first;
        std::size_t count;
    };

    // Where a solid goes, from its bounding sphere: the view, only the sun's view, or nowhere.
    enum class Reach { View, ShadowOnly, None };
    struct Planes {
        eng::Vec4 p[6];
        bool Outside(const eng::Vec3& c, float r) const;
    };
    Reach Classify(const eng::Vec3& center, float radius) const;

    void Camera(eng::Runtime& runtime, const eng::Viewport& viewport, RenderFrame& out);
    void Light(eng::Runtime& runtime, RenderFrame& out);
    void Cull(RenderFrame& out);
    void Solids(eng::Runtime& runtime, RenderFrame& out);
    void MeshShape(const eng::RenderShape& s, const eng::Mat4& world, RenderFrame& out);
    void WorldLayer(eng::Runtime& runtime, const eng::Viewport& viewport, RenderFrame& out);
    void ScreenLayer(eng::Runtime& runtime, const eng::Viewport& viewport, RenderFrame& out);

    MotionSmoother* smoother_;
    const GlyphAtlas* atlas_;
    std::vector<BlendedItem> blended_;
    std::vector<FigurePart> parts_;
    std::vector<UiVertex> worldScratch_;
    std::vector<WorldItem> worldItems_;
    eng::Vec3 cameraShift_{0, 0, 0};
    eng::ViewFramer framer_;
    eng::FramedView view_;
    Planes viewPlanes_{};
    Planes sun_{};
    std::optional<StickOverlay> stickOverlay_;
};

}  // namespace app
