/*
 * Converts between world space, viewport pixels and the matrices a renderer needs. Position,
 * rotation and field of view are read through pose(), so a CameraBrain on the same object
 * overrides the camera's own values. WorldToScreen, ScreenToRay and ProjectionMatrix share
 * TanHalfVertical for the widening of narrow views. ProjectionMatrix takes its ratio from the
 * caller, so it agrees with the other two only when given AspectFor of the same viewport.
 */
#include "engine/camera/Camera.h"

#include "engine/camera/CameraBrain.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Points closer to the camera plane than this project as if they were this far, so a point
// in the plane gives huge but finite pixels instead of infinities.
constexpr float kMinDepth = 1e-5f;
// [Units: degrees] A widened view stops short of a half turn, where the projection breaks down.
constexpr float kWidestFieldOfView = 170;

// tan(fieldOfView / 2) as shown at this aspect.
float TanHalfVertical(float fieldOfView, float keepWidthBelow, float aspectRatio) {
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    if (keepWidthBelow <= 0 || aspectRatio <= 0 || aspectRatio >= keepWidthBelow) return tanHalf;
    // Half the width is tanHalf times the aspect, so scaling by keepWidthBelow / aspectRatio holds
    // it constant. With 60 degrees, a threshold of 1.6 and an aspect of 0.8, the tangent doubles
    // from 0.577 to 1.155, about 98 degrees.
    return std::min(tanHalf * keepWidthBelow / aspectRatio, std::tan(glm::radians(kWidestFieldOfView) * 0.5f));
}
}  // namespace

void Camera::Fields(FieldBinder& b) {
    b.Field("fieldOfView", fieldOfView);
    b.Field("nearClip", nearClip);
    b.Field("farClip", farClip);
    b.Field("aspect", aspect);
    b.Field("keepWidthBelowAspect", keepWidthBelowAspect);
}

void Camera::Validate(LevelCheck& c) const {
    c.Require(fieldOfView >= 1 && fieldOfView <= 179, "fieldOfView", "an angle in 1 .. 179 degrees");
    c.Require(nearClip > 0, "nearClip", "a distance > 0");
    c.Require(farClip > nearClip, "farClip", "a distance beyond nearClip");
    c.Require(aspect >= 0, "aspect", "0 (follow the window) or a ratio > 0");
    c.Require(keepWidthBelowAspect >= 0, "keepWidthBelowAspect", "0 (off) or a width over height > 0");
}

CameraPose Camera::pose() const {
    if (auto* brain = object().GetComponent<CameraBrain>()) return brain->pose();
    return {transform().position(), transform().rotation(), fieldOfView};
}

float Camera::AspectFor(const Viewport& vp) const {
    if (aspect > 0) return aspect;
    const float a = vp.aspect();
    // A viewport without a usable aspect falls back to the default shape, which keeps the
    // divisions by aspect away from zero.
    return a > 0 ? a : Display::kDefaultWidth / Display::kDefaultHeight;
}

float Camera::VerticalFieldOfView(float aspectRatio) const {
    return glm::degrees(2 * std::atan(TanHalfVertical(pose().fieldOfView, keepWidthBelowAspect, aspectRatio)));
}

Viewport Camera::DefaultViewport() const {
    if (auto* d = runtime().FindSystem<Display>()) return d->viewport();
    return {0, 0, Display::kDefaultWidth, Display::kDefaultHeight};
}

Vec3 Camera::WorldToScreen(const Vec3& world, const Viewport& vp) const {
    const CameraPose p = pose();
    const Vec3 local = glm::inverse(p.rotation) * (world - p.position);
    const float tanHalf = TanHalfVertical(p.fieldOfView, keepWidthBelowAspect, AspectFor(vp));
    // The floor keeps the sign of z, so a point just behind the camera does not flip to the front.
    // The returned z is the unfloored depth.
    const float depth = std::abs(local.z) < kMinDepth ? (local.z < 0 ? -kMinDepth : kMinDepth) : local.z;
    const float nx = local.x / (depth * tanHalf * AspectFor(vp));
    const float ny = local.y / (depth * tanHalf);
    // nx and ny run from -1 to 1 across the view. ny = 1 lands on vp.y, the top edge, because
    // pixels count downwards.
    return {vp.x + (nx + 1) * 0.5f * vp.width, vp.y + (1 - ny) * 0.5f * vp.height, local.z};
}

Ray Camera::ScreenToRay(const Vec2& pixel, const Viewport& vp) const {
    const CameraPose p = pose();
    const float tanHalf = TanHalfVertical(p.fieldOfView, keepWidthBelowAspect, AspectFor(vp));
    // A viewport with no width or height is treated as if the pixel were at its centre, avoiding a
    // division by zero.
    const float nx = vp.width > 0 ? (pixel.x - vp.x) / vp.width * 2 - 1 : 0;
    const float ny = vp.height > 0 ? 1 - (pixel.y - vp.y) / vp.height * 2 : 0;
    // The offset from the camera to the pixel's point on the near plane. It serves as both the
    // ray's start and, normalised, its direction, so nearClip must be above 0.
    const Vec3 onNear{nx * tanHalf * AspectFor(vp) * nearClip, ny * tanHalf * nearClip, nearClip};
    Ray r;
    r.origin = p.position + p.rotation * onNear;
    r.direction = glm::normalize(p.rotation * onNear);
    return r;
}

Mat4 Camera::ViewMatrix() const {
    const CameraPose p = pose();
    // Our camera looks along +Z; OpenGL's eye looks along -Z. Mirroring Z turns one into the other.
    const Mat4 worldFromEye = glm::translate(Mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
    // The mirror is applied last, after the inverse has brought the point into camera space.
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(worldFromEye);
}

Mat4 Camera::ProjectionMatrix(float aspectRatio) const {
    return glm::perspective(glm::radians(VerticalFieldOfView(aspectRatio)), aspectRatio, nearClip, farClip);
}

Camera* Camera::Main(Scene& scene) {
    // A brain with no Camera on its object is passed over and the search goes on. The second loop
    // runs only when no active brain yields a camera.
    for (CameraBrain* brain : scene.FindAll<CameraBrain>())
        if (brain->isActiveAndEnabled())
            if (auto* cam = brain->object().GetComponent<Camera>()) return cam;
    for (Camera* cam : scene.FindAll<Camera>())
        if (cam->isActiveAndEnabled()) return cam;
    return nullptr;
}

}  // namespace eng
