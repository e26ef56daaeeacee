// Agents on a baked mesh, run through the real loop (architecture 3.7).

#include <algorithm>
#include <cmath>

#include "tests/engine/navigation/NavTestSupport.h"

namespace eng::test {
namespace {

// Checks how agents take a destination, walk, halt, turn, warp and rejoin on a baked mesh, alone
// and in crowds. The fixture tests start from a flat ground, a surface and one agent, Walker, at
// (-6, 0, 0); the plain TEST cases build their own runtime and register the navigation types
// before loading a level. A typical test sets a destination, runs frames until the agent has
// arrived, then compares positions. SetDestination answers at once but leaves the path pending
// until a frame runs, so where a check stands relative to the frames is part of what it tests.
class NavAgentTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        Load({Ground(1), SurfaceObject(2), AgentObject(10, "Walker", Vec3(-6, 0, 0))});
    }
    NavAgent& walker() { return Agent("Walker"); }
    Vec3 position() { return Object("Walker").transform().position(); }
};

struct StopCase {
    float stoppingDistance;
};

class NavAgentArrival : public NavAgentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(NavAgentArrival, ArrivesAtStoppingDistanceAndStaysThere) {
    NavAgent& a = walker();
    a.stoppingDistance = GetParam().stoppingDistance;
    const Vec3 goal(6, 0, 2);
    ASSERT_TRUE(a.SetDestination(goal));
    // No frame has run since the call, so the path is only asked for, and an agent in that state
    // must not count as arrived.
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(Arrived(a));

    const int frames = RunUntil([&] { return Arrived(a); });
    ASSERT_GT(frames, 0) << "never arrived";
    // 12.2 m at 3.5 m/s is about 3.5 s; it must not dawdle either.
    EXPECT_LT(frames, 6 * 60);
    EXPECT_TRUE(a.hasPath());
    const float gap = glm::distance(position(), a.destination());
    // With a stopping distance of 1.5 the gap has to lie between 1.2 and 1.56 m. With 0 the lower
    // bound is negative, so only the upper one, 0.06 m, decides.
    EXPECT_LE(gap, a.stoppingDistance + 0.06f);
    EXPECT_GE(gap, a.stoppingDistance - 0.3f);

    const Vec3 stood = position();
    t.Frames(60);
    EXPECT_LT(glm::distance(position(), stood), 1e-3f);
    EXPECT_TRUE(Arrived(a));
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, NavAgentArrival, ::testing::Values(StopCase{0.0f}, StopCase{1.5f}));

// The distance is zero from the start, so distance alone would report arrival at once. The pending
// path has to hold that back until one frame has computed it.
TEST_F(NavAgentTest, DestinationAtOwnPositionArrivesOnlyOncePathIsComputed) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(position()));
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(Arrived(a));
    t.Frames(1);
    EXPECT_TRUE(Arrived(a));
    EXPECT_NEAR(a.remainingDistance(), 0.0f, 1e-3f);
}

TEST_F(NavAgentTest, DestinationOffTheMeshGoesToItsNearestPoint) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(Vec3(-6, 0, 40)));
    // The ground ends at z = 10; the mesh keeps the agent radius (and a voxel) inside it.
    EXPECT_NEAR(a.destination().x, -6.0f, 0.1f);
    // Read before any frame runs, so SetDestination itself must have moved the goal from z = 40 to
    // the edge; 9.0 to 9.6 is accepted.
    EXPECT_NEAR(a.destination().z, 9.3f, 0.3f);
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_LT(glm::distance(position(), a.destination()), 0.06f);
}

enum class SwitchOff { Component, Object };

class NavAgentRejoin : public NavAgentTest, public ::testing::WithParamInterface<SwitchOff> {
protected:
    // Both ways must take the agent off the mesh and back on within the call, since the tests
    // check the result without running a frame.
    void Switch(bool on) {
        if (GetParam() == SwitchOff::Component) walker().SetEnabled(on);
        else Object("Walker").SetActive(on);
    }
};

