/*
 * Steps an Animator through headless frames of 1/60 s and checks state names, clocks and poses
 * after exact frame counts, so a shift of one frame in applying a request or ending a state makes
 * a test fail. Load turns a controller written as JSON into a small level and fills in the
 * pointers the tests work through, so it has to come first. Requests are made either directly
 * between frames or inside a frame through the Driver's hook, which shows where in the loop they
 * take effect. The last group loads malformed controllers and checks which JSON path the error
 * names.
 */
#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/core/FieldBinder.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace eng::test {
namespace {

using nlohmann::json;

// Makes requests from OnFrame (loop step 4) and answers the "Hit" operation animation events
// call, noting the frame of each call.
class Driver : public Component {
public:
    // Empty until InNextFrame fills it, so a test that makes its requests between frames leaves
    // OnFrame with nothing to do.
    std::function<void(Driver&)> onFrame;
    std::vector<std::uint64_t> hits;

    void Fields(FieldBinder& b) override {
        // Events name their operation by this string, so it must match the "operation" value in
        // the controller JSON. Storing the frame number rather than a count lets a test check when
        // the calls came as well as how many there were.
        b.Operation("Hit", [this] { hits.push_back(time().frameCount()); });
    }
    void OnFrame() override {
        if (onFrame) onFrame(*this);
    }
};

// One object "Rig" (id 1) with an Animator and a Driver, and a child "Cabin" (id 2).
class AnimatorTest : public ::testing::Test {
protected:
    TestRuntime t;

    // Both component types have to be registered before LoadLevel, which looks them up by the
    // "type" names in the JSON. The Animator is listed first, so its errors appear under
    // components/0. If the controller is bad, LoadLevel throws and the four pointers below stay
    // null.
    void Load(const json& controller) {
        RegisterAnimatorComponents(t.runtime.registry());
        t.runtime.registry().Add<Driver>("Driver");
        t.LoadLevel({{"format", 1},
                     {"scene", "AnimatorTest"},
                     {"objects",
                      {{{"id", 1},
                        {"name", "Rig"},
                        {"components", {{{"type", "Animator"}, {"controller", controller}}, {{"type", "Driver"}}}},
                        {"children", {{{"id", 2}, {"name", "Cabin"}, {"position", {0, 10, 0}}}}}}}}});
        rig = t.scene().FindById(1);
        cabin = t.scene().FindById(2);
        animator = rig->GetComponent<Animator>();
        driver = rig->GetComponent<Driver>();
    }

    // Runs `fn` once, in step 4 of the next frame.
    void InNextFrame(std::function<void(Animator&)> fn) {
        // There is a single slot: a second call before the next frame replaces the first request.
        // The closure stays installed after it has run, so `done` is what stops later frames from
        // repeating the request, and from touching test locals that `fn` may hold by reference.
        driver->onFrame = [this, fn, done = false](Driver&) mutable {
            if (done) return;
            done = true;
            fn(*animator);
        };
    }

    SceneObject* rig = nullptr;
    SceneObject* cabin = nullptr;
    Animator* animator = nullptr;
    Driver* driver = nullptr;
};

// Two looping states with no parameters and no transitions: nothing but Play or CrossFade can move
// this controller. The extra pair of braces after "layers" makes an array holding one layer
// object. Walk lasts 1 s, so its clock reads the same in seconds and in state lengths.
json Walker(double idleLength) {
    return {{"layers",
             {{{"name", "Base Layer"},
               {"default", "Idle"},
               {"states", {{"Idle", {{"length", idleLength}, {"loop", true}}}, {"Walk", {{"length", 1}, {"loop", true}}}}}}}}};
}

struct FadeCase {
    // Seconds. With 2.0 the fade lasts 0.25 * 2.0 = 0.5 s, which is 30 frames; 0.6 gives 0.15 s
    // and 9 frames.
    double idleLength;
    int fadeFrames;  // 0.25 of the idle length at 1/60 s per frame
};

class CrossFadeTiming : public AnimatorTest, public ::testing::WithParamInterface<FadeCase> {};

// The frame that applies the request does not count towards the fade: the old state is still
// current fadeFrames - 1 frames later and gives way on the next one.
TEST_P(CrossFadeTiming, LeavingStateStaysCurrentForAFractionOfItsLength) {
    const FadeCase c = GetParam();
    Load(Walker(c.idleLength));
    // Lets Idle run a little first, so the fade starts from a state already under way and its
    // length cannot depend on starting at time zero.
    t.Frames(3);
    std::string seenInRoutineStep;
    InNextFrame([&](Animator& a) {
        a.CrossFade("Walk", 0.25f);
        // The animator and the string are passed as parameters, not captured. The lambda object is
        // gone after this statement, so a coroutine that ran on later would read dead captures,
        // while its parameters live in the coroutine frame. Both references point to things that
        // outlast the frame.
        driver->StartRoutine([](Animator& an, std::string& seen) -> Routine {
            seen = an.IsInTransition() ? "fading" : an.CurrentStateName();
            co_return;
        }(a, seenInRoutineStep));
    });
    t.Frames(1);
    // The request was made in step 4 and applied in step 7 of the same frame.
    EXPECT_EQ(seenInRoutineStep, "Idle");
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->NextStateName(), "Walk");

