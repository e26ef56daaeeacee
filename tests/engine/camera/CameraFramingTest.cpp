/*
 * Checks how a CameraFraming fits a camera's pose to the shape of the screen. Narrowness turns an
 * aspect into a number from 0 (wide) to 1 (narrow), Frame uses that number to change pitch, field
 * of view and distance around a focus, and Confine then slides the result to respect the ground
 * limits. These steps are tested on bare components with poses built by hand. The ViewFramer tests
 * load a camera from a level instead and call Update once per frame, since the framer carries its
 * easing from one call to the next.
 */
#include "engine/camera/Camera.h"
#include "engine/camera/CameraFraming.h"
#include "engine/camera/CameraModule.h"
#include "engine/level/LevelError.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace eng::test {
namespace {

using nlohmann::json;

// A view like the park's: 33 m up and 33 m back from the focus, pitched 36 degrees down, a
// 30 degree vertical angle.
CameraPose ParkPose(Vec3 focus = {0, 0, 0}) {
    CameraPose p;
    // Equal height and distance put the focus 45 degrees down, 9 degrees below the centre of a
    // view pitched 36. Frame therefore has to move the camera to bring the focus to the height it
    // is asked for.
    p.position = focus + Vec3(0, 33, -33);
    p.rotation = glm::angleAxis(glm::radians(36.0f), kRight);
    p.fieldOfView = 30;
    return p;
}

// In radians, with 0 looking along +z. Pitch below is in degrees and positive when looking down,
// so ParkPose gives 36.
float Heading(const CameraPose& p) { return std::atan2(p.forward().x, p.forward().z); }
float Pitch(const CameraPose& p) { return glm::degrees(std::asin(-p.forward().y)); }

void PhoneRule(CameraFraming& f) {
    f.widePitchRaise = 4;
    f.narrowPitchRaise = 10;
    f.narrowFieldOfViewScale = 1.5f;
    f.wideSpanScale = 0.9f;
    f.narrowSpanScale = 0.95f;
    f.focusScreenHeight = 0.6f;
}

TEST(CameraFraming, NarrownessRunsFromTheWideShapeToTheNarrowOneEvenlyInTheLogOfTheAspect) {
    const CameraFraming f;
    EXPECT_EQ(f.Narrowness(2.4f), 0);
    EXPECT_EQ(f.Narrowness(16.0f / 9), 0);
    // 16:9 and 9:16 are reciprocals, so their logs lie equally far from that of a square, which is
    // 0. Blending the plain aspect would give about 0.64 here.
    EXPECT_NEAR(f.Narrowness(1), 0.5f, 1e-6) << "square is halfway between 16:9 and 9:16";
    EXPECT_EQ(f.Narrowness(9.0f / 16), 1);
    // 390:844 is about 0.46, narrower than 9:16, and stays at 1 just as 2.4 stays at 0 on the wide
    // side.
    EXPECT_EQ(f.Narrowness(390.0f / 844), 1);
}

// Whatever the screen, the view keeps its heading (the stick pushes the way the picture faces)
// and shows the focus where it was asked to, at the span the rule sets.
TEST(CameraFraming, FramingKeepsTheHeadingAndTheFocusOnScreenAtEveryShape) {
    CameraFraming f;
    PhoneRule(f);
    const Vec3 focus{4, 0, -6};
    for (float heading : {0.0f, 35.0f, -120.0f}) {
        CameraPose pose = ParkPose(focus);
        const Quat turn = glm::angleAxis(glm::radians(heading), kUp);
        // Position and rotation take the same turn about the focus, so the focus keeps its place
        // in the unframed view and only the heading differs between the cases.
        pose.position = focus + turn * (pose.position - focus);
        pose.rotation = turn * pose.rotation;
        for (float narrowness : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "heading " << heading << ", narrowness " << narrowness);
            const CameraPose framed = f.Frame(pose, focus, 0.6f, narrowness);
            EXPECT_NEAR(Heading(framed), Heading(pose), 1e-4);
            // The raise runs from 4 to 10 degrees, giving pitches of 40, 43 and 46 for the three
            // narrowness values. The field of view below goes 30, 37.5 and 45.
            EXPECT_NEAR(Pitch(framed), 36 + 4 + 6 * narrowness, 1e-3);
            EXPECT_NEAR(framed.fieldOfView, 30 * (1 + 0.5f * narrowness), 1e-4);
            const FramedView view{framed, 1};
            const Vec3 s = view.WorldToScreen(focus, {0, 0, 1, 1});
            EXPECT_NEAR(s.x, 0.5f, 1e-4);
            EXPECT_NEAR(s.y, 0.6f, 1e-4);
            // The span is the height of the view at the focus's depth, 2 * depth * tan(half the
            // vertical angle). The depth is measured along the view direction and is about 46.1 m
            // here, so the span is about 24.7 m.
            const float span0 = 2 * glm::dot(focus - pose.position, pose.forward()) * std::tan(glm::radians(15.0f));
            // The z that WorldToScreen returns serves as the depth of the focus in the framed
            // view.
            const float span = 2 * s.z * std::tan(glm::radians(framed.fieldOfView) * 0.5f);
            // Pitch and field of view have both changed by now, so the ratio holds only if the
            // distance was chosen to make up for them.
            EXPECT_NEAR(span / span0, 0.9f + 0.05f * narrowness, 1e-3);
        }
    }
}

