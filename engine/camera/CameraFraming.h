#pragma once

#include "engine/camera/CameraPose.h"
#include "engine/camera/Display.h"
#include "engine/core/Component.h"

#include <optional>

namespace eng {

class Camera;

// A camera's pose as one screen shows it: the pose framed for the screen's shape, and the
// width over height it is drawn at.
struct FramedView {
    CameraPose pose;
    float aspect = 16.0f / 9.0f;
    float nearClip = 0.3f;  // [Units: m]
    float farClip = 1000;   // [Units: m]

    // World to eye space (right-handed, looking down -Z) and eye to clip space, for OpenGL.
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
    // Pixels of the viewport (top-left origin, y down) and the depth along the view in metres
    // (<= 0: at or behind the camera).
    Vec3 WorldToScreen(const Vec3& world, const Viewport& vp) const;
    // The ray through a pixel, from the camera's position.
    Vec3 RayDirection(const Vec2& pixel, const Viewport& vp) const;
};

// How the main camera's view adapts to the shape of the screen it is drawn on. Presentation
// only: the game reads the camera's own pose (where it stands, which way it faces), and this
// never changes it, so a park plays the same in every window. What it changes is where the
// picture is taken from: the pitch, the distance and the field of view, keeping the heading,
// so the stick still pushes the keeper the way the picture faces.
//
// Between a wide screen (`wideAspect` and wider) and a narrow one (`narrowAspect` and
// narrower) each setting goes from its wide value to its narrow one, evenly in the logarithm
// of the width over height, so a square window sits halfway.
//
// The view pivots on a focus point: the follow target the view is built round, else where its
// centre line meets the ground (y = 0). The focus keeps its place on screen, or shows at
// `focusScreenHeight` when the view follows a target. `span` is the height of ground the
// screen shows at the focus; scaling it with the field of view fixed moves the camera nearer.
// With ground bounds set, the view slides so its corners stay over that ground (no empty sky
// past the park's edge) as far as the focus stays well inside the screen.
class CameraFraming : public Component {
public:
    float wideAspect = 16.0f / 9.0f;     // [Limit: > narrowAspect]
    float narrowAspect = 9.0f / 16.0f;   // [Limit: > 0]
    float widePitchRaise = 0;            // [Units: degrees] added to the pose's downward pitch [Limit: -45 .. 60]
    float narrowPitchRaise = 0;          // [Units: degrees] [Limit: -45 .. 60]
    float wideFieldOfViewScale = 1;      // times the pose's vertical angle [Limit: 0.25 .. 4]
    float narrowFieldOfViewScale = 1;    // [Limit: 0.25 .. 4]
    float wideSpanScale = 1;             // times the pose's span at the focus [Limit: 0.1 .. 10]
    float narrowSpanScale = 1;           // [Limit: 0.1 .. 10]
    float maxPitch = 80;                 // [Units: degrees] below the horizon [Limit: 1 .. 89]
    // [Limit: 0 (keep the pose's) or 0.1 .. 0.9] Fraction of the screen's height, from the top,
    // where a followed target shows.
    float focusScreenHeight = 0;
    // [Units: m] x and z of the ground the view stays over; min == max leaves it unbounded.
    Vec2 groundMin{0, 0};
    Vec2 groundMax{0, 0};
    // [Units: s] [Limit: >= 0] How fast a turned screen or a change of focus settles.
    float settleTime = 0.35f;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // 0 on a wide screen, 1 on a narrow one, in between for the shapes between.
    float Narrowness(float aspect) const;
    // `pose` framed for a screen of `aspect` at `narrowness`, pivoting on `focus`, which shows at
    // `focusY` (fraction of the screen's height from the top). A pose that does not look down
    // has no ground to pivot on and is shown as it is.
    CameraPose Frame(const CameraPose& pose, const Vec3& focus, float focusY, float narrowness) const;
    // Slides a framed pose over the ground bounds (see above).
    CameraPose Confine(const CameraPose& framed, const Vec3& focus, float aspect) const;
};

// The framing of one screen over time: follows the main camera's pose, eases the focus and the
// screen's shape when either changes (a tour starts, the phone turns), and starts settled.
// Kept by whoever draws; the game never sees it.
class ViewFramer {
public:
    // The view of `camera` from `pose` (the camera's own, or where it is drawn) on `viewport`,
    // `dt` seconds after the last call. `follow` is where the target the shown virtual camera
    // follows is drawn, if it follows one. Without a CameraFraming on the camera's object this
    // is the pose at the camera's own field of view for that shape.
    FramedView Update(const Camera& camera, const CameraPose& pose, const std::optional<Vec3>& follow, const Viewport& viewport,
                      double dt);

private:
    bool started_ = false;
    float narrowness_ = 0;
    Vec3 focusOffset_{0, 0, 0};  // focus minus the centre line's ground point
    float focusY_ = 0.5f;
};

}  // namespace eng
