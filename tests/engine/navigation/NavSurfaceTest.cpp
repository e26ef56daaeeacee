// Baking the mesh from the scene, and rebuilding it asynchronously (architecture 3.7).

#include <chrono>
#include <memory>
#include <thread>
#include <optional>

#include "tests/engine/navigation/NavTestSupport.h"

namespace eng::test {
namespace {

// --- what the bake collects --------------------------------------------------------------

struct ObstacleCase {
    // Becomes the test's name suffix below, so it must be unique and made of letters and digits
    // only.
    const char* name;
    Json obstacle;       // placed on the 20 x 20 ground
    Vec3 blocked;        // must be off the mesh
    Vec3 open;           // must stay on it
};

// Builds one object holding the given components. The id is fixed at 50, so a level can take one
// of these, beside the ground (1), the surface (2) and the parent (60) used below.
Json ModifierBox(const Vec3& pos, const Vec3& rot, const Vec3& scale, Json components) {
    return {{"id", 50}, {"name", "Thing"}, {"position", Vec(pos)}, {"rotation", Vec(rot)}, {"scale", Vec(scale)},
            {"components", std::move(components)}};
}

// Both lists describe the same 6 x 2 x 1 m box. Here the modifier has no size and must take it
// from the shape beside it; in the next list it carries its own. The same probe points therefore
// serve both.
const Json kObstacleFromShape = {{{"type", "TestBox"}, {"size", {6, 2, 1}}}, {{"type", "NavModifier"}, {"area", "Obstacle"}}};
const Json kObstacleOwnSize = {{{"type", "NavModifier"}, {"area", "Obstacle"}, {"size", {6, 2, 1}}}};

// Each probe pair is picked so that ignoring the transform fails the case. The quarter-turned wall
// covers z from -3 to 3 and x from -0.5 to 0.5: (0, 0, 2.5) is blocked and (2.5, 0, 0) is open,
// while the unturned wall would give the reverse. The scaled wall reaches x = 6, so the probe at x
// = 5 lies beyond the 3 m it would reach unscaled.
std::vector<ObstacleCase> ObstacleCases() {
    std::vector<ObstacleCase> cases;
    // A 6 m wall along X, turned a quarter about Y: it now runs along Z.
    cases.push_back({"RotatedShapeProvider", ModifierBox(Vec3(0, 1, 0), Vec3(0, 90, 0), Vec3(1, 1, 1), kObstacleFromShape),
                     Vec3(0, 0, 2.5f), Vec3(2.5f, 0, 0)});
    cases.push_back({"RotatedOwnSize", ModifierBox(Vec3(0, 1, 0), Vec3(0, 90, 0), Vec3(1, 1, 1), kObstacleOwnSize),
                     Vec3(0, 0, 2.5f), Vec3(2.5f, 0, 0)});
    // Scaled to 12 m long along X.
    cases.push_back({"Scaled", ModifierBox(Vec3(0, 1, 0), Vec3(0, 0, 0), Vec3(2, 1, 1), kObstacleFromShape),
                     Vec3(5, 0, 0), Vec3(0, 0, 2.5f)});
    // A child takes its parent's placement.
    Json parent = {{"id", 60}, {"name", "Parent"}, {"position", {3, 0, 3}}, {"rotation", {0, 90, 0}},
                   {"children", Json::array({ModifierBox(Vec3(0, 1, 0), Vec3(0, 0, 0), Vec3(1, 1, 1), kObstacleOwnSize)})}};
    // The parent puts the wall at x = 3, running from z = 0 to z = 6. The blocked probe at z = 5.5
    // needs both its position and its turn; the open one at x = 5.5 would be covered if only the
    // position were applied.
    cases.push_back({"ChildOfTurnedParent", parent, Vec3(3, 0, 5.5f), Vec3(5.5f, 0, 3)});
    // A flat pad level with the ground still blocks.
    cases.push_back({"FlatPad", ModifierBox(Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 1, 1),
                                            {{{"type", "NavModifier"}, {"area", "Obstacle"}, {"size", {4, 0.02, 4}}}}),
                     Vec3(0, 0, 0), Vec3(4, 0, 0)});
    return cases;
}

class NavBakeObstacle : public NavFixture, public ::testing::WithParamInterface<ObstacleCase> {};

// The mesh check is fatal, so neither point is judged when nothing was baked. The open probe
// catches a footprint that is too large or turned the wrong way, which the blocked one alone would
// let through.
TEST_P(NavBakeObstacle, BlocksItsWorldFootprintOnly) {
    Load({Ground(1), SurfaceObject(2), GetParam().obstacle});
    ASSERT_TRUE(world().hasMesh());
    EXPECT_FALSE(Walkable(GetParam().blocked, 0.3f));
    EXPECT_TRUE(Walkable(GetParam().open, 0.3f));
}

INSTANTIATE_TEST_SUITE_P(Shapes, NavBakeObstacle, ::testing::ValuesIn(ObstacleCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Three equal walls stand in three corners, and only the active one may block. It is the control:
// without it, the two open points would also pass if walls never blocked at all.
TEST_F(NavFixture, OnlyActiveObjectsWithEnabledModifiersCount) {
    Json disabled = Wall(21, "Disabled", Vec3(5, 1, 5), Vec3(2, 2, 2));
    // Switches off the modifier alone; the object itself stays active, unlike the wall at (-5,
    // -5).
    disabled["components"][0]["enabled"] = false;
    Load({Ground(1), SurfaceObject(2), Wall(20, "Inactive", Vec3(-5, 1, -5), Vec3(2, 2, 2), false), disabled,
          Wall(22, "Active", Vec3(5, 1, -5), Vec3(2, 2, 2))});
    EXPECT_TRUE(Walkable(Vec3(-5, 0, -5), 0.3f));
    EXPECT_TRUE(Walkable(Vec3(5, 0, 5), 0.3f));
    EXPECT_FALSE(Walkable(Vec3(5, 0, -5), 0.3f));
}

// The two slabs are the only ground, tilted 60 and 15 degrees, so the slope limit has to fall
// between them. The gentle one is also what lets the level load, since ground that is all too
// steep is a load error.
TEST_F(NavFixture, SteepGroundIsNotWalkable) {
    Json ramp = {{"id", 30}, {"name", "Ramp"}, {"position", {0, 2, 0}}, {"rotation", {60, 0, 0}},
                 {"components", {{{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {4, 0.2, 4}}}}}};
    Json gentle = ramp;
    gentle["id"] = 31;
    gentle["name"] = "Gentle";
    // 20 m away, so that the gentle slab's mesh cannot answer for a probe on the steep one.
    gentle["position"] = {20, 0.5, 0};
    gentle["rotation"] = {15, 0, 0};
    Load({SurfaceObject(2), ramp, gentle});
    EXPECT_FALSE(Walkable(Vec3(0, 2, 0), 0.5f));
    EXPECT_TRUE(Walkable(Vec3(20, 0.5f, 0), 0.5f));
}

// What the loader says about a level, or "" when it loads.
std::string LoadError(TestRuntime& t, std::vector<Json> objects) {
    // Only LevelError counts as a refusal; another exception type escapes and fails the calling
    // test.
    try {
        t.LoadLevel(Level(std::move(objects)));
    } catch (const LevelError& e) {
        // Checked on each refusal: a failed load leaves no objects behind. The tests below rely on
        // it, as they load case after case into one runtime.
        EXPECT_TRUE(t.scene().objects().empty());
        return e.what();
    }
    return "";
}

TEST_F(NavFixture, ALevelWhoseGroundBakesNoMeshIsALoadErrorAtTheSurface) {
    // The path names the surface, second in the object list, and not the ground at index 0 that is
    // the cause.
    const std::string noMesh = "test.json: /objects/1/components/0: the navigation mesh has no walkable ground, so no visitor could walk the park: ";
    Json flattened = Ground(1);
    // Zero scale leaves the ground active but without area, so it is reported exactly like a level
    // with no ground.
    flattened["scale"] = 0;
    Json ramp = {{"id", 1}, {"name", "Ramp"}, {"rotation", {60, 0, 0}},
                 {"components", {{{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {20, 0, 20}}}}}};
    struct Case {
        const char* name;
        Json ground;
        std::string says;
    };
    // In the last case the agent's radius is kept clear of both edges, so 0.6 m of ground vanishes
    // for a radius of 0.3 m or more.
    const std::vector<Case> cases = {
        {"NoGroundAtAll", Wall(1, "OnlyAWall", Vec3(0, 1, 0), Vec3(2, 2, 2)), "no active NavModifier adds ground"},
        {"GroundScaledToNothing", flattened, "no active NavModifier adds ground"},
        {"GroundTooSteep", ramp, "every face of the ground is steeper than agentMaxSlope"},
        {"GroundNarrowerThanTheAgent", Ground(1, 0.6f), "no ground is left walkable once agentRadius is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = LoadError(t, {c.ground, SurfaceObject(2), AgentObject(10, "Walker", Vec3(0, 0, 0))});
        // rfind with position 0 can match only at the start, so this is a prefix test and the rest
        // of the message is free. A level that loads gives "", which fails it.
        EXPECT_EQ(error.rfind(noMesh + c.says, 0), 0u) << error;
    }
}

// The same lack of ground that refuses a level at load is a valid outcome in play: the update
// finishes, the old mesh goes, and the agent reports itself off the mesh and turns down
// destinations.
TEST_F(NavFixture, GroundTakenAwayInPlayLeavesNoMeshAndAgentsOff) {
    Load({Ground(1), SurfaceObject(2), AgentObject(10, "Walker", Vec3(0, 0, 0))});
    ASSERT_TRUE(Agent("Walker").isOnNavMesh());
    // Has to come before UpdateAsync, which reads the geometry at the call.
    Object("Ground").SetActive(false);
    auto op = Object("Surface").GetComponent<NavSurface>()->UpdateAsync();
    t.Frames(2);
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(world().hasMesh());
    EXPECT_FALSE(Agent("Walker").isOnNavMesh());
    EXPECT_FALSE(Agent("Walker").SetDestination(Vec3(1, 0, 0)));
    // No expectation follows; these frames just run the agent with no mesh under it.
    t.Frames(5);
}

// Each case expects the error at the value that takes the geometry out of range, which may belong
// to a parent and not to the modifier's own object.
TEST_F(NavFixture, GeometryPastTheWorldIsRefusedWhereItIsWritten) {
    Json hugeBox = Ground(1);
    hugeBox["components"][0]["size"] = {1e30, 1, 1e30};
    // 300 m of ground times 1000 is 300000 m across, so it reaches 150000 m from the origin
    // although the child's own size is fine.
    Json parent = {{"id", 1}, {"name", "Parent"}, {"scale", 1000}, {"children", {Ground(3, 300)}}};
    // 90000 + 20000 puts the ground at x = 110000, past the limit, while each of the two positions
    // alone is within it.
    Json farParent = {{"id", 1}, {"name", "FarParent"}, {"position", {90000, 0, 0}}, {"children", {Ground(3)}}};
    farParent["children"][0]["position"] = {20000, -0.5, 0};
    struct Case {
        const char* name;
        Json ground;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"ItsShapeProvider", hugeBox, "/objects/0/components/0"},
        {"ItsOwnBox", Wall(1, "Wide", Vec3(0, 1, 0), Vec3(3e5, 2, 2)), "/objects/0/components/0/size"},
        {"AParentsScale", parent, "/objects/0/scale"},
        // The child alone stays inside; its parent's position takes it out.
        {"APositionThatAddsUpUnderAFarParent", farParent, "/objects/0/position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = LoadError(t, {c.ground, SurfaceObject(2)});
        EXPECT_EQ(error.rfind("test.json: " + c.path + ": expected ground and obstacles of the navigation mesh within 100000 m", 0), 0u)
            << error;
    }
    // Right at the edge of the world still bakes.
    Json edge = Ground(1, 20);
    // 99990 plus half of the 20 m ground is exactly 100000, so the limit itself is allowed.
    edge["position"] = {99990, -0.5, 0};
    EXPECT_EQ(LoadError(t, {edge, SurfaceObject(2)}), "");
}

TEST_F(NavFixture, SettingsPastWhatAParkNeedsAreRefused) {
    struct Case {
        // Serves both as the JSON key to overwrite and as the last part of the path expected in
        // the error.
        const char* field;
        double value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"agentRadius", 1e30, "expected a radius above 0 and at most 10 m"},
        {"agentHeight", 21, "expected a height above 0 and at most 20 m"},
        {"agentMaxClimb", 1e30, "expected a climb from 0 to 10 m"},
        {"agentMaxSlope", 89.5, "expected an angle from 0 to 89 degrees"},
        {"cellSize", 1e30, "expected a cell size from 0.01 to 5 m"},
        {"cellSize", 0.001, "expected a cell size from 0.01 to 5 m"},
        {"cellHeight", 1e30, "expected a cell height from 0.01 to 1 m"},
        {"roadCost", 1e30, "expected a cost from 0.01 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh surface for each case keeps one bad value in the level, so the error can only be
        // about that field.
        Json surface = SurfaceObject(2);
        surface["components"][0][c.field] = c.value;
        EXPECT_EQ(LoadError(t, {Ground(1), surface}), "test.json: /objects/1/components/0/" + std::string(c.field) + ": " + c.expected);
    }
    const std::vector<Case> agentCases = {
        {"speed", 1e30, "expected a speed from 0 to 100 m/s"},
        {"radius", 11, "expected a radius above 0 and at most 10 m"},
        {"angularSpeed", -1, "expected an angular speed from 0 to 36000 degrees/s"},
    };
    for (const Case& c : agentCases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(LoadError(t, {Ground(1), SurfaceObject(2), AgentObject(3, "Walker", Vec3(0, 0, 0), {{c.field, c.value}})}),
                  "test.json: /objects/2/components/0/" + std::string(c.field) + ": " + c.expected);
    }
    // The limits themselves are settings a park may use.
    Json widest = SurfaceObject(2);
    // Height, climb, slope, cell height and road cost sit exactly on their upper limits, which
    // shows those bounds are inclusive. agentRadius and cellSize are mid-range values here.
    widest["components"][0].update({{"agentRadius", 0.5}, {"cellSize", 0.25}, {"agentHeight", 20}, {"agentMaxClimb", 10},
                                    {"agentMaxSlope", 89}, {"cellHeight", 1}, {"roadCost", 100}});
    EXPECT_EQ(LoadError(t, {Ground(1, 40), widest}), "");
}

// --- asynchronous updates ----------------------------------------------------------------

class NavAsync : public NavFixture {
protected:
    // The walls start inactive, so the mesh baked at load is open where they stand. A test that
    // turns one on sees it block only once an update has been swapped in.
    void SetUp() override {
        NavFixture::SetUp();
        Load({Ground(1), SurfaceObject(2), Wall(20, "A", Vec3(-5, 1, -5), Vec3(2, 2, 2), false),
              Wall(21, "B", Vec3(5, 1, -5), Vec3(2, 2, 2), false), Wall(22, "C", Vec3(0, 1, 5), Vec3(2, 2, 2), false),
              AgentObject(10, "Walker", Vec3(-8, 0, 0))});
    }
    NavSurface& surface() { return *Object("Surface").GetComponent<NavSurface>(); }
    // Asks the mesh under the wall and not the wall's active flag, so the two can disagree. The
    // walls' centres are 1 m up; subtracting that puts the probe on the ground.
    bool Blocked(const char* wall) { return !Walkable(Object(wall).transform().position() - Vec3(0, 1, 0), 0.3f); }
};

TEST_F(NavAsync, UpdateIsSwappedInAtTheStartOfTheNextFrame) {
    Object("A").SetActive(true);
    auto op = surface().UpdateAsync();
    // Holds however fast the worker is, because an update counts as done only once a frame has
    // swapped it in.
    EXPECT_FALSE(op->isDone());
    EXPECT_FALSE(Blocked("A"));
    t.Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->cancelled());
    EXPECT_TRUE(Blocked("A"));
}

TEST_F(NavAsync, GeometryIsTakenAtTheCallNotAtTheBuild) {
    Object("A").SetActive(true);
    auto op = surface().UpdateAsync();
    // From here the scene and the geometry taken by the call differ. The expected mesh blocks at
    // A, now inactive, and is open at B, now active.
    Object("A").SetActive(false);
    Object("B").SetActive(true);
    t.Frames(1);
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(Blocked("A"));
    EXPECT_FALSE(Blocked("B"));
}

// Each update holds all the walls active at its call: A, then A and B, then all three. The last
// must therefore be the one left in place; an older one landing after it would lose C. The earlier
// ones still finish normally and are not cancelled.
TEST_F(NavAsync, ThreeOverlappingUpdatesLeaveEveryChange) {
    std::vector<std::shared_ptr<NavUpdateOperation>> ops;
    for (const char* wall : {"A", "B", "C"}) {
        Object(wall).SetActive(true);
        ops.push_back(surface().UpdateAsync());
    }
    t.Frames(1);
    for (auto& op : ops) {
        EXPECT_TRUE(op->isDone());
        EXPECT_FALSE(op->cancelled());
    }
    EXPECT_TRUE(Blocked("A"));
    EXPECT_TRUE(Blocked("B"));
    EXPECT_TRUE(Blocked("C"));
}

TEST_F(NavAsync, WithoutDeterministicSwapsUpdatesStillEndInCallOrder) {
    world().SetDeterministicSwaps(false);
    std::vector<std::shared_ptr<NavUpdateOperation>> ops;
    for (const char* wall : {"A", "B", "C"}) {
        Object(wall).SetActive(true);
        ops.push_back(surface().UpdateAsync());
        t.Frames(1);
    }
    // The game thread does not wait now, so frames go on in real time until the worker is done.
    std::vector<int> doneAt(3, -1);
    // Gives up after 5000 frames with 2 ms of sleep each, at least 10 s. The loop stops when the
    // third update is done, so an earlier one still running then keeps its -1 and fails the check
    // below.
    for (int frame = 1; frame <= 5000 && doneAt[2] < 0; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        t.Frames(1);
        for (int i = 0; i < 3; ++i)
            if (doneAt[i] < 0 && ops[i]->isDone()) doneAt[i] = frame;
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(doneAt[i], 0) << "update " << i << " never ended";
        EXPECT_FALSE(ops[i]->cancelled());
    }
    // Not strictly less, since several updates may be seen as done in the same frame.
    EXPECT_LE(doneAt[0], doneAt[1]);
    EXPECT_LE(doneAt[1], doneAt[2]);
    EXPECT_TRUE(Blocked("A"));
    EXPECT_TRUE(Blocked("B"));
    EXPECT_TRUE(Blocked("C"));
}

TEST_F(NavAsync, AgentsKeepWalkingToTheirDestinationsAcrossASwap) {
    NavAgent& a = Agent("Walker");
    ASSERT_TRUE(a.SetDestination(Vec3(8, 0, 0)));
    t.Frames(40);
    const Vec3 before = Object("Walker").transform().position();
    // C stands at z = 5, clear of the walker's straight line along z = 0, so the new mesh gives it
    // no reason to change course.
    Object("C").SetActive(true);
    auto op = surface().UpdateAsync();
    t.Frames(1);
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(a.isOnNavMesh());
    // Either state will do: the path may have been kept or may be being worked out again on the
    // new mesh.
    EXPECT_TRUE(a.hasPath() || a.pathPending());
    EXPECT_LT(glm::distance(Object("Walker").transform().position(), before), 0.2f) << "jumped at the swap";
    ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
    EXPECT_NEAR(Object("Walker").transform().position().x, 8.0f, 0.1f);
}

// A dropped update reports done as well as cancelled, so code that waits on isDone() comes to an
// end. The mesh goes with its surface.
TEST_F(NavAsync, ADestroyedSurfaceDropsItsBuild) {
    auto op = surface().UpdateAsync();
    t.scene().Destroy(Object("Surface"));
    t.Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->cancelled());
    EXPECT_FALSE(world().hasMesh());
}

// Same seed, same calls: the same run, swaps included.
TEST(NavDeterminism, TwoRunsWithAnUpdateMidWalkMatchExactly) {
    auto run = [] {
        TestRuntime t;
        RegisterNavTypes(t.runtime);
        std::vector<Json> objects{Ground(1), SurfaceObject(2), Wall(20, "Gate", Vec3(0, 1, 0), Vec3(1, 2, 8), false)};
        // Starts run from z = -7 to 7 and goals from 7 to -7, so all eight straight lines cross at
        // the origin, right where the gate closes. The agents then meet each other and the new
        // obstacle at once.
        for (int i = 0; i < 8; ++i) objects.push_back(AgentObject(10 + i, "A" + std::to_string(i), Vec3(-8, 0, -7.0f + 2 * i)));
        t.LoadLevel(Level(objects));
        for (int i = 0; i < 8; ++i)
            t.scene().FindByName("A" + std::to_string(i))->GetComponent<NavAgent>()->SetDestination(Vec3(8, 0, 7.0f - 2 * i));
        t.Frames(30);
        t.scene().FindByName("Gate")->SetActive(true);
        t.scene().FindByName("Surface")->GetComponent<NavSurface>()->UpdateAsync();
        t.Frames(120);
        std::vector<Vec3> out;
        for (int i = 0; i < 8; ++i) out.push_back(t.scene().FindByName("A" + std::to_string(i))->transform().position());
        return out;
    };
    // Compares positions exactly, with no tolerance, so a swap landing on a different frame in one
    // run could show up as a difference.
    EXPECT_EQ(run(), run());
}

// --- builds that outlive their scene ------------------------------------------------------

// A park-sized ground with many obstacles keeps the worker busy for a while.
std::vector<Json> BigPark() {
    std::vector<Json> objects{Ground(1, 80.0f), SurfaceObject(2)};
    int id = 100;
    // 11 x 11 = 121 walls, with ids from 100 to 220. The outermost stand at 35 m, inside the
    // ground's edge at 40 m.
    for (int x = -35; x <= 35; x += 7)
        for (int z = -35; z <= 35; z += 7) objects.push_back(Wall(id++, "W", Vec3(x, 1, z), Vec3(2, 2, 1)));
    return objects;
}

// Starts an update and asks for a scene load in the same frame, as a game component would.
class UpdateThenLoad : public Component {
public:
    // Points at the test's own variable and is used without a null check, so it must be set before
    // the first frame runs.
    std::shared_ptr<NavUpdateOperation>* out = nullptr;
    void OnFrame() override {
        *out = scene().FindByName("Surface")->GetComponent<NavSurface>()->UpdateAsync();
        // Comes after the handle is stored: the load drops the scene this component lives in, and
        // the test still needs the handle.
        runtime().LoadScene("Next");
    }
};

// Between frames, the load is expected to have taken effect when LoadScene returns; during a
// frame, by the end of that frame.
enum class LoadWhen { BetweenFrames, DuringFrame };

class NavSceneLoad : public NavFixture, public ::testing::WithParamInterface<LoadWhen> {};

TEST_P(NavSceneLoad, DropsTheBuildAndTheNewSceneBakesItsOwn) {
    t.runtime.SetSceneSource([](Runtime& rt, const std::string&) {
        LevelLoader::LoadJson(rt, Level({Ground(1), SurfaceObject(2), AgentObject(10, "NewWalker", Vec3(-5, 0, 0))}), "next.json");
    });
    Load(BigPark());
    std::shared_ptr<NavUpdateOperation> op;
    if (GetParam() == LoadWhen::BetweenFrames) {
        op = Object("Surface").GetComponent<NavSurface>()->UpdateAsync();
        t.runtime.LoadScene("Next");
    } else {
        t.scene().CreateObject("Loader").AddComponent<UpdateThenLoad>().out = &op;
        t.Frames(1);
    }
    // In the mid-frame case this also proves that the component ran.
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->cancelled());
    // Covers both scenes: the old build is gone, and the new scene's own bake is not left waiting.
    EXPECT_EQ(world().pendingBuilds(), 0);
    t.Frames(3);
    NavAgent& a = Agent("NewWalker");
    ASSERT_TRUE(a.isOnNavMesh());
    ASSERT_TRUE(a.SetDestination(Vec3(5, 0, 0)));
    EXPECT_GT(RunUntil([&] { return Arrived(a); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Timing, NavSceneLoad, ::testing::Values(LoadWhen::BetweenFrames, LoadWhen::DuringFrame));

// The handle is declared outside the inner scope so that it outlives the runtime, and it must
// still be readable afterwards. Two updates are started, so the runtime ends with more than one
// outstanding.
TEST(NavShutdown, RuntimeEndingDuringABuildJoinsIt) {
    std::shared_ptr<NavUpdateOperation> op;
    {
        TestRuntime t;
        RegisterNavTypes(t.runtime);
        t.LoadLevel(Level(BigPark()));
        auto& surface = *t.scene().FindByName("Surface")->GetComponent<NavSurface>();
        op = surface.UpdateAsync();
        surface.UpdateAsync();
    }
    EXPECT_TRUE(op->cancelled());
}

}  // namespace
}  // namespace eng::test
