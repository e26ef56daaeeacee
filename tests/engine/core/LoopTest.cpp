/*
 * Steps the runtime by whole frames of 1/60 s and checks the clock: fixed physics steps, the delta
 * seen by each hook, and scaled against unscaled time.
 */
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

TEST(LoopTest, FixedStepsAccumulateAndDeltaIsTheFixedStepInsideThem) {
    TestRuntime t;
    SceneObject& o = t.scene().CreateObject("o");
    Probe& p = o.AddComponent<Probe>();
    std::vector<double> stepDeltas, frameDeltas;
    // Both hooks read the same delta(); the loop has to switch its value around each physics step.
    p.onPhysicsStep = [&](Probe& self) { stepDeltas.push_back(self.time().delta()); };
    p.onFrame = [&](Probe& self) { frameDeltas.push_back(self.time().delta()); };
    // Frame 1 has gathered only 0.0167 s, short of a step; frame 2 reaches 0.0333 s.
    t.Frames(6);  // 0.1 s: five 0.02 s steps, the first in frame 2
    ASSERT_EQ(stepDeltas.size(), 5u);
    for (double d : stepDeltas) EXPECT_DOUBLE_EQ(d, 0.02);
    for (double d : frameDeltas) EXPECT_DOUBLE_EQ(d, 1.0 / 60.0);
    t.Frames(300);
    EXPECT_EQ(stepDeltas.size(), 255u);  // 5.1 s of frames, 255 steps
}

TEST(LoopTest, TimeScaleSlowsScaledTimeOnly) {
    TestRuntime t;
    t.runtime.time().SetTimeScale(0.5);
    // 60 frames are 1 s of real time, which the scale of 0.5 turns into 0.5 s of scaled time.
    t.Frames(60);
    EXPECT_NEAR(t.runtime.time().time(), 0.5, 1e-9);
    EXPECT_NEAR(t.runtime.time().unscaledTime(), 1.0, 1e-9);
}

}  // namespace
}  // namespace eng::test