TEST_P(NavAgentRejoin, SnapsOntoTheMeshWithoutADestinationAndTakesOneAtOnce) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    t.Frames(30);
    Switch(false);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.SetDestination(Vec3(0, 0, 0)));

    // Beside the ground: 1.5 m past the edge of the mesh.
    Object("Walker").transform().SetPosition(Vec3(3, 0, 11));
    Switch(true);
    ASSERT_TRUE(a.isOnNavMesh());
    EXPECT_TRUE(Walkable(position()));
    EXPECT_NEAR(position().z, 9.3f, 0.3f);
    EXPECT_NEAR(position().x, 3.0f, 0.1f);
    // The goal set before the switch must not come back with the agent: the destination now reads
    // as its own snapped position.
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.pathPending());
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    EXPECT_EQ(a.destination(), position());

    ASSERT_TRUE(a.SetDestination(Vec3(3, 0, 0)));
    EXPECT_TRUE(a.pathPending());
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_NEAR(position().z, 0.0f, 0.1f);
}

// The agent is put 30 m past the ground's edge at x = 10, too far to snap. It must keep the exact
// position it was given.
TEST_P(NavAgentRejoin, FarFromTheMeshStaysOff) {
    NavAgent& a = walker();
    Switch(false);
    Object("Walker").transform().SetPosition(Vec3(40, 0, 0));
    Switch(true);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.SetDestination(Vec3(0, 0, 0)));
    EXPECT_FALSE(Arrived(a));
    EXPECT_EQ(Object("Walker").transform().position(), Vec3(40, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Ways, NavAgentRejoin, ::testing::Values(SwitchOff::Component, SwitchOff::Object));

TEST_F(NavAgentTest, CreatedAtRunTimeTakesADestinationInTheSameCall) {
    SceneObject& o = t.scene().CreateObject("Late");
    // The position is set before the component is added because the agent joins the mesh inside
    // AddComponent, from wherever the object is then.
    o.transform().SetPosition(Vec3(0, 0, -6));
    NavAgent& a = o.AddComponent<NavAgent>();
    ASSERT_TRUE(a.isOnNavMesh());
    ASSERT_TRUE(a.SetDestination(Vec3(0, 0, 6)));
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_NEAR(o.transform().position().z, 6.0f, 0.1f);
}

TEST_F(NavAgentTest, WritingThePositionWarpsAndClearsThePath) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    t.Frames(30);
    Object("Walker").transform().SetPosition(Vec3(2, 0, 5));
    t.Frames(1);
    EXPECT_LT(glm::distance(position(), Vec3(2, 0, 5)), 0.05f);
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    t.Frames(30);
    EXPECT_LT(glm::distance(position(), Vec3(2, 0, 5)), 0.05f) << "walked on after the warp";
}

TEST_F(NavAgentTest, WritingOnlyTheRotationKeepsThePath) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    t.Frames(30);
    // Only a changed position counts as a warp; turning the object in mid-walk must leave path and
    // goal alone.
    Object("Walker").transform().SetEulerAngles(Vec3(0, 200, 0));
    t.Frames(1);
    EXPECT_TRUE(a.hasPath());
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_NEAR(position().x, 6.0f, 0.1f);
}

TEST_F(NavAgentTest, ResetPathHaltsAtOnce) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    t.Frames(45);
    // Shows the agent was well under way, so that the zero velocity below comes from ResetPath and
    // not from an agent that never started.
    ASSERT_GT(glm::length(a.velocity()), 2.0f);
    a.ResetPath();
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.pathPending());
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    EXPECT_EQ(glm::length(a.velocity()), 0.0f);
    const Vec3 here = position();
    t.Frames(10);
    EXPECT_LT(glm::distance(position(), here), 1e-3f);
    EXPECT_EQ(a.destination(), position());
}

