// The shipped park as a player sees it, on the screens players use: the view framed for the
// screen's shape, the texts drawn at a size that can be read, the HUD legible over anything.
#include "RenderFixture.h"

#include "app/render/GlyphAtlas.h"
#include "app/render/Legibility.h"
#include "engine/camera/Camera.h"
#include "engine/camera/Display.h"
#include "engine/core/Scene.h"
#include "engine/render/CharacterLook.h"
#include "engine/render/RenderShape.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/guidance/TutorialManager.h"
#include "game/progression/FixArea.h"
#include "tests/common/OpenPark.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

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

void AddCorners(ScreenBox& box, const eng::FramedView& view, const eng::Viewport& vp, const eng::Mat4& toWorld, Vec3 center, Vec3 half) {
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        box.Add(view.WorldToScreen(Vec3(toWorld * eng::Vec4(corner, 1)), vp));
    }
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

// Ids of the shipped park: the keeper, the ground, the reception desk, the first ride's pad,
// the settings button.
constexpr int kKeeper = 100, kGround = 200, kSettingsButton = 303;
// The virtual cameras that show a ride as it opens or grows a seat.
constexpr int kCarouselSeatCamera = 2140, kFlyingCarpetShowCamera = 2240, kFerrisWheelShowCamera = 2440, kHorrorTrainShowCamera = 2640;

// Where a keeper stands while playing the park: the start, the desk, every pad's spot up to
// the rides by the north fence and the stands by the east one.
constexpr std::array<Vec3, 9> kKeeperSpots = {{{0, 0, -6},
                                               {-5, 0, -12},
                                               {-12, 0, 8.5f},
                                               {12, 0, 8.5f},
                                               {-16, 0, 24.5f},
                                               {0, 0, 24.5f},
                                               {22, 0, 12.5f},
                                               {24, 0, -12},
                                               {20, 0, -10}}};

struct Screen {
    float width, height;
    const char* name;
};
constexpr std::array<Screen, 4> kScreens = {{{390, 844, "Phone"}, {720, 1280, "Portrait"}, {1280, 720, "Landscape"}, {1920, 1080, "FullHd"}}};

// Of the frame, what the empty sky (the clear colour) may cover at most.
constexpr double kMostSky = 0.15;
// A show camera looks at a ride as it rises, a tall one against the sky behind it, but never
// at mostly sky. (The share counted misses the ride itself, so it is the most there can be.)
constexpr double kMostSkyOfAShowCamera = 0.5;
// Of the screen's height, the keeper's least drawn height: big enough for a thumb to follow.
constexpr float kLeastKeeperHeight = 0.06f;
const GlyphAtlas& Atlas() {
    static const GlyphAtlas atlas(GlyphAtlas::DefaultFontFile());
    return atlas;
}

