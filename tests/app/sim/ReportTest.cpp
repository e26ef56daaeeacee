// What the headless report tells about fading scenery and the objects of a scene.

#include "app/sim/Report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "game/GameModule.h"
#include "tests/common/TestRuntime.h"

namespace app {
namespace {

using nlohmann::json;

// A wall right between the camera and the player, and a fence off to the side.
json WallPark() {
    auto piece = [](int id, const char* name, float x) {
        return json{{"id", id},
                    {"name", name},
                    {"position", {x, 1.5, -5}},
                    {"render", {{"shape", "Box"}, {"size", {4, 3, 0.5}}}},
                    {"components", {{{"type", "BoxCollider"}, {"size", {4, 3, 0.5}}}, {{"type", "ObjectFader"}}}}};
    };
    return {{"format", 1},
            {"scene", "Park"},
            {"objects",
             {piece(10, "Wall", 0), piece(11, "Fence", 30),
              {{"id", 1}, {"name", "Player"}, {"components", {{{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}}}}},
              {{"id", 2}, {"name", "Camera"}, {"position", {0, 3, -12}},
               {"components", {{{"type", "Camera"}}, {{"type", "FaderCamera"}, {"playerTransform", "#1"}}}}}}}};
}

TEST(ReportTest, EachFaderShowsItsAlphaAndModeOutsideTheChecksum) {
    eng::test::TestRuntime t;
    game::RegisterAllComponents(t.runtime.registry());
    t.LoadLevel(WallPark());
    t.Frames(1);
    const std::string before = BuildReport(t.runtime, 0, {})["checksum"];
    t.Frames(30);
    const json report = BuildReport(t.runtime, 0.5, {});
    ASSERT_EQ(report["faders"].size(), 2u);
    const json& wall = report["faders"][0];
    EXPECT_EQ(wall["id"], 10);
    EXPECT_EQ(wall["name"], "Wall");
    EXPECT_NEAR(wall["alpha"].get<double>(), 0.5, 0.01);
    EXPECT_EQ(wall["mode"], "transparent");
    EXPECT_EQ(wall["doFade"], true);
    const json& fence = report["faders"][1];
    EXPECT_EQ(fence["mode"], "opaque");
    EXPECT_NEAR(fence["alpha"].get<double>(), 1.0, 1e-6);
    EXPECT_EQ(report["checksum"], before) << "fading is drawing state, not scene state";
}

// A turned child under a turned parent, a two-layer animator, a radial ring and a plain image.
json ReportLevel() {
    const json controller = {
        {"layers",
         {{{"name", "Base Layer"}, {"default", "Idle"}, {"states", {{"Idle", {{"loop", true}}}, {"Walk", {{"loop", true}}}}}},
          {{"name", "UpperBody"}, {"default", "Empty"}, {"states", {{"Empty", {{"loop", true}}}, {"Carry", {{"loop", true}}}}}}}}};
    return {{"format", 1},
            {"scene", "Report"},
            {"objects",
             {{{"id", 1},
               {"name", "Stand"},
               {"children", {{{"id", 2}, {"name", "Walker"}, {"rotation", {0, 90, 0}},
                              {"components", {{{"type", "Animator"}, {"controller", controller}}}}}}}},
              {{"id", 3}, {"name", "Ring"}, {"components", {{{"type", "UIImage"}, {"fillMethod", "Radial"}, {"fillAmount", 0}}}}},
              {{"id", 4}, {"name", "Plain"}, {"components", {{{"type", "UIImage"}}}}}}}};
}

json Entry(const json& report, int id) {
    for (const json& o : report["objects"])
        if (o["id"] == id) return o;
    ADD_FAILURE() << "no object " << id << " in the report";
    return json::object();
}

TEST(ReportTest, ObjectsShowWorldRotationAnimatorStatesPerLayerAndFillAmounts) {
    eng::test::TestRuntime t{3};
    game::RegisterAllComponents(t.runtime.registry());
    t.LoadLevel(ReportLevel());
    t.Frames(1);
    // Turning, a state change and a fill move nothing: the checksum, hashed as it always
    // was, must not see them.
    const std::string checksumBefore = SceneChecksum(t.runtime);
    t.scene().FindById(1)->transform().SetEulerAngles({0, 45, 0});
    t.scene().FindById(2)->GetComponent<eng::Animator>()->Play("Carry", 1);
    t.scene().FindById(3)->GetComponent<eng::UIImage>()->SetFillAmount(0.4f);
    t.Frames(1);  // the animator takes the request in its step

    const json report = BuildReport(t.runtime, 1.0 / 60, nullptr);
    const json w = Entry(report, 2);
    ASSERT_TRUE(w.contains("rotation"));
    EXPECT_NEAR(w["rotation"][1].get<double>(), 135.0, 1e-3);  // the world's, not the local 90
    EXPECT_EQ(w["animator"], (json{{"Base Layer", "Idle"}, {"UpperBody", "Carry"}}));
    EXPECT_NEAR(Entry(report, 3)["fillAmount"].get<double>(), 0.4, 1e-6);
    EXPECT_FALSE(Entry(report, 4).contains("fillAmount"));  // not a fill image
    EXPECT_FALSE(Entry(report, 1).contains("animator"));
    EXPECT_EQ(report["checksum"], checksumBefore);
}

}  // namespace
}  // namespace app
