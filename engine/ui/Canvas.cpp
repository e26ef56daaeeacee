/*
 * Places UI elements for screen canvases and world canvases, and turns pixels back into canvas
 * positions or buttons. On a screen canvas, ScaleFactor sets pixels per canvas unit,
 * ElementPosition applies the anchor shift, and ElementScreenRect combines both into a pixel
 * rectangle. ButtonAt tests those rectangles in reverse drawing order. On a world canvas,
 * CanvasToWorld supplies the panel's matrix, which ElementToWorld and ScreenToCanvas share, so
 * drawing and hit tests agree as long as both get the same camera. Nothing is cached: results
 * follow from the current fields, transforms and viewport.
 */
#include "engine/ui/Canvas.h"

#include "engine/camera/Camera.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelError.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIElement.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Rays closer to parallel with a world canvas than this miss it.
constexpr float kParallelEpsilon = 1e-6f;

Vec2 AnchorPoint(UIAnchor a, Vec2 size) {
    const Vec2 h = size * 0.5f;
    switch (a) {
        case UIAnchor::Center: return {0, 0};
        case UIAnchor::Top: return {0, h.y};
        case UIAnchor::Bottom: return {0, -h.y};
        case UIAnchor::Left: return {-h.x, 0};
        case UIAnchor::Right: return {h.x, 0};
        case UIAnchor::TopLeft: return {-h.x, h.y};
        case UIAnchor::TopRight: return {h.x, h.y};
        case UIAnchor::BottomLeft: return {-h.x, -h.y};
        case UIAnchor::BottomRight: return {h.x, -h.y};
    }
    return {0, 0};
}

// A zero scale on the canvas gives 0 instead of a division by zero, so the element's rectangle
// collapses on that axis.
Vec2 SafeRatio(Vec3 a, Vec3 b) { return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0}; }
}  // namespace

const std::vector<std::pair<const char*, int>>* EnumNames<CanvasMode>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Screen", static_cast<int>(CanvasMode::Screen)},
        {"World", static_cast<int>(CanvasMode::World)},
    };
    return &names;
}

void Canvas::Fields(FieldBinder& b) {
    b.Field("mode", mode);
    b.Field("referenceResolution", referenceResolution);
    b.Field("match", match);
    b.Field("faceCamera", faceCamera);
    b.Field("sortOrder", sortOrder);
}

void Canvas::Validate(LevelCheck& c) const {
    // ScaleFactor divides by both numbers and takes the logarithm, so zero or a negative would
    // give infinity or NaN.
    c.Require(referenceResolution.x > 0 && referenceResolution.y > 0, "referenceResolution", "a width and height > 0");
    c.Require(match >= 0 && match <= 1, "match", "a value in 0 (width) .. 1 (height)");
}

float Canvas::ScaleFactor(const Viewport& vp) const {
    // A window without area has no usable logarithm; 1 keeps the divisions by this factor finite.
    if (vp.width <= 0 || vp.height <= 0) return 1;
    // Blending in log space keeps the factor symmetric: a screen twice as wide and half as tall
    // as the reference gives 1 at match 0.5.
    const float w = std::log2(vp.width / referenceResolution.x);
    const float h = std::log2(vp.height / referenceResolution.y);
    // With a 1920x1080 reference and a 960x1080 viewport, w is -1 and h is 0, so match 0.5 gives
    // 2^-0.5, about 0.71.
    return std::exp2(w + (h - w) * std::clamp(match, 0.0f, 1.0f));
}

Vec2 Canvas::SizeOn(const Viewport& vp) const { return Vec2(vp.width, vp.height) / ScaleFactor(vp); }

Vec2 Canvas::ElementPosition(const UIElement& element, const Viewport& vp) const {
    const Vec3 local = transform().InverseTransformPoint(element.transform().position());
    Vec2 p{local.x, local.y};
    if (mode != CanvasMode::Screen) return p;
    // The walk starts at the element and stops below the canvas object. The nearest anchored
    // element decides the shift; adding those of its ancestors too would move the group twice.
    for (const SceneObject* o = &element.object(); o && o != &object(); o = o->parent()) {
        const UIElement* e = o->GetComponent<UIElement>();
        if (e && e->anchor != UIAnchor::Center) {
            // Anchored to the safe part of the screen, so nothing sits under a notch or a corner.
            const float s = ScaleFactor(vp);
            const Vec2 safeSize = SizeOn(vp) - Vec2(vp.safeLeft + vp.safeRight, vp.safeTop + vp.safeBottom) / s;
            const Vec2 safeCentre = Vec2(vp.safeLeft - vp.safeRight, vp.safeBottom - vp.safeTop) * (0.5f / s);
            // The shift is how far the anchor point moved from the reference rectangle to the safe
            // one. Take reference 1920x1080, viewport 2400x1080, match 1 and safeRight 100: the
            // safe width is 2300 and its centre -50, so Right shifts by -50 + 1150 - 960 = 140. An
            // element at x 900, 60 from the reference edge, lands at 1040, 60 from the safe edge
            // at 1100.
            p += safeCentre + AnchorPoint(e->anchor, safeSize) - AnchorPoint(e->anchor, referenceResolution);
            break;
        }
    }
    return p;
}