TEST_F(NavAgentTest, StoppedHoldsItsPlaceAndWalksOnWhenReleased) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    t.Frames(45);
    a.isStopped = true;
    // The place to hold is recorded one frame after the flag is set, so movement while the stop
    // takes effect is not counted.
    t.Frames(1);
    const Vec3 held = position();
    t.Frames(30);
    EXPECT_LT(glm::distance(position(), held), 1e-3f);
    // Stopping keeps the path, unlike ResetPath, so clearing the flag is enough to walk on without
    // a new destination.
    EXPECT_TRUE(a.hasPath());
    a.isStopped = false;
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_NEAR(position().x, 6.0f, 0.1f);
}

TEST_F(NavAgentTest, TurnsTowardItsMotionAtItsAngularSpeedOnlyWhileMoving) {
    NavAgent& a = walker();
    a.angularSpeed = 90.0f;  // facing +Z, walking toward +X: a quarter turn takes 1 s
    ASSERT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    Transform& tr = Object("Walker").transform();
    const double dt = Runtime::kHeadlessFrameTime;
    float yaw = tr.eulerAngles().y;
    for (int i = 0; i < 50; ++i) {
        t.Frames(1);
        const float now = tr.eulerAngles().y;
        // The remainder folds the difference into -180 to 180, so a step from 359 to 1 counts as 2
        // degrees, not 358. With frames of 1/60 s the limit would be 1.5 degrees plus the
        // tolerance.
        EXPECT_LE(std::abs(std::remainder(now - yaw, 360.0f)), 90.0 * dt + 1e-3) << "frame " << i;
        yaw = now;
    }
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_NEAR(tr.eulerAngles().y, 90.0f, 2.0f);

    // Standing, it keeps whatever facing it is given.
    tr.SetEulerAngles(Vec3(0, 10, 0));
    t.Frames(30);
    EXPECT_NEAR(tr.eulerAngles().y, 10.0f, 1e-3f);
}

// Walls with gaps at alternate ends make a path of many corners, more than the crowd keeps.
TEST(NavAgentPath, RemainingDistanceFollowsThePathNotTheStraightLine) {
    TestRuntime t;
    RegisterNavTypes(t.runtime);
    std::vector<Json> objects{Ground(1), SurfaceObject(2), AgentObject(10, "Walker", Vec3(-8, 0, 0))};
    // The walls stand at x = -6, -2, 2 and 6, each 14 m long in z. Centred on z = 3 a wall covers
    // -4 to 10, centred on -3 it covers -10 to 4, so the gap changes sides each time and the agent
    // has to weave.
    for (int i = 0; i < 4; ++i) {
        const float x = -6.0f + 4.0f * static_cast<float>(i);
        const float z = i % 2 == 0 ? 3.0f : -3.0f;
        objects.push_back(Wall(20 + i, "Wall" + std::to_string(i), Vec3(x, 1, z), Vec3(1, 2, 14)));
    }
    t.LoadLevel(Level(objects));
    NavAgent& a = *t.scene().FindByName("Walker")->GetComponent<NavAgent>();
    NavigationWorld& world = t.runtime.System<NavigationWorld>();
    const Vec3 goal(8, 0, 0);
    ASSERT_TRUE(a.SetDestination(goal));
    for (int i = 0; i < 10 && a.pathPending(); ++i) t.Frames(1);
    ASSERT_FALSE(a.pathPending());

    float previous = 1e9f;
    for (int step = 0; step < 8; ++step) {
        // The expected length is worked out afresh from the agent's current place, independently
        // of the agent's own figure.
        std::vector<Vec3> corners;
        const Vec3 here = t.scene().FindByName("Walker")->transform().position();
        ASSERT_TRUE(world.CalculatePath(here, goal, corners));
        const float along = NavigationWorld::PathLength(corners);
        // The straight line is 16 m, so the path must exceed 26 m; otherwise a straight-line
        // distance could pass for a path length.
        if (step == 0) {
            EXPECT_GT(along, glm::distance(here, goal) + 10.0f) << "the walls do not bend the path";
        }
        EXPECT_NEAR(a.remainingDistance(), along, 0.5f) << "step " << step;
        // The agent must still be walking at the last step for this to hold. At 3.5 m/s and 60
        // frames a second, the seven waits before it cover about 24.5 m, less than the 26 m the
        // path has at least.
        EXPECT_LT(a.remainingDistance(), previous);
        previous = a.remainingDistance();
        t.Frames(60);
    }
}