TEST(CameraFraming, APoseThatDoesNotLookDownIsShownAsItIs) {
    CameraFraming f;
    PhoneRule(f);
    CameraPose level;
    level.position = {0, 2, 0};
    // Narrowness 1 asks for the strongest change the rule has, yet position and field of view must
    // come back exactly as given.
    const CameraPose framed = f.Frame(level, {0, 0, 10}, 0.6f, 1);
    EXPECT_EQ(framed.position, level.position);
    EXPECT_EQ(framed.fieldOfView, level.fieldOfView);
}

// Near the park's fence the view slides back over the ground rather than show what lies past
// it, but never so far that the focus leaves the middle of the screen.
TEST(CameraFraming, ConfiningSlidesTheViewOverTheGroundAndKeepsTheFocusInView) {
    CameraFraming f;
    PhoneRule(f);
    // The limits are ground coordinates, x first and z second.
    f.groundMin = {-30, -30};
    f.groundMax = {30, 30};
    struct Case {
        Vec3 focus;
        bool slides;
    };
    // The first focus is far enough inside to need no slide. The second is near the far edge the
    // camera looks towards, the third near the side edge, so each axis is tried by itself.
    for (const Case& c : {Case{{0, 0, -6}, false}, Case{{0, 0, 18}, true}, Case{{27, 0, 0}, true}}) {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus.x << ", " << c.focus.z);
        // Narrowness 0 agrees with the 16:9 aspect given to Confine, as that shape counts as fully
        // wide.
        const CameraPose framed = f.Frame(ParkPose(c.focus), c.focus, 0.6f, 0);
        const CameraPose confined = f.Confine(framed, c.focus, 16.0f / 9);
        // A move of up to 0.1 m still counts as not sliding.
        EXPECT_EQ(glm::distance(framed.position, confined.position) > 0.1f, c.slides);
        EXPECT_EQ(confined.position.y, framed.position.y) << "slides level";
        EXPECT_EQ(confined.rotation, framed.rotation);
        const Vec3 s = FramedView{confined, 16.0f / 9}.WorldToScreen(c.focus, {0, 0, 1, 1});
        EXPECT_GE(s.x, 0.1f - 1e-3f);
        EXPECT_LE(s.x, 0.9f + 1e-3f);
        EXPECT_GE(s.y, 0.1f - 1e-3f);
        EXPECT_LE(s.y, 0.9f + 1e-3f);
    }
}

