/*
 * Runs small levels written as inline JSON through a test runtime and checks how UI elements
 * respond to pointers, sit on screens of different shapes and animate. The fixture registers the
 * component types before a test loads a level, since the level names its components by type
 * string. The input tests then send pointer events, run frames and read a counter that the
 * button's operation raises. The layout tests ask the canvas for rectangles and conversions
 * directly, with viewports they make up themselves. The world canvas test builds its own runtimes
 * instead of using the fixture's.
 */
#include "engine/camera/Camera.h"
#include "engine/camera/CameraModule.h"
#include "engine/input/InputModule.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Joystick.h"
#include "engine/level/LevelError.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIModule.h"
#include "engine/ui/UIText.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using nlohmann::json;

// Stands in for game code that a button can call. A level reaches it through the type name
// "Counter" and the operation name "Bump", so both strings must match the ones in ButtonLevel.
struct Counter : Component {
    int bumps = 0;
    void Fields(FieldBinder& b) override { b.Operation("Bump", [this] { ++bumps; }); }
};

// The braces become a JSON object because each inner pair starts with a string. Lists of objects
// are passed in through json::array, which keeps them arrays whatever they hold.
json Level(json objects) { return {{"format", 1}, {"scene", "UI"}, {"objects", std::move(objects)}}; }

// A screen canvas with a 200 x 100 button in the middle wired to Counter.Bump, a label, and a
// joystick covering the rest of the screen.
json ButtonLevel(const char* operation = "Bump") {
    // The order here matters to ButtonWiringIsCheckedAtLoad, which addresses entries by index:
    // Target is object 0, Canvas object 1, Button its child 0, and UIButton that child's component
    // 1.
    return Level(json::array({
        {{"id", 9}, {"name", "Target"}, {"components", json::array({{{"type", "Counter"}}})}},
        {{"id", 1},
         {"name", "Canvas"},
         {"components", json::array({{{"type", "Canvas"}}})},
         {"children", json::array({
                          {{"id", 2},
                           {"name", "Button"},
                           {"components", json::array({{{"type", "UIImage"}, {"size", {200, 100}}},
                                                       {{"type", "UIButton"},
                                                        {"target", {{"object", 9}, {"component", "Counter"}}},
                                                        {"operation", operation}}})}},
                          {{"id", 3},
                           {"name", "Price"},
                           {"position", {0, -200, 0}},
                           {"components", json::array({{{"type", "UIText"}, {"text", "$30"}}})}},
                      })}},
        {{"id", 4}, {"name", "Stick"}, {"components", json::array({{{"type", "Joystick"}}})}},
    }));
}

