// The road generators, run in a small level: anchors, corner arcs, start and finish objects.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/path/CurvePath.h"
#include "game/GameModule.h"
#include "game/scenery/AutoPathGenerator.h"
#include "game/scenery/AutoZigZagPathGenerator.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

using Json = nlohmann::json;
using eng::Vec3;

constexpr int kZigZag = 10;
constexpr int kWander = 20;
constexpr int kBystander = 30;

Json RoadObject(int id, const std::string& name, Json generator) {
    return {{"id", id},
            {"name", name},
            {"components", {generator, {{"type", "CurvePath"}}, {{"type", "RoadStrip"}}}}};
}

Json Level(Json zigzag = Json::object(), Json wander = Json::object()) {
    Json z = {{"type", "AutoZigZagPathGenerator"}, {"startPrefab", "$Gate"}, {"finishPrefab", "$Flag"}};
    if (zigzag.is_object()) z.update(zigzag);
    // A null in the overrides leaves the field out: the template it names is not set.
    Json w = {{"type", "AutoPathGenerator"}, {"startPrefab", "$Gate"}, {"finishPrefab", "$Flag"}};
    if (wander.is_object()) w.update(wander);
    for (Json* g : {&z, &w})
        for (const char* key : {"startPrefab", "finishPrefab"})
            if ((*g)[key].is_null()) g->erase(key);
    return {{"format", 1},
            {"scene", "Roads"},
            {"templates", {{"Gate", {{"id", 0}, {"name", "Gate"}}}, {"Flag", {{"id", 0}, {"name", "Flag"}}}}},
            {"objects", {RoadObject(kZigZag, "ZigZag", z), RoadObject(kWander, "Wander", w), {{"id", kBystander}, {"name", "Bystander"}}}}};
}

class RoadGenerators : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllComponents(t.runtime.registry()); }
    void Load(Json zigzag = Json::object(), Json wander = Json::object()) { t.LoadLevel(Level(std::move(zigzag), std::move(wander))); }
    AutoZigZagPathGenerator& zigzag() { return *t.scene().FindById(kZigZag)->GetComponent<AutoZigZagPathGenerator>(); }
    AutoPathGenerator& wander() { return *t.scene().FindById(kWander)->GetComponent<AutoPathGenerator>(); }
    static const eng::CurvePath& PathOf(eng::Component& c) { return *c.object().GetComponent<eng::CurvePath>(); }
    int ChildrenNamed(int id, const std::string& name) {
        int n = 0;
        for (eng::SceneObject* c : t.scene().FindById(id)->children()) n += c->name() == name ? 1 : 0;
        return n;
    }
    eng::test::TestRuntime t{7};
};

TEST_F(RoadGenerators, ZigZagDefaultsRoundThreeCornersIntoThirtyTwoAnchors) {
    Load();
    for (int seed : {1, 2, 3, 4}) {
        zigzag().seed = seed;
        zigzag().GeneratePath();
        const auto& p = zigzag().beweledPathPoints;
        ASSERT_EQ(p.size(), 32u);
        EXPECT_EQ(p.front(), Vec3(0, 0, 0));
        // Corner 1 (0, 0, 25) is rounded from 5 m before it, corner 3 from 5 m after corner 2.
        EXPECT_NEAR(p[1].x, 0, 1e-4f);
        EXPECT_NEAR(p[1].z, 20, 1e-4f);
        const Vec3 last = p.back();
        EXPECT_NEAR(last.z, 50, 1e-4f);
        EXPECT_TRUE(std::abs(std::abs(last.x) - 50) < 1e-3f || std::abs(last.x) < 1e-3f) << last.x;
        EXPECT_EQ(last.y, 0);
        // The anchors went to the curve with the zigzag's settings.
        const eng::CurvePath& path = PathOf(zigzag());
        EXPECT_EQ(path.anchors, p);
        EXPECT_EQ(path.autoControlLength, 0.01f);
        EXPECT_EQ(path.maxAngleError, 45.0f);
        EXPECT_EQ(path.globalNormalsAngle, 90.0f);
    }
}

