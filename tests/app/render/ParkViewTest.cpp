// The shipped park as a new player first sees it, at the window shapes players use.
#include "RenderFixture.h"

#include "engine/camera/Camera.h"
#include "engine/camera/Display.h"
#include "engine/core/Scene.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/RenderShape.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/progression/FixArea.h"
#include "tests/common/OpenPark.h"

#include <algorithm>
#include <array>
#include <limits>

namespace app::test {
namespace {

using eng::Vec2;
using eng::Vec3;

// Starts inverted, min at the largest float and max at the lowest, so the first point added sets
// both corners. A box that got no point stays inverted and overlaps nothing.
struct ScreenBox {
    Vec2 min{std::numeric_limits<float>::max()};
    Vec2 max{std::numeric_limits<float>::lowest()};
    bool behind = false;
    void Add(Vec3 s) {
        // z is the depth in front of the camera. At zero or less the projected x and y mean
        // nothing, so one such point marks the whole box, and the mark stays.
        behind = behind || s.z <= 0;
        min = glm::min(min, Vec2(s));
        max = glm::max(max, Vec2(s));
    }
    bool Overlaps(const eng::ScreenRect& r) const {
        // Edges that only touch do not count: a rectangle centred at x = 100 with width 40 spans
        // 80 to 120, and a box ending at exactly 80 is clear of it.
        const Vec2 lo = r.center - r.size * 0.5f, hi = r.center + r.size * 0.5f;
        return min.x < hi.x && max.x > lo.x && min.y < hi.y && max.y > lo.y;
    }
};

// Half extents of a render shape's bounding box in its object's space.
Vec3 HalfExtents(const eng::RenderShape& r) {
    // The size means different things by kind. A box holds full lengths, a sphere its radius in x,
    // and plane and ring are flat, with full lengths in x and z. The rest hold a radius in x and a
    // full height in y, so a capsule of size {0.5, 3, 0} reaches 0.5, 1.5 and 0.5 from its centre.
    switch (r.shape) {
        case eng::ShapeKind::Box: return r.size * 0.5f;
        case eng::ShapeKind::Sphere: return Vec3(r.size.x);
        case eng::ShapeKind::Plane:
        case eng::ShapeKind::Ring: return {r.size.x * 0.5f, 0, r.size.z * 0.5f};
        default: return {r.size.x, r.size.y * 0.5f, r.size.x};
    }
}

// Projects all eight corners, since after rotation and perspective any of them may be the
// outermost on screen. The three low bits of i pick the signs: i = 5 is binary 101, giving +x, -y,
// +z.
void AddCorners(ScreenBox& box, const eng::Camera& cam, const eng::Viewport& vp, const eng::Mat4& toWorld, Vec3 center, Vec3 half) {
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        box.Add(cam.WorldToScreen(Vec3(toWorld * eng::Vec4(corner, 1)), vp));
    }
}

// Where an object and everything under it lands on screen: its render shapes, and a figure's
// standing box for characters.
void Project(const eng::SceneObject& o, const eng::Camera& cam, const eng::Viewport& vp, ScreenBox& box) {
    // Returning here leaves out the whole branch below an inactive object too, so hidden parts do
    // not widen the box.
    if (!o.activeInScene()) return;
    const eng::Mat4 toWorld = o.transform().localToWorld();
    if (auto* r = o.GetComponent<eng::RenderShape>()) AddCorners(box, cam, vp, toWorld, r->center, HalfExtents(*r));
    // A figure's box rises from its feet at the object's origin: with a height of 1.8 the centre
    // is at 0.9 and the half height 0.9, so it spans 0 to 1.8. It is 0.5 wide and 0.3 deep
    // whatever the height.
    if (auto* look = o.GetComponent<eng::CharacterLook>())
        AddCorners(box, cam, vp, toWorld, Vec3(0, look->height * 0.5f, 0), Vec3(0.25f, look->height * 0.5f, 0.15f));
    for (const eng::SceneObject* child : o.children()) Project(*child, cam, vp, box);
}

// Every HUD element that shows something.
std::vector<eng::ScreenRect> HudRects(eng::Scene& scene, const eng::Viewport& vp) {
    std::vector<eng::ScreenRect> out;
    for (eng::Canvas* canvas : eng::ScreenCanvasesInDrawOrder(scene))
        for (eng::UIElement* e : canvas->Elements()) {
            // An image with a fill method and nothing filled covers no pixels, so it cannot hide
            // the park. Without a fill method the amount is not looked at and the image counts in
            // full.
            if (auto* image = dynamic_cast<eng::UIImage*>(e); image && image->fillMethod != eng::FillMethod::None && image->fillAmount() <= 0)
                continue;
            if (auto* text = dynamic_cast<eng::UIText*>(e); text && text->text().empty()) continue;
            // Measured in the same viewport that Project is given, so both kinds of rectangle can
            // be compared directly.
            out.push_back(canvas->ElementScreenRect(*e, vp));
        }
    return out;
}

// Ids of the shipped park: the keeper, the reception desk and the three rides' structures.
constexpr int kKeeper = 100, kReceptionDesk = 500, kCarousel = 700, kFlyingCarpet = 800, kFreeFallTower = 900;

struct WindowShape {
    float width, height;
};

// GetParam() works only in the TEST_P cases. A TEST_F on this fixture has to hand StartPark a
// shape of its own.
class ParkView : public RenderFixture, public ::testing::WithParamInterface<WindowShape> {
protected:
    void StartPark(WindowShape shape) {
        t.UseLevelsFolder();
        // The window size and the bought pads are both in place before the scene loads, so the
        // level starts with them instead of changing under way. Keep this order.
        t.runtime.System<eng::Display>().SetSize(shape.width, shape.height);
        // The whole park, every ride bought.
        game::test::OpenEveryPad(t.runtime.store(), eng::test::SourcePath("levels/IdleBase.json"));
        t.runtime.LoadScene("IdleBase");
        t.Seconds(1);  // the camera has settled behind the keeper
    }
};

TEST_P(ParkView, TheKeeperTheDeskAndTheRidesShowClearOfTheHud) {
    const WindowShape shape = GetParam();
    StartPark(shape);
    const eng::Viewport vp{0, 0, shape.width, shape.height};
    eng::Camera* cam = eng::Camera::Main(t.scene());
    ASSERT_NE(cam, nullptr);
    const std::vector<eng::ScreenRect> hud = HudRects(t.scene(), vp);
    // With an empty list the overlap loop below would check nothing and still pass.
    ASSERT_GE(hud.size(), 3u) << "the money badge, its text and the settings button";

    for (int id : {kKeeper, kReceptionDesk, kCarousel, kFlyingCarpet, kFreeFallTower}) {
        const eng::SceneObject* o = t.scene().FindById(id);
        ASSERT_NE(o, nullptr) << id;
        SCOPED_TRACE(o->name());
        ScreenBox box;
        Project(*o, *cam, vp, box);
        // Stops before the edge checks, because the box's coordinates are only usable when every
        // corner lies in front of the camera.
        ASSERT_FALSE(box.behind);
        EXPECT_GE(box.min.x, 0);
        EXPECT_GE(box.min.y, 0);
        EXPECT_LE(box.max.x, shape.width);
        EXPECT_LE(box.max.y, shape.height);
        for (const eng::ScreenRect& r : hud) EXPECT_FALSE(box.Overlaps(r)) << "under the HUD element at " << r.center.x << ", " << r.center.y;
    }
}

// The name function knows two names, and test names within a suite must differ, so another wide or
// tall shape needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Windows, ParkView, ::testing::Values(WindowShape{1280, 720}, WindowShape{720, 1280}),
                         [](const auto& shape) { return shape.param.width > shape.param.height ? "Landscape" : "Portrait"; });

