// The park's cleaner walking its rounds on the walkable ground, through the real loop.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/navigation/NavAgent.h"
#include "game/GameModule.h"
#include "game/scenery/Cleaner.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

using Json = nlohmann::json;

// A walkable square with two stops; the cleaner's figure has only walking and standing.
Json Square() {
    // The state names must equal Cleaner::kIdleState and Cleaner::kWalkState, which the test
    // compares the pose with.
    Json animator = {{"type", "Animator"},
                     {"controller",
                      {{"layers",
                        {{{"name", "Base Layer"},
                          {"default", "Idle"},
                          {"states", {{"Idle", {{"length", 1}, {"loop", true}}}, {"Walk", {{"length", 1}, {"loop", true}}}}}}}}}}};
    // The ground box is 1 high and centred at y = -0.5, so its top is at y = 0, where the stops
    // and the cleaner stand. It spans -8 to 8, which keeps the stops at x = -4 and 4 well inside.
    // Equal shortest and longest waits fix the pause at 0.5 seconds.
    return {{"format", 1},
            {"scene", "Square"},
            {"objects",
             {{{"id", 1}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
               {"components", {{{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {16, 1, 16}}}}}},
              {{"id", 2}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}},
              {{"id", 10}, {"name", "West"}, {"position", {-4, 0, 0}}},
              {{"id", 11}, {"name", "East"}, {"position", {4, 0, 0}}},
              {{"id", 20}, {"name", "Cleaner"}, {"position", {-4, 0, 0}},
               {"components",
                {{{"type", "NavAgent"}, {"speed", 4}, {"acceleration", 20}, {"radius", 0.3}, {"stoppingDistance", 0.1}},
                 animator,
                 {{"type", "Cleaner"}, {"points", {"#10", "#11"}}, {"minWaitTime", 0.5}, {"maxWaitTime", 0.5}}}}}}}};
}

TEST(CleanerTest, WalksBetweenItsStopsOnTheMeshAndStandsAtEach) {
    eng::test::TestRuntime t{5};
    RegisterAllComponents(t.runtime.registry());
    t.LoadLevel(Square());
    eng::SceneObject& cleaner = *t.scene().FindById(20);
    Cleaner& rounds = *cleaner.GetComponent<Cleaner>();
    eng::Animator& figure = *cleaner.GetComponent<eng::Animator>();
    // During a cross-fade the state being entered counts as the pose, so the checks need not wait
    // for the fade to end.
    auto pose = [&] { return figure.IsInTransition() ? figure.NextStateName() : figure.CurrentStateName(); };

    float west = 0, east = 0;
    // A failed ASSERT in here leaves the lambda but not the test, so a second walk would still be
    // tried.
    auto walk = [&] {
        ASSERT_TRUE(t.RunUntil([&] { return rounds.isMoving; }, 1.0));
        t.Frames(10);
        EXPECT_EQ(pose(), Cleaner::kWalkState);
        ASSERT_TRUE(t.RunUntil([&] {
            // The condition also records how far the cleaner gets to either side while it walks.
            west = std::min(west, cleaner.transform().position().x);
            east = std::max(east, cleaner.transform().position().x);
            return !rounds.isMoving;
        }, 6.0));
        EXPECT_EQ(pose(), Cleaner::kIdleState);
    };
    walk();
    walk();
    // Never twice to the same stop: two walks reach both ends of the square, on the mesh.
    EXPECT_LT(west, -3.5f);
    // The stops lie at 4 and the agent may halt 0.1 short, so 3.5 leaves some slack.
    EXPECT_GT(east, 3.5f);
    EXPECT_TRUE(cleaner.GetComponent<eng::NavAgent>()->isOnNavMesh());
}

}  // namespace
}  // namespace game