ScreenRect Canvas::ElementScreenRect(const UIElement& element, const Viewport& vp) const {
    const float s = ScaleFactor(vp);
    const Vec2 p = ElementPosition(element, vp);
    const Vec2 relScale = SafeRatio(element.transform().lossyScale(), transform().lossyScale());
    ScreenRect r;
    // Canvas y runs up and pixel y runs down, hence the minus.
    r.center = {vp.center().x + p.x * s, vp.center().y - p.y * s};
    r.size = element.size * relScale * s;
    // A mirrored element has a negative scale, and Contains could never hold for a negative size.
    r.size = glm::abs(r.size);
    return r;
}

Mat4 Canvas::CanvasToWorld(const Camera* camera) const {
    if (faceCamera && camera) {
        // The camera's rotation replaces the canvas's own, while position and scale stay.
        return glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(camera->rotation()) *
               glm::scale(Mat4(1.0f), transform().lossyScale());
    }
    return transform().localToWorld();
}

Mat4 Canvas::ElementToWorld(const UIElement& element, const Camera* camera) const {
    // Taking the element relative to the canvas first lets it follow when CanvasToWorld swaps the
    // rotation.
    const Mat4 inCanvas = transform().worldToLocal() * element.transform().localToWorld();
    return CanvasToWorld(camera) * inCanvas * glm::scale(Mat4(1.0f), Vec3(element.size, 1));
}

std::optional<Vec2> Canvas::ScreenToCanvas(Vec2 pixel, const Viewport& vp, const Camera* camera) const {
    if (mode == CanvasMode::Screen) {
        const float s = ScaleFactor(vp);
        return Vec2((pixel.x - vp.center().x) / s, (vp.center().y - pixel.y) / s);
    }
    if (!camera) return std::nullopt;
    const Ray ray = camera->ScreenToRay(pixel, vp);
    const Mat4 m = CanvasToWorld(camera);
    const Vec3 origin(m[3]);
    // Column 2 is the panel's z axis, its normal, and column 3 its origin; normalizing removes the
    // canvas scale.
    const Vec3 normal = glm::normalize(Vec3(m[2]));
    const float denom = glm::dot(ray.direction, normal);
    if (std::abs(denom) < kParallelEpsilon) return std::nullopt;
    const float t = glm::dot(origin - ray.origin, normal) / denom;
    if (t < 0) return std::nullopt;
    const Vec4 local = glm::inverse(m) * Vec4(ray.origin + ray.direction * t, 1);
    return Vec2(local.x, local.y);
}

std::vector<UIElement*> Canvas::Elements() const {
    std::vector<UIElement*> all;
    object().GetComponentsInChildren<UIElement>(all);
    std::vector<UIElement*> out;
    // The subtree can hold a nested canvas, whose elements belong to it and not to this one.
    for (UIElement* e : all)
        if (e->canvas() == this && e->visible()) out.push_back(e);
    return out;
}

std::vector<Canvas*> ScreenCanvasesInDrawOrder(Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : scene.FindAll<Canvas>())
        if (c->isActiveAndEnabled() && c->mode == CanvasMode::Screen) out.push_back(c);
    // Stability keeps canvases of equal sortOrder in the order FindAll returned them.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

UIButton* ButtonAt(Scene& scene, Vec2 pixel, const Viewport& vp) {
    auto canvases = ScreenCanvasesInDrawOrder(scene);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        auto elements = (*c)->Elements();
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
            for (UIButton* b : (*e)->object().GetComponents<UIButton>()) {
                // An object may carry several elements, so a button counts only for the one that
                // is its area. A skipped button does not end the search: one beneath it can still
                // be returned.
                if (!b->isActiveAndEnabled() || !b->interactable || b->area() != *e) continue;
                if ((*c)->ElementScreenRect(**e, vp).Contains(pixel)) return b;
            }
        }
    }
    return nullptr;
}

}  // namespace eng
