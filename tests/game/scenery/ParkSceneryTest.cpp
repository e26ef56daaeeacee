// The shipped park's scenery: trees that fade as the keeper walks behind them, rabbits on
// their meadows, signs that face the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/navigation/NavAgent.h"
#include "game/GameModule.h"
#include "game/scenery/ObjectFader.h"
#include "game/scenery/Rabbit.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

using eng::Vec3;

// These ids come from the shipped level, so renumbering its objects means changing them here too.
constexpr int kPlayer = 100;
constexpr int kTreeByTheStart = 1700;  // east of the main path, north of where the keeper starts
constexpr int kRidesSignBoard = 1751;
constexpr int kWelcomeSignBoard = 1763;

class ParkSceneryTest : public ::testing::Test {
protected:
    // Loads the real level by name from the levels folder, so edits to the park can change what
    // these tests see. One frame runs before a test begins.
    void SetUp() override {
        RegisterAllComponents(t.runtime.registry());
        t.UseLevelsFolder();
        t.runtime.LoadScene("IdleBase");
        t.Frames(1);
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    ObjectFader& Tree() { return *Obj(kTreeByTheStart).GetComponent<ObjectFader>(); }

    eng::test::TestRuntime t;
};

TEST_F(ParkSceneryTest, ATreeFadesWhileTheKeeperStandsBehindItAndReturnsAfter) {
    const Vec3 tree = Obj(kTreeByTheStart).transform().position();
    // Sets the keeper down 1.5 units from the tree along z, which puts the trunk between it and
    // the camera. Moving 3 to the side and 4 back later clears that line again.
    Obj(kPlayer).transform().SetPosition(tree + Vec3(0, 0, 1.5f));
    ASSERT_TRUE(t.RunUntil([&] { return Tree().doFade && Tree().alpha() < 0.52f; }, 2)) << "alpha " << Tree().alpha();
    EXPECT_TRUE(Tree().transparent());
    Obj(kPlayer).transform().SetPosition(tree + Vec3(-3, 0, 4));
    ASSERT_TRUE(t.RunUntil([&] { return !Tree().doFade && Tree().alpha() > 0.99f; }, 2));
    EXPECT_FALSE(Tree().transparent());
}

TEST_F(ParkSceneryTest, NothingFadesWhileTheKeeperStandsInTheOpenAtTheStart) {
    t.Seconds(3);
    for (ObjectFader* f : t.scene().FindAll<ObjectFader>()) EXPECT_FALSE(f->doFade) << f->object().id();
}

TEST_F(ParkSceneryTest, RabbitsRunAboutTheirMeadowsAndSignsFaceTheView) {
    std::vector<Rabbit*> rabbits = t.scene().FindAll<Rabbit>();
    // Without this the loops over the rabbits would pass on an empty park.
    ASSERT_GE(rabbits.size(), 3u);
    std::vector<Vec3> start;
    for (Rabbit* r : rabbits) start.push_back(r->transform().position());
    std::vector<float> farthest(rabbits.size(), 0.0f);
    for (int frame = 0; frame < 20 * 60; ++frame) {
        t.Frames(1);
        // Keeps the greatest distance from the start over 20 seconds, not the last one, since a
        // rabbit may have come back by the end.
        for (std::size_t i = 0; i < rabbits.size(); ++i)
            farthest[i] = std::max(farthest[i], glm::distance(rabbits[i]->transform().position(), start[i]));
    }
    for (std::size_t i = 0; i < rabbits.size(); ++i) {
        EXPECT_TRUE(rabbits[i]->GetComponent<eng::NavAgent>()->isOnNavMesh()) << i;
        EXPECT_GT(farthest[i], 2.0f) << "rabbit " << i << " never left";
        EXPECT_LT(farthest[i], 10.0f) << "rabbit " << i << " strayed from its meadow";
    }
    const eng::Quat view = eng::Camera::Main(t.scene())->rotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 when
    // the board matches the view.
    for (int board : {kRidesSignBoard, kWelcomeSignBoard})
        EXPECT_NEAR(std::abs(glm::dot(Obj(board).transform().rotation(), view)), 1, 1e-4) << board;
}

}  // namespace
}  // namespace game
