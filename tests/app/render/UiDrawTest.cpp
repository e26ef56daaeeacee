/*
 * Builds small scenes from JSON and checks the UI vertices the renderer makes of them, then checks
 * key shortcuts and text layout without drawing. The drawing tests load a canvas through the
 * fixture, build a frame with the shared glyph atlas and read the vertex lists: `screen` for HUD
 * canvases, `world` for canvases placed in the scene. The shortcut test asks the live scene which
 * button a key would click, and the last test calls the atlas directly.
 */
#include "RenderFixture.h"

#include "app/render/GlyphAtlas.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"

namespace app::test {
namespace {

// Built on first use and then shared, so the font is loaded once for the tests here, and the
// address handed to Build stays valid until the program ends.
const GlyphAtlas& Atlas() {
    static const GlyphAtlas atlas(GlyphAtlas::DefaultFontFile());
    return atlas;
}

// Counts vertices, not quads: a glyph contributes six. The shape tag is read from the first
// component of the vertex's `shape`.
int Count(const std::vector<UiVertex>& vs, UiVertex::Shape shape) {
    int n = 0;
    for (const UiVertex& v : vs) n += static_cast<int>(v.shape[0]) == shape ? 1 : 0;
    return n;
}

// A scene with two HUDs must give the second its own id, since the default is always 50.
json Hud(const std::vector<json>& children, int sortOrder = 0, int id = 50) {
    return {{"id", id}, {"name", "HUD" + std::to_string(id)}, {"components", {{{"type", "Canvas"}, {"sortOrder", sortOrder}}}}, {"children", children}};
}

TEST_F(RenderFixture, TheMoneyCounterIsLaidOutUnderTheTopEdge) {
    Load({CameraObject(),
          Hud({{{"id", 51}, {"name", "Money"}, {"position", {0, 480, 0}},
                {"components", {{{"type", "UIText"}, {"anchor", "Top"}, {"size", {400, 80}}, {"text", "12,345"}, {"fontSize", 64}}}}}})});
    const RenderFrame& f = Build(nullptr, &Atlas());
    // Six glyphs of six vertices each; the comma is a glyph too.
    EXPECT_EQ(Count(f.screen, UiVertex::Glyph), 6 * 6);
    // Screen y grows downwards, so the text must end within the top 86.4 pixels, and its x must
    // stay between 490 and 790.
    for (const UiVertex& v : f.screen) {
        EXPECT_LT(v.position[1], 720 * 0.12f);
        EXPECT_NEAR(v.position[0], 640, 150);
    }
}

TEST_F(RenderFixture, AWorldRingCarriesItsFillAndVanishesWhenEmpty) {
    Load({CameraObject(),
          {{"id", 60}, {"name", "Ring"}, {"position", {0, 0, 6}}, {"scale", 0.01},
           {"components", {{{"type", "Canvas"}, {"mode", "World"}}}},
           {"children", {{{"id", 61}, {"name", "Fill"},
                          {"components", {{{"type", "UIImage"}, {"size", {200, 200}}, {"shape", "Ring"}, {"fillMethod", "Radial"},
                                           {"fillAmount", 0.25}, {"fillOrigin", "Top"}}}}}}}}});
    const RenderFrame& f = Build(nullptr, &Atlas());
    ASSERT_EQ(f.world.size(), 6u);
    // The quad keeps its full size at a quarter fill; the fraction travels in the vertices instead
    // of cutting the geometry.
    for (const UiVertex& v : f.world) {
        EXPECT_EQ(v.shape[0], UiVertex::Ring);
        EXPECT_EQ(v.fill[0], 3);  // radial
        EXPECT_FLOAT_EQ(v.fill[3], 0.25f);
        EXPECT_NEAR(std::abs(v.position[0]), 1, 1e-4) << "2 m across at 100 canvas units a metre";
    }
    t.scene().FindById(61)->GetComponent<eng::UIImage>()->SetFillAmount(0);
    EXPECT_TRUE(Build(nullptr, &Atlas()).world.empty());
}

TEST_F(RenderFixture, ALabelThatFacesTheCameraIsSquareToTheView) {
    json camera = CameraObject();
    camera["position"] = {0, 8, -6};
    camera["rotation"] = {50, 30, 0};
    Load({camera,
          {{"id", 60}, {"name", "Label"}, {"position", {3, 2, 4}}, {"scale", 0.01}, {"rotation", {0, 90, 0}},
           {"components", {{{"type", "Canvas"}, {"mode", "World"}, {"faceCamera", true}}}},
           {"children", {{{"id", 61}, {"name", "Back"}, {"components", {{{"type", "UIImage"}, {"size", {100, 50}}}}}}}}}});
    const RenderFrame& f = Build(nullptr, &Atlas());
    ASSERT_EQ(f.world.size(), 6u);
    const eng::Vec3 a(f.world[0].position[0], f.world[0].position[1], f.world[0].position[2]);
    const eng::Vec3 b(f.world[1].position[0], f.world[1].position[1], f.world[1].position[2]);
    const eng::Vec3 c(f.world[2].position[0], f.world[2].position[1], f.world[2].position[2]);
    // Two edges of the first triangle give the label's normal. The sign is dropped because it
    // depends only on the winding.
    const eng::Vec3 normal = glm::normalize(glm::cross(b - a, c - a));
    EXPECT_NEAR(std::abs(glm::dot(normal, f.cameraForward)), 1, 1e-4);
    // No absolute value here: a mirrored label would give -1 and must fail.
    EXPECT_NEAR(glm::dot(glm::normalize(b - a), f.cameraRight), 1, 1e-4) << "the label reads left to right";
}

TEST_F(RenderFixture, EscapeClicksTheTopmostShowingButton) {
    auto button = [](int id, eng::Vec3 at) {
        return json{{"id", id}, {"name", "Button" + std::to_string(id)}, {"position", {at.x, at.y, 0}},
                    {"components", {{{"type", "UIImage"}, {"size", {100, 100}}},
                                    {{"type", "UIButton"}, {"target", "#9"}, {"operation", "Play"}},
                                    {{"type", "KeyShortcut"}, {"key", "Escape"}}}}};
    };
    // Sort order 1 puts the panel above the HUD's 0, but it starts inactive.
    json panel = Hud({button(71, {0, 0, 0})}, 1, 70);
    panel["active"] = false;
    Load({{{"id", 9}, {"name", "Confetti"}, {"components", {{{"type", "ParticleEffect"}}}}},
          Hud({button(51, {-800, 400, 0}),
               {{"id", 52}, {"name", "Plain"}, {"components", {{{"type", "UIImage"}}, {{"type", "UIButton"}, {"target", "#9"}, {"operation", "Play"}}}}}}),
          panel});
    // Button 52 has no shortcut and 71 sits in the hidden panel, which leaves 51.
    EXPECT_EQ(eng::ButtonForKey(t.scene(), eng::ShortcutKey::Escape), t.scene().FindById(51)->GetComponent<eng::UIButton>());
    EXPECT_EQ(eng::ButtonForKey(t.scene(), eng::ShortcutKey::Space), nullptr);
    t.scene().FindById(70)->SetActive(true);
    EXPECT_EQ(eng::ButtonForKey(t.scene(), eng::ShortcutKey::Escape), t.scene().FindById(71)->GetComponent<eng::UIButton>());
    // A button that cannot be clicked does not swallow the key; the search goes on to the canvas
    // below.
    t.scene().FindById(71)->GetComponent<eng::UIButton>()->interactable = false;
    EXPECT_EQ(eng::ButtonForKey(t.scene(), eng::ShortcutKey::Escape), t.scene().FindById(51)->GetComponent<eng::UIButton>());
}

TEST(GlyphAtlas, LaysOutLinesWhereTheirAlignmentSays) {
    const GlyphAtlas& atlas = Atlas();
    ASSERT_TRUE(atlas.Has(U'€'));
    EXPECT_GT(atlas.Measure("1,000,000", 40), atlas.Measure("1,000", 40));
    EXPECT_NEAR(atlas.Measure("88", 80), 2 * atlas.Measure("88", 40), 0.01f);

    const eng::Vec2 box{400, 100};
    // Bounding box of the laid-out quads. The box is centred on the origin, so its sides are at x
    // = -200 and 200.
    auto extent = [&](const char* text, TextAlign align) {
        std::vector<TextQuad> q;
        atlas.Layout(text, 40, align, box, q);
        eng::Vec2 lo(1e9f), hi(-1e9f);
        for (const TextQuad& g : q) {
            lo = glm::min(lo, g.min);
            hi = glm::max(hi, g.max);
        }
        return std::make_pair(lo, hi);
    };
    EXPECT_NEAR(extent("Hello", TextAlign::Left).first.x, -200, 4);
    EXPECT_NEAR(extent("Hello", TextAlign::Right).second.x, 200, 4);
    const auto centred = extent("Hello", TextAlign::Center);
    // The two edges sum to twice the centre, so a tolerance of 4 allows 2 units off the middle.
    EXPECT_NEAR(centred.first.x + centred.second.x, 0, 4);
    // Two lines stand one above the other round the box's middle.
    const auto two = extent("Hi\nHi", TextAlign::Center);
    // One line at size 40 would not span 60 units, so this fails if the break is ignored.
    EXPECT_GT(two.second.y - two.first.y, 60);
    EXPECT_NEAR(two.second.y + two.first.y, 0, 12);

    std::vector<TextQuad> q;
    // The first three bytes encode one UTF-8 character, and 0xFF is never valid in UTF-8, so four
    // bytes give two quads.
    atlas.Layout("\xE4\xB8\xAD\xFF", 40, TextAlign::Center, box, q);
    EXPECT_EQ(q.size(), 2u) << "a character the font lacks and a broken byte still take a place each";
}

}  // namespace
}  // namespace app::test
