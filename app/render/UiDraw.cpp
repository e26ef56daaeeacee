// The flat layers of a frame: world-space UI (rings, labels) and particles, then the HUD.
#include "app/render/GlyphAtlas.h"
#include "app/render/Legibility.h"
#include "app/render/MotionSmoother.h"
#include "app/render/SceneDraw.h"
#include "engine/camera/Camera.h"
#include "engine/core/Runtime.h"
#include "engine/input/Joystick.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace app {

using eng::Mat4;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

namespace {

// The floating stick's look: a faint disc with a rim where the finger went down, and a
// solid knob under the finger. Sizes are fractions of the joystick's radius.
constexpr float kStickRimThickness = 0.10f;
// As a fraction of the joystick's radius: at a radius of 100 px the knob is drawn 2 * 100 * 0.42 =
// 84 px across.
constexpr float kStickKnobRadius = 0.42f;
constexpr Vec4 kStickDisc{1, 1, 1, 0.16f};
constexpr Vec4 kStickRim{1, 1, 1, 0.55f};
constexpr Vec4 kStickKnob{1, 1, 1, 0.85f};
// Rounded rectangles round their corners by this fraction of their shorter side.
constexpr float kCornerRadius = 0.22f;

// The shader inputs that one quad's six vertices share. In `shape`: the shape's number, then a
// ring's thickness or the corner rounding, then width over height; the last slot stays 0. In
// `fill`: method, origin, clockwise flag and amount. The defaults give aspect 1 and a full amount,
// so callers set only what differs.
struct Look {
    float shape[4] = {0, 0, 1, 0};
    float fill[4] = {0, 0, 1, 1};
};

// Compares without regard to ASCII case. The sizes must be compared first, because this form of
// std::equal reads as many characters from `b` as `a` has. The casts to unsigned char are needed
// because std::tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Packs an image's settings into the numbers its vertices carry. `size` serves only for the aspect
// ratio, so any unit will do as long as both sides share it: world images pass canvas units,
// screen images pass pixels. A known sprite name wins over `image.shape`.
Look ImageLook(const eng::UIImage& image, Vec2 size) {
    Look l;
    UiVertex::Shape shape = UiVertex::Rect;
    switch (image.shape) {
        case eng::ImageShape::Rect: shape = UiVertex::Rect; break;
        case eng::ImageShape::Circle: shape = UiVertex::Circle; break;
        case eng::ImageShape::Ring: shape = UiVertex::Ring; break;
    }
    // The few pictures the renderer draws itself, by name in any case; any other name falls back
    // to the plain shape.
    if (SameName(image.sprite, "RoundedRect")) shape = UiVertex::RoundedRect;
    else if (SameName(image.sprite, "Gear")) shape = UiVertex::Gear;
    else if (SameName(image.sprite, "Circle")) shape = UiVertex::Circle;
    l.shape[0] = static_cast<float>(shape);
    // One slot with two meanings: the band's thickness for a ring, the corner fraction for every
    // other shape.
    l.shape[1] = shape == UiVertex::Ring ? image.ringThickness : kCornerRadius;
    // A 200 x 50 element gives 4. A height of zero falls back to 1 instead of dividing by zero.
    l.shape[2] = size.y > 0 ? size.x / size.y : 1;
    l.fill[0] = static_cast<float>(image.fillMethod);
    l.fill[1] = static_cast<float>(image.fillOrigin);
    l.fill[2] = image.clockwise ? 1.0f : 0.0f;
    l.fill[3] = image.fillAmount();
    return l;
}

// Corners in the order bottom-left, bottom-right, top-right, top-left of the element.
void Quad(std::vector<UiVertex>& out, const Vec3 (&p)[4], const Vec2 (&uv)[4], const Vec4& color, const Look& look) {
    // Two triangles, 0-1-2 and 0-2-3, sharing the diagonal from bottom-left to top-right. The
    // corners are written out six times because the UI layers are drawn as plain triangle lists
    // without an index buffer.
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kOrder) {
        UiVertex v;
        v.position[0] = p[i].x;
        v.position[1] = p[i].y;
        v.position[2] = p[i].z;
        v.uv[0] = uv[i].x;
        v.uv[1] = uv[i].y;
        v.color[0] = color.r;
        v.color[1] = color.g;
        v.color[2] = color.b;
        v.color[3] = color.a;
        std::copy(std::begin(look.shape), std::end(look.shape), v.shape);
        std::copy(std::begin(look.fill), std::end(look.fill), v.fill);
        out.push_back(v);
    }
}

