/*
 * Pins down, frame by frame, when tweens, delays and repeats move their target and call back.
 * Tests start them on the object box, step the runtime at 1/60 s a frame, and let callbacks append
 * the current frame number to doneAt. Comparing that list shows both how often a callback ran and
 * in which frame. The repeat test counts journal lines instead.
 */
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

class TweensTest : public ::testing::Test {
protected:
    TestRuntime t;
    // Members are initialised in declaration order, so t must stay above box, which is created in
    // its scene.
    SceneObject& box = t.scene().CreateObject("box");
    std::vector<std::uint64_t> doneAt;
    void Mark() { doneAt.push_back(t.frame()); }
};

TEST_F(TweensTest, TweenMadeInFrameNFirstMovesInFrameNPlusOneAndCompletesOnTime) {
    t.Frames(5);
    t.runtime.tweens().Move(box.transform(), {6, 0, 0}, 1.0).SetEase(Ease::Linear).OnComplete([&] { Mark(); });
    EXPECT_FLOAT_EQ(box.transform().position().x, 0);
    t.Frames(1);
    EXPECT_NEAR(box.transform().position().x, 0.1f, 1e-4f);  // 1/60 of the way
    // Made in frame 5 with 60 frames to run, the tween ends in frame 65. Stepping on to frame 76
    // would expose a second callback.
    t.Frames(70);
    EXPECT_EQ(doneAt, (std::vector<std::uint64_t>{65}));
    EXPECT_FLOAT_EQ(box.transform().position().x, 6);
}

TEST_F(TweensTest, ZeroLengthTweenCompletesAtItsFirstUpdateNotInsideTheCall) {
    t.runtime.tweens().LocalMove(box.transform(), {1, 0, 0}, 0).OnComplete([&] { Mark(); });
    EXPECT_TRUE(doneAt.empty());
    t.Frames(1);
    EXPECT_EQ(doneAt, (std::vector<std::uint64_t>{1}));
}

TEST_F(TweensTest, TweenMadeInACompletionCallbackStartsNextFrame) {
    t.runtime.tweens().Scale(box.transform(), 2.0f, 0).OnComplete([&] {
        Mark();
        // Made while frame 1 is being updated, so it must wait for frame 2 even though its length
        // is zero.
        t.runtime.tweens().Scale(box.transform(), 3.0f, 0).OnComplete([&] { Mark(); });
    });
    t.Frames(3);
    EXPECT_EQ(doneAt, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(TweensTest, TweenOfADestroyedTargetEndsWithoutItsCallback) {
    Tween tw = t.runtime.tweens().Move(box.transform(), {1, 1, 1}, 0.5).OnComplete([&] { Mark(); });
    t.Frames(3);
    t.scene().Destroy(box);
    // The tween needed 30 frames in all, so a surviving one would have called back by now.
    t.Frames(60);
    EXPECT_TRUE(doneAt.empty());
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweensTest, KillCompletingJumpsToTheEndAndKillByTargetStopsAll) {
    Tween a = t.runtime.tweens().LocalMove(box.transform(), {4, 0, 0}, 1).OnComplete([&] { Mark(); });
    // No frame is stepped before the checks: Kill(true) sets the end value and runs the callback
    // inside the call.
    a.Kill(true);
    EXPECT_FLOAT_EQ(box.transform().localPosition().x, 4);
    EXPECT_EQ(doneAt.size(), 1u);

    t.runtime.tweens().LocalMove(box.transform(), {8, 0, 0}, 1).OnComplete([&] { Mark(); });
    t.runtime.tweens().Scale(box.transform(), 5.0f, 1).OnComplete([&] { Mark(); });
    t.Frames(2);
    // Neither tween has finished after 2 of its 60 frames, and a plain kill runs no callback, so
    // the count stays at 1.
    t.runtime.tweens().Kill(&box);
    t.Frames(100);
    EXPECT_EQ(doneAt.size(), 1u);
    EXPECT_LT(box.transform().localPosition().x, 8);
}

TEST_F(TweensTest, EasesStartAtZeroEndAtOneAndTheDefaultIsOutQuad) {
    // The loop relies on the enumerators being contiguous; an ease placed after InOutBounce would
    // not be visited.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 0), 0) << e;
        EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 1), 1) << e;
    }
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // back overshoots
}

TEST_F(TweensTest, LocalJumpHopsAndLandsOnTheTarget) {
    t.runtime.tweens().LocalJump(box.transform(), {0, 1, 0}, 2.0f, 1, 0.5).SetEase(Ease::Linear);
    float highest = 0;
    for (int i = 0; i < 31; ++i) {
        t.Frames(1);
        highest = std::max(highest, box.transform().localPosition().y);
    }
    EXPECT_GT(highest, 2.0f);
    EXPECT_FLOAT_EQ(box.transform().localPosition().y, 1.0f);
}

TEST_F(TweensTest, DelayFiresOnTimeAndIsDroppedWhenItsOwnerIsDestroyed) {
    Probe& p = box.AddComponent<Probe>();
    p.Delay(0.5, [&] { Mark(); });
    SceneObject& other = t.scene().CreateObject("other");
    Probe& doomed = other.AddComponent<Probe>();
    // 999 is a marker no frame number reaches in this 50-frame test, so a stray call would show in
    // doneAt.
    doomed.Delay(0.5, [&] { doneAt.push_back(999); });
    other.SetActive(false);  // deactivation keeps it
    t.Frames(10);
    t.scene().Destroy(other);
    t.Frames(40);
    EXPECT_EQ(doneAt, (std::vector<std::uint64_t>{30}));
}

TEST_F(TweensTest, RepeatByNameWithZeroFirstCallsInsideTheCall) {
    Probe& p = box.AddComponent<Probe>();
    p.tag = "r";
    Journal& journal = t.runtime.System<Journal>();
    journal.lines.clear();
    p.Repeat("Ping", 0, 0.5);
    EXPECT_EQ(journal.With("r:Ping").size(), 1u);
    t.Frames(61);  // 1.0 s more: calls at 0.5 and 1.0
    EXPECT_EQ(journal.With("r:Ping").size(), 3u);
    p.CancelRepeat("Ping");
    t.Frames(60);
    EXPECT_EQ(journal.With("r:Ping").size(), 3u);
}

}  // namespace
}  // namespace eng::test