// The shipped park, started on a new save or on the save of the whole park, drawn on each
// screen.
class ParkView : public RenderFixture {
protected:
    void StartPark(bool whole) {
        t.UseLevelsFolder();
        if (whole) game::test::OpenEveryPad(t.runtime.store(), eng::test::SourcePath("levels/IdleBase.json"));
        t.runtime.LoadScene("IdleBase");
        // The camera has settled behind the keeper, after the tour a new park starts with.
        ASSERT_TRUE(t.RunUntil([this] { return !t.scene().FindFirst<game::TutorialManager>()->tutorialRunning; }, 30));
        t.Seconds(1);
    }
    // A fresh drawer each time: its view starts settled, as a window just opened on the park.
    const eng::FramedView& Draw(const Screen& screen) {
        vp = {0, 0, screen.width, screen.height};
        SceneDraw draw(nullptr, &Atlas());
        draw.Build(t.runtime, vp, frame);
        view = draw.view();
        return view;
    }
    // Puts the keeper at a spot and lets the camera follow it there.
    void Stand(Vec3 spot) {
        t.scene().FindById(kKeeper)->transform().SetPosition(spot);
        t.Frames(2);
    }
    // Share of the frame where nothing of the park is drawn: rays that miss the ground's top.
    // Anything standing in front of the sky is not counted, so this is an upper bound.
    double SkyShare(const eng::FramedView& view) {
        const eng::SceneObject* ground = t.scene().FindById(kGround);
        const eng::RenderShape* shape = ground->GetComponent<eng::RenderShape>();
        const Vec3 centre = ground->transform().position();
        const Vec3 half = shape->size * 0.5f;
        const float top = centre.y + half.y;
        constexpr int kSamples = 64;
        int sky = 0;
        for (int j = 0; j < kSamples; ++j)
            for (int i = 0; i < kSamples; ++i) {
                const Vec2 pixel((i + 0.5f) * vp.width / kSamples, (j + 0.5f) * vp.height / kSamples);
                const Vec3 dir = view.RayDirection(pixel, vp);
                bool hits = dir.y < 0;
                if (hits) {
                    const Vec3 at = view.pose.position + dir * ((top - view.pose.position.y) / dir.y);
                    hits = std::abs(at.x - centre.x) <= half.x && std::abs(at.z - centre.z) <= half.z;
                }
                sky += hits ? 0 : 1;
            }
        return static_cast<double>(sky) / (kSamples * kSamples);
    }
    // What a player must see on every screen: ground, not sky; a keeper big enough to follow,
    // in view and clear of the HUD; every text tall enough to read.
    void ExpectPlayable(const Screen& screen) {
        SCOPED_TRACE(screen.name);
        const eng::FramedView& view = Draw(screen);
        EXPECT_LE(SkyShare(view), kMostSky);
        // The figure itself: what it carries or points with may reach off screen.
        const eng::SceneObject& figure = *t.scene().FindById(kKeeper);
        const auto* look = figure.GetComponent<eng::CharacterLook>();
        ASSERT_NE(look, nullptr);
        ScreenBox keeper;
        AddCorners(keeper, view, vp, figure.transform().localToWorld(), Vec3(0, look->height * 0.5f, 0),
                   Vec3(0.25f, look->height * 0.5f, 0.15f));
        ASSERT_FALSE(keeper.behind);
        EXPECT_GE((keeper.max.y - keeper.min.y) / vp.height, kLeastKeeperHeight);
        EXPECT_GE(keeper.min.x, 0);
        EXPECT_GE(keeper.min.y, 0);
        EXPECT_LE(keeper.max.x, vp.width);
        EXPECT_LE(keeper.max.y, vp.height);
        for (const eng::ScreenRect& r : HudRects(t.scene(), vp))
            EXPECT_FALSE(keeper.Overlaps(r)) << "under the HUD element at " << r.center.x << ", " << r.center.y;
        ExpectLegibleTexts();
    }
    void ExpectLegibleTexts() {
        int onScreen = 0;
        for (const DrawnText& text : frame.texts) {
            if (!text.onScreen) continue;
            ++onScreen;
            EXPECT_GE(text.height(), kLegibleTextHeight) << "\"" << text.text << "\" (" << text.name << ")";
        }
        EXPECT_GE(onScreen, 1) << "the money counter at least";
    }

    eng::Viewport vp;
    eng::FramedView view;
};

TEST_F(ParkView, TheFirstMinuteIsPlayableOnEveryScreen) {
    StartPark(false);
    t.Seconds(59);
    for (const Screen& screen : kScreens) ExpectPlayable(screen);
}

TEST_F(ParkView, TheWholeParkIsPlayableOnEveryScreen_WhereverTheKeeperStands) {
    StartPark(true);
    for (const Vec3& spot : kKeeperSpots) {
        SCOPED_TRACE(testing::Message() << "keeper at " << spot.x << ", " << spot.z);
        Stand(spot);
        for (const Screen& screen : kScreens) ExpectPlayable(screen);
    }
}

// The tours and the rides' show cameras are framed by the same rule as the keeper's camera: none
// shows mostly sky.
TEST_F(ParkView, TheOpeningTourShowsGroundOnEveryScreen) {
    t.UseLevelsFolder();
    t.runtime.LoadScene("IdleBase");
    t.Seconds(1.3);  // the tour holds on the first pad from 0.5 s, after the blend
    ASSERT_TRUE(t.scene().FindFirst<game::TutorialManager>()->tutorialRunning);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(std::string("the opening tour on ") + screen.name);
        EXPECT_LE(SkyShare(Draw(screen)), kMostSky);
    }

}

