// The level tool that writes generated roads into a level file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/GameSetup.h"
#include "app/level/RoadsCommand.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelLoader.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/path/CurvePath.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Object ids, not places in the file. The roads stand at index 2 and 3 of "objects", which is why
// the JSON paths in the error tests say /objects/2 for the zigzag road.
constexpr int kZigZag = 40;
constexpr int kWander = 50;

// Ground 60 m square round the origin, baked by a surface; a zigzag road and a wandering one
// on it, each with start and finish objects.
Json Park(Json zigzag = Json::object(), Json wander = Json::object()) {
    // The defaults of each generator; what a test passes is laid over them, so it names only the
    // fields it changes.
    Json z = {{"type", "AutoZigZagPathGenerator"}, {"pathLenght", 40}, {"amountOfPoints", 3}, {"cornerBewelRadius", 4},
              {"startPrefab", "$Gate"}, {"finishPrefab", "$Flag"}, {"useStartAndFinish", true}};
    // An argument written as `{}` arrives as a JSON null, not as an empty object, and update
    // throws on a null. The check leaves the defaults alone in that case.
    if (zigzag.is_object()) z.update(zigzag);
    Json w = {{"type", "AutoPathGenerator"}, {"pathLenght", 30}, {"xRandomness", 3}, {"startPrefab", "$Gate"},
              {"finishPrefab", "$Flag"}, {"useStartAndFinish", true}};
    if (wander.is_object()) w.update(wander);
    // The tests reach these components by place: 0 the generator, 1 the curve, 2 the strip, 3 the
    // render shape, 4 the nav modifier. A new one belongs at the end.
    auto road = [](int id, const char* name, const std::vector<double>& at, const Json& generator) {
        return Json{{"id", id},
                    {"name", name},
                    {"position", at},
                    {"components",
                     {generator, {{"type", "CurvePath"}}, {{"type", "RoadStrip"}}, {{"type", "RenderShape"}, {"shape", "Mesh"}},
                      {{"type", "NavModifier"}, {"area", "Road"}}}}};
    };
    // The ground is centred on the origin, so it reaches 30 m each way. "$Gate" and "$Flag" in the
    // generators name the two templates at the bottom.
    return {{"format", 1},
            {"scene", "RoadPark"},
            {"objects",
             {{{"id", 1}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}},
              {{"id", 2},
               {"name", "Ground"},
               {"components",
                {{{"type", "RenderShape"}, {"shape", "Plane"}, {"size", {60, 0, 60}}}, {{"type", "NavModifier"}, {"area", "Walkable"}}}}},
              road(kZigZag, "ZigZag", {0, 0, -25}, z),
              road(kWander, "Wander", {10, 0, -10}, w)}},
            {"templates", {{"Gate", {{"id", 0}, {"name", "Gate"}}}, {"Flag", {{"id", 0}, {"name", "Flag"}}}}}};
}

class RoadsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("idlepark-roads-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "park.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is closed at the end of the statement, so the tool finds the full text when it
    // runs next.
    void Write(const Json& level) { std::ofstream(file) << level.dump(1) << "\n"; }
    void WriteText(const std::string& text) { std::ofstream(file) << text; }
    std::string Text() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Json Level() const { return Json::parse(Text()); }
    // Puts in this test's file and empties both streams first, so a check on `out` or `err` sees
    // the last run only.
    int Run(RoadsOptions o) {
        o.level = file;
        out.str("");
        err.str("");
        return RunRoads(o, out, err);
    }
    // Returns a reference into `level`. With a temporary, as in Object(Level(), id), the result
    // must be copied or used up within the same statement. An unknown id throws and so fails the
    // test.
    static const Json& Object(const Json& level, int id) {
        for (const Json& o : level["objects"])
            if (o.value("id", 0) == id) return o;
        throw std::runtime_error("no object " + std::to_string(id));
    }

    fs::path dir;
    std::string file;
    std::ostringstream out, err;
};

