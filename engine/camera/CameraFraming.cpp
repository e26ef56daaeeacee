#include "engine/camera/CameraFraming.h"

#include "engine/camera/Camera.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {
// [Units: degrees] A view looking down less than this has no ground point worth pivoting on.
constexpr float kMinPitch = 1;
// [Units: degrees] The steepest line from the camera to its focus: just short of straight down,
// where the heading would be lost.
constexpr float kSteepestFocusLine = 89;
// [Units: degrees] The widest view a scaled field of view may reach.
constexpr float kWidestFieldOfView = 170;
// [Units: degrees] A corner ray at or above this far below the horizon still meets the ground
// somewhere sensible when the view is slid over the ground bounds.
constexpr float kShallowestCornerRay = 2;
// Sliding over the ground bounds keeps the focus at least this far (fraction of the screen)
// from every edge, so a keeper walking along the fence stays well in view.
constexpr float kFocusMargin = 0.2f;
// Halvings of the slide searched for the longest one that keeps the focus in the margin.
constexpr int kSlideSearchSteps = 8;
// Points closer to the camera plane than this project as if they were this far.
constexpr float kMinDepth = 1e-5f;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Horizontal heading and downward pitch of a unit direction, in radians.
void HeadingAndPitch(const Vec3& forward, float& yaw, float& pitch) {
    yaw = std::atan2(forward.x, forward.z);
    pitch = std::asin(std::clamp(-forward.y, -1.0f, 1.0f));
}

// The unit direction at `yaw` and `pitch` below the horizon (radians).
Vec3 Direction(float yaw, float pitch) {
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

Quat RotationOf(float yaw, float pitch) { return glm::angleAxis(yaw, kUp) * glm::angleAxis(pitch, kRight); }

// Fraction of the screen's height from the top where a point shows in `pose`.
float ScreenHeightOf(const CameraPose& pose, const Vec3& point) {
    const Vec3 local = glm::inverse(pose.rotation) * (point - pose.position);
    const float tanHalf = std::tan(glm::radians(pose.fieldOfView) * 0.5f);
    if (local.z <= kMinDepth || tanHalf <= 0) return 0.5f;
    return 0.5f - 0.5f * local.y / (local.z * tanHalf);
}
}  // namespace

Mat4 FramedView::ViewMatrix() const {
    // Our camera looks along +Z; OpenGL's eye looks along -Z. Mirroring Z turns one into the other.
    const Mat4 worldFromEye = glm::translate(Mat4(1.0f), pose.position) * glm::mat4_cast(pose.rotation);
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(worldFromEye);
}

Mat4 FramedView::ProjectionMatrix() const {
    return glm::perspective(glm::radians(pose.fieldOfView), aspect, nearClip, farClip);
}

Vec3 FramedView::WorldToScreen(const Vec3& world, const Viewport& vp) const {
    const Vec3 local = glm::inverse(pose.rotation) * (world - pose.position);
    const float tanHalf = std::tan(glm::radians(pose.fieldOfView) * 0.5f);
    const float depth = std::abs(local.z) < kMinDepth ? (local.z < 0 ? -kMinDepth : kMinDepth) : local.z;
    const float nx = local.x / (depth * tanHalf * aspect);
    const float ny = local.y / (depth * tanHalf);
    return {vp.x + (nx + 1) * 0.5f * vp.width, vp.y + (1 - ny) * 0.5f * vp.height, local.z};
}

Vec3 FramedView::RayDirection(const Vec2& pixel, const Viewport& vp) const {
    const float tanHalf = std::tan(glm::radians(pose.fieldOfView) * 0.5f);
    const float nx = vp.width > 0 ? (pixel.x - vp.x) / vp.width * 2 - 1 : 0;
    const float ny = vp.height > 0 ? 1 - (pixel.y - vp.y) / vp.height * 2 : 0;
    return glm::normalize(pose.rotation * Vec3(nx * tanHalf * aspect, ny * tanHalf, 1));
}

void CameraFraming::Fields(FieldBinder& b) {
    b.Field("wideAspect", wideAspect);
    b.Field("narrowAspect", narrowAspect);
    b.Field("widePitchRaise", widePitchRaise);
    b.Field("narrowPitchRaise", narrowPitchRaise);
    b.Field("wideFieldOfViewScale", wideFieldOfViewScale);
    b.Field("narrowFieldOfViewScale", narrowFieldOfViewScale);
    b.Field("wideSpanScale", wideSpanScale);
    b.Field("narrowSpanScale", narrowSpanScale);
    b.Field("maxPitch", maxPitch);
    b.Field("focusScreenHeight", focusScreenHeight);
    b.Field("groundMin", groundMin);
    b.Field("groundMax", groundMax);
    b.Field("settleTime", settleTime);
}