    // For an idle length of 2.0 this is 29 frames, the last moment at which the fade must still be
    // running.
    t.Frames(c.fadeFrames - 1);
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    t.Frames(1);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->CurrentStateName(), "Walk");
    // Walk was entered in the request's frame and first advanced in the next one.
    EXPECT_NEAR(animator->CurrentStateTime(), c.fadeFrames / 60.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(FadeLengths, CrossFadeTiming,
                         ::testing::Values(FadeCase{2.0, 30}, FadeCase{0.6, 9}, FadeCase{4.0, 60}));

TEST_F(AnimatorTest, PlaySwitchesInTheAnimatorStepWithoutBlendAndStartsCountingNextFrame) {
    Load(Walker(2));
    t.Frames(10);
    InNextFrame([](Animator& a) { a.Play("Walk"); });
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Walk");
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0.0f);
    t.Frames(6);
    // Six frames of 1/60 s make 0.1 s, and Walk is 1 s long. The frame that applied Play added
    // nothing, or this would read 7/60.
    EXPECT_NEAR(animator->CurrentStateTime(), 0.1, 1e-5);
    // Playing the state already shown keeps it running.
    animator->Play("Walk");
    t.Frames(1);
    EXPECT_NEAR(animator->CurrentStateTime(), 7 / 60.0, 1e-5);
}

// Invalid names and layer indices are ignored without throwing. A valid CrossFade is left pending
// while the bad calls are made, to show that they do not disturb it either.
TEST_F(AnimatorTest, UnknownStateOrLayerChangesNothing) {
    Load(Walker(2));
    t.Frames(30);
    const float timeBefore = animator->CurrentStateTime();
    EXPECT_EQ(animator->LayerIndex("Base Layer"), 0);
    EXPECT_EQ(animator->LayerIndex("UpperBody"), -1);
    animator->CrossFade("Walk", 0.25f);
    // None of these may replace or cancel the valid request before them.
    animator->Play("Run");
    animator->CrossFade("Run", 0.25f);
    animator->Play("Walk", 1);
    animator->Play("Walk", -1);
    animator->SetTrigger("Nope");
    animator->SetBool("Nope", true);
    EXPECT_FALSE(animator->GetBool("Nope"));
    // A layer that does not exist reads as an empty name.
    EXPECT_EQ(animator->CurrentStateName(3), "");
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->NextStateName(), "Walk");
    // The clock counts in state lengths, not seconds: one frame of 1/60 s in the 2 s Idle adds
    // 1/120. It also shows that the state being left keeps running during a fade.
    EXPECT_NEAR(animator->CurrentStateTime(), timeBefore + 1 / 120.0, 1e-5);
}

// The key times 0, 0.5 and 1 are fractions of the state's 0.5 s, so the cabin reaches the bottom
// after 0.25 s. FreeFall does not loop; "next" takes it back to Empty, and only the trigger can
// start it again.
json FreeFallTower() {
    return {{"parameters", {{"Action", "trigger"}}},
            {"layers",
             {{{"name", "Base Layer"},
               {"default", "Empty"},
               {"states",
                {{"Empty", {{"length", 1}, {"loop", true}}},
                 {"FreeFall",
                  {{"length", 0.5},
                   {"next", "Empty"},
                   {"motion", {{"target", "Cabin"}, {"position", {{0, {0, 10, 0}}, {0.5, {0, 0, 0}}, {1, {0, 10, 0}}}}}}}}}},
               {"transitions", {{{"from", "Empty"}, {"to", "FreeFall"}, {"trigger", "Action"}}}}}}}};
}

