// Scenery between the camera and the player fading out of the way, through the real loop.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/camera/Display.h"
#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderShape.h"
#include "game/GameModule.h"
#include "game/scenery/FaderCamera.h"
#include "game/scenery/ObjectFader.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

using Json = nlohmann::json;
using eng::Vec3;

// Where the camera sits relative to the player's feet: low and behind, so the line to the
// player's chest crosses anything 3 m tall standing 5 m in front of the player.
const Vec3 kCameraOffset(0, 3, -12);

Json Wall(int id, const char* name, float x, float alpha = 1) {
    return {{"id", id},
            {"name", name},
            {"position", {x, 1.5, -5}},
            {"render", {{"shape", "Box"}, {"size", {4, 3, 0.5}}, {"color", {0.8, 0.7, 0.6, alpha}}}},
            {"components", {{{"type", "BoxCollider"}, {"size", {4, 3, 0.5}}}, {{"type", "ObjectFader"}}}}};
}

// The faders come before the camera in the level, so in the frame the camera hands a fade
// over, each fader has already run: the mode follows in the next frame.
Json Park() {
    return {{"format", 1},
            {"scene", "Park"},
            {"objects",
             {Wall(10, "WallA", 0), Wall(11, "WallB", 20), Wall(12, "Glass", 40, 0.8f),
              // A tree: the collider on the root, the shapes on children.
              {{"id", 13},
               {"name", "Tree"},
               {"position", {60, 0, -5}},
               {"components", {{{"type", "BoxCollider"}, {"size", {1, 4, 1}}, {"center", {0, 2, 0}}}, {{"type", "ObjectFader"}}}},
               {"children",
                {{{"id", 14}, {"name", "Trunk"}, {"position", {0, 1, 0}},
                  {"render", {{"shape", "Cylinder"}, {"size", {0.2, 2, 0.2}}, {"color", {0.4, 0.3, 0.2, 1}}}}},
                 {{"id", 15}, {"name", "Crown"}, {"position", {0, 3, 0}},
                  {"render", {{"shape", "Sphere"}, {"size", {1, 1, 1}}, {"color", {0.2, 0.6, 0.2, 1}}}}}}}},
              // A low fence just in front of the player at x = 80: the line to the feet would
              // cross it, the line to the chest passes over.
              {{"id", 17}, {"name", "LowFence"}, {"position", {80, 0.4, -1}},
               {"render", {{"shape", "Box"}, {"size", {4, 0.8, 0.2}}}},
               {"components", {{{"type", "BoxCollider"}, {"size", {4, 0.8, 0.2}}}, {{"type", "ObjectFader"}}}}},
              // Plain scenery in front of WallA's line: solid, cannot fade.
              {{"id", 16}, {"name", "Rock"}, {"active", false}, {"position", {0, 1.5, -8}},
               {"components", {{{"type", "BoxCollider"}, {"size", {2, 3, 0.5}}}}}},
              {{"id", 1}, {"name", "Player"},
               {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}}}}},
              {{"id", 2}, {"name", "Camera"},
               {"position", {kCameraOffset.x, kCameraOffset.y, kCameraOffset.z}},
               {"components", {{{"type", "Camera"}}, {{"type", "FaderCamera"}, {"playerTransform", "#1"}}}}}}}};
}

class ObjectFaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(Park());
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    ObjectFader& Fader(int id) { return *Obj(id).GetComponent<ObjectFader>(); }
    FaderCamera& Cam() { return *Obj(2).GetComponent<FaderCamera>(); }
    // Moves the player (and the camera that follows it) so its feet stand at x on the line.
    void PlayerAt(float x) {
        Obj(1).transform().SetPosition(Vec3(x, 0, 0));
        Obj(2).transform().SetPosition(Vec3(x, 0, 0) + kCameraOffset);
    }
    const eng::Material& Mat(int id) { return Obj(id).GetComponent<eng::RenderShape>()->renderMaterial(); }

    eng::test::TestRuntime t;
};

TEST_F(ObjectFaderTest, AWallFadesTowardHalfAndIsOpaqueTheFrameAfterThePlayerStepsOut) {
    t.Frames(1);
    ASSERT_TRUE(Fader(10).doFade);
    EXPECT_EQ(Cam().objectFader.get(), &Fader(10));
    // Each frame closes fadeSpeed x frame time (a sixth) of the gap to the faded alpha.
    float gap = 0.5f;
    for (int i = 0; i < 20; ++i) {
        t.Frames(1);
        gap *= 1 - 10.0f / 60.0f;
        ASSERT_NEAR(Fader(10).alpha(), 0.5f + gap, 1e-4) << "frame " << i;
    }
    EXPECT_NEAR(Fader(10).alpha(), 0.5f, 0.02f);
    EXPECT_TRUE(Mat(10).blended);
    EXPECT_FALSE(Mat(10).depthWrite);
    EXPECT_EQ(Mat(10).drawQueue(), eng::Material::kBlendedQueue);
    EXPECT_FLOAT_EQ(Mat(10).color.r, 0.8f) << "only alpha fades";

    PlayerAt(-10);  // in plain view: the line now ends on the player
    t.Frames(1);
    EXPECT_FALSE(Fader(10).doFade);
    EXPECT_FALSE(Cam().objectFader);
    t.Frames(1);
    EXPECT_FALSE(Mat(10).blended);
    EXPECT_TRUE(Mat(10).depthWrite);
    EXPECT_EQ(Mat(10).drawQueue(), eng::Material::kOpaqueQueue);
    t.Seconds(1);
    EXPECT_NEAR(Fader(10).alpha(), 1.0f, 1e-3);
    EXPECT_FALSE(Mat(10).blended);
}

