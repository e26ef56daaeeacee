/*
 * Checks where PoseFigure puts the parts of a person for each named state, and how
 * ReadFigureMotion turns an Animator's layers into the motion that PoseFigure takes. The pose
 * cases are a table: each row builds a pose and checks it with loose bounds on part positions,
 * often against the standing pose or the opposite side. The last two tests load real objects and
 * read their motion, without posing them.
 */
#include "RenderFixture.h"

#include "engine/render/CharacterLook.h"
#include "app/render/FigurePose.h"
#include "engine/animation/Animator.h"

#include <functional>

namespace app::test {
namespace {

using Role = FigurePart::Role;

// Where the parts of a posed figure of height 1 are, by role and side.
struct Pose {
    std::vector<FigurePart> parts;

    // Side -1 is left and 1 is right; parts without a pair, such as the head and body, use 0. An
    // absent part is reported as a failure and read as the origin.
    eng::Vec3 At(Role role, int side = 0) const {
        for (const FigurePart& p : parts)
            if (p.role == role && p.side == side) return eng::Vec3(p.local[3]);
        ADD_FAILURE() << "no such part";
        return {};
    }
};

// Height 1 lets the checks read positions as fractions of the figure's height. An empty upper or
// right name leaves that layer without a state, so the base state alone shapes the pose.
Pose Posed(const std::string& base, float time = 0, const std::string& upper = "", const std::string& right = "") {
    eng::CharacterLook look;
    look.height = 1;
    FigureMotion m;
    m.base = base;
    m.baseTime = time;
    m.upperBody = upper;
    m.rightArm = right;
    Pose p;
    PoseFigure(look, m, p.parts);
    return p;
}

// Built once on first use and then shared as the reference for other poses, so it must stay
// unchanged.
const Pose& Standing() {
    static const Pose p = Posed("Idle");
    return p;
}

// The pose is a function, not a value, so it is built inside the running test and its failures
// count against that case. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct PoseCase {
    const char* name;
    std::function<Pose()> pose;
    std::function<void(const Pose&)> check;
};

class Poses : public ::testing::TestWithParam<PoseCase> {};

TEST_P(Poses, ShowWhatTheStateMeans) { GetParam().check(GetParam().pose()); }

// Shared by every seated case: hips at least a tenth of the height below standing, and the right
// thigh ahead of the body's centre.
void Seated(const Pose& p) {
    EXPECT_LT(p.At(Role::Body).y, Standing().At(Role::Body).y - 0.1f) << "hips sink when seated";
    EXPECT_GT(p.At(Role::Thigh, 1).z, 0.05f) << "thighs point forward";
}

INSTANTIATE_TEST_SUITE_P(
    States, Poses,
    ::testing::Values(
        PoseCase{"Idle", [] { return Standing(); },
                 [](const Pose& p) {
                     EXPECT_NEAR(p.At(Role::Shoe, -1).y, 0.02f, 0.02f) << "feet on the ground";
                     EXPECT_NEAR(p.At(Role::Head).y, 0.9f, 0.03f);
                     EXPECT_LT(p.At(Role::Hand, 1).y, 0.5f) << "arms hang";
                 }},
        PoseCase{"WalkSwingsLegsAndArmsInTurn", [] { return Posed("Walk", 0.25f); },
                 [](const Pose& p) {
                     // Half a cycle after the first pose, so the legs must have changed places.
                     const Pose later = Posed("Walk", 0.75f);
                     EXPECT_GT(p.At(Role::Shoe, -1).z, p.At(Role::Shoe, 1).z + 0.1f);
                     EXPECT_LT(later.At(Role::Shoe, -1).z, later.At(Role::Shoe, 1).z - 0.1f);
                     // Each arm swings against the leg on its side.
                     EXPECT_LT(p.At(Role::Hand, -1).z, p.At(Role::Hand, 1).z);
                 }},
        PoseCase{"WalkKeepsEachShinUnderItsKnee", [] { return Posed("Walk", 0.25f); },
                 [](const Pose& p) {
                     // [Units: degrees] Lean of a shin from hanging: positive forward.
                     auto shinLean = [](const Pose& q, int side) {
                         // Vector from the shin's origin to the shoe. Straight down gives 0
                         // degrees; a shoe as far behind as it is below, such as z -0.2 and y
                         // -0.2, gives -45 and breaks the -35 limit below.
                         const eng::Vec3 d = q.At(Role::Shoe, side) - q.At(Role::Shin, side);
                         return glm::degrees(std::atan2(d.z, -d.y));
                     };
                     // Samples the whole stride at 0, 0.05 and so on up to 0.95, since a bad bend
                     // may show only briefly.
                     for (int step = 0; step < 20; ++step) {
                         const Pose q = Posed("Walk", static_cast<float>(step) / 20);
                         for (int side : {-1, 1}) EXPECT_GT(shinLean(q, side), -35) << "a foot kicked out behind at step " << step;
                     }
                     // The leading leg (the left one a quarter into the stride) bends forward at the knee.
                     const eng::Vec3 thigh = p.At(Role::Thigh, -1);
                     EXPECT_GT(thigh.z, 0.03f);
                     EXPECT_LT(std::abs(shinLean(p, -1)), 15) << "its shin hangs about upright under a raised knee";
                 }},
        PoseCase{"Sit", [] { return Posed("Sit"); },
                 [](const Pose& p) {
                     Seated(p);
                     EXPECT_LT(p.At(Role::Shoe, 1).y, 0.06f) << "feet reach the floor from a chair";
                 }},
        PoseCase{"SitAfraidRaisesBothArms", [] { return Posed("SitAfraid"); },
                 [](const Pose& p) {
                     Seated(p);
                     EXPECT_GT(p.At(Role::Hand, -1).y, p.At(Role::Head).y);
                     EXPECT_GT(p.At(Role::Hand, 1).y, p.At(Role::Head).y);
                 }},
        PoseCase{"SleepLiesDown", [] { return Posed("Sleep"); },
                 [](const Pose& p) {
                     EXPECT_LT(p.At(Role::Head).y, 0.2f);
                     // The absolute distance accepts a figure lying with its head towards either
                     // end.
                     EXPECT_GT(std::abs(p.At(Role::Head).z - p.At(Role::Shoe, 1).z), 0.7f) << "head and feet apart along the body";
                 }},
        PoseCase{"CarryHoldsBothArmsForward", [] { return Posed("Walk", 0.25f, "Carry"); },
                 [](const Pose& p) {
                     for (int side : {-1, 1}) {
                         EXPECT_GT(p.At(Role::Hand, side).z, 0.2f);
                         EXPECT_NEAR(p.At(Role::Hand, side).y, 0.75f, 0.1f);
                     }
                     // Same phase as the plain walk case, where the left foot leads, so the
                     // upper-body layer must not have disturbed the legs.
                     EXPECT_GT(p.At(Role::Shoe, -1).z, p.At(Role::Shoe, 1).z) << "legs still walk";
                 }},
        PoseCase{"HoldRaisesTheRightArmOnly", [] { return Posed("Idle", 0, "", "Hold"); },
                 [](const Pose& p) {
                     EXPECT_GT(p.At(Role::Hand, 1).y, 0.8f);
                     EXPECT_LT(p.At(Role::Hand, -1).y, 0.5f);
                 }},
        PoseCase{"HostWavesWithTheRightHandUp", [] { return Posed("Host"); },
                 [](const Pose& p) {
                     EXPECT_NEAR(p.At(Role::Shoe, -1).y, 0.02f, 0.02f) << "stands";
                     EXPECT_GT(p.At(Role::Hand, 1).y, p.At(Role::Head).y);
                     EXPECT_LT(p.At(Role::Hand, -1).y, 0.6f);
                 }},
        PoseCase{"CarouselSitsAstride", [] { return Posed("Carousel"); },
                 [](const Pose& p) {
                     Seated(p);
                     // Feet are spread sideways along X, with the right foot on the positive side.
                     EXPECT_GT(p.At(Role::Shoe, 1).x - p.At(Role::Shoe, -1).x, 0.3f);
                 }},
        PoseCase{"FlyingCarpetSitsOnTheFloor", [] { return Posed("FlyingCarpet"); },
                 [](const Pose& p) {
                     Seated(p);
                     EXPECT_LT(p.At(Role::Body).y, 0.3f);
                 }},
        PoseCase{"FreeFallHoldsTheBarOverhead", [] { return Posed("FreeFall"); },
                 [](const Pose& p) {
                     Seated(p);
                     EXPECT_GT(p.At(Role::Hand, 1).y, p.At(Role::Head).y - 0.05f);
                 }},
        PoseCase{"BumperCarReachesForTheWheel", [] { return Posed("BumperCar"); },
                 [](const Pose& p) {
                     Seated(p);
                     EXPECT_GT(p.At(Role::Hand, 1).z, 0.15f);
                 }}),
    [](const ::testing::TestParamInfo<PoseCase>& p) { return std::string(p.param.name); });

TEST_F(RenderFixture, FigureMotionReadsTheLayersByName) {
    // Layers listed in another order than usual: names, not indices, pick them.
    auto layer = [](const char* name, const char* state) {
        // One looping state that is also the default, so the layer plays it from the start without
        // a transition.
        return json{{"name", name}, {"default", state}, {"states", {{state, {{"loop", true}, {"length", 2}}}}}};
    };
    json controller = {{"layers", {layer("RightArm", "Hold"), layer("Base Layer", "Walk"), layer("UpperBody", "Carry")}}};
    Load({{{"id", 1}, {"name", "Keeper"}, {"components", {{{"type", "CharacterLook"}}, {{"type", "Animator"}, {"controller", controller}}}}}});
    t.Frames(30);

    auto* look = t.scene().FindById(1)->GetComponent<eng::CharacterLook>();
    const FigureMotion m = ReadFigureMotion(look->animator(), 0);
    EXPECT_EQ(m.base, "Walk");
    EXPECT_EQ(m.upperBody, "Carry");
    EXPECT_EQ(m.rightArm, "Hold");
    // The time is a fraction of the state's length, not seconds: 30 frames at 60 per second are
    // 0.5 s, and 0.5 / 2 is 0.25. The tolerance of 0.02 allows a frame or two of difference in
    // when the animator starts.
    EXPECT_NEAR(m.baseTime, 0.25f, 0.02f);
}

TEST_F(RenderFixture, AFigureWithoutAnimatorStandsIdle) {
    Load({{{"id", 1}, {"name", "Statue"}, {"components", {{{"type", "CharacterLook"}}}}}});
    auto* look = t.scene().FindById(1)->GetComponent<eng::CharacterLook>();
    EXPECT_EQ(look->animator(), nullptr);
    // A null animator is valid input here and gives an empty base state name, not "Idle".
    EXPECT_EQ(ReadFigureMotion(nullptr, 0).base, "");
}

}  // namespace
}  // namespace app::test