// Matches the corner order of Quad, with v growing from the element's bottom to its top.
constexpr Vec2 kUnitUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Screen y grows downwards, so the bottom corners get the larger y. A centre of (100, 50) with
// size (40, 20) puts bottom-left at (80, 60) and top-right at (120, 40).
void ScreenRect(std::vector<UiVertex>& out, Vec2 center, Vec2 size, const Vec4& color, const Look& look) {
    const Vec2 h = size * 0.5f;
    const Vec3 p[4] = {{center.x - h.x, center.y + h.y, 0}, {center.x + h.x, center.y + h.y, 0},
                       {center.x + h.x, center.y - h.y, 0}, {center.x - h.x, center.y - h.y, 0}};
    Quad(out, p, kUnitUv, color, look);
}

Look GlyphLook() {
    Look l;
    l.shape[0] = UiVertex::Glyph;
    return l;
}

// Text quads through a mapping from text space (canvas units, y up) to the layer's space.
template <class Map>
void Glyphs(std::vector<UiVertex>& out, const std::vector<TextQuad>& quads, const Vec4& color, Map map) {
    // Glyph quads share one look, and `map` alone decides the layer: the world layer passes a
    // matrix, the screen layer a scale, a flip and an offset.
    const Look look = GlyphLook();
    for (const TextQuad& q : quads) {
        const Vec3 p[4] = {map(Vec2(q.min.x, q.min.y)), map(Vec2(q.max.x, q.min.y)), map(Vec2(q.max.x, q.max.y)),
                           map(Vec2(q.min.x, q.max.y))};
        // The v coordinates are swapped against the positions: `uvMin.y` belongs to the top of the
        // glyph, while `min.y` is its bottom in text space.
        const Vec2 uv[4] = {{q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, {q.uvMin.x, q.uvMin.y}};
        Quad(out, p, uv, color, look);
    }
}

TextAlign AlignOf(const eng::UIText& t) {
    switch (t.alignment) {
        case eng::TextAlignment::Left: return TextAlign::Left;
        case eng::TextAlignment::Right: return TextAlign::Right;
        case eng::TextAlignment::Center: break;
    }
    return TextAlign::Center;
}

// An image without a fill method is never hidden here, whatever its amount; with one, an amount of
// zero or less leaves nothing to draw.
bool Hidden(const eng::UIImage& image) { return image.fillMethod != eng::FillMethod::None && image.fillAmount() <= 0; }

// The box round the glyphs themselves (the quads less the distance field's margin), in text space.
struct InkBox {
    Vec2 min{0, 0}, max{0, 0};
    Vec2 center() const { return (min + max) * 0.5f; }
};

// Takes the union of the quads and pulls each side in by `inset`: quads spanning -12 to 12 with an
// inset of 2 give -10 to 10. No quads give a zero box at the origin.
InkBox Ink(const std::vector<TextQuad>& quads, float inset) {
    InkBox box;
    if (quads.empty()) return box;
    box.min = quads.front().min;
    box.max = quads.front().max;
    for (const TextQuad& q : quads) {
        box.min = glm::min(box.min, q.min);
        box.max = glm::max(box.max, q.max);
    }
    box.min += Vec2(inset);
    box.max -= Vec2(inset);
    // An inset wider than the text would turn the box inside out. Collapsing it to zero size
    // instead lets the callers' "height > 0" tests skip the enlargement.
    box.max = glm::max(box.max, box.min);
    return box;
}

// The pixel rectangle of a world text's ink box through `m`; false when any corner lies at or
// behind the camera.
bool ProjectInk(const InkBox& ink, const Mat4& m, const eng::FramedView& view, const eng::Viewport& vp, DrawnText& out) {
    // All four corners are projected, since a turned or tilted label is no longer an upright
    // rectangle on screen; the result is the upright box around them.
    const Vec2 corners[4] = {ink.min, {ink.max.x, ink.min.y}, ink.max, {ink.min.x, ink.max.y}};
    bool front = true;
    // Starts as an inverted box so that the first corner sets both ends. `out.min` and `out.max`
    // are written even when the result is false, so they mean something only together with it.
    out.min = Vec2(std::numeric_limits<float>::max());
    out.max = Vec2(std::numeric_limits<float>::lowest());
    for (const Vec2& c : corners) {
        const Vec3 s = view.WorldToScreen(Vec3(m * Vec4(c.x, c.y, 0, 1)), vp);
        front = front && s.z > 0;
        out.min = glm::min(out.min, Vec2(s));
        out.max = glm::max(out.max, Vec2(s));
    }
    return front;
}

// Touching edges do not count: with a viewport from x = 0 to 800, a text from 800 to 850 is off
// screen.
bool Overlaps(const DrawnText& t, const eng::Viewport& vp) {
    return t.max.x > vp.x && t.min.x < vp.x + vp.width && t.max.y > vp.y && t.min.y < vp.y + vp.height;
}

}  // namespace