TEST_F(ObjectFaderTest, WalkingFromBehindOneWallToAnotherSwitchesBothInOneFrame) {
    t.Frames(10);
    ASSERT_TRUE(Fader(10).doFade);
    PlayerAt(20);
    t.Frames(1);
    EXPECT_FALSE(Fader(10).doFade);
    EXPECT_TRUE(Fader(11).doFade);
    EXPECT_EQ(Cam().objectFader.get(), &Fader(11));
    t.Frames(1);
    EXPECT_FALSE(Mat(10).blended);
    EXPECT_TRUE(Mat(11).blended);
}

// Frames nobody sees (a headless run without a report) skip the camera's ray; shown again,
// the camera fades what hides the player from the next frame on.
TEST_F(ObjectFaderTest, FramesNobodySeesFadeNothingUntilShownAgain) {
    eng::Display& display = t.runtime.System<eng::Display>();
    display.SetShown(false);
    t.Frames(5);
    EXPECT_FALSE(Fader(10).doFade);
    EXPECT_FALSE(Cam().objectFader);
    EXPECT_NEAR(Fader(10).alpha(), 1.0f, 1e-6);
    display.SetShown(true);
    t.Frames(1);
    EXPECT_TRUE(Fader(10).doFade);
}

TEST_F(ObjectFaderTest, ATreeWithItsColliderOnTheRootFadesEveryShapeBelowIt) {
    PlayerAt(60);
    t.Frames(30);
    EXPECT_EQ(Cam().objectFader.get(), &Fader(13));
    for (int id : {14, 15}) {
        EXPECT_TRUE(Mat(id).blended) << id;
        EXPECT_NEAR(Mat(id).color.a, 0.5f, 0.01f) << id;
    }
    EXPECT_FALSE(Mat(10).blended) << "the other scenery is untouched";
}

TEST_F(ObjectFaderTest, AnObstacleThatCannotFadeReturnsTheFadedOneAndTakesNothing) {
    t.Frames(10);
    ASSERT_TRUE(Fader(10).doFade);
    Obj(16).SetActive(true);
    t.Frames(2);
    EXPECT_FALSE(Fader(10).doFade);
    EXPECT_FALSE(Cam().objectFader);
    EXPECT_FALSE(Mat(10).blended);
}

TEST_F(ObjectFaderTest, ALineThatHitsNothingLeavesTheFadedObjectFaded) {
    t.Frames(10);
    ASSERT_TRUE(Fader(10).doFade);
    // Nothing solid on the new line: the player's own collider is off and there is no ground.
    Obj(1).GetComponent<eng::Collider>()->SetEnabled(false);
    PlayerAt(-10);
    t.Frames(30);
    EXPECT_TRUE(Fader(10).doFade);
    EXPECT_EQ(Cam().objectFader.get(), &Fader(10));
    EXPECT_NEAR(Fader(10).alpha(), 0.5f, 0.01f);
    EXPECT_TRUE(Mat(10).blended);
}

TEST_F(ObjectFaderTest, TranslucentScenerySettlesBackAtItsOwnAlphaDrawnOpaque) {
    PlayerAt(40);
    t.Frames(30);
    EXPECT_NEAR(Fader(12).originalOpacity, 0.8f, 1e-6);
    EXPECT_NEAR(Fader(12).alpha(), 0.5f, 0.01f);
    PlayerAt(-10);
    t.Seconds(1);
    EXPECT_NEAR(Fader(12).alpha(), 0.8f, 1e-3);
    EXPECT_FALSE(Mat(12).blended);
}

TEST_F(ObjectFaderTest, ALowFenceJustInFrontOfThePlayerStaysSolid) {
    PlayerAt(80);
    t.Frames(10);
    EXPECT_FALSE(Fader(17).doFade);
    EXPECT_FALSE(Cam().objectFader);
    EXPECT_FALSE(Mat(17).blended);
}

TEST(SceneryLevelErrorTest, MisbuiltSceneryIsRejectedNamingTheComponent) {
    struct Case {
        const char* what;
        Json components;
        Json children;
        const char* expected;
    };
    const Case cases[] = {
        {"fader without a shape", {{{"type", "BoxCollider"}}, {{"type", "ObjectFader"}}}, Json::array(), "render shape"},
        {"fader out of range", {{{"type", "ObjectFader"}, {"fadeAmount", 1.5}}},
         {{{"id", 101}, {"name", "Leaf"}, {"render", {{"shape", "Box"}}}}}, "fadeAmount"},
        {"camera without a player", {{{"type", "Camera"}}, {{"type", "FaderCamera"}}}, Json::array(), "playerTransform"},
        {"rabbit without an agent", {{{"type", "Animator"}}, {{"type", "Rabbit"}}}, Json::array(), "NavAgent"},
        {"rabbit without an animator", {{{"type", "NavAgent"}}, {{"type", "Rabbit"}}}, Json::array(), "Animator"},
    };
    for (const Case& c : cases) {
        eng::test::TestRuntime t;
        RegisterAllComponents(t.runtime.registry());
        const Json level = {{"format", 1},
                            {"scene", "Bad"},
                            {"objects", {{{"id", 100}, {"name", "Thing"}, {"components", c.components}, {"children", c.children}}}}};
        try {
            t.LoadLevel(level, "bad.json");
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const eng::LevelError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("bad.json"), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find("/objects/0/components/"), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
        }
    }
}

}  // namespace
}  // namespace game
