#include "RenderFixture.h"

#include "app/render/MotionSmoother.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldBinder.h"

namespace app::test {
namespace {

// Moves its object along +X in physics steps only, as a body the physics world moves.
class StepMover : public eng::Component {
public:
    float speed = 5;  // [Units: m/s]
    float jumpAt = -1;  // [Units: m] teleports 10 m ahead once past this x
    void Fields(eng::FieldBinder& b) override {
        b.Field("speed", speed);
        b.Field("jumpAt", jumpAt);
    }
    void OnPhysicsStep() override {
        eng::Vec3 p = transform().position() + eng::Vec3(speed * static_cast<float>(time().delta()), 0, 0);
        if (jumpAt >= 0 && p.x > jumpAt) {
            p.x += 10;
            jumpAt = -1;
        }
        transform().SetPosition(p);
    }
};

// Moves every frame, as a navigation agent or a tween does.
class FrameMover : public eng::Component {
public:
    void OnFrame() override { transform().SetPosition(transform().position() + eng::Vec3(0, 0, 3 * static_cast<float>(time().delta()))); }
};

struct Smoothing : RenderFixture {
    Smoothing() {
        t.runtime.registry().Add<StepMover>("StepMover");
        t.runtime.registry().Add<FrameMover>("FrameMover");
    }

    // Runs frames and records where each object is drawn and where it really is.
    void Run(MotionSmoother& smoother, int frames, double dt, std::vector<float>& drawn, std::vector<float>& raw, int id = 2) {
        for (int i = 0; i < frames; ++i) {
            t.runtime.RunFrame(dt);
            smoother.EndFrame();
            eng::SceneObject& o = *t.scene().FindById(id);
            smoother.Track(o);
            drawn.push_back(smoother.PlacementOf(o).position.x);
            raw.push_back(o.transform().position().x);
        }
    }
};

class StepMoverOnScreens : public Smoothing, public ::testing::WithParamInterface<double> {};

TEST_P(StepMoverOnScreens, GlidesAtItsSpeedWhereTheRawPlacementStutters) {
    Load({{{"id", 2}, {"name", "Body"}, {"components", {{{"type", "StepMover"}}}}}});
    MotionSmoother smoother(t.runtime);
    const double dt = GetParam();
    std::vector<float> drawn, raw;
    Run(smoother, 240, dt, drawn, raw);

    const float perFrame = 5 * static_cast<float>(dt);
    bool rawStutters = false;
    for (std::size_t i = 10; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i] - drawn[i - 1], perFrame, perFrame * 0.05f) << "frame " << i;
        if (std::abs((raw[i] - raw[i - 1]) - perFrame) > perFrame * 0.25f) rawStutters = true;
        // Never ahead of the simulation, and at most one step behind it.
        EXPECT_LE(drawn[i], raw[i] + 1e-4f);
        EXPECT_GE(drawn[i], raw[i] - 5 * 0.02f - 1e-4f);
    }
    EXPECT_TRUE(rawStutters) << "the case should show the stutter it smooths";
}

// 60 Hz and 144 Hz screens, and a slow machine at 30 Hz, against 50 Hz physics.
INSTANTIATE_TEST_SUITE_P(RefreshRates, StepMoverOnScreens, ::testing::Values(1.0 / 60, 1.0 / 144, 1.0 / 30));

TEST_F(Smoothing, ObjectsMovedBetweenStepsAreDrawnWhereTheyAre) {
    Load({{{"id", 2}, {"name", "Walker"}, {"components", {{{"type", "FrameMover"}}}}}});
    MotionSmoother smoother(t.runtime);
    for (int i = 0; i < 60; ++i) {
        t.runtime.RunFrame(1.0 / 60);
        smoother.EndFrame();
        eng::SceneObject& o = *t.scene().FindById(2);
        smoother.Track(o);
        ASSERT_EQ(smoother.PlacementOf(o).position, o.transform().position()) << "frame " << i;
    }
}

TEST_F(Smoothing, ATeleportIsNotSmearedAcrossTheJump) {
    Load({{{"id", 2}, {"name", "Body"}, {"components", {{{"type", "StepMover"}, {"jumpAt", 1}}}}}});
    MotionSmoother smoother(t.runtime);
    std::vector<float> drawn, raw;
    Run(smoother, 60, 1.0 / 60, drawn, raw);
    for (float x : drawn) EXPECT_FALSE(x > 1.2f && x < 10.9f) << "drawn halfway through a teleport at x = " << x;
}

}  // namespace
}  // namespace app::test