TEST_F(RoadsCommandTest, TheSameSeedWritesTheSameFileAndEndObjectsKeepTheirIds) {
    Write(Park());
    ASSERT_EQ(Run({.seed = 5}), kToolOk) << err.str();
    const std::string first = Text();
    const Json level = Json::parse(first);
    const Json& zigzag = Object(level, kZigZag);
    EXPECT_EQ(zigzag["components"][0]["seed"], 5);
    EXPECT_EQ(zigzag["components"][1]["anchors"].size(), 12u);  // 2 corners + one arc of 10
    EXPECT_EQ(zigzag["components"][1]["autoControlLength"], 0.01);
    EXPECT_EQ(zigzag["components"][2]["textureTiling"], 40.0);
    ASSERT_EQ(zigzag["children"].size(), 2u);
    EXPECT_EQ(zigzag["children"][0]["template"], "Gate");
    const int startId = zigzag["children"][0]["id"];
    EXPECT_EQ(zigzag["components"][0]["previousStartPrefab"], "#" + std::to_string(startId));
    // The file is written to be read: each anchor on a line of its own, not each number.
    EXPECT_NE(first.find("[" + zigzag["components"][1]["anchors"][0][0].dump() + ", "), std::string::npos) << first;

    // Again with the same seed: nothing to change. A check agrees.
    ASSERT_EQ(Run({.seed = 5}), kToolOk) << err.str();
    EXPECT_EQ(Text(), first);
    EXPECT_EQ(Run({.check = true}), kToolOk) << err.str();

    // Another seed gives another road, with the start and finish under the same ids.
    ASSERT_EQ(Run({.seed = 6}), kToolOk) << err.str();
    EXPECT_NE(Text(), first);
    EXPECT_EQ(Object(Level(), kZigZag)["children"][0]["id"], startId);
    EXPECT_EQ(Object(Level(), kZigZag)["children"].size(), 2u);
}

// Each road draws from its own stream: made alone it is the road it is among the others.
TEST_F(RoadsCommandTest, OneRoadAloneComesOutAsItDoesWithTheOthers) {
    Write(Park());
    ASSERT_EQ(Run({.seed = 3}), kToolOk) << err.str();
    // A copy, not a reference, since the level it comes from is gone after this line and the file
    // is about to be written anew.
    const Json together = Object(Level(), kWander);
    Write(Park());
    ASSERT_EQ(Run({.object = kWander, .seed = 3}), kToolOk) << err.str();
    EXPECT_EQ(Object(Level(), kWander), together);
    // The park is written without anchors, so finding none proves that the other road was not
    // touched.
    EXPECT_FALSE(Object(Level(), kZigZag)["components"][1].contains("anchors"));
}

TEST_F(RoadsCommandTest, CheckFailsOnARoadEditedByHandAndChangesNothing) {
    Write(Park());
    ASSERT_EQ(Run({}), kToolOk) << err.str();
    Json level = Level();
    for (Json& o : level["objects"])
        if (o["id"] == kWander) o["components"][1]["anchors"][2][0] = 2.5;
    Write(level);
    // Read after the edit, so the last comparison shows that a failed check does not write the
    // generated road back over it.
    const std::string edited = Text();
    EXPECT_EQ(Run({.check = true}), kToolCheckFailed);
    EXPECT_NE(err.str().find("not what a generation writes"), std::string::npos) << err.str();
    EXPECT_EQ(Text(), edited);
}

// The check is about roads, not layout: the same level written on one line still passes,
// and a generation that changes nothing leaves that layout alone.
TEST_F(RoadsCommandTest, CheckComparesRoadsNotTheFilesLayout) {
    Write(Park());
    ASSERT_EQ(Run({}), kToolOk) << err.str();
    WriteText(Level().dump());
    const std::string compact = Text();
    EXPECT_EQ(Run({.check = true}), kToolOk) << err.str();
    EXPECT_EQ(Run({}), kToolOk) << err.str();
    EXPECT_EQ(Text(), compact);
}

