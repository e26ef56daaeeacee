/*
 * Checks how the joystick component turns pointer, key and scripted input into a direction no
 * longer than 1. Tests load a level holding one joystick, feed the InputSystem, step a frame and
 * read the stick back. The scripted stick stands in for a finger, so the table of settings can
 * give exact raw values, while the pointer tests also follow where the background and handle are
 * drawn.
 */
#include "engine/input/InputModule.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Joystick.h"
#include "engine/level/LevelError.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using nlohmann::json;

// One joystick with the given settings on its own object.
class JoystickTest : public ::testing::Test {
protected:
    TestRuntime t;
    // Taken by value because the type is added to the settings before they go into the level.
    void Load(json settings = json::object()) {
        RegisterInputComponents(t.runtime.registry());
        settings["type"] = "Joystick";
        t.LoadLevel({{"format", 1},
                     {"scene", "Stick"},
                     {"objects", json::array({{{"id", 1}, {"name", "Stick"}, {"components", json::array({settings})}}})}});
    }
    Joystick& Stick() { return *t.scene().FindByName("Stick")->GetComponent<Joystick>(); }
    InputSystem& Input() { return t.runtime.System<InputSystem>(); }
};

TEST_F(JoystickTest, DeadZoneSnappingAndLengthTable) {
    const struct {
        json settings;
        Vec2 raw;
        Vec2 expected;
    } cases[] = {
        {{{"deadZone", 0.2}}, {0.1f, 0.1f}, {0, 0}},               // inside the dead zone
        {{{"deadZone", 0.2}}, {0.5f, 0}, {0.5f, 0}},               // past it the value is kept, not rescaled
        {json::object(), {3, 4}, {0.6f, 0.8f}},                    // a finger past the rim reads a full push
        {{{"snapX", true}}, {0.3f, 0.6f}, {0.85749f, 0.51450f}},  // 63° from horizontal: sideways enough, 1 then held to length 1
        {{{"snapX", true}}, {0.1f, 0.6f}, {0, 0.6f}},              // near vertical: horizontal snaps to 0
        {{{"snapY", true}}, {0.6f, 0.1f}, {0.6f, 0}},              // near horizontal: vertical snaps to 0
        {{{"snapY", true}}, {0.6f, -0.3f}, {0.51449f, -0.85749f}}, // snapped to -1, then held to length 1
        {{{"snapX", true}, {"snapY", true}}, {0.4f, 0.4f}, {0.70711f, 0.70711f}},  // snapped diagonal is no faster
        {{{"axes", "Horizontal"}}, {0.3f, 0.9f}, {0.3f, 0}},
    };
    // Each row gets its own runtime, so neither settings nor input carry over. Snapping comes
    // before the length limit: raw (0.3, 0.6) with snapX becomes (1, 0.6), whose length is
    // 1.16619, and dividing by that gives (0.85749, 0.51450).
    for (const auto& c : cases) {
        TestRuntime fresh;
        RegisterInputComponents(fresh.runtime.registry());
        // A copy, since the table is const and the failure messages print the row's settings as
        // written.
        json s = c.settings;
        s["type"] = "Joystick";
        fresh.LoadLevel({{"format", 1}, {"scene", "S"}, {"objects", json::array({{{"id", 1}, {"components", json::array({s})}}})}});
        fresh.runtime.System<InputSystem>().SetScriptedStick(c.raw);
        fresh.Frames(1);
        auto& stick = *fresh.scene().FindById(1)->GetComponent<Joystick>();
        EXPECT_NEAR(stick.Horizontal(), c.expected.x, 1e-4) << c.settings.dump() << " raw " << c.raw.x << "," << c.raw.y;
        EXPECT_NEAR(stick.Vertical(), c.expected.y, 1e-4) << c.settings.dump() << " raw " << c.raw.x << "," << c.raw.y;
        EXPECT_LE(glm::length(stick.Direction()), 1.0f + 1e-6f);
    }
}

TEST_F(JoystickTest, KeyboardDiagonalWalksNoFasterThanAFullStick) {
    Load();
    Input().SetKey(Key::W, true);
    Input().SetKey(Key::Right, true);
    t.Frames(1);
    // Both axes are pushed fully, and (1, 1) is scaled back to about (0.707, 0.707).
    EXPECT_NEAR(glm::length(Stick().Direction()), 1.0f, 1e-5);
    EXPECT_NEAR(Stick().Horizontal(), Stick().Vertical(), 1e-6);
    Input().SetKey(Key::Left, true);  // right and left cancel
    // No frame is stepped after the last key, so Direction has to work from the keys as they are
    // at the call.
    EXPECT_EQ(Stick().Direction(), Vec2(0, 1));
}