TEST_F(ParkView, EveryShowCameraShowsGroundOnEveryScreen) {
    StartPark(true);
    for (int showCamera : {kCarouselSeatCamera, kFlyingCarpetShowCamera, kFerrisWheelShowCamera, kHorrorTrainShowCamera}) {
        eng::SceneObject* camera = t.scene().FindById(showCamera);
        ASSERT_NE(camera, nullptr) << showCamera;
        camera->SetActive(true);
        t.Seconds(1);  // past the blend
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(camera->name() + " on " + screen.name);
            EXPECT_LT(SkyShare(Draw(screen)), kMostSkyOfAShowCamera);
        }
        camera->SetActive(false);
        t.Seconds(1);
    }
}

// The heading of the picture is the heading the stick reads: pushing up walks the keeper up the
// screen on every shape.
TEST_F(ParkView, TheFramedViewFacesTheWayTheGameReadsTheCamera) {
    StartPark(true);
    const eng::Camera& cam = *eng::Camera::Main(t.scene());
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        const eng::FramedView& view = Draw(screen);
        EXPECT_NEAR(std::atan2(view.pose.forward().x, view.pose.forward().z), std::atan2(cam.forward().x, cam.forward().z), 1e-4);
        EXPECT_NEAR(std::atan2(view.pose.right().x, view.pose.right().z), std::atan2(cam.right().x, cam.right().z), 1e-4);
    }
}

// Each HUD text against the panel drawn under it, over the darkest and the brightest park that
// could show through: a see-through panel fails over one of them.
TEST_F(ParkView, TheSettingsPanelAndTheCounterReadOnEveryScreen_OverAnythingBehindThem) {
    StartPark(true);
    ASSERT_TRUE(t.scene().FindById(kSettingsButton)->GetComponent<eng::UIButton>()->Click());
    t.Frames(1);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Draw(screen);
        ExpectLegibleTexts();
        int checked = 0;
        for (eng::Canvas* canvas : eng::ScreenCanvasesInDrawOrder(t.scene())) {
            const std::vector<eng::UIElement*> elements = canvas->Elements();
            for (std::size_t i = 0; i < elements.size(); ++i) {
                auto* text = dynamic_cast<eng::UIText*>(elements[i]);
                if (!text || text->text().empty()) continue;
                SCOPED_TRACE(text->object().name());
                const eng::ScreenRect at = canvas->ElementScreenRect(*text, vp);
                const eng::UIImage* under = nullptr;
                for (std::size_t k = 0; k < i; ++k)
                    if (auto* image = dynamic_cast<eng::UIImage*>(elements[k]); image && canvas->ElementScreenRect(*image, vp).Contains(at.center))
                        under = image;
                ASSERT_NE(under, nullptr) << "a HUD text with no panel under it";
                // Over the darkest and the brightest park that could show through: a see-through
                // panel fails over one of them.
                for (float behind : {0.0f, 1.0f}) {
                    const eng::Vec3 panel = glm::mix(eng::Vec3(behind), eng::Vec3(under->color), under->color.a);
                    EXPECT_GE(ContrastRatio(eng::Vec3(text->color), panel), kLeastContrast) << "over a park of brightness " << behind;
                }
                ++checked;
            }
        }
        EXPECT_GE(checked, 5) << "the counter and the panel's texts";
    }
}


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

TEST_F(ParkView, EveryRepairZoneShowsItsMarkerOnlyWhileBroken) {
    StartPark(true);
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
        zone->SetAreaFixed(false);
        // A zone at the edge of the view may have its plate culled; its wrench still casts.
        EXPECT_GE(drawn(Build()), 1) << "the marker shows while broken";
        zone->SetAreaFixed(true);
        EXPECT_EQ(drawn(Build()), 0);
    }
}

}  // namespace
}  // namespace app::test