TEST_F(AnimatorTest, TriggerStartsTheDropWhichComesBackAndIsConsumed) {
    Load(FreeFallTower());
    t.Frames(5);
    std::string seenInRoutineStep;
    InNextFrame([&](Animator& a) {
        a.SetTrigger("Action");
        driver->StartRoutine([](Animator& an, std::string& seen) -> Routine {
            seen = an.CurrentStateName();
            co_return;
        }(a, seenInRoutineStep));
    });
    t.Frames(1);
    EXPECT_EQ(seenInRoutineStep, "Empty");
    EXPECT_EQ(animator->CurrentStateName(), "FreeFall");

    t.Frames(15);  // half way: the cabin is at the bottom
    EXPECT_NEAR(cabin->transform().localPosition().y, 0.0f, 1e-4f);
    // 15 + 14 = 29 frames since FreeFall was entered, one short of its end.
    t.Frames(14);
    EXPECT_EQ(animator->CurrentStateName(), "FreeFall");
    t.Frames(1);  // 30 frames of 1/60 s: the drop's 0.5 s are over
    EXPECT_EQ(animator->CurrentStateName(), "Empty");
    EXPECT_NEAR(cabin->transform().localPosition().y, 10.0f, 1e-4f);

    // The transition used the trigger up: the tower stays at rest.
    t.Frames(60);
    EXPECT_EQ(animator->CurrentStateName(), "Empty");
}

// A trigger is used up by the transition that takes it, not by time passing: one set during the
// drop waits until Empty, where a transition listens for it.
TEST_F(AnimatorTest, TriggerNoTransitionCanUseStaysSetUntilOneCan) {
    Load(FreeFallTower());
    animator->SetTrigger("Action");
    t.Frames(1);
    ASSERT_EQ(animator->CurrentStateName(), "FreeFall");
    animator->SetTrigger("Action");  // nothing leaves FreeFall on it
    t.Frames(30);
    EXPECT_EQ(animator->CurrentStateName(), "Empty");
    // Reaching the end and taking the waiting trigger need a frame each: frame 30 of the drop only
    // enters Empty, and the next one leaves it.
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "FreeFall");

    t.Frames(30);
    ASSERT_EQ(animator->CurrentStateName(), "Empty");
    animator->SetTrigger("Action");
    // Withdraws the trigger before any frame has seen it, so Empty has no reason to leave.
    animator->ResetTrigger("Action");
    t.Frames(5);
    EXPECT_EQ(animator->CurrentStateName(), "Empty");
}

