// What the headless report tells about fading scenery.

#include "app/sim/Report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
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

}  // namespace
}  // namespace app
