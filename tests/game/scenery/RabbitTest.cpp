// Rabbits running between their places and signs facing the camera, through the real loop.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/navigation/NavAgent.h"
#include "game/GameModule.h"
#include "game/scenery/Rabbit.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

using Json = nlohmann::json;
using eng::Vec3;

// Length of one frame in seconds, used to turn frame counts into pauses.
constexpr double kFrame = 1.0 / 60;

// The tests compare poses with the names Idle and Run, and the expected length of the cross-fade
// rests on the 1 second length given here.
Json RabbitAnimator() {
    return {{"type", "Animator"},
            {"controller",
             {{"layers",
               {{{"name", "Base Layer"},
                 {"default", "Idle"},
                 {"states", {{"Idle", {{"length", 1}, {"loop", true}}}, {"Run", {{"length", 1}, {"loop", true}}}}}}}}}}};
}

// A walkable square with three places on it; the rabbit's fields come from `rabbit` and it
// starts at `start`.
Json Meadow(Json rabbit, Vec3 start = Vec3(0, 0, 0)) {
    rabbit["type"] = "Rabbit";
    // The three places are filled in only if the caller gave no points at all. An empty array
    // counts as given, which the test with too few places relies on.
    if (!rabbit.contains("points")) rabbit["points"] = {"#10", "#11", "#12"};
    // West and East are 6 apart and North is 5 from both, so the runs are of similar length. The
    // ground ends at 8 on each side, and a start at (100, 0, 100) is therefore off the mesh.
    return {{"format", 1},
            {"scene", "Meadow"},
            {"objects",
             {{{"id", 1}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
               {"components", {{{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {16, 1, 16}}}}}},
              {{"id", 2}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}},
              {{"id", 10}, {"name", "West"}, {"position", {-3, 0, 0}}},
              {{"id", 11}, {"name", "East"}, {"position", {3, 0, 0}}},
              {{"id", 12}, {"name", "North"}, {"position", {0, 0, 4}}},
              {{"id", 20}, {"name", "Rabbit"}, {"position", {start.x, start.y, start.z}},
               {"components",
                {{{"type", "NavAgent"}, {"speed", 8}, {"acceleration", 40}, {"radius", 0.2}, {"stoppingDistance", 0.1}},
                 RabbitAnimator(), rabbit}}}}}};
}