TEST_F(JoystickTest, FloatingStickStartsWhereTheFingerGoesDown) {
    Load({{"radius", 100}, {"handleRange", 1}});
    Input().PointerDown({500, 700});
    // 50 right and 50 up on a radius of 100 read 0.5 on both axes. Screen y grows downwards, so
    // going from 700 to 650 counts as up.
    Input().PointerMove({550, 650});
    t.Frames(1);
    EXPECT_TRUE(Input().PointerHeld());
    EXPECT_NEAR(Stick().Horizontal(), 0.5f, 1e-6);
    EXPECT_NEAR(Stick().Vertical(), 0.5f, 1e-6) << "dragging up the screen pushes the stick up";
    EXPECT_TRUE(Stick().handleVisible());
    EXPECT_EQ(Stick().backgroundPosition(), Vec2(500, 700));
    EXPECT_EQ(Stick().handlePosition(), Vec2(550, 650));

    Input().PointerMove({900, 700});  // far past the rim: the handle stays on it
    t.Frames(1);
    EXPECT_EQ(Stick().Direction(), Vec2(1, 0));
    // The finger is 400 from the start, but the handle stops at the radius: 500 + 100 = 600.
    EXPECT_EQ(Stick().handlePosition(), Vec2(600, 700));

    Input().PointerUp({900, 700});
    t.Frames(1);
    EXPECT_EQ(Stick().Direction(), Vec2(0, 0));
    EXPECT_FALSE(Stick().handleVisible());
}

TEST_F(JoystickTest, HiddenStickReadsZeroAndIgnoresThePressUnderWay) {
    Load();
    Input().PointerDown({500, 500});
    Input().PointerMove({600, 500});
    t.Frames(1);
    ASSERT_EQ(Stick().Horizontal(), 1.0f);

    Stick().Hide();
    // The scripted stick and the key are both set on top of the held pointer, so a zero reading
    // can only come from the stick being hidden.
    Input().SetScriptedStick(Vec2(0, 1));
    Input().SetKey(Key::D, true);
    t.Frames(1);
    EXPECT_FALSE(Stick().isShown());
    EXPECT_EQ(Stick().Direction(), Vec2(0, 0)) << "hidden reads 0 whatever feeds it";

    // Passing nullopt takes the scripted stick away altogether, unlike (0, 0), which is a stick at
    // rest. With the key up as well, only the old press is left to move the stick.
    Input().SetScriptedStick(std::nullopt);
    Input().SetKey(Key::D, false);
    Stick().Show();
    t.Frames(1);
    EXPECT_EQ(Stick().Direction(), Vec2(0, 0)) << "the finger went down while it was hidden";
    Input().PointerUp({600, 500});
    // A new press after Show counts again and starts from its own point. Moving 50 down reads -0.5
    // with the default settings.
    Input().PointerDown({100, 100});
    Input().PointerMove({100, 150});
    t.Frames(1);
    EXPECT_EQ(Stick().Direction(), Vec2(0, -0.5f));
}

TEST_F(JoystickTest, ScriptedStickCountsAsAFingerDownUntilItRests) {
    Load();
    Input().SetScriptedStick(Vec2(0, 1));  // what the headless runner does for a stick step
    t.Frames(1);
    EXPECT_EQ(Stick().Vertical(), 1.0f);
    EXPECT_TRUE(Input().PointerHeld());
    Input().SetScriptedStick(Vec2(0, 0));
    t.Frames(1);
    EXPECT_EQ(Stick().Vertical(), 0.0f);
    EXPECT_FALSE(Input().PointerHeld()) << "a stick at rest is a lifted finger";
    // The scripted pointer counts as held without any stick value, and it stays held until it is
    // set to false.
    Input().SetScriptedPointer(true);
    t.Frames(1);
    EXPECT_TRUE(Input().PointerHeld());
    Input().SetScriptedPointer(false);
    t.Frames(1);
    EXPECT_FALSE(Input().PointerHeld());
}


}  // namespace
}  // namespace eng::test