TEST(NavAgentCrowd, AJoinBeyondTheCrowdsCapacityKeepsEveryoneElsesPath) {
    TestRuntime t;
    RegisterNavTypes(t.runtime);
    std::vector<Json> objects{Ground(1, 60.0f), SurfaceObject(2)};
    const int n = NavigationWorld::kInitialCrowdCapacity;
    // Rows 3 m apart, each walking 20 m along itself.
    auto start = [](int i) { return Vec3(-25.0f + 2.0f * static_cast<float>(i % 16), 0, -25.0f + 3.0f * static_cast<float>(i / 16)); };
    // Sixteen agents to a row, 2 m apart: agent 17 starts at (-23, 0, -22). The crowd is exactly
    // full after the load, so the next join has to make it grow.
    for (int i = 0; i < n; ++i) objects.push_back(AgentObject(100 + i, "A" + std::to_string(i), start(i)));
    t.LoadLevel(Level(objects));
    std::vector<NavAgent*> agents;
    for (int i = 0; i < n; ++i) {
        agents.push_back(t.scene().FindByName("A" + std::to_string(i))->GetComponent<NavAgent>());
        ASSERT_TRUE(agents.back()->SetDestination(start(i) + Vec3(20, 0, 0)));
    }
    t.Frames(20);
    std::vector<Vec3> before;
    for (NavAgent* a : agents) {
        ASSERT_TRUE(a->hasPath());
        before.push_back(a->transform().position());
    }

    SceneObject& late = t.scene().CreateObject("Late");
    late.transform().SetPosition(Vec3(0, 0, 28));
    NavAgent& extra = late.AddComponent<NavAgent>();
    ASSERT_TRUE(extra.isOnNavMesh());
    EXPECT_EQ(t.runtime.System<NavigationWorld>().crowdAgentCount(), n + 1);
    // No frame has run since the late join, so positions must match exactly, and a path that was
    // dropped and asked for again would show as pending.
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(agents[i]->hasPath()) << i;
        EXPECT_FALSE(agents[i]->pathPending()) << i;
        EXPECT_EQ(agents[i]->transform().position(), before[i]) << i;
    }
    // Twenty metres take about 6 s at 3.5 m/s; the rest is room for agents getting in each other's
    // way.
    t.Seconds(15);
    int arrived = 0;
    for (NavAgent* a : agents) arrived += NavFixture::Arrived(*a) ? 1 : 0;
    EXPECT_EQ(arrived, n);
}

// A queue: places 1.2 m apart, a little more than two bodies. Everyone must settle on their
// place and keep counting as arrived, though their neighbours are close enough to steer from.
TEST(NavAgentQueue, CloseNeighboursAllArriveAndStayArrived) {
    TestRuntime t;
    RegisterNavTypes(t.runtime);
    t.LoadLevel(Level({Ground(1), SurfaceObject(2), AgentObject(10, "Q0", Vec3(-6, 0, 0)),
                       AgentObject(11, "Q1", Vec3(-8, 0, 0)), AgentObject(12, "Q2", Vec3(-10, 0, 0))}));
    std::vector<NavAgent*> queue;
    for (int i = 0; i < 3; ++i) {
        queue.push_back(t.scene().FindByName("Q" + std::to_string(i))->GetComponent<NavAgent>());
        // The places are x = 2.4, 1.2 and 0. The agent in front gets the farthest one, so nobody
        // has to pass another.
        ASSERT_TRUE(queue.back()->SetDestination(Vec3(2.4f - 1.2f * static_cast<float>(i), 0, 0)));
    }
    t.Seconds(6);
    // Arrival is checked on each frame, because a neighbour's push could make it flicker without
    // showing at the end.
    for (int frame = 0; frame < 120; ++frame) {
        t.Frames(1);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(NavFixture::Arrived(*queue[i])) << "Q" << i << " at frame " << frame;
    }
    for (int i = 0; i < 3; ++i) EXPECT_LT(glm::distance(queue[i]->transform().position(), queue[i]->destination()), 0.06f);
}