// A road is never written where it does not fit; a check of such a file fails as well.
TEST_F(RoadsCommandTest, AGenerationThatLeavesTheGroundIsAnErrorAndWritesNothing) {
    Write(Park({}, {{"pathLenght", 80}}));
    const std::string before = Text();
    EXPECT_EQ(Run({}), kToolCheckFailed);
    EXPECT_NE(err.str().find("road on object 50 leaves the walkable ground"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("not written"), std::string::npos) << err.str();
    EXPECT_EQ(Text(), before);
    EXPECT_FALSE(fs::exists(file + ".roads-tmp"));
    EXPECT_EQ(Run({.check = true}), kToolCheckFailed);
    EXPECT_NE(err.str().find("road on object 50 leaves the walkable ground"), std::string::npos) << err.str();
}

// Things laid out beside the straight wandering road (x 8.5 to 11.5, z -10 to 20), each
// reaching its edge and never its centre line.
struct FitCase {
    std::string name;
    std::vector<Json> objects;  // added to the park
    double roadX;           // where the road starts across the park
    std::string expected;   // in the error; empty when the road fits
};

Json Box(int id, const char* name, std::vector<double> at, std::vector<double> size, Json extra = Json::array()) {
    Json components = {{{"type", "BoxCollider"}, {"size", size}}};
    for (const Json& c : extra) components.push_back(c);
    return {{"id", id}, {"name", name}, {"position", at}, {"components", components}};
}

class RoadsFit : public RoadsCommandTest, public ::testing::WithParamInterface<FitCase> {};

// The whole width counts, not only the centre line: a road fits where every point of its
// surface has walkable ground under it and no solid a walker would bump into over it.
TEST_P(RoadsFit, TheWholeWidthIsOnTheGroundAndClearOfSolids) {
    const FitCase& c = GetParam();
    Json level = Park({}, {{"xRandomness", 0}});
    level["objects"][3]["position"] = {c.roadX, 0, -10};
    for (const Json& o : c.objects) level["objects"].push_back(o);
    Write(level);
    const std::string before = Text();
    if (c.expected.empty()) {
        EXPECT_EQ(Run({.object = kWander}), kToolOk) << err.str();
        EXPECT_EQ(Run({.object = kWander, .check = true}), kToolOk) << err.str();
        return;
    }
    EXPECT_EQ(Run({.object = kWander}), kToolCheckFailed);
    EXPECT_NE(err.str().find("road on object 50 " + c.expected), std::string::npos) << err.str();
    EXPECT_EQ(Text(), before);
}

const Json kObstacle = Json::array({{{"type", "NavModifier"}, {"area", "Obstacle"}, {"size", {4, 2.6, 0.8}}}});

INSTANTIATE_TEST_SUITE_P(
    Park, RoadsFit,
    ::testing::Values(
        // The shipped park's hedge, over 0.8 m of the road's 3 m.
        FitCase{"Hedge", {Box(60, "Hedge", {12.7, 1.3, 5}, {4, 2.6, 0.8}, kObstacle)}, 10,
                "runs into Hedge (object 60) 14.75 to 15.25 m along, across up to 0.80 m of its 3.00 m width"},
        FitCase{"Trunk",
                {{{"id", 60}, {"name", "Tree"}, {"position", {11.6, 0, 5}},
                  {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 3}, {"center", {0, 1.5, 0}}}}}}},
                10, "runs into Tree (object 60)"},
        // A stand a purchase reveals lands on the road as surely as one standing there now.
        FitCase{"LockedStand",
                {{{"id", 60}, {"name", "StandArea"}, {"active", false}, {"position", {12, 0, 5}},
                  {"children", Json::array({Box(61, "Counter", {0, 0.6, 0}, {2.2, 1.2, 1.2})})}}},
                10, "runs into Counter (object 61)"},
        FitCase{"OverTheGroundsEdge", {}, 29, "leaves the walkable ground 0.00 m along, 1.10 m right of its centre"},
        // What does not stand in a walker's way: a zone, a car that drives off, a crown over
        // a walker's head, a slab flush with the ground, a hedge a few centimetres off the edge.
        FitCase{"Zone",
                {{{"id", 60}, {"name", "Zone"}, {"position", {10, 0.5, 5}},
                  {"components", {{{"type", "BoxCollider"}, {"size", {6, 1, 6}}, {"isTrigger", true}}}}}},
                10, ""},
        FitCase{"Car", {Box(60, "Car", {10, 0.5, 5}, {2, 1, 2}, Json::array({{{"type", "RigidBody"}}}))}, 10, ""},
        FitCase{"HighCrown",
                {{{"id", 60}, {"name", "Crown"}, {"position", {10, 3.6, 5}}, {"components", {{{"type", "SphereCollider"}, {"radius", 1.4}}}}}},
                10, ""},
        FitCase{"Slab", {Box(60, "Slab", {10, -0.5, 5}, {6, 1, 6})}, 10, ""},
        FitCase{"BesideTheEdge", {Box(60, "Hedge", {13.55, 1.3, 5}, {4, 2.6, 0.8}, kObstacle)}, 10, ""}),
    [](const ::testing::TestParamInfo<FitCase>& c) { return c.param.name; });

