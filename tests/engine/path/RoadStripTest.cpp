// A road strip in a level: the navigation bake reads it as cheaper ground, a render shape
// draws it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/navigation/NavigationModule.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/path/PathModule.h"
#include "engine/path/RoadStrip.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderShape.h"
#include "tests/common/TestRuntime.h"

namespace eng {
namespace {

using Json = nlohmann::json;

// Ground 40 m square; the surface bakes before the road comes in level order, so the bake
// must build the strip from the road's fields itself. The road leaves the straight line
// between (-10, 0, 0) and (10, 0, 0) for a detour 8 m to the side.
Json Level(float roadCost) {
    Json road = {{"id", 3},
                 {"name", "Road"},
                 {"components",
                  {{{"type", "CurvePath"},
                    {"anchors", {{-10, 0, 0}, {-10, 0, -8}, {10, 0, -8}, {10, 0, 0}}},
                    {"autoControlLength", 0.01},
                    {"maxAngleError", 45}},
                   {{"type", "RoadStrip"}, {"roadWidth", 3}, {"flattenSurface", true}, {"textureTiling", 10}},
                   {{"type", "RenderShape"}, {"shape", "Mesh"}, {"color", {0.5, 0.5, 0.5}}},
                   {{"type", "NavModifier"}, {"area", "Road"}}}}};
    return {{"format", 1},
            {"scene", "Roads"},
            {"objects",
             {{{"id", 1}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}, {"roadCost", roadCost}}}}},
              {{"id", 2},
               {"name", "Ground"},
               {"components",
                {{{"type", "RenderShape"}, {"shape", "Plane"}, {"size", {40, 0, 40}}}, {{"type", "NavModifier"}, {"area", "Walkable"}}}}},
              road}}};
}

class RoadStripLevel : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterNavigationComponents(t.runtime.registry());
        RegisterPathComponents(t.runtime.registry());
        RegisterRenderComponents(t.runtime.registry());
    }
    test::TestRuntime t;
};

struct CostCase {
    float roadCost;
    bool takesTheRoad;
};

class RoadCost : public RoadStripLevel, public ::testing::WithParamInterface<CostCase> {};

// A cheap road pulls a walker's path onto a detour of 36 m instead of the 20 m straight over
// the grass; at the grass's own cost it walks straight.
TEST_P(RoadCost, WalkersTakeTheRoadWhenItIsCheaper) {
    t.LoadLevel(Level(GetParam().roadCost));
    auto* nav = t.runtime.FindSystem<NavigationWorld>();
    ASSERT_TRUE(nav && nav->hasMesh());
    std::vector<Vec3> corners;
    ASSERT_TRUE(nav->CalculatePath(Vec3(-10, 0, 0), Vec3(10, 0, 0), corners));
    float lowestZ = 0;
    for (const Vec3& c : corners) lowestZ = std::min(lowestZ, c.z);
    if (GetParam().takesTheRoad)
        EXPECT_LT(lowestZ, -6.0f);
    else
        EXPECT_GT(lowestZ, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Costs, RoadCost, ::testing::Values(CostCase{0.3f, true}, CostCase{1.0f, false}));

// A strip used as an obstacle (a low wall along a curve) blocks where its faces are, not the
// whole area its bends enclose.
TEST_F(RoadStripLevel, AStripObstacleBlocksOnlyItsOwnFootprint) {
    Json level = Level(0.5f);
    level["objects"][2]["components"][3]["area"] = "Obstacle";
    t.LoadLevel(level);
    auto* nav = t.runtime.FindSystem<NavigationWorld>();
    ASSERT_TRUE(nav && nav->hasMesh());
    Vec3 hit;
    EXPECT_TRUE(nav->SamplePosition(Vec3(0, 0, -3), 0.3f, hit)) << "inside the bends, off the strip";
    EXPECT_FALSE(nav->SamplePosition(Vec3(0, 0, -8), 0.3f, hit)) << "on the strip";
}

TEST_F(RoadStripLevel, TheRenderShapeDrawsTheStripWithItsMarkings) {
    t.LoadLevel(Level(0.5f));
    SceneObject* road = t.scene().FindById(3);
    ASSERT_NE(road, nullptr);
    const ShapeDesc shape = road->GetComponent<RenderShape>()->LocalShape();
    ASSERT_EQ(shape.kind, ShapeDesc::Kind::Mesh);
    ASSERT_TRUE(shape.mesh);
    EXPECT_EQ(shape.mesh, road->GetComponent<RoadStrip>()->SurfaceMesh());
    EXPECT_GT(shape.mesh->triangleCount(), 4u);
    EXPECT_EQ(road->GetComponent<RoadStrip>()->MarkingsMesh()->triangleCount(), 20u);
}

TEST_F(RoadStripLevel, AMeshShapeWithNothingToBuildItIsALevelError) {
    Json level = Level(0.5f);
    level["objects"][2]["components"].erase(1);  // the RoadStrip
    EXPECT_THROW(t.LoadLevel(level), LevelError);
}

}  // namespace
}  // namespace eng