// One standing at its goal sits out the crowd's update, yet a passer-by heading straight
// through it (no avoidance, so only the crowd's push keeps them apart) still goes round it
// and arrives; the stander is neither moved nor made to walk back.
TEST(NavAgentQueue, APasserGoesRoundAStanderWithoutMovingIt) {
    TestRuntime t;
    RegisterNavTypes(t.runtime);
    t.LoadLevel(Level({Ground(1), SurfaceObject(2), AgentObject(10, "Stander", Vec3(0, 0, 0)),
                       AgentObject(11, "Passer", Vec3(-8, 0, 0.2f), {{"avoidance", "None"}})}));
    NavAgent& stander = *t.scene().FindByName("Stander")->GetComponent<NavAgent>();
    NavAgent& passer = *t.scene().FindByName("Passer")->GetComponent<NavAgent>();
    ASSERT_TRUE(stander.SetDestination(Vec3(0, 0, 0)));
    // The stander needs a computed path before it can count as arrived, and only then is its spot
    // recorded.
    t.Frames(2);
    ASSERT_TRUE(NavFixture::Arrived(stander));
    const Vec3 spot = stander.transform().position();
    ASSERT_TRUE(passer.SetDestination(Vec3(8, 0, 0.2f)));
    float closest = 1e9f;
    // The cap ends the loop if the passer gets stuck. The stander is checked on each frame, so
    // being pushed away and walking back would also fail.
    for (int frame = 0; frame < 600 && !NavFixture::Arrived(passer); ++frame) {
        t.Frames(1);
        closest = std::min(closest, glm::distance(stander.transform().position(), passer.transform().position()));
        ASSERT_TRUE(NavFixture::Arrived(stander)) << "frame " << frame;
        ASSERT_LT(glm::distance(stander.transform().position(), spot), 1e-4f) << "frame " << frame;
    }
    EXPECT_TRUE(NavFixture::Arrived(passer)) << "the passer is stuck on the stander";
    // Two radii apart when just touching; the crowd's push lets them overlap a little.
    EXPECT_GT(closest, 0.8f * (stander.radius + passer.radius)) << "the passer walked through the stander";
    // The passer's line runs only 0.2 m from the stander's centre. With radii of 0.5 m each, the
    // closest approach must lie between 0.8 and 1.5 m: the lower bound rules out walking through,
    // this one proves that they met.
    EXPECT_LT(closest, 1.5f * (stander.radius + passer.radius)) << "the passer never came near; the test shows nothing";
}

// The agent comes first in the level, when there is no mesh to join yet. It must still be on the
// mesh once the load returns, before any frame.
TEST(NavAgentLoad, AgentsBeforeTheSurfaceInTheLevelJoinDuringTheLoad) {
    TestRuntime t;
    RegisterNavTypes(t.runtime);
    t.LoadLevel(Level({AgentObject(10, "Early", Vec3(-6, 0, 0)), Ground(1), SurfaceObject(2)}));
    NavAgent& a = *t.scene().FindByName("Early")->GetComponent<NavAgent>();
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_TRUE(a.SetDestination(Vec3(6, 0, 0)));
    // Late joining must not be bought with a second bake: one swap covers the whole load.
    EXPECT_EQ(t.runtime.System<NavigationWorld>().stats().swaps, 1) << "the surface baked twice";
}

}  // namespace
}  // namespace eng::test