// The two directions differ on purpose: Idle to Punch starts at once and blends for a tenth of
// Idle, while Punch to Idle waits for the end of a cycle because of "atEnd".
TEST_F(AnimatorTest, BoolTransitionsWaitForTheEndWhenAskedAndUseNormalisedDurations) {
    Load({{"parameters", {{"Punch", false}}},
          {"layers",
           {{{"name", "Base Layer"},
             {"default", "Idle"},
             {"states", {{"Idle", {{"length", 1}, {"loop", true}}}, {"Punch", {{"length", 0.5}, {"loop", true}}}}},
             {"transitions",
              {{{"from", "Idle"}, {"to", "Punch"}, {"bool", "Punch"}, {"normalizedDuration", 0.1}},
               {{"from", "Punch"}, {"to", "Idle"}, {"bool", "Punch"}, {"value", false}, {"atEnd", true}}}}}}}});
    t.Frames(1);
    animator->SetBool("Punch", true);
    EXPECT_TRUE(animator->GetBool("Punch"));
    t.Frames(1);
    EXPECT_EQ(animator->NextStateName(), "Punch");
    t.Frames(6);  // 0.1 of Idle's 1 s
    EXPECT_EQ(animator->CurrentStateName(), "Punch");
    // Still true: the bool is a condition, not a trigger, so it is not used up.
    EXPECT_TRUE(animator->GetBool("Punch"));

    t.Frames(10);
    animator->SetBool("Punch", false);
    // Punch's clock started when the blend began, so it has now run 6 + 10 + 10 = 26 of its 30
    // frames.
    t.Frames(10);  // mid-cycle: the way back waits for the end of the punch
    EXPECT_EQ(animator->CurrentStateName(), "Punch");
    t.Frames(10);  // cycle ends at 30 frames in Punch
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// Between requests an idle character's animator only counts time; whatever could make it
// leave its state (a parameter, a request) wakes it, and a state that can leave on its own
// (its end, a motion, an event) never rests.
TEST_F(AnimatorTest, RestsUntilAParameterOrRequestCouldMoveIt) {
    Load({{"parameters", {{"Walk", false}}},
          {"layers",
           {{{"name", "Base Layer"},
             {"default", "Idle"},
             {"states",
              {{"Idle", {{"length", 1}, {"loop", true}}},
               {"Walk", {{"length", 0.5}, {"loop", true}}},
               {"Wave", {{"length", 0.25}, {"next", "Idle"}}}}},
             {"transitions", {{{"from", "Idle"}, {"to", "Walk"}, {"bool", "Walk"}}}}}}}});
    t.Frames(1);
    // Idle loops with no motion and no events, and its one transition needs a bool that is false,
    // so only an outside call can change anything.
    EXPECT_TRUE(animator->resting());
    t.Frames(30);
    EXPECT_NEAR(animator->CurrentStateTime(), 31.0 / 60.0, 1e-6) << "a resting animator's clock still runs";

    animator->SetBool("Walk", true);
    // Checked before any frame runs: setting the parameter wakes the animator itself, not the next
    // step.
    EXPECT_FALSE(animator->resting());
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Walk");

    animator->Play("Wave");
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Wave");
    EXPECT_FALSE(animator->resting()) << "Wave ends into Idle by itself";
    // Wave lasts 0.25 s, which is 15 frames.
    t.Frames(15);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_FALSE(animator->resting()) << "Walk is still set: Idle leaves at once";
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Walk");
}

TEST_F(AnimatorTest, EventsCallAnOperationOnTheObjectEveryCycle) {
    Load({{"layers",
           {{{"name", "Base Layer"},
             {"states", {{"Swing", {{"length", 1}, {"loop", true}, {"events", {{{"time", 0.5}, {"operation", "Hit"}}}}}}}}}}}});
    t.Frames(150);
    // The event fires in the frame whose clock reaches it: 0.5 s is frame 30, then one more each
    // 60-frame cycle. The controller names no default, which is allowed with a single state.
    EXPECT_EQ(driver->hits, (std::vector<std::uint64_t>{30, 90, 150}));
}

// The spin has no "target", so it turns the object that carries the Animator. At speed 90 it turns
// 90 degrees in 60 frames.
json Carousel() {
    return {{"layers",
             {{{"name", "Base Layer"},
               {"states", {{"Turn", {{"loop", true}, {"motion", {{"spin", {{"axis", {0, 1, 0}}, {"speed", 90}}}}}}}}}}}}};
}

float Yaw(const SceneObject& o) { return o.transform().localEulerAngles().y; }

TEST_F(AnimatorTest, SpinTurnsOnlyWhileEnabled) {
    Load(Carousel());
    t.Frames(60);
    EXPECT_NEAR(Yaw(*rig), 90.0f, 1e-2f);
    animator->SetEnabled(false);
    t.Frames(60);
    EXPECT_NEAR(Yaw(*rig), 90.0f, 1e-2f);
    // The looping state's clock stands at 1 after a full cycle instead of wrapping to 0, and it
    // did not move during the 60 disabled frames.
    EXPECT_NEAR(animator->CurrentStateTime(), 1.0f, 1e-5f);
    animator->SetEnabled(true);
    t.Frames(30);
    EXPECT_NEAR(Yaw(*rig), 135.0f, 1e-2f);
    // Switching the object off must stop the spin just as disabling the component does; the yaw
    // stays at 90 + 45 = 135.
    rig->SetActive(false);
    t.Frames(30);
    EXPECT_NEAR(Yaw(*rig), 135.0f, 1e-2f);
}

TEST_F(AnimatorTest, RotationKeysRepeatEveryCycleOfALoopingState) {
    Load({{"layers",
           {{{"name", "Base Layer"},
             {"states",
              {{"Swing",
                {{"length", 1},
                 {"loop", true},
                 {"motion", {{"target", "Cabin"}, {"rotation", {{0, {0, 0, 0}}, {0.5, {0, 0, 40}}, {1, {0, 0, 0}}}}}}}}}}}}}});
    t.Frames(15);
    // A quarter of the cycle is halfway between the keys at 0 and 0.5, so the angle is halfway
    // from 0 to 40.
    EXPECT_NEAR(cabin->transform().localEulerAngles().z, 20.0f, 1e-3f);
    t.Frames(15);
    EXPECT_NEAR(cabin->transform().localEulerAngles().z, 40.0f, 1e-3f);
    t.Frames(45);  // a quarter into the second cycle
    EXPECT_NEAR(cabin->transform().localEulerAngles().z, 20.0f, 1e-3f);
    EXPECT_EQ(cabin->transform().localPosition(), Vec3(0, 10, 0));  // no position keys: untouched
}

// Being disabled stops the clock and the handling of requests, but drops neither a trigger nor a
// Play. Each takes effect in the first frame after enabling.
TEST_F(AnimatorTest, DisabledAnimatorKeepsRequestsForWhenItRunsAgain) {
    Load(FreeFallTower());
    animator->SetEnabled(false);
    animator->SetTrigger("Action");
    t.Frames(30);
    EXPECT_EQ(animator->CurrentStateName(), "Empty");
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 0.0f);
    EXPECT_NEAR(cabin->transform().localPosition().y, 10.0f, 1e-5f);
    animator->SetEnabled(true);
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(), "FreeFall");

    animator->SetEnabled(false);
    animator->Play("Empty");
    t.Frames(5);
    EXPECT_EQ(animator->CurrentStateName(), "FreeFall");
    animator->SetEnabled(true);
    t.Frames(1);
    // The drop had not advanced since it was entered, so it cannot have ended by itself: only the
    // stored Play explains Empty here.
    EXPECT_EQ(animator->CurrentStateName(), "Empty");
}