void CameraFraming::Validate(LevelCheck& c) const {
    c.Require(narrowAspect > 0, "narrowAspect", "a width over height > 0");
    c.Require(wideAspect > narrowAspect, "wideAspect", "a width over height above narrowAspect");
    for (const auto& [name, v] : {std::pair<const char*, float>{"widePitchRaise", widePitchRaise}, {"narrowPitchRaise", narrowPitchRaise}})
        c.Require(v >= -45 && v <= 60, name, "an angle in -45 .. 60 degrees");
    for (const auto& [name, v] :
         {std::pair<const char*, float>{"wideFieldOfViewScale", wideFieldOfViewScale}, {"narrowFieldOfViewScale", narrowFieldOfViewScale}})
        c.Require(v >= 0.25f && v <= 4, name, "a factor in 0.25 .. 4");
    for (const auto& [name, v] : {std::pair<const char*, float>{"wideSpanScale", wideSpanScale}, {"narrowSpanScale", narrowSpanScale}})
        c.Require(v >= 0.1f && v <= 10, name, "a factor in 0.1 .. 10");
    c.Require(maxPitch >= 1 && maxPitch <= 89, "maxPitch", "an angle in 1 .. 89 degrees");
    c.Require(focusScreenHeight == 0 || (focusScreenHeight >= 0.1f && focusScreenHeight <= 0.9f), "focusScreenHeight",
              "0 (keep the pose's) or a fraction of the screen's height in 0.1 .. 0.9");
    c.Require(groundMin.x <= groundMax.x && groundMin.y <= groundMax.y, "groundMax", "x and z at least those of groundMin");
    c.Require(settleTime >= 0, "settleTime", "a duration >= 0 seconds");
}

float CameraFraming::Narrowness(float aspect) const {
    if (aspect <= 0 || aspect >= wideAspect) return 0;
    if (aspect <= narrowAspect) return 1;
    return std::log(wideAspect / aspect) / std::log(wideAspect / narrowAspect);
}

CameraPose CameraFraming::Frame(const CameraPose& pose, const Vec3& focus, float focusY, float narrowness) const {
    float yaw = 0, pitch0 = 0;
    HeadingAndPitch(pose.forward(), yaw, pitch0);
    const float depth0 = glm::dot(focus - pose.position, pose.forward());
    if (pitch0 < glm::radians(kMinPitch) || depth0 <= kMinDepth) return pose;

    // 1. The angle and the span the screen shows at the focus.
    const float fieldOfView =
        std::clamp(pose.fieldOfView * Lerp(wideFieldOfViewScale, narrowFieldOfViewScale, narrowness), 1.0f, kWidestFieldOfView);
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float span = 2 * depth0 * std::tan(glm::radians(pose.fieldOfView) * 0.5f) * Lerp(wideSpanScale, narrowSpanScale, narrowness);
    const float depth = span / (2 * tanHalf);

    // 2. The pitch, and the line to the focus below the centre by where the focus shows.
    const float pitch = std::clamp(pitch0 + glm::radians(Lerp(widePitchRaise, narrowPitchRaise, narrowness)), glm::radians(kMinPitch),
                                   glm::radians(maxPitch));
    const float below = std::atan((2 * focusY - 1) * tanHalf);
    const float line = std::min(pitch + below, glm::radians(kSteepestFocusLine));

    // 3. Back from the focus along that line, as far as the depth asks.
    CameraPose out;
    out.rotation = RotationOf(yaw, line - below);
    out.fieldOfView = fieldOfView;
    out.position = focus - Direction(yaw, line) * (depth / std::cos(below));
    return out;
}