// Looks for an instance whose translation lies within a thousandth of p. One that only casts a
// shadow counts as drawn; the separate mesh list is not searched.
bool DrawsAt(const RenderFrame& f, Vec3 p) {
    auto at = [&](const std::vector<Instance>& list) {
        return std::any_of(list.begin(), list.end(), [&](const Instance& i) { return glm::distance(RenderFixture::PositionOf(i), p) < 1e-3f; });
    };
    // The three opaque groups are indexed by the same shape kind, so one index walks them
    // together.
    for (std::size_t k = 0; k < f.opaque.size(); ++k)
        if (at(f.opaque[k]) || at(f.shadowOnly[k]) || at(f.opaqueUnshadowed[k])) return true;
    return at(f.blended);
}

// Where every render shape under an object stands in the world, active or not.
void ShapeSpots(const eng::SceneObject& o, std::vector<Vec3>& out) {
    // The shape's own centre offset is applied before the object's transform, which gives the
    // point an instance of it is placed at.
    if (auto* r = o.GetComponent<eng::RenderShape>()) out.push_back(Vec3(o.transform().localToWorld() * eng::Vec4(r->center, 1)));
    for (const eng::SceneObject* child : o.children()) ShapeSpots(*child, out);
}

// Takes each zone through working, broken and fixed again, and counts how many of its shape
// positions appear in the frame. Matching is by place alone, so another shape standing on exactly
// the same spot would be counted as the marker.
TEST_F(ParkView, EveryRepairZoneShowsItsMarkerOnlyWhileBroken) {
    StartPark({1280, 720});
    const std::vector<game::FixArea*> zones = t.scene().FindAll<game::FixArea>();
    ASSERT_GE(zones.size(), 8u) << "seven rides and the toilet";
    for (game::FixArea* zone : zones) {
        SCOPED_TRACE(zone->object().name() + " " + std::to_string(zone->object().id()));
        std::vector<Vec3> spots;
        ShapeSpots(zone->object(), spots);
        ASSERT_FALSE(spots.empty()) << "a repair zone with nothing to show";
        auto drawn = [&](const RenderFrame& f) {
            return std::count_if(spots.begin(), spots.end(), [&](Vec3 p) { return DrawsAt(f, p); });
        };
        EXPECT_EQ(drawn(Build()), 0) << "a working ride shows no repair sign";
        // No time passes between this call and the next Build, so the marker has to switch at once
        // and not on a later update.
        zone->SetAreaFixed(false);
        // A zone at the edge of the view may have its plate culled; its wrench still casts.
        EXPECT_GE(drawn(Build()), 1) << "the marker shows while broken";
        // Also puts the zone back in working order before the next one is tried.
        zone->SetAreaFixed(true);
        EXPECT_EQ(drawn(Build()), 0);
    }
}

}  // namespace
}  // namespace app::test