struct BadController {
    const char* name;
    json controller;
    // Relative to the Animator component's place in the level, starting at the "controller" field.
    const char* path;
};

class AnimatorLevelErrors : public AnimatorTest, public ::testing::WithParamInterface<BadController> {};

// A failed load has to point a level author to the exact key. The path is searched for anywhere in
// the message because other text, such as the file name, may come before it.
TEST_P(AnimatorLevelErrors, NameTheJsonPath) {
    const BadController& c = GetParam();
    try {
        Load(c.controller);
        FAIL() << "loaded " << c.name;
    } catch (const LevelError& e) {
        EXPECT_NE(std::string(e.what()).find(std::string("/objects/0/components/0/") + c.path), std::string::npos)
            << e.what();
    }
}

// Indices in the paths count from 0: "position/1/0" is the time of the second key, 0.2, which
// comes after 0.5. The misspelt key shows that unknown names are refused, not skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorLevelErrors,
    ::testing::Values(
        BadController{"next names no state",
                      {{"layers", {{{"name", "L"}, {"states", {{"A", {{"next", "B"}}}}}}}}},
                      "controller/layers/0/states/A/next"},
        BadController{"two states, no default",
                      {{"layers", {{{"name", "L"}, {"states", {{"A", json::object()}, {"B", json::object()}}}}}}},
                      "controller/layers/0/default"},
        BadController{"zero length",
                      {{"layers", {{{"name", "L"}, {"states", {{"A", {{"length", 0}}}}}}}}},
                      "controller/layers/0/states/A/length"},
        BadController{"misspelt key",
                      {{"layers", {{{"name", "L"}, {"states", {{"A", {{"lenght", 2}}}}}}}}},
                      "controller/layers/0/states/A/lenght"},
        BadController{"trigger is a bool",
                      {{"parameters", {{"Go", "bool"}}},
                       {"layers",
                        {{{"name", "L"},
                          {"states", {{"A", json::object()}}},
                          {"transitions", {{{"to", "A"}, {"trigger", "Go"}}}}}}}},
                      "controller/layers/0/transitions/0/trigger"},
        BadController{"transition without a condition",
                      {{"layers",
                        {{{"name", "L"}, {"states", {{"A", json::object()}}}, {"transitions", {{{"to", "A"}}}}}}}},
                      "controller/layers/0/transitions/0"},
        BadController{"key time out of order",
                      {{"layers",
                        {{{"name", "L"},
                          {"states", {{"A", {{"motion", {{"position", {{0.5, {0, 0, 0}}, {0.2, {0, 1, 0}}}}}}}}}}}}}},
                      "controller/layers/0/states/A/motion/position/1/0"}),
    [](const ::testing::TestParamInfo<BadController>& p) {
        std::string n = p.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "zero length"
        // becomes "zero_length". The names must still differ from one another after the
        // replacement.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace eng::test