class UITest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for every test, so registrations, the loaded scene and the
    // bump count don't carry over.
    TestRuntime t;
    void SetUp() override {
        RegisterUIComponents(t.runtime.registry());
        RegisterInputComponents(t.runtime.registry());
        RegisterCameraComponents(t.runtime.registry());
        t.runtime.registry().Add<Counter>("Counter");
    }
    // The result is dereferenced straight away, so the name must be in the loaded level and its
    // object not yet destroyed.
    SceneObject& Obj(const char* name) { return *t.scene().FindByName(name); }
    int Bumps() { return Obj("Target").GetComponent<Counter>()->bumps; }
    InputSystem& Input() { return t.runtime.System<InputSystem>(); }
    // Returns the loader's message, or "no error" when the level loads, so a search for the
    // expected text fails in that case too. Exceptions other than LevelError pass through and fail
    // the test.
    std::string ErrorOf(const json& level) {
        try {
            t.LoadLevel(level, "levels/UI.json");
        } catch (const LevelError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(UITest, ButtonCallsItsOperationOnClickAndOnAPressReleasedOverIt) {
    t.LoadLevel(ButtonLevel());
    auto& button = *Obj("Button").GetComponent<UIButton>();
    auto& stick = *Obj("Stick").GetComponent<Joystick>();
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(Bumps(), 1);
    EXPECT_EQ(Obj("Price").GetComponent<UIText>()->text(), "$30");

    // A press that starts on the button belongs to it: the joystick under it stays still.
    Input().PointerDown({960, 540});
    // Still on the button: it is 200 wide around x = 960, so it reaches to 1060. The same 50 pixel
    // move further down does steer the joystick, which shows the zero direction here comes from
    // the button holding the press.
    Input().PointerMove({1010, 540});
    t.Frames(1);
    EXPECT_EQ(stick.Direction(), Vec2(0, 0));
    EXPECT_EQ(Bumps(), 1) << "a click needs the release";
    Input().PointerUp({1010, 540});
    t.Frames(1);
    EXPECT_EQ(Bumps(), 2);

    // Sliding off before letting go cancels it.
    Input().PointerDown({960, 540});
    // 360 pixels below the centre, far outside the button's half height of 50. Press, slide and
    // release all arrive before a frame runs, so the cancel must also hold within one frame.
    Input().PointerMove({960, 900});
    Input().PointerUp({960, 900});
    t.Frames(1);
    EXPECT_EQ(Bumps(), 2);

    // A press elsewhere steers the joystick and clicks nothing.
    Input().PointerDown({300, 800});
    Input().PointerMove({350, 800});
    t.Frames(1);
    EXPECT_GT(stick.Horizontal(), 0);
    Input().PointerUp({350, 800});
    t.Frames(1);
    EXPECT_EQ(Bumps(), 2);

    // Disabling has to stop both ways in, the direct call and the pointer.
    button.SetEnabled(false);
    EXPECT_FALSE(button.Click());
    Input().PointerDown({960, 540});
    Input().PointerUp({960, 540});
    t.Frames(1);
    EXPECT_EQ(Bumps(), 2) << "a disabled button takes no clicks";
}

TEST_F(UITest, ButtonWiringIsCheckedAtLoad) {
    EXPECT_NE(ErrorOf(ButtonLevel("Bmup")).find(
                  "levels/UI.json: /objects/1/children/0/components/1/operation: expected an operation of Counter (it has none named Bmup)"),
              std::string::npos)
        << ErrorOf(ButtonLevel("Bmup"));
    // Only the target goes; the operation name stays valid, so the error must be about the missing
    // reference.
    json noTarget = ButtonLevel();
    noTarget["objects"][1]["children"][0]["components"][1].erase("target");
    EXPECT_NE(ErrorOf(noTarget).find("/objects/1/children/0/components/1/target: expected a component reference"), std::string::npos);
}

TEST_F(UITest, AnchoredElementsKeepTheirDistanceToTheEdgesOnAnyScreen) {
    // Each element sits 50 canvas units in from the edges its anchor names, at 1920 x 1080.
    t.LoadLevel(Level(json::array({
        {{"id", 1},
         {"name", "Canvas"},
         {"components", json::array({{{"type", "Canvas"}, {"referenceResolution", {1920, 1080}}, {"match", 0.5}}})},
         {"children", json::array({
                          {{"id", 2}, {"name", "Top"}, {"position", {0, 490, 0}}, {"components", json::array({{{"type", "UIImage"}, {"anchor", "Top"}}})}},
                          {{"id", 3}, {"name", "TopLeft"}, {"position", {-910, 490, 0}}, {"components", json::array({{{"type", "UIImage"}, {"anchor", "TopLeft"}}})}},
                          {{"id", 4}, {"name", "BottomRight"}, {"position", {910, -490, 0}}, {"components", json::array({{{"type", "UIImage"}, {"anchor", "BottomRight"}}})}},
                          {{"id", 5}, {"name", "Middle"}, {"position", {0, 0, 0}}, {"components", json::array({{{"type", "UIImage"}}})}},
                      })}},
    })));
    // With the reference height of 1080 the top edge is at canvas y = 540, so Top at 490 is 50
    // units in; TopLeft at x = -910 is likewise 50 from the edge at -960. Canvas y grows upward,
    // screen y downward.
    const Canvas& canvas = *Obj("Canvas").GetComponent<Canvas>();
    auto rect = [&](const char* name, const Viewport& vp) {
        return canvas.ElementScreenRect(*Obj(name).GetComponent<UIElement>(), vp);
    };
    // The reference size, its double, a wider screen and a portrait one. The last two change the
    // aspect ratio, where plain scaling without anchors would miss the edges.
    for (const Viewport vp : {Viewport{0, 0, 1920, 1080}, Viewport{0, 0, 3840, 2160}, Viewport{0, 0, 2560, 1080},
                              Viewport{0, 0, 1080, 1920}}) {
        // The scale comes from the canvas under test, so the loop checks distances relative to it;
        // the 3840 x 2160 check after the loop pins one value on its own.
        const float s = canvas.ScaleFactor(vp);
        SCOPED_TRACE(std::to_string(vp.width) + "x" + std::to_string(vp.height));
        EXPECT_NEAR(rect("Top", vp).center.y, 50 * s, 1e-2);
        EXPECT_NEAR(rect("Top", vp).center.x, vp.width / 2, 1e-2);
        EXPECT_NEAR(rect("TopLeft", vp).center.x, 50 * s, 1e-2);
        EXPECT_NEAR(rect("TopLeft", vp).center.y, 50 * s, 1e-2);
        EXPECT_NEAR(rect("BottomRight", vp).center.x, vp.width - 50 * s, 1e-2);
        EXPECT_NEAR(rect("BottomRight", vp).center.y, vp.height - 50 * s, 1e-2);
        // The level gives no size, so this relies on an image being 100 units wide by default.
        EXPECT_NEAR(rect("Middle", vp).size.x, 100 * s, 1e-3);

        // The screen-to-canvas conversion undoes the layout.
        const auto& top = *Obj("Top").GetComponent<UIElement>();
        const auto back = canvas.ScreenToCanvas(rect("Top", vp).center, vp);
        ASSERT_TRUE(back.has_value());
        // Compared with ElementPosition, not the level's y of 490, because an anchored element's
        // canvas position depends on the viewport.
        EXPECT_NEAR(back->x, canvas.ElementPosition(top, vp).x, 1e-3);
        EXPECT_NEAR(back->y, canvas.ElementPosition(top, vp).y, 1e-3);
    }
    EXPECT_FLOAT_EQ(canvas.ScaleFactor({0, 0, 3840, 2160}), 2.0f);

    // Safe-area bands (a notch on the left, a rounded top) push anchored elements in by as
    // much; an element anchored to the middle stays put.
    Viewport notched{0, 0, 1920, 1080};
    notched.safeTop = 30;
    notched.safeLeft = 90;
    EXPECT_NEAR(rect("TopLeft", notched).center.x, 90 + 50, 1e-2);
    EXPECT_NEAR(rect("TopLeft", notched).center.y, 30 + 50, 1e-2);
    EXPECT_NEAR(rect("Top", notched).center.y, 30 + 50, 1e-2);
    // The middle of the span from 90 to 1920 is 1005, not 960.
    EXPECT_NEAR(rect("Top", notched).center.x, (90 + 1920) / 2.0f, 1e-2) << "centred in the safe part";
    EXPECT_NEAR(rect("BottomRight", notched).center.x, 1920 - 50, 1e-2);
    EXPECT_NEAR(rect("Middle", notched).center.x, 960, 1e-2);
}

TEST_F(UITest, WorldCanvasPointsRoundTripThroughTheScreenAlsoWhenFacingTheCamera) {
    for (bool face : {false, true}) {
        // A fresh runtime for each pass has its own registry, so the types this level uses are
        // registered again.
        TestRuntime w;
        RegisterUIComponents(w.runtime.registry());
        RegisterCameraComponents(w.runtime.registry());
        // The camera stands off to the side and looks back at the canvas along -X. Without
        // faceCamera the canvas is turned toward it in the level; with it the canvas is left
        // edge-on and must turn itself.
        w.LoadLevel(Level(json::array({
            {{"id", 1}, {"name", "Cam"}, {"position", {10, 0, 0}}, {"rotation", {0, -90, 0}}, {"components", json::array({{{"type", "Camera"}}})}},
            {{"id", 2},
             {"name", "Canvas"},
             {"scale", 0.01},
             {"rotation", face ? json{0, 0, 0} : json{0, -90, 0}},
             {"components", json::array({{{"type", "Canvas"}, {"mode", "World"}, {"faceCamera", face}}})},
             {"children", json::array({{{"id", 3}, {"name", "Icon"}, {"position", {100, 50, 0}},
                                        {"components", json::array({{{"type", "UIImage"}}})}}})}},
        })));
        const Camera& cam = *w.scene().FindByName("Cam")->GetComponent<Camera>();
        const Canvas& canvas = *w.scene().FindByName("Canvas")->GetComponent<Canvas>();
        const auto& icon = *w.scene().FindByName("Icon")->GetComponent<UIElement>();
        const Viewport vp{0, 0, 1920, 1080};

        // Column 3 of the matrix is its translation, the element's position in the world. At scale
        // 0.01 the local (100, 50) lies 1 unit sideways and 0.5 up from the canvas origin. The
        // camera is passed because a facing canvas takes its orientation from it.
        const Vec3 world(canvas.ElementToWorld(icon, &cam)[3]);
        const Vec3 px = cam.WorldToScreen(world, vp);
        EXPECT_GT(px.x, 960) << "local +x shows to the right, face " << face;
        EXPECT_LT(px.y, 540) << "local +y shows higher, face " << face;
        // The answer must come back in canvas units, 100 and 50, and with the same camera, or the
        // two directions would use different orientations.
        const auto local = canvas.ScreenToCanvas(Vec2(px.x, px.y), vp, &cam);
        ASSERT_TRUE(local.has_value());
        EXPECT_NEAR(local->x, 100, 1e-2);
        EXPECT_NEAR(local->y, 50, 1e-2);
        EXPECT_FALSE(canvas.ScreenToCanvas({960, 540}, vp, nullptr).has_value()) << "a world canvas needs a camera";
    }
}

TEST_F(UITest, FillTweenRunsOnTheLoopClampsAndDiesWithTheImage) {
    t.LoadLevel(ButtonLevel());
    auto& image = *Obj("Button").GetComponent<UIImage>();
    image.SetFillAmount(-3);
    EXPECT_EQ(image.fillAmount(), 0);

    bool done = false;
    // Clamping the target to 1 before the tween starts is what gives 0.5 after 30 of 60 frames.
    // Were only the result clamped, a run toward 5 would be at 2.5 by then and show 1.
    image.TweenFill(5, 1.0).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    t.Frames(30);
    EXPECT_NEAR(image.fillAmount(), 0.5f, 1e-4);
    t.Frames(30);
    EXPECT_EQ(image.fillAmount(), 1.0f) << "the target is clamped";
    EXPECT_TRUE(done);

    done = false;
    // The handle is kept so the tween can be asked about after its image is gone.
    Tween back = image.TweenFill(0, 1.0).OnComplete([&] { done = true; });
    t.Frames(10);
    t.runtime.Destroy(Obj("Button"));
    // Together with the 10 frames before, this runs past the tween's one second, so a tween that
    // outlived the image would have completed and set done.
    t.Frames(60);
    EXPECT_FALSE(back.IsActive());
    EXPECT_FALSE(done);
}

}  // namespace
}  // namespace eng::test
