#pragma once

#include "engine/camera/Display.h"
#include "engine/core/Component.h"
#include "engine/core/FieldBinder.h"

#include <optional>
#include <vector>

namespace eng {

class Camera;
class Scene;
class UIElement;
class UIButton;

enum class CanvasMode { Screen, World };

template <>
struct EnumNames<CanvasMode> {
    static const std::vector<std::pair<const char*, int>>* get();
};

// Where an element lands on the screen: centre and size in pixels (top-left origin, y down).
struct ScreenRect {
    Vec2 center{0, 0};
    Vec2 size{0, 0};
    bool Contains(Vec2 p) const {
        return std::abs(p.x - center.x) <= size.x * 0.5f && std::abs(p.y - center.y) <= size.y * 0.5f;
    }
};

// The surface UI elements below it are drawn on.
//
// Screen: covers the window. Canvas units are pixels of `referenceResolution`; the window
// scales them by a factor between matching its width (match 0) and its height (match 1),
// and anchors keep elements at their edges when the shapes differ, inside the viewport's
// safe-area bands. The canvas object's own
// placement plays no part.
//
// World: a flat panel at the canvas object's placement in the park (its scale turns canvas
// units into metres), turned toward the main camera when `faceCamera` is set.
class Canvas : public Component {
public:
    CanvasMode mode = CanvasMode::Screen;
    Vec2 referenceResolution{1920, 1080};  // [Units: px] [Limit: > 0]
    float match = 0.5f;                    // [Limit: 0 (width) .. 1 (height)]
    bool faceCamera = false;               // World only
    int sortOrder = 0;                     // higher draws on top (screen canvases)

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // Pixels per canvas unit on this viewport (screen canvases).
    float ScaleFactor(const Viewport& vp) const;
    // The canvas's size in canvas units on this viewport (screen canvases).
    Vec2 SizeOn(const Viewport& vp) const;

    // An element's centre in canvas units, anchors applied for this viewport.
    Vec2 ElementPosition(const UIElement& element, const Viewport& vp) const;
    // Screen canvases: the element's rectangle in pixels.
    ScreenRect ElementScreenRect(const UIElement& element, const Viewport& vp) const;
    // World canvases: the element's rectangle (unit square centred at the origin, scaled by
    // its size in canvas units) to world; faces `camera` when faceCamera is set.
    Mat4 ElementToWorld(const UIElement& element, const Camera* camera) const;
    // The canvas's own placement in the world (with faceCamera applied).
    Mat4 CanvasToWorld(const Camera* camera) const;

    // A screen pixel in this canvas's local space (canvas units, origin at the centre, y up).
    // Screen canvases need no camera; a world canvas is hit by the camera's ray, and a ray
    // parallel to it (or pointing away) gives nothing.
    std::optional<Vec2> ScreenToCanvas(Vec2 pixel, const Viewport& vp, const Camera* camera = nullptr) const;

    // Every visible element of this canvas, in drawing order (parents before children).
    std::vector<UIElement*> Elements() const;
};

// The screen canvases of the scene, by sortOrder and then creation order (the order they are
// drawn in, so the last one holding a point is on top).
std::vector<Canvas*> ScreenCanvasesInDrawOrder(Scene& scene);
// The topmost button whose area holds a pixel, or nullptr.
UIButton* ButtonAt(Scene& scene, Vec2 pixel, const Viewport& vp);

}  // namespace eng