TEST_F(RoadsCommandTest, MovingTheEndsFollowsAnchorsEditedByHand) {
    Write(Park());
    ASSERT_EQ(Run({}), kToolOk) << err.str();
    Json level = Level();
    for (Json& o : level["objects"])
        if (o["id"] == kWander) o["components"][1]["anchors"].back() = Json::array({1.0, 0.0, 25.0});
    Write(level);
    // Only the ends move: the finish goes to the last anchor, and the hand-made anchor stays,
    // where a full generation would have replaced it.
    ASSERT_EQ(Run({.object = kWander, .endsOnly = true}), kToolOk) << err.str();
    const Json after = Level();
    EXPECT_EQ(Object(after, kWander)["children"][1]["position"], Json::array({1.0, 0.0, 25.0}));
    EXPECT_EQ(Object(after, kWander)["components"][1]["anchors"].back(), Json::array({1.0, 0.0, 25.0}));
}

// One faulty generator. `zigzag` holds the fields laid over the defaults, and `name` becomes part
// of the test's name, so it must be unique and made of letters, digits and underscores.
struct BadCase {
    std::string name;
    Json zigzag;
    std::string expected;  // in the error message
};

class RoadsBadLevel : public RoadsCommandTest, public ::testing::WithParamInterface<BadCase> {};