TEST_F(RoadGenerators, ZigZagCornersAlternateForwardAndSideways) {
    Load();
    for (int seed : {1, 2, 3}) {
        zigzag().seed = seed;
        zigzag().GeneratePath();  // seeds the stream for GeneratePoints below
        const std::vector<Vec3> c = zigzag().GeneratePoints();
        ASSERT_EQ(c.size(), 5u);
        EXPECT_EQ(c[0], Vec3(0, 0, 0));
        EXPECT_EQ(c[1], Vec3(0, 0, 25));
        EXPECT_EQ(std::abs(c[2].x), 25.0f);
        EXPECT_EQ(c[2].z, 25.0f);
        EXPECT_EQ(c[3], Vec3(c[2].x, 0, 50));
        EXPECT_EQ(std::abs(c[4].x - c[3].x), 25.0f);
        EXPECT_EQ(c[4].z, 50.0f);
    }
}

struct ArcCase {
    Vec3 prev, next;
};

class ZigZagArcs : public RoadGenerators, public ::testing::WithParamInterface<ArcCase> {};

// Every way of coming into a corner and leaving it: the arc starts r before the corner on the
// incoming leg and ends r after it on the outgoing leg, on a circle of radius r.
TEST_P(ZigZagArcs, RunFromRBeforeTheCornerToRAfterIt) {
    Load();
    const ArcCase c = GetParam();
    const Vec3 corner(0, 2, 0);
    const float r = zigzag().cornerBewelRadius;
    const std::vector<Vec3> arc = zigzag().GenerateBewelPoints(c.prev, corner, c.next);
    ASSERT_EQ(arc.size(), 11u);
    const Vec3 first = corner + glm::normalize(c.prev - corner) * r;
    const Vec3 last = corner + glm::normalize(c.next - corner) * r;
    EXPECT_NEAR(glm::length(arc.front() - first), 0, 1e-4f) << arc.front().x << " " << arc.front().z;
    EXPECT_NEAR(glm::length(arc.back() - last), 0, 1e-4f) << arc.back().x << " " << arc.back().z;
    for (const Vec3& p : arc) EXPECT_EQ(p.y, 2.0f);
    // The arc bulges toward the corner, never away from it.
    EXPECT_LT(glm::length(arc[5] - corner), r);
}

INSTANTIATE_TEST_SUITE_P(EightTurns, ZigZagArcs,
                         ::testing::Values(ArcCase{{0, 2, 10}, {10, 2, 0}}, ArcCase{{10, 2, 0}, {0, 2, 10}},
                                           ArcCase{{10, 2, 0}, {0, 2, -10}}, ArcCase{{0, 2, -10}, {10, 2, 0}},
                                           ArcCase{{-10, 2, 0}, {0, 2, -10}}, ArcCase{{0, 2, -10}, {-10, 2, 0}},
                                           ArcCase{{0, 2, 10}, {-10, 2, 0}}, ArcCase{{-10, 2, 0}, {0, 2, 10}}));

TEST_F(RoadGenerators, ARoadGoingStraightThroughACornerGetsNoArc) {
    Load();
    for (const Vec3& p : zigzag().GenerateBewelPoints({0, 0, -10}, {0, 0, 0}, {0, 0, 10})) EXPECT_EQ(p, Vec3(0, 0, 0));
}

TEST_F(RoadGenerators, ZigZagWithTwoCornersIsOneStraightLeg) {
    Load({{"amountOfPoints", 2}, {"pathLenght", 30}});
    zigzag().GeneratePath();
    EXPECT_EQ(zigzag().beweledPathPoints, (std::vector<Vec3>{{0, 0, 0}, {0, 0, 30}}));
    EXPECT_NEAR(PathOf(zigzag()).length(), 30.0f, 1e-3f);
}

TEST_F(RoadGenerators, ZigZagHeightsAddUpFromLegToLeg) {
    Load({{"amountOfPoints", 30}, {"pathLenght", 290}, {"useY", true}, {"yRandomness", 1}, {"cornerBewelRadius", 2}});
    zigzag().GeneratePath();
    const std::vector<Vec3> c = zigzag().GeneratePoints();
    float highest = 0;
    for (std::size_t i = 1; i < c.size(); ++i) {
        EXPECT_LE(std::abs(c[i].y - c[i - 1].y), 1.0f) << i;
        highest = std::max(highest, std::abs(c[i].y));
    }
    // Twenty-nine steps of up to a metre wander well beyond one metre.
    EXPECT_GT(highest, 1.0f);
}

