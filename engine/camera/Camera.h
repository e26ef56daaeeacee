#pragma once

#include "engine/camera/CameraPose.h"
#include "engine/camera/Display.h"
#include "engine/core/Component.h"

namespace eng {

class Scene;

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
};

// A perspective camera on its object: it looks along the object's +Z with +Y up. On the main
// camera a CameraBrain places the object; pose queries here go through the brain, so they are
// right even before the first frame.
class Camera : public Component {
public:
    float fieldOfView = 60;  // [Units: degrees] vertical [Limit: 1 .. 179]
    float nearClip = 0.3f;   // [Units: m] [Limit: > 0]
    float farClip = 1000;    // [Units: m] [Limit: > nearClip]
    float aspect = 0;        // width over height; 0 follows the viewport (the window, else 16:9)
    // [Limit: >= 0] A view narrower than this width over height keeps the width of ground this
    // ratio shows and widens its vertical angle instead, so a portrait window sees as much of
    // the park's width as a landscape one. 0 keeps `fieldOfView` at every shape.
    float keepWidthBelowAspect = 0;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // The pose the camera shows from now (the brain's, when it has one).
    CameraPose pose() const;
    Vec3 position() const { return pose().position; }
    Quat rotation() const { return pose().rotation; }
    Vec3 forward() const { return pose().forward(); }
    Vec3 right() const { return pose().right(); }
    Vec3 up() const { return pose().up(); }

    float AspectFor(const Viewport& vp) const;
    // The vertical angle shown at this width over height: `fieldOfView`, or wider for a view
    // narrower than `keepWidthBelowAspect`. [Units: degrees]
    float VerticalFieldOfView(float aspectRatio) const;
    // The window's viewport (Display), or the default 16:9 one headless.
    Viewport DefaultViewport() const;

    // x, y in pixels of the viewport (top-left origin, y down); z the depth in metres along
    // the camera's forward axis, <= 0 for a point at or behind the camera (x and y then mean
    // nothing useful).
    Vec3 WorldToScreen(const Vec3& world, const Viewport& vp) const;
    Vec3 WorldToScreen(const Vec3& world) const { return WorldToScreen(world, DefaultViewport()); }
    // The ray from the near plane through a pixel of the viewport.
    Ray ScreenToRay(const Vec2& pixel, const Viewport& vp) const;
    Ray ScreenToRay(const Vec2& pixel) const { return ScreenToRay(pixel, DefaultViewport()); }

    // For an OpenGL renderer: world to eye space (right-handed, looking down -Z) and eye to
    // clip space.
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float aspectRatio) const;

    // The camera of the scene's CameraBrain, else the first active and enabled camera.
    static Camera* Main(Scene& scene);
};

}  // namespace eng