// A generator that cannot run is reported with the file and the JSON path of the field, and
// no road is written, not even the good ones.
TEST_P(RoadsBadLevel, IsReportedAndLeavesTheFileUntouched) {
    Json level = Park(GetParam().zigzag);
    // A missing component cannot be expressed as changed fields, so this case is told by its name
    // and edits the level itself.
    if (GetParam().name == "NoStrip") {
        // The later index goes first. Erasing 2 first would move the render shape to 2 and the nav
        // modifier to 3, and the second erase would hit the wrong one.
        level["objects"][2]["components"].erase(3);  // the render shape drawing the strip
        level["objects"][2]["components"].erase(2);
    }
    Write(level);
    const std::string before = Text();
    EXPECT_EQ(Run({}), kToolBadInput);
    EXPECT_NE(err.str().find(file), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(GetParam().expected), std::string::npos) << err.str();
    EXPECT_EQ(Text(), before);
    // Nor may a temporary file be left beside the level.
    EXPECT_FALSE(fs::exists(file + ".roads-tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RoadsBadLevel,
    ::testing::Values(BadCase{"OneCorner", {{"amountOfPoints", 1}}, "/objects/2/components/0/amountOfPoints: expected at least 2"},
                      // Counts that would ask for gigabytes of anchors.
                      BadCase{"MillionsOfCorners", {{"amountOfPoints", 2000000000}}, "/objects/2/components/0/amountOfPoints: expected at most 1000"},
                      BadCase{"MillionsOfArcPoints", {{"cornerBewelResolution", 2000000000}},
                              "/objects/2/components/0/cornerBewelResolution: expected at most 100"},
                      BadCase{"FoldingArcs", {{"cornerBewelRadius", 30}}, "/objects/2/components/0/cornerBewelRadius"},
                      BadCase{"NoTemplates", {{"finishPrefab", "$Gate"}, {"startPrefab", "$Missing"}}, "Missing"},
                      BadCase{"NoStrip", Json::object(), "/objects/2/components: expected a RoadStrip"}),
    [](const ::testing::TestParamInfo<BadCase>& c) { return c.param.name; });

// A level is named as for `sim --level`: a name in the levels folder (--levels, else
// IDLEPARK_LEVELS, else the source tree's), or a path.
TEST_F(RoadsCommandTest, ALevelIsFoundByNameInTheLevelsFolder) {
    Write(Park());
    RoadsOptions o{.level = "park", .levelsDir = dir.string()};
    EXPECT_EQ(RunRoads(o, out, err), kToolOk) << err.str();
    EXPECT_TRUE(Object(Level(), kZigZag)["components"][1].contains("anchors"));

    ::setenv("IDLEPARK_LEVELS", dir.c_str(), 1);
    o.levelsDir.clear();
    o.check = true;
    const int byEnvironment = RunRoads(o, out, err);
    ::unsetenv("IDLEPARK_LEVELS");
    EXPECT_EQ(byEnvironment, kToolOk) << err.str();

    // A name that is not there says where it looked and what there is.
    o = RoadsOptions{.level = "prak", .levelsDir = dir.string()};
    err.str("");
    EXPECT_EQ(RunRoads(o, out, err), kToolBadInput);
    EXPECT_NE(err.str().find((dir / "prak.json").string()), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("its levels: park"), std::string::npos) << err.str();
}

TEST_F(RoadsCommandTest, TextThatIsNotALevelIsReported) {
    WriteText("{ \"format\": 1, ");
    EXPECT_EQ(Run({}), kToolBadInput);
    EXPECT_NE(err.str().find("not JSON"), std::string::npos) << err.str();
    EXPECT_EQ(Text(), "{ \"format\": 1, ");
    Write(Park());
    // Object 2 exists, but it is the ground: a valid id without a generator is bad input too.
    EXPECT_EQ(Run({.object = 2}), kToolBadInput);
    EXPECT_NE(err.str().find("no road generator on object 2"), std::string::npos) << err.str();
}

// The shipped park, copied: moving the ends of roads as generated changes nothing, and
// moving one road's ends touches no other road.
TEST_F(RoadsCommandTest, MovingTheEndsOfTheShippedRoadsChangesOnlyTheRoadAskedFor) {
    fs::copy_file(std::string(IDLEPARK_SOURCE_DIR) + "/levels/IdleBase.json", file, fs::copy_options::overwrite_existing);
    const std::string shipped = Text();
    ASSERT_EQ(Run({.endsOnly = true}), kToolOk) << err.str();
    EXPECT_EQ(Text(), shipped);
    EXPECT_EQ(Run({.check = true}), kToolOk) << err.str();

    Json level = Level();
    const Json west = Object(level, 1800);
    for (Json& o : level["objects"])
        if (o.value("id", 0) == 1810) o["components"][1]["anchors"].back()[0] = 0.2;
    Write(level);
    ASSERT_EQ(Run({.object = 1810, .endsOnly = true}), kToolOk) << err.str();
    EXPECT_EQ(Object(Level(), 1800), west);
    EXPECT_EQ(Object(Level(), 1810)["children"][1]["position"][0], 0.2);
}

// Share of a polyline's length that runs within `reach` of the road's centre line.
float ShareOnRoad(const std::vector<eng::Vec3>& corners, const eng::CurvePath& road, float reach) {
    // Both are in metres; only their ratio is returned.
    float on = 0, all = 0;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const float len = glm::length(corners[i + 1] - corners[i]);
        // Cuts a leg into pieces of about 0.25 m: 1.1 m gives 4 pieces of 0.275 m. A leg shorter
        // than that still counts as one piece.
        const int steps = std::max(1, static_cast<int>(len / 0.25f));
        for (int k = 0; k < steps; ++k) {
            // The half step puts the sample in the middle of its piece, so corners are not counted
            // for two legs.
            const eng::Vec3 p = glm::mix(corners[i], corners[i + 1], (k + 0.5f) / steps);
            float nearest = 1e9f;
            // Tries points every 0.25 m along the road and keeps the closest. The distance found
            // can be slightly too long, never too short, so the share errs on the low side.
            for (float d = 0; d <= road.length(); d += 0.25f) nearest = std::min(nearest, glm::length(road.GetPointAtDistance(d) - p));
            all += len / steps;
            on += nearest <= reach ? len / steps : 0;
        }
    }
    // A path with fewer than two corners has no length and gives 0, not a division by zero.
    return all > 0 ? on / all : 0;
}

// In the shipped park, a visitor leaving the carousel for the west exit walks most of the way
// on the zigzag road, and one leaving the free fall for the east exit on the wandering road.
TEST(IdleBaseRoads, VisitorsOnTheirWayOutTakeTheRoads) {
    eng::Runtime runtime(1);
    // Has to come before the load, which makes components from the type names in the file.
    RegisterAllComponents(runtime);
    eng::LevelLoader::LoadFile(runtime, std::string(IDLEPARK_SOURCE_DIR) + "/levels/IdleBase.json");
    auto* nav = runtime.FindSystem<eng::NavigationWorld>();
    ASSERT_TRUE(nav && nav->hasMesh());
    struct Way {
        eng::Vec3 from, to;
        int road;
    };
    for (const Way& w : {Way{{-16.6f, 0, 5.3f}, {-26, 0, -26}, 1800}, Way{{7.4f, 0, 5.3f}, {26, 0, -26}, 1810}}) {
        std::vector<eng::Vec3> corners;
        ASSERT_TRUE(nav->CalculatePath(w.from, w.to, corners));
        const auto* road = runtime.scene().FindById(w.road)->GetComponent<eng::CurvePath>();
        // Passes when more than 40 % of the way lies within 1.5 m of the road's centre line.
        EXPECT_GT(ShareOnRoad(corners, *road, 1.5f), 0.4f) << "road " << w.road;
    }
}

}  // namespace
}  // namespace app
