/*
 * Requests a scene change in the middle of a run and checks what is torn down, what is built, in
 * which order, and what carries over. The scene source callback fills the new scene, while the
 * Journal, held by the runtime and not by a scene, records hooks from both sides of the change.
 */
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

struct OldMarker : Component {};

TEST(SceneLoadTest, LoadHappensAtTheEndOfTheFrameAndTheNewSceneNeverSeesTheOld) {
    TestRuntime t;
    Journal& journal = t.runtime.System<Journal>();
    t.runtime.SetSceneSource([&](Runtime& rt, const std::string& name) {
        SceneObject& o = rt.scene().CreateObject(name);
        // Kept inactive until tag and onCreate are set, since the creation hooks run inside the
        // activation.
        o.SetActive(false);
        Probe& p = o.AddComponent<Probe>();
        p.tag = "new";
        p.onCreate = [&](Probe& self) {
            self.Write(self.scene().FindFirst<OldMarker>() ? "saw old" : "saw none");
        };
        o.SetActive(true);
    });

    SceneObject& old = t.scene().CreateObject("old");
    old.AddComponent<OldMarker>();
    Probe& caller = old.AddComponent<Probe>();
    caller.tag = "old";
    caller.onFrame = [&](Probe& self) {
        // Frame 3 is also the last frame stepped, so the change must be complete when that same
        // frame ends.
        if (self.runtime().time().frameCount() != 3) return;
        self.runtime().LoadScene("Next");
        self.Write("after request");  // the caller's code finishes first
    };
    // After the load the references old and caller dangle; this handle can still be tested.
    const Ref<SceneObject> oldHandle = old.ref();

    t.Frames(3);
    EXPECT_FALSE(oldHandle);
    EXPECT_EQ(t.scene().name(), "Next");
    // The old scene's start-up lines come before these six. Stepping back six needs at least that
    // many lines in the journal.
    const std::vector<std::string> tail(journal.lines.end() - 6, journal.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"old:after request", "old:OnDisable", "old:OnDestroy", "new:OnCreate",
                                              "new:saw none", "new:OnEnable"}));
}

TEST(SceneLoadTest, RoutinesAndTweensOfTheOldSceneEndButPostedWorkSurvives) {
    TestRuntime t;
    t.runtime.SetSceneSource([](Runtime&, const std::string&) {});
    SceneObject& o = t.scene().CreateObject("o");
    Probe& p = o.AddComponent<Probe>();
    int resumed = 0, posted = 0;
    auto body = [&]() -> Routine {
        co_await Wait::Seconds(0.1);
        ++resumed;
    };
    p.StartRoutine(body());
    // Routine and tween both need 0.1 s, or 6 frames, while the load comes at the end of frame 1,
    // so neither can finish first. The 20 frames would show a late resume.
    t.runtime.tweens().Float([] { return 0.0f; }, [](float) {}, 1, 0.1);
    t.runtime.LoadScene("Empty");
    t.runtime.Post([&] { ++posted; });
    t.Frames(20);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(t.runtime.routines().count(), 0u);
    EXPECT_EQ(t.runtime.tweens().activeCount(), 0u);
    EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace eng::test