// A framing a level gets wrong is named with the field at load, not drawn oddly later.
TEST(CameraFraming, BadFieldsAreLoadErrorsNamingTheField) {
    struct Case {
        json fields;
        const char* names;
    };
    // Most of these break a rule between two values: a wideAspect of 0.5 lies below the default
    // narrow shape of 9:16, and a groundMax x of 5 lies below the groundMin x of 10 although z is
    // in order. In that case the error has to name groundMax.
    for (const Case& c : {Case{{{"wideAspect", 0.5}}, "wideAspect"}, Case{{{"narrowSpanScale", 0}}, "narrowSpanScale"},
                          Case{{{"focusScreenHeight", 0.95}}, "focusScreenHeight"}, Case{{{"groundMin", {10, 0}}, {"groundMax", {5, 5}}}, "groundMax"},
                          Case{{{"maxPitch", 90}}, "maxPitch"}}) {
        TestRuntime t;
        RegisterCameraComponents(t.runtime.registry());
        json framing = c.fields;
        framing["type"] = "CameraFraming";
        // Stays in place if the load wrongly succeeds, so the checks below fail and print it.
        std::string error = "no error";
        try {
            t.LoadLevel({{"format", 1},
                         {"scene", "Framing"},
                         {"objects", {{{"id", 1}, {"name", "Main"}, {"components", {{{"type", "Camera"}}, framing}}}}}},
                        "levels/Framing.json");
        } catch (const LevelError& e) {
            error = e.what();
        }
        // The file name comes from LoadLevel's second argument, and the message must hold it as
        // well as the field.
        EXPECT_NE(error.find("levels/Framing.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
}

class ViewFramerTest : public ::testing::Test {
protected:
    TestRuntime t;
    // Only the narrow pitch raise is set, so ParkPose's 36 degrees stay as they are on a wide
    // screen and become 48 on a narrow one.
    void SetUp() override {
        RegisterCameraComponents(t.runtime.registry());
        t.LoadLevel({{"format", 1},
                     {"scene", "Framing"},
                     {"objects",
                      {{{"id", 1},
                        {"name", "Main"},
                        {"components",
                         {{{"type", "Camera"}, {"fieldOfView", 30}},
                          {{"type", "CameraFraming"}, {"narrowPitchRaise", 12}, {"settleTime", 0.2}}}}}}}});
    }
    // Looks the camera up by name on each call and does not check the result, so the level must
    // hold an object named Main with a Camera.
    Camera& Cam() { return *t.scene().FindByName("Main")->GetComponent<Camera>(); }
};

// The first picture is settled; turning the phone eases into the new framing instead of jumping.
TEST_F(ViewFramerTest, StartsSettledAndEasesWhenTheScreenTurns) {
    ViewFramer framer;
    const Viewport landscape{0, 0, 1280, 720}, portrait{0, 0, 720, 1280};
    // A new framer has nothing to ease from, so its first Update already gives the full 36 + 12
    // degrees.
    EXPECT_NEAR(Pitch(framer.Update(Cam(), ParkPose(), std::nullopt, portrait, 1.0 / 60).pose), 48, 1e-3);
    ViewFramer turned;
    EXPECT_NEAR(Pitch(turned.Update(Cam(), ParkPose(), std::nullopt, landscape, 1.0 / 60).pose), 36, 1e-3);
    // This framer last showed landscape, so one 1/60 s step may cover only a small part of the 12
    // degrees.
    const float first = Pitch(turned.Update(Cam(), ParkPose(), std::nullopt, portrait, 1.0 / 60).pose);
    EXPECT_GT(first, 36.1f);
    EXPECT_LT(first, 38) << "one frame in, most of the turn is still to come";
    // 120 frames are 2 s, ten times the settleTime of 0.2, which leaves no visible rest of the
    // turn.
    for (int i = 0; i < 120; ++i) turned.Update(Cam(), ParkPose(), std::nullopt, portrait, 1.0 / 60);
    EXPECT_NEAR(Pitch(turned.Update(Cam(), ParkPose(), std::nullopt, portrait, 1.0 / 60).pose), 48, 1e-2);
}

TEST_F(ViewFramerTest, WithoutAFramingTheCameraShowsItsOwnPose) {
    // The component stays on the object but is disabled, which must count the same as having none.
    t.scene().FindByName("Main")->GetComponent<CameraFraming>()->SetEnabled(false);
    ViewFramer framer;
    const FramedView v = framer.Update(Cam(), ParkPose(), std::nullopt, {0, 0, 720, 1280}, 1.0 / 60);
    EXPECT_EQ(v.pose.position, ParkPose().position);
    // The aspect still comes from the viewport, 720 / 1280 = 0.5625, even though the pose is left
    // alone.
    EXPECT_NEAR(v.aspect, 720.0f / 1280, 1e-6);
}

}  // namespace
}  // namespace eng::test