// Builds quads in `worldScratch_`, notes each element's or effect's vertex range with a depth,
// then copies the ranges to `out.world` from far to near. It reads the camera vectors in `out` as
// well as `view_`, so both must be filled in before this runs.
void SceneDraw::WorldLayer(eng::Runtime& runtime, const eng::Viewport& vp, RenderFrame& out) {
    eng::Scene& scene = runtime.scene();
    const eng::Camera* cam = eng::Camera::Main(scene);
    worldScratch_.clear();
    worldItems_.clear();
    std::vector<TextQuad> quads;
    // Distance along the viewing direction, not straight-line distance, so things side by side in
    // one plane facing the camera get equal depths.
    auto depthOf = [&out](const Vec3& p) { return glm::dot(p - out.cameraPosition, out.cameraForward); };
    const float floor = TextFloor(vp);

    for (eng::Canvas* canvas : scene.FindAll<eng::Canvas>()) {
        if (!canvas->isActiveAndEnabled() || canvas->mode != eng::CanvasMode::World) continue;
        // A label over a body that moves in physics steps rides along where the body is drawn.
        Mat4 shift(1.0f);
        if (smoother_) {
            smoother_->Track(canvas->object());
            // The offset from the canvas's scene position to where it is drawn: a body at z = 5.0
            // drawn at 4.9 shifts its label by -0.1. Only position is corrected, not rotation.
            // Without a smoother the shift stays the identity.
            shift = glm::translate(Mat4(1.0f), smoother_->PlacementOf(canvas->object()).position - canvas->transform().position());
        }
        for (eng::UIElement* e : canvas->Elements()) {
            const std::size_t first = worldScratch_.size();
            if (auto* image = dynamic_cast<eng::UIImage*>(e)) {
                if (Hidden(*image)) continue;
                const Mat4 m = shift * canvas->ElementToWorld(*e, cam);
                const Vec3 p[4] = {Vec3(m * Vec4(-0.5f, -0.5f, 0, 1)), Vec3(m * Vec4(0.5f, -0.5f, 0, 1)), Vec3(m * Vec4(0.5f, 0.5f, 0, 1)),
                                   Vec3(m * Vec4(-0.5f, 0.5f, 0, 1))};
                Quad(worldScratch_, p, kUnitUv, image->color, ImageLook(*image, e->size));
            } else if (auto* text = dynamic_cast<eng::UIText*>(e); text && atlas_ && !text->text().empty()) {
                quads.clear();
                atlas_->Layout(text->text(), text->fontSize, AlignOf(*text), e->size, quads);
                // Read from right to left: the element's own space to world, back into the
                // canvas's local space, out again through the placement the canvas has for this
                // camera, and last the smoothing shift.
                Mat4 m = shift * canvas->CanvasToWorld(cam) * canvas->transform().worldToLocal() * e->transform().localToWorld();
                const InkBox ink = Ink(quads, atlas_->InkInset(text->fontSize));
                DrawnText drawn{e->object().id(), e->object().name(), text->text(), DrawnText::Layer::World};
                drawn.color = text->color;
                // Too small to read from here: grown about its middle, in its own plane, as far
                // as the floor asks.
                if (ProjectInk(ink, m, view_, vp, drawn) && drawn.height() > 0 && drawn.height() < floor) {
                    // A label 5 px high against a floor of 10 px asks for a factor of 2. The cap
                    // wins when more is needed, so a very distant label may stay below the floor.
                    drawn.grown = std::min(floor / drawn.height(), kMaxLabelGrowth);
                    const Vec3 c(ink.center(), 0);
                    // Moves the ink's middle to the origin, scales, and moves it back, so the
                    // label grows evenly around its middle. `m` now holds the growth, and the
                    // glyphs below use it too.
                    m = m * glm::translate(Mat4(1.0f), c) * glm::scale(Mat4(1.0f), Vec3(drawn.grown, drawn.grown, 1)) *
                        glm::translate(Mat4(1.0f), -c);
                    ProjectInk(ink, m, view_, vp, drawn);
                }
                // The projection must come first in this test, because Overlaps reads the box it
                // has just written. A text with a corner behind the camera counts as off screen.
                drawn.onScreen = ProjectInk(ink, m, view_, vp, drawn) && Overlaps(drawn, vp);
                // Recorded whether or not it is on screen; `onScreen` tells readers which case it
                // is.
                out.texts.push_back(std::move(drawn));
                Glyphs(worldScratch_, quads, text->color, [&m](Vec2 q) { return Vec3(m * Vec4(q.x, q.y, 0, 1)); });
            }
            if (worldScratch_.size() > first)
                worldItems_.push_back({depthOf(Vec3(shift * Vec4(e->transform().position(), 1))), first, worldScratch_.size() - first});
        }
    }

    Look soft;
    soft.shape[0] = UiVertex::SoftDisc;
    for (eng::ParticleEffect* fx : scene.FindAll<eng::ParticleEffect>()) {
        if (fx->particles().empty()) continue;
        const std::size_t first = worldScratch_.size();
        for (const eng::Particle& p : fx->particles()) {
            const float h = fx->SizeOf(p) * 0.5f;
            if (h <= 0) continue;
            // Spanning the quad with the camera's own right and up vectors makes each particle
            // face the view squarely.
            const Vec3 r = out.cameraRight * h, u = out.cameraUp * h;
            const Vec3 c[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
            Quad(worldScratch_, c, kUnitUv, fx->ColorOf(p), soft);
        }
        // An effect is sorted as one block by its own position; its particles keep their list
        // order.
        if (worldScratch_.size() > first) worldItems_.push_back({depthOf(fx->transform().position()), first, worldScratch_.size() - first});
    }

    // Blended quads must be laid down from far to near. The sort is stable so that elements at
    // equal depth, such as a label and its backing, keep the order in which they were added.
    std::stable_sort(worldItems_.begin(), worldItems_.end(), [](const WorldItem& a, const WorldItem& b) { return a.depth > b.depth; });
    out.world.reserve(worldScratch_.size());
    for (const WorldItem& item : worldItems_)
        out.world.insert(out.world.end(), worldScratch_.begin() + static_cast<std::ptrdiff_t>(item.first),
                         worldScratch_.begin() + static_cast<std::ptrdiff_t>(item.first + item.count));
}

// Appends straight to `out.screen` in pixels. Nothing is sorted: this layer is drawn without a
// depth test, so later quads cover earlier ones, and the sticks come last.
void SceneDraw::ScreenLayer(eng::Runtime& runtime, const eng::Viewport& vp, RenderFrame& out) {
    eng::Scene& scene = runtime.scene();
    const float floor = TextFloor(vp);
    std::vector<TextQuad> quads;
    for (eng::Canvas* canvas : eng::ScreenCanvasesInDrawOrder(scene)) {
        for (eng::UIElement* e : canvas->Elements()) {
            const eng::ScreenRect rect = canvas->ElementScreenRect(*e, vp);
            if (auto* image = dynamic_cast<eng::UIImage*>(e)) {
                if (Hidden(*image)) continue;
                ScreenRect(out.screen, rect.center, rect.size, image->color, ImageLook(*image, rect.size));
            } else if (auto* text = dynamic_cast<eng::UIText*>(e); text && atlas_ && !text->text().empty()) {
                quads.clear();
                atlas_->Layout(text->text(), text->fontSize, AlignOf(*text), e->size, quads);
                // Pixels per canvas unit of this element, its own scale included, grown about the
                // element's middle where the screen would show it too small to read.
                float k = e->size.y > 0 ? rect.size.y / e->size.y : canvas->ScaleFactor(vp);
                const InkBox ink = Ink(quads, atlas_->InkInset(text->fontSize));
                DrawnText drawn{e->object().id(), e->object().name(), text->text(), DrawnText::Layer::Screen};
                drawn.color = text->color;
                const float inkHeight = (ink.max.y - ink.min.y) * k;
                if (inkHeight > 0 && inkHeight < floor) {
                    // No upper limit here, unlike the world labels: ink 8 px high under a floor of
                    // 12 px grows by 1.5 and reaches the floor exactly.
                    drawn.grown = floor / inkHeight;
                    k *= drawn.grown;
                }
                const Vec2 c = rect.center;
                // Text y points up and screen y down, so the ink's top gives the smaller value.
                // With a centre at y = 100, ink from -5 to 7 and k = 2, the box runs from 86 to
                // 110.
                drawn.min = {c.x + ink.min.x * k, c.y - ink.max.y * k};
                drawn.max = {c.x + ink.max.x * k, c.y - ink.min.y * k};
                drawn.onScreen = Overlaps(drawn, vp);
                out.texts.push_back(std::move(drawn));
                Glyphs(out.screen, quads, text->color, [k, c](Vec2 q) { return Vec3(c.x + q.x * k, c.y - q.y * k, 0); });
            }
        }
    }

    std::vector<StickOverlay> sticks;
    // An overlay set by the window replaces the scene's joysticks completely; one that is not
    // visible therefore means no stick at all.
    if (stickOverlay_) {
        sticks.push_back(*stickOverlay_);
    } else {
        for (eng::Joystick* stick : scene.FindAll<eng::Joystick>())
            if (stick->handleVisible()) sticks.push_back({true, stick->backgroundPosition(), stick->handlePosition(), stick->radius});
    }
    for (const StickOverlay& s : sticks) {
        if (!s.visible) continue;
        Look disc, rim, knob;
        disc.shape[0] = knob.shape[0] = UiVertex::Circle;
        rim.shape[0] = UiVertex::Ring;
        rim.shape[1] = kStickRimThickness;
        // Disc, rim and knob in this order, so the knob covers both. The sizes are diameters,
        // hence twice the radius.
        ScreenRect(out.screen, s.background, Vec2(2 * s.radius), kStickDisc, disc);
        ScreenRect(out.screen, s.background, Vec2(2 * s.radius), kStickRim, rim);
        ScreenRect(out.screen, s.handle, Vec2(2 * s.radius * kStickKnobRadius), kStickKnob, knob);
    }
}

// Appends to the screen layer, so it covers only what is already there: call it after Build. The
// text is not listed in `out.texts` and not enlarged for legibility.
void SceneDraw::AddScreenText(RenderFrame& out, std::string_view text, Vec2 topLeft, float pixelSize, Vec4 color) const {
    if (!atlas_ || text.empty()) return;
    // One line more than there are line breaks: "a\nb" gives 2, and a trailing break adds an empty
    // line to the box height.
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    const Vec2 box(atlas_->Measure(text, pixelSize), static_cast<float>(lines) * pixelSize);
    std::vector<TextQuad> quads;
    atlas_->Layout(text, pixelSize, TextAlign::Left, box, quads);
    // Glyph positions are relative to the middle of the layout box, so the box's middle is what
    // gets placed; half the box below and right of `topLeft` puts its corner there.
    const Vec2 c = topLeft + box * 0.5f;
    Glyphs(out.screen, quads, color, [c](Vec2 q) { return Vec3(c.x + q.x, c.y - q.y, 0); });
}

}  // namespace app