// Anchors sit at exact even spacing along z; each offset is drawn afresh inside its bounds,
// so even forty anchors never drift past them.
TEST_F(RoadGenerators, WanderingAnchorsAreEvenlySpacedWithFreshOffsets) {
    Load({}, {{"amountOfPoints", 40}, {"pathLenght", 78}, {"xRandomness", 1.5}, {"yRandomness", 0.5}});
    wander().GeneratePath();
    const std::vector<Vec3>& a = PathOf(wander()).anchors;
    ASSERT_EQ(a.size(), 40u);
    EXPECT_EQ(a[0], Vec3(0, 0, 0));
    bool varied = false;
    for (std::size_t i = 1; i < a.size(); ++i) {
        EXPECT_EQ(a[i].z, 78.0f / 39.0f * static_cast<float>(i)) << i;
        EXPECT_LE(std::abs(a[i].x), 1.5f) << i;
        EXPECT_LE(std::abs(a[i].y), 0.5f) << i;
        varied = varied || a[i].x != a[1].x;
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(PathOf(wander()).autoControlLength, 0.3f);
    EXPECT_EQ(PathOf(wander()).globalNormalsAngle, 90.0f);
}

// The end point is where a road of exactly pathLenght would end, which a wandering road
// passes before its true end.
TEST_F(RoadGenerators, TheEndPointOfAWanderingRoadLiesBeforeItsEnd) {
    Load({}, {{"pathLenght", 40}, {"xRandomness", 8}});
    wander().GeneratePath();
    const eng::CurvePath& path = PathOf(wander());
    ASSERT_GT(path.length(), 41.0f);
    EXPECT_NEAR(glm::length(wander().GetEndPoint() - path.GetPointAtDistance(40)), 0, 1e-4f);
    EXPECT_GT(glm::length(wander().GetEndPoint() - path.GetPointAtDistance(path.length())), 0.5f);
    EXPECT_EQ(wander().GetStartPoint(), Vec3(0, 0, 0));
}

struct EndsCase {
    bool wandering;
};

class RoadEnds : public RoadGenerators, public ::testing::WithParamInterface<EndsCase> {
protected:
    RoadGenerator& generator() {
        if (GetParam().wandering) return wander();
        return zigzag();
    }
    int id() const { return GetParam().wandering ? kWander : kZigZag; }
};

// Start at distance 0, finish at the vertex path's true length, both upright; a second
// generation replaces them instead of adding more.
TEST_P(RoadEnds, StartAndFinishSitAtTheEndsAndAreReplacedOnTheNextGeneration) {
    Load({{"useStartAndFinish", true}, {"useY", true}, {"yRandomness", 3}},
         {{"useStartAndFinish", true}, {"xRandomness", 6}, {"yRandomness", 2}});
    RoadGenerator& g = generator();
    g.GeneratePath();
    const auto firstStart = g.placedStart(), firstFinish = g.placedFinish();
    ASSERT_TRUE(firstStart && firstFinish);
    g.seed = 99;
    g.GeneratePath();
    EXPECT_FALSE(firstStart) << "the first start was left behind";
    EXPECT_FALSE(firstFinish) << "the first finish was left behind";
    EXPECT_EQ(ChildrenNamed(id(), "Gate"), 1);
    EXPECT_EQ(ChildrenNamed(id(), "Flag"), 1);

    const eng::CurvePath& path = *t.scene().FindById(id())->GetComponent<eng::CurvePath>();
    eng::Transform& start = g.placedStart()->transform();
    eng::Transform& finish = g.placedFinish()->transform();
    EXPECT_NEAR(glm::length(start.position() - path.GetPointAtDistance(0)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(finish.position() - path.GetPointAtDistance(path.length())), 0, 1e-4f);
    EXPECT_NEAR(glm::length(finish.position() - path.anchors.back()), 0, 1e-3f);
    for (eng::Transform* end : {&start, &finish}) {
        const float roll = end->eulerAngles().z;
        EXPECT_TRUE(roll < 1e-3f || roll > 360 - 1e-3f) << roll;
    }
}

// Removing copes with either object already gone, and removes only what the road placed.
TEST_P(RoadEnds, RemovingTakesWhicheverEndIsLeftAndNothingElse) {
    Load({{"useStartAndFinish", true}}, {{"useStartAndFinish", true}});
    RoadGenerator& g = generator();
    g.GeneratePath();
    const auto finish = g.placedFinish();
    t.scene().Destroy(*g.placedStart());
    g.RemovePreviousStartAndFinish();
    EXPECT_FALSE(finish);
    EXPECT_NE(t.scene().FindById(id()), nullptr);
    // A start field pointing at some other object of the level is forgotten, not destroyed.
    g.GeneratePath();
    auto* bystander = t.scene().FindById(kBystander);
    if (GetParam().wandering) wander().previousStartPrefab = bystander->ref();
    else zigzag().previousStartPrefab = bystander->ref();
    g.RemovePreviousStartAndFinish();
    EXPECT_NE(t.scene().FindById(kBystander), nullptr);
    EXPECT_EQ(ChildrenNamed(id(), "Flag"), 0);
    t.Frames(1);
}

INSTANTIATE_TEST_SUITE_P(BothGenerators, RoadEnds, ::testing::Values(EndsCase{false}, EndsCase{true}));

struct ProblemCase {
    bool wandering;
    Json fields;
    std::string field;
};

class RoadProblems : public RoadGenerators, public ::testing::WithParamInterface<ProblemCase> {};

// Settings no road can be made from are the tool's errors, named by field; the game's own
// call changes nothing.
TEST_P(RoadProblems, AreNamedAndGenerateNothing) {
    const ProblemCase& c = GetParam();
    if (c.wandering) Load({}, c.fields);
    else Load(c.fields);
    RoadGenerator& g = c.wandering ? static_cast<RoadGenerator&>(wander()) : zigzag();
    const std::string problem = g.Problem();
    EXPECT_EQ(problem.substr(0, problem.find(':')), c.field) << problem;
    g.GeneratePath();
    EXPECT_TRUE(PathOf(c.wandering ? static_cast<eng::Component&>(wander()) : zigzag()).anchors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RoadProblems,
    ::testing::Values(ProblemCase{false, {{"amountOfPoints", 1}}, "amountOfPoints"},
                      ProblemCase{true, {{"amountOfPoints", 1}}, "amountOfPoints"},
                      ProblemCase{false, {{"pathLenght", 0}}, "pathLenght"},
                      ProblemCase{true, {{"pathLenght", -5}}, "pathLenght"},
                      ProblemCase{false, {{"cornerBewelResolution", 0}}, "cornerBewelResolution"},
                      // Counts that would ask for gigabytes of anchors.
                      ProblemCase{false, {{"cornerBewelResolution", 2000000000}}, "cornerBewelResolution"},
                      ProblemCase{false, {{"amountOfPoints", 2000000000}}, "amountOfPoints"},
                      ProblemCase{true, {{"amountOfPoints", 2000000000}}, "amountOfPoints"},
                      ProblemCase{false, {{"roadWidth", 0}}, "roadWidth"},
                      ProblemCase{true, {{"roadWidth", -1}}, "roadWidth"},
                      // 5 corners over 100 m: 25 m legs, so an inner leg allows 12.5 m.
                      ProblemCase{false, {{"cornerBewelRadius", 13}}, "cornerBewelRadius"},
                      // 3 corners: both legs are end legs of 50 m.
                      ProblemCase{false, {{"amountOfPoints", 3}, {"cornerBewelRadius", 51}}, "cornerBewelRadius"},
                      ProblemCase{false, {{"useStartAndFinish", true}, {"startPrefab", nullptr}}, "useStartAndFinish"},
                      ProblemCase{true, {{"useStartAndFinish", true}, {"finishPrefab", nullptr}}, "useStartAndFinish"}));

TEST_F(RoadGenerators, TheLargestCountsAreNoProblem) {
    Load({{"amountOfPoints", AutoZigZagPathGenerator::kMaxCorners},
          {"cornerBewelResolution", AutoZigZagPathGenerator::kMaxArcPoints},
          {"cornerBewelRadius", 0.05}},
         {{"amountOfPoints", AutoPathGenerator::kMaxPoints}});
    EXPECT_EQ(zigzag().Problem(), "");
    ASSERT_EQ(wander().Problem(), "");
    wander().GeneratePath();
    EXPECT_EQ(PathOf(wander()).anchors.size(), static_cast<std::size_t>(AutoPathGenerator::kMaxPoints));
}

TEST_F(RoadGenerators, TheLargestRadiusThatFitsIsNoProblem) {
    Load({{"cornerBewelRadius", 12.5}}, {});
    EXPECT_EQ(zigzag().Problem(), "");
    zigzag().amountOfPoints = 3;
    zigzag().cornerBewelRadius = 50;
    EXPECT_EQ(zigzag().Problem(), "");
}

}  // namespace
}  // namespace game