class RabbitTest : public ::testing::Test {
protected:
    void Load(const Json& level) {
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(level);
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    Rabbit& R() { return *Obj(20).GetComponent<Rabbit>(); }
    eng::Animator& Anim() { return *Obj(20).GetComponent<eng::Animator>(); }
    // The state shown once any running cross-fade is over.
    std::string Pose() { return Anim().IsInTransition() ? Anim().NextStateName() : Anim().CurrentStateName(); }

    eng::test::TestRuntime t{7};
};

TEST_F(RabbitTest, NeverRunsToThePlaceItJustReachedAndTriesBothOthers) {
    // Short waits let 40 runs fit into the 60 seconds that the loop allows.
    Load(Meadow({{"minWaitTime", 0.05}, {"maxWaitTime", 0.1}}));
    std::vector<int> targets;
    std::set<std::pair<int, int>> moves;
    // Holds the previous frame's state, so that a run is noticed once when it starts and once when
    // it ends.
    bool wasMoving = false;
    for (int frame = 0; frame < 60 * 60 && targets.size() < 40; ++frame) {
        t.Frames(1);
        if (R().isMoving && !wasMoving) {
            if (!targets.empty()) {
                // The last recorded target is the place the rabbit is sitting at now, so the new
                // index must differ from it.
                ASSERT_NE(R().currentPointIndex, targets.back()) << "after " << targets.size() << " runs";
                moves.insert({targets.back(), R().currentPointIndex});
            }
            targets.push_back(R().currentPointIndex);
            ASSERT_EQ(R().targetPoint.get(), R().points[R().currentPointIndex].get());
        }
        if (!R().isMoving && wasMoving) {
            // The agent stops 0.1 short of its target, so 0.3 allows for that and a little more.
            EXPECT_LT(glm::distance(Obj(20).transform().position(), R().targetPoint->position()), 0.3f)
                << "sat down short of its place";
        }
        wasMoving = R().isMoving;
    }
    ASSERT_EQ(targets.size(), 40u) << "the rabbit stopped running";
    // Three places with two others each make six different moves. Forty runs give 39 moves to find
    // them in, and the set drops the repeats.
    EXPECT_EQ(moves.size(), 6u) << "from each place both others come up";
}

TEST_F(RabbitTest, PausesLastBetweenTheShortestAndLongestWaitAndTheRunCrossFades) {
    Load(Meadow(Json::object()));
    std::vector<double> pauses;
    // Stays at -1 until the first run has ended, so the wait before that run is not measured as a
    // pause.
    int stoppedAt = -1;
    bool wasMoving = false;
    // The limit is 120 seconds. Fifteen pauses of at most 3 seconds, each followed by a run of
    // about a second, take some 60.
    for (int frame = 0; frame < 60 * 120 && pauses.size() < 15; ++frame) {
        t.Frames(1);
        if (!R().isMoving && wasMoving) {
            stoppedAt = frame;
            // The cross-fade into sitting lasts fadeDuration of the 1 s run: 12 frames.
            EXPECT_EQ(Anim().NextStateName(), "Idle");
        }
        // Ten frames in, the 12-frame fade is still going and the animator's current state is the
        // one being left; by frame 13 it has changed over. The shortest pause is 60 frames, so no
        // new run gets in between.
        if (stoppedAt >= 0 && frame == stoppedAt + 10) {
            EXPECT_EQ(Anim().CurrentStateName(), "Run");
        }
        if (stoppedAt >= 0 && frame == stoppedAt + 13) {
            EXPECT_EQ(Anim().CurrentStateName(), "Idle");
        }
        if (R().isMoving && !wasMoving && stoppedAt >= 0) pauses.push_back((frame - stoppedAt) * kFrame);
        wasMoving = R().isMoving;
    }
    ASSERT_EQ(pauses.size(), 15u);
    for (double p : pauses) {
        EXPECT_GE(p, 1.0 - 1e-6);
        // A run is noticed on whole frames, so a pause may measure up to one frame longer than the
        // longest wait. The small extra term takes up rounding.
        EXPECT_LE(p, 3.0 + kFrame + 1e-6);
    }
    const auto [shortest, longest] = std::minmax_element(pauses.begin(), pauses.end());
    EXPECT_GT(*longest - *shortest, 0.5) << "pauses are drawn, not fixed";
}

TEST_F(RabbitTest, ARabbitOffTheMeshNeverArrivesAndKeepsRunning) {
    Load(Meadow(Json::object(), Vec3(100, 0, 100)));
    // Longer than the longest pause of 3 seconds, and far longer than a run on the mesh would
    // take.
    t.Seconds(5);
    EXPECT_FALSE(Obj(20).GetComponent<eng::NavAgent>()->isOnNavMesh());
    EXPECT_FALSE(R().ReachedPosition());
    EXPECT_TRUE(R().isMoving);
    EXPECT_EQ(Anim().CurrentStateName(), "Run");
}

TEST_F(RabbitTest, WithFewerThanTwoPlacesItSitsWhereItStands) {
    for (const Json& points : {Json::array(), Json::array({"#11"})}) {
        SCOPED_TRACE(points.dump());
        // Each list of places gets its own runtime, so nothing carries over from the level before;
        // the fixture's own runtime is left unused.
        eng::test::TestRuntime run;
        RegisterAllComponents(run.runtime.registry());
        run.LoadLevel(Meadow({{"points", points}}));
        eng::SceneObject& rabbit = *run.scene().FindById(20);
        run.Seconds(5);
        EXPECT_FALSE(rabbit.GetComponent<Rabbit>()->isMoving);
        EXPECT_EQ(rabbit.GetComponent<eng::Animator>()->CurrentStateName(), "Idle");
        // The rabbit starts at the origin, so its distance from there is how far it moved. The
        // single place given is at x = 3, and going there would fail this.
        EXPECT_LT(glm::length(rabbit.transform().position()), 0.05f);
    }
}

TEST(BillboardTest, OneFacesTheTurningViewEveryFrameTheOtherKeepsItsFirstFacing) {
    eng::test::TestRuntime t;
    RegisterAllComponents(t.runtime.registry());
    t.LoadLevel({{"format", 1},
                 {"scene", "Signs"},
                 {"objects",
                  {{{"id", 1}, {"name", "Camera"}, {"position", {0, 5, -10}}, {"rotation", {20, 0, 0}},
                    {"components", {{{"type", "Camera"}}}}},
                   {{"id", 2}, {"name", "Once"}, {"position", {-2, 1, 0}}, {"components", {{{"type", "LookAtCamera"}}}}},
                   {{"id", 3}, {"name", "Always"}, {"position", {2, 1, 0}}, {"components", {{{"type", "LookAtCameraUpdate"}}}}}}}});
    eng::Transform& cam = t.scene().FindById(1)->transform();
    eng::Transform& once = t.scene().FindById(2)->transform();
    eng::Transform& always = t.scene().FindById(3)->transform();
    // The camera's rotation before the first frame, which is the facing the sign named Once has to
    // keep for the whole test.
    const eng::Quat start = cam.rotation();
    t.Frames(1);
    EXPECT_NEAR(glm::dot(once.rotation(), start), 1, 1e-5);
    EXPECT_NEAR(glm::dot(always.rotation(), start), 1, 1e-5);
    for (int step = 1; step <= 12; ++step) {
        // Twelve steps of 30 degrees take the camera once round. At 360 degrees the quaternion can
        // come out negated though the view is the same, hence the absolute values below.
        cam.SetEulerAngles({20, 30.0f * step, 0});
        t.Frames(1);
        EXPECT_NEAR(std::abs(glm::dot(always.rotation(), cam.rotation())), 1, 1e-5) << "step " << step;
        EXPECT_NEAR(std::abs(glm::dot(once.rotation(), start)), 1, 1e-5) << "step " << step;
    }
}

TEST(BillboardTest, DuringACameraBlendAnUpdatingSignShowsThePreviousFramesView) {
    eng::test::TestRuntime t;
    RegisterAllComponents(t.runtime.registry());
    t.LoadLevel({{"format", 1},
                 {"scene", "Signs"},
                 {"objects",
                  {{{"id", 1}, {"name", "Main"}, {"components", {{{"type", "Camera"}}, {{"type", "CameraBrain"}, {"defaultBlend", 0.5}}}}},
                   {{"id", 2}, {"name", "Park"}, {"position", {0, 8, -8}}, {"rotation", {45, 0, 0}},
                    {"components", {{{"type", "VirtualCamera"}, {"priority", 10}}}}},
                   {{"id", 3}, {"name", "Tour"}, {"active", false}, {"position", {6, 3, 0}}, {"rotation", {10, -90, 0}},
                    {"components", {{{"type", "VirtualCamera"}, {"priority", 20}}}}},
                   {{"id", 4}, {"name", "Sign"}, {"components", {{{"type", "LookAtCameraUpdate"}}}}}}}});
    eng::Camera& cam = *eng::Camera::Main(t.scene());
    eng::Transform& sign = t.scene().FindById(4)->transform();
    t.Frames(1);
    // The second camera has priority 20 against 10, so switching it on starts the blend.
    t.scene().FindById(3)->SetActive(true);
    eng::Quat shownBefore = cam.rotation();
    int blendFrames = 0;
    for (int i = 0; i < 40; ++i) {
        t.Frames(1);
        // The sign takes its facing before the view moves on in the same frame, so it matches the
        // rotation left by the frame before.
        EXPECT_NEAR(std::abs(glm::dot(sign.rotation(), shownBefore)), 1, 1e-5) << "frame " << i;
        // Counts the frames in which the view really turned. A turn below roughly 0.16 degrees
        // falls under this threshold, so slow frames at the ends of the blend may be missed.
        if (std::abs(glm::dot(cam.rotation(), shownBefore)) < 1 - 1e-6) ++blendFrames;
        shownBefore = cam.rotation();
    }
    // A blend of 0.5 seconds is 30 frames, and asking for more than 20 leaves room for the slow
    // ones. The 40 frames of the loop outlast it, so the view is at rest for the last check.
    EXPECT_GT(blendFrames, 20) << "the view turned over the blend";
    t.Frames(1);
    EXPECT_NEAR(std::abs(glm::dot(sign.rotation(), cam.rotation())), 1, 1e-5) << "caught up once the view rests";
}

}  // namespace
}  // namespace game
