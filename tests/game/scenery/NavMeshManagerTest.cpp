// Rebuilding the park's navigation mesh after a purchase, through the real loop.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavigationModule.h"
#include "engine/navigation/NavigationWorld.h"
#include "game/scenery/NavMeshManager.h"
#include "game/scenery/SceneryModule.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

using Json = nlohmann::json;
using eng::Vec3;

// Asks for a rebuild the way a paid-off price pad does, then switches itself off.
class PadOpener : public eng::Component {
public:
    eng::RoutineHandle rebuild;
    void Open() {
        NavMeshManager* manager = NavMeshManager::Instance(*this);
        // The routine is started on the manager, not on this pad, so it can go on running once the
        // next line switches the pad's object off.
        rebuild = manager->StartRoutine(manager->BuildNavMeshOverTime());
        object().SetActive(false);
    }
};

Json Park(bool withSurface) {
    Json manager = {{"type", "NavMeshManager"}};
    if (withSurface) manager["surface"] = "#2";
    return {{"format", 1},
            {"scene", "Park"},
            {"objects",
             {{{"id", 1}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
               {"components", {{{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {20, 1, 20}}}}}},
              {{"id", 2}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}},
              {{"id", 3}, {"name", "Manager"}, {"components", Json::array({manager})}},
              // A ride's fence, bought later: it cuts the park in two but for a gap at each end.
              {{"id", 4}, {"name", "Fence"}, {"active", false}, {"position", {0, 1, 0}},
               {"components", {{{"type", "NavModifier"}, {"area", "Obstacle"}, {"size", {1, 2, 14}}}}}},
              {{"id", 10}, {"name", "Visitor"}, {"position", {-6, 0, 0}}, {"components", {{{"type", "NavAgent"}}}}}}}};
}

class NavMeshManagerTest : public ::testing::Test {
protected:
    // Component types must be registered before the level that names them is loaded.
    void Load(bool withSurface = true) {
        eng::RegisterNavigationComponents(t.runtime.registry());
        RegisterSceneryComponents(t.runtime.registry());
        t.LoadLevel(Park(withSurface));
    }
    eng::SceneObject& Object(const char* name) { return *t.scene().FindByName(name); }
    NavMeshManager& manager() { return *Object("Manager").GetComponent<NavMeshManager>(); }
    eng::NavigationWorld& world() { return t.runtime.System<eng::NavigationWorld>(); }
    PadOpener& NewPad() { return t.scene().CreateObject("Pad").AddComponent<PadOpener>(); }
    // Asks the navigation world directly, so the result depends on the current mesh and not on
    // where the visitor is. A failed query is recorded, but the test goes on.
    float PathLength(const Vec3& from, const Vec3& to) {
        std::vector<Vec3> corners;
        EXPECT_TRUE(world().CalculatePath(from, to, corners));
        return eng::NavigationWorld::PathLength(corners);
    }

    eng::test::TestRuntime t;
};

TEST_F(NavMeshManagerTest, ObstacleSwitchedOnThenRebuiltSendsWalkersAroundIt) {
    Load();
    eng::NavAgent& visitor = *Object("Visitor").GetComponent<eng::NavAgent>();
    ASSERT_TRUE(visitor.SetDestination(Vec3(6, 0, 0)));
    EXPECT_NEAR(PathLength(Vec3(-6, 0, 0), Vec3(6, 0, 0)), 12.0f, 0.1f);
    // Lets the visitor get under way, so the fence goes up across a path already being walked.
    t.Frames(20);

    Object("Fence").SetActive(true);
    PadOpener& pad = NewPad();
    pad.Open();
    ASSERT_TRUE(pad.rebuild.running()) << "the rebuild ended with its caller";
    t.Frames(1);
    EXPECT_FALSE(pad.rebuild.running()) << "the rebuild outlived its swap";
    // The straight line was 12 m. Rounding a fence corner at (0.5, 7) takes at least 8.9 + 1 + 8.9
    // = 18.8 m, so 16 tells the two apart with room to spare.
    EXPECT_GT(PathLength(Vec3(-6, 0, 0), Vec3(6, 0, 0)), 16.0f);

    float widest = 0;
    // The remaining distance counts as arrival only with a path present and none pending. Running
    // out of frames does not fail here; the final x check catches a visitor that never arrived.
    for (int i = 0; i < 900 && !(visitor.hasPath() && !visitor.pathPending() && visitor.remainingDistance() <= 0.01f); ++i) {
        t.Frames(1);
        const Vec3 p = Object("Visitor").transform().position();
        widest = std::max(widest, std::abs(p.z));
        ASSERT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 7.0f) << "walked through the fence at frame " << i;
    }
    // The fence ends at z = 7 on either side, so a larger offset shows that the visitor went round
    // an end.
    EXPECT_GT(widest, 7.0f);
    EXPECT_NEAR(Object("Visitor").transform().position().x, 6.0f, 0.1f);
}

TEST_F(NavMeshManagerTest, ThreePadsOpenedInOneFrameEachRunTheirRebuildToItsEnd) {
    Load();
    std::vector<PadOpener*> pads{&NewPad(), &NewPad(), &NewPad()};
    for (PadOpener* pad : pads) pad->Open();
    // Each call adds its own build before any frame has run; requests made in the same frame are
    // not merged.
    EXPECT_EQ(world().pendingBuilds(), 3);
    t.Frames(1);
    for (PadOpener* pad : pads) EXPECT_FALSE(pad->rebuild.running());
    EXPECT_EQ(world().pendingBuilds(), 0);
}

TEST_F(NavMeshManagerTest, BakeRebuildsThroughTheManager) {
    Load();
    Object("Fence").SetActive(true);
    ASSERT_TRUE(manager().CallOperation("Bake"));
    EXPECT_EQ(world().pendingBuilds(), 1);
    t.Frames(1);
    EXPECT_EQ(world().pendingBuilds(), 0);
    eng::Vec3 hit;
    // The origin is the fence's middle and the 0.3 m search stays within its 0.5 m half width, so
    // a hit would mean the mesh still lacks the fence.
    EXPECT_FALSE(world().SamplePosition(Vec3(0, 0, 0), 0.3f, hit));
}

TEST_F(NavMeshManagerTest, WithoutASurfaceTheRebuildEndsSilently) {
    Load(false);
    eng::RoutineHandle rebuild = manager().StartRoutine(manager().BuildNavMeshOverTime());
    // No frame has run yet: without a surface the routine finishes inside StartRoutine and queues
    // no build.
    EXPECT_FALSE(rebuild.running());
    EXPECT_EQ(world().pendingBuilds(), 0);
    t.Frames(2);
    // Any entry at a level other than Info, such as a warning, fails the test and prints its text.
    for (const auto& entry : t.log().entries()) EXPECT_EQ(entry.level, eng::LogLevel::Info) << entry.text;
}

}  // namespace
}  // namespace game
