/*
 * Checks animal poses at two levels: PoseAnimal called directly with a hand-made motion, and a
 * loaded rabbit whose Animator drives what the renderer draws. The direct test measures running
 * against sitting, so most margins are relative to the resting pose. The rendered test follows the
 * drawn shapes through one run cycle.
 */
#include "RenderFixture.h"

#include "app/render/AnimalPose.h"
#include "engine/render/AnimalLook.h"
#include "engine/render/RenderShape.h"

#include <algorithm>

namespace app::test {
namespace {

using Role = FigurePart::Role;
using eng::ShapeKind;

// The posed parts of an animal of length 1, by role and side.
struct AnimalPose {
    std::vector<FigurePart> parts;
    // Reads the translation column of the first matching part. A missing part fails the test
    // without stopping it, and the zero vector returned may then cause further failures.
    eng::Vec3 At(Role role, int side = 0) const {
        for (const FigurePart& p : parts)
            if (p.role == role && p.side == side) return eng::Vec3(p.local[3]);
        ADD_FAILURE() << "no such part";
        return {};
    }
    // Compares part origins, not the extents of their shapes; with no parts it stays at 1e9.
    float Lowest() const {
        float y = 1e9f;
        for (const FigurePart& p : parts) y = std::min(y, p.local[3].y);
        return y;
    }
};

// Length 1 makes every expected offset a fraction of the animal's length. The time counts cycles:
// 2.0 is the start of a hop and 2.5 its middle.
AnimalPose Posed(const std::string& state, float time, double seconds = 0) {
    eng::AnimalLook look;
    look.length = 1;
    FigureMotion m;
    m.base = state;
    m.baseTime = time;
    m.seconds = seconds;
    AnimalPose p;
    PoseAnimal(look, m, p.parts);
    return p;
}

TEST(AnimalPoseTest, RunHopsOncePerCycleWhileIdleSitsStill) {
    const AnimalPose sitting = Posed("Idle", 0.4f);
    const AnimalPose takeOff = Posed("Run", 2.0f);
    const AnimalPose top = Posed("Run", 2.5f);
    // On the ground at each cycle's start, at the top half-way, like the sitting pose between.
    EXPECT_NEAR(takeOff.At(Role::Body).y, sitting.At(Role::Body).y, 0.02f);
    EXPECT_GT(top.At(Role::Body).y, sitting.At(Role::Body).y + 0.15f);
    EXPECT_GT(top.Lowest(), 0.05f) << "all four feet leave the ground";
    EXPECT_LT(top.At(Role::Shoe, 1).z, sitting.At(Role::Shoe, 1).z - 0.1f) << "hind feet kick back";
    EXPECT_GT(top.At(Role::Arm, -1).z, sitting.At(Role::Arm, -1).z) << "forelegs reach forward";
    // Measured from the head, so the rise of the whole body in the hop cancels out.
    EXPECT_LT(top.At(Role::Ear, 1).y - top.At(Role::Head).y, sitting.At(Role::Ear, 1).y - sitting.At(Role::Head).y)
        << "ears laid back while running";
    EXPECT_GT(sitting.At(Role::Ear, 1).y, sitting.At(Role::Head).y + 0.1f) << "ears up while sitting";
    EXPECT_GT(sitting.At(Role::Head).z, sitting.At(Role::Tail).z + 0.3f) << "faces +Z";
    EXPECT_NEAR(sitting.Lowest(), 0.02f, 0.02f) << "sits on the ground";
}

TEST_F(RenderFixture, ARabbitIsDrawnAsAnAnimalInPlaceOfItsPlaceholderAndHopsWhileRunning) {
    json controller = {{"layers",
                        {{{"name", "Base Layer"},
                          {"default", "Run"},
                          {"states", {{"Run", {{"loop", true}, {"length", 0.4}}}, {"Idle", {{"loop", true}}}}}}}}};
    Load({CameraObject(),
          {{"id", 2}, {"name", "Rabbit"}, {"position", {0, 0, 5}},
           {"render", {{"shape", "Capsule"}, {"size", {0.2, 0.4, 0.2}}}},
           {"components", {{{"type", "AnimalLook"}}, {{"type", "Animator"}, {"controller", controller}}}}}});
    float lowest = 1e9f, highest = -1e9f;
    // 24 frames at 60 per second last 0.4 s, one full cycle of the Run state, so both the ground
    // and the top of the hop are seen.
    for (int i = 0; i < 24; ++i) {
        t.Frames(1);
        const RenderFrame& f = Build();
        ASSERT_EQ(f.figures, 1);
        ASSERT_TRUE(f.opaque[KindIndex(ShapeKind::Capsule)].empty()) << "the placeholder is not drawn";
        float bodyY = 1e9f;
        // The lowest sphere stands for the animal's height in this frame. If no sphere is ever
        // drawn, both extremes stay at 1e9 and the final check fails.
        for (const Instance& s : f.opaque[KindIndex(ShapeKind::Sphere)]) bodyY = std::min(bodyY, PositionOf(s).y);
        lowest = std::min(lowest, bodyY);
        highest = std::max(highest, bodyY);
    }
    EXPECT_GT(highest - lowest, 0.05f) << "its parts rise and fall with the hop";
}

}  // namespace
}  // namespace app::test