CameraPose CameraFraming::Confine(const CameraPose& framed, const Vec3& focus, float aspect) const {
    if (groundMin == groundMax) return framed;
    const float tanHalf = std::tan(glm::radians(framed.fieldOfView) * 0.5f);
    const float shallowest = std::sin(glm::radians(kShallowestCornerRay));

    // 1. Where the screen's corners meet the ground at the focus's height.
    Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (int i = 0; i < 4; ++i) {
        const Vec3 local((i & 1 ? 1.0f : -1.0f) * tanHalf * aspect, (i & 2 ? 1.0f : -1.0f) * tanHalf, 1);
        Vec3 dir = glm::normalize(framed.rotation * local);
        if (-dir.y < shallowest) {
            const Vec2 flat = glm::normalize(Vec2(dir.x, dir.z) + Vec2(1e-6f, 0));
            dir = Vec3(flat.x * std::cos(glm::radians(kShallowestCornerRay)), -shallowest, flat.y * std::cos(glm::radians(kShallowestCornerRay)));
        }
        const float along = (framed.position.y - focus.y) / -dir.y;
        const Vec3 hit = framed.position + dir * along;
        lo = glm::min(lo, Vec2(hit.x, hit.z));
        hi = glm::max(hi, Vec2(hit.x, hit.z));
    }

    // 2. The slide that brings them over the bounds, or centres them where they are wider.
    Vec2 slide(0);
    for (int axis = 0; axis < 2; ++axis) {
        if (hi[axis] - lo[axis] >= groundMax[axis] - groundMin[axis])
            slide[axis] = (groundMin[axis] + groundMax[axis] - lo[axis] - hi[axis]) * 0.5f;
        else if (lo[axis] < groundMin[axis])
            slide[axis] = groundMin[axis] - lo[axis];
        else if (hi[axis] > groundMax[axis])
            slide[axis] = groundMax[axis] - hi[axis];
    }
    if (slide == Vec2(0)) return framed;

    // 3. As much of it as keeps the focus inside the margin.
    const FramedView probe{framed, aspect};
    const Viewport unit{0, 0, 1, 1};
    auto keepsFocus = [&](float k) {
        FramedView v = probe;
        v.pose.position += Vec3(slide.x, 0, slide.y) * k;
        const Vec3 s = v.WorldToScreen(focus, unit);
        return s.z > 0 && s.x >= kFocusMargin && s.x <= 1 - kFocusMargin && s.y >= kFocusMargin && s.y <= 1 - kFocusMargin;
    };
    float k = 1;
    if (!keepsFocus(1)) {
        float good = 0, bad = 1;
        for (int i = 0; i < kSlideSearchSteps; ++i) {
            const float mid = (good + bad) * 0.5f;
            (keepsFocus(mid) ? good : bad) = mid;
        }
        k = good;
    }
    CameraPose out = framed;
    out.position += Vec3(slide.x, 0, slide.y) * k;
    return out;
}

FramedView ViewFramer::Update(const Camera& camera, const CameraPose& pose, const std::optional<Vec3>& follow, const Viewport& viewport,
                              double dt) {
    FramedView view;
    view.aspect = camera.AspectFor(viewport);
    view.nearClip = camera.nearClip;
    view.farClip = camera.farClip;
    view.pose = pose;
    const CameraFraming* framing = camera.object().GetComponent<CameraFraming>();
    if (!framing || !framing->isActiveAndEnabled()) {
        view.pose.fieldOfView = camera.VerticalFieldOfView(view.aspect);
        return view;
    }

    // 1. What the framing settles toward: the screen's shape and the focus of the shown camera.
    const Vec3 forward = pose.forward();
    const float groundHeight = follow ? follow->y : 0.0f;
    if (forward.y > -std::sin(glm::radians(kMinPitch)) || pose.position.y <= groundHeight) return view;
    const Vec3 ground = pose.position + forward * ((groundHeight - pose.position.y) / forward.y);
    const float narrowness = framing->Narrowness(view.aspect);
    const Vec3 offset = follow ? *follow - ground : Vec3(0);
    const float focusY = follow && framing->focusScreenHeight > 0 ? framing->focusScreenHeight : ScreenHeightOf(pose, ground + offset);

    // 2. Eased from the last frame's, so turning the phone or starting a tour does not jump.
    const float k = !started_ || framing->settleTime <= 0 ? 1.0f : 1.0f - static_cast<float>(std::exp(-dt / framing->settleTime));
    started_ = true;
    narrowness_ += (narrowness - narrowness_) * k;
    focusOffset_ += (offset - focusOffset_) * k;
    focusY_ += (focusY - focusY_) * k;

    // 3. Framed round the focus, then slid over the park's ground.
    const Vec3 focus = ground + focusOffset_;
    view.pose = framing->Confine(framing->Frame(pose, focus, focusY_, narrowness_), focus, view.aspect);
    return view;
}

}  // namespace eng
