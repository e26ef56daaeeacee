/*
 * Starts coroutines on a Probe component, steps frames, and checks in which frame each one resumes
 * and what ends it. Most routines write the current frame number into a shared list, so timing is
 * compared exactly. A routine runs inside StartRoutine up to its first wait, and after that it
 * moves on only as frames are stepped. It belongs to the component it was started on, so the state
 * of that component's object decides whether it lives.
 */
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

class RoutineTest : public ::testing::Test {
protected:
    // Must stay the first member: owner and probe are initialised from it, and members are built
    // in the order they are declared.
    TestRuntime t;
    SceneObject& owner = t.scene().CreateObject("owner");
    Probe& probe = owner.AddComponent<Probe>();
    std::vector<std::uint64_t> resumedAt;

    // Resumes through the fixture's this pointer; the seconds are copied into the coroutine, so a
    // temporary argument is fine.
    Routine WaitThenMark(double seconds) {
        co_await Wait::Seconds(seconds);
        resumedAt.push_back(t.frame());
    }
    Routine MarkEveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            co_await Wait::NextFrame();
            resumedAt.push_back(t.frame());
        }
    }
};

TEST_F(RoutineTest, TwoSecondWaitEndsInFrame120) {
    probe.StartRoutine(WaitThenMark(2.0));  // begun before the first frame
    t.Frames(130);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{120}));
}

TEST_F(RoutineTest, WaitBegunMidRunCountsFromTheNextFrame) {
    t.Frames(10);
    // Begun after frame 10, it resumes in frame 10 + 30 = 40.
    probe.StartRoutine(WaitThenMark(0.5));  // 30 frames of 1/60 s
    t.Frames(50);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{40}));
}

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutine) {
    bool ran = false;
    auto body = [&]() -> Routine {
        ran = true;
        co_return;
    };
    const RoutineHandle h = probe.StartRoutine(body());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, NextFrameBegunInsideTheRoutineStepResumesNextFrame) {
    probe.StartRoutine(MarkEveryFrame(3));
    t.Frames(5);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(RoutineTest, UntilIsTestedOncePerFrameFromTheNextFrame) {
    int tests = 0;
    bool open = false;
    // A lambda coroutine reaches its captures through the lambda object, so body has to stay in
    // scope for as long as the routine may resume. Calling a temporary lambda here would leave it
    // dangling.
    auto body = [&]() -> Routine {
        co_await Wait::Until([&] { ++tests; return open; });
        resumedAt.push_back(t.frame());
    };
    probe.StartRoutine(body());
    t.Frames(3);
    EXPECT_EQ(tests, 3);
    // Opened after frame 3, so the test in frame 4 is the first to see it.
    open = true;
    t.Frames(2);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{4}));
}

TEST_F(RoutineTest, DeactivatingTheOwnerEndsItsRoutinesButDisablingDoesNot) {
    RoutineHandle h = probe.StartRoutine(MarkEveryFrame(100));
    probe.SetEnabled(false);
    t.Frames(2);
    EXPECT_EQ(resumedAt.size(), 2u);
    owner.SetActive(false);
    EXPECT_FALSE(h.running());
    // Activating the owner again does not bring an ended routine back; the count stays at 2.
    owner.SetActive(true);
    t.Frames(2);
    EXPECT_EQ(resumedAt.size(), 2u);
}

TEST_F(RoutineTest, StartRoutineOnAnInactiveObjectRunsNothing) {
    owner.SetActive(false);
    bool ran = false;
    auto body = [&]() -> Routine {
        ran = true;
        co_return;
    };
    RoutineHandle h = probe.StartRoutine(body());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(h.running());
    probe.StopRoutine(h);  // stopping an empty handle does nothing
}

TEST_F(RoutineTest, RoutineStartedOnAManagerSurvivesTheCallersDeactivation) {
    SceneObject& caller = t.scene().CreateObject("caller");
    caller.AddComponent<Probe>();
    probe.StartRoutine(WaitThenMark(0.1));  // the manager (probe) owns it, whoever asks
    caller.SetActive(false);
    t.Frames(10);
    EXPECT_EQ(resumedAt.size(), 1u);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnerStopsAtItsNextWait) {
    int steps = 0;
    auto body = [&]() -> Routine {
        ++steps;
        owner.SetActive(false);
        ++steps;  // still runs: the routine is stopped at its next suspension
        co_await Wait::NextFrame();
        ++steps;
    };
    probe.StartRoutine(body());
    t.Frames(3);
    EXPECT_EQ(steps, 2);
}

TEST_F(RoutineTest, AwaitingAChildRoutineResumesTheParentWhenItEnds) {
    auto child = [&]() -> Routine {
        co_await Wait::Seconds(0.1);  // 6 frames
        resumedAt.push_back(t.frame());
    };
    auto parent = [&]() -> Routine {
        // The parent goes on in the same frame the child ends, frame 6. Adding 1000 tells its mark
        // from the child's and shows the child came first.
        co_await child();
        resumedAt.push_back(t.frame() + 1000);
    };
    probe.StartRoutine(parent());
    t.Frames(10);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{6, 1006}));
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
    RoutineHandle a = probe.StartRoutine(MarkEveryFrame(100));
    // 0.05 s is 3 frames. Routine a is stopped before any frame runs, so it leaves no mark.
    RoutineHandle b = probe.StartRoutine(WaitThenMark(0.05));
    probe.StopRoutine(a);
    t.Frames(5);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{3}));
    probe.StopRoutine(a);  // a second stop does nothing
    EXPECT_FALSE(b.running());
}

TEST_F(RoutineTest, RealSecondsIgnoreTheTimeScale) {
    auto body = [&]() -> Routine {
        co_await Wait::RealSeconds(0.5);
        resumedAt.push_back(t.frame());
    };
    // At scale 0 the scaled wait never gets nearer its end, so the single mark comes from the
    // real-time wait: 0.5 s is frame 30.
    t.runtime.time().SetTimeScale(0);
    probe.StartRoutine(body());
    probe.StartRoutine(WaitThenMark(0.5));
    t.Frames(40);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{30}));
}

}  // namespace
}  // namespace eng::test
