/*
 * Drives AnimationController on a small two-character level and checks what it asks of the
 * Animator: cross-fades on the base layer, immediate switches on the upper body, item visibility
 * and the punch event. SetUp loads the level and runs one frame; a test then makes requests, steps
 * whole frames of 1/60 s and reads the layer's current and next state. The controller's recorded
 * state decides whether a request is a repeat, so the order of requests matters.
 */
#include "engine/animation/Animator.h"
#include "game/characters/AnimationController.h"
#include "game/characters/AnimationEventFunction.h"
#include "game/characters/CharactersModule.h"
#include "game/characters/HumanItem.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using nlohmann::json;

// The 1 s length carries the fade timing: 0.15 of it is 0.15 s, or 9 frames. Another length would
// shift the frame counts in WalkTwiceCrossFadesOnce.
json Loops(std::initializer_list<const char*> names) {
    json states = json::object();
    for (const char* n : names) states[n] = {{"length", 1}, {"loop", true}};
    return states;
}

// A character model: the three layers every character animator provides, a "Punch" clip
// whose last moment calls ResetPunch, and attached items.
json CharacterController() {
    // An event's time is a fraction of its clip, so 1 on the 0.5 s Punch means 0.5 s. The way back
    // to Empty needs both the clip's end and a false bool, so without the event the arm would stay
    // in Punch.
    return {{"parameters", {{"Punch", false}}},
            {"layers",
             {{{"name", "Base Layer"},
               {"default", "Idle"},
               {"states", Loops({"Idle", "Walk", "Sit", "SitAfraid", "Carousel", "FlyingCarpet", "FreeFall", "BumperCar", "Sleep"})}},
              {{"name", "UpperBody"}, {"default", "Empty"}, {"states", Loops({"Empty", "Carry"})}},
              {{"name", "RightArm"},
               {"default", "Empty"},
               {"states",
                {{"Empty", {{"loop", true}}},
                 {"Hold", {{"loop", true}}},
                 {"Punch", {{"length", 0.5}, {"events", {{{"time", 1}, {"operation", "ResetPunch"}}}}}}}},
               {"transitions",
                {{{"from", "Empty"}, {"to", "Punch"}, {"bool", "Punch"}},
                 {{"from", "Punch"}, {"to", "Empty"}, {"bool", "Punch"}, {"value", false}, {"atEnd", true}}}}}}}};
}

class AnimationControllerTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    AnimationController* controller = nullptr;
    eng::Animator* animator = nullptr;

    // Character 1 wears two sleep effects (2, 3) and a box (4); character 5 only a box (6).
    void SetUp() override {
        RegisterAnimationComponents(t.runtime.registry());
        auto item = [](int id, const char* name, const char* type) {
            return json{{"id", id},
                        {"name", name},
                        {"active", false},
                        {"components", {{{"type", "HumanItem"}, {"itemType", type}}}}};
        };
        // Strings such as "#1" refer to objects by id. The order in animationItems counts, because
        // SetItem takes the first match. Customer's only child goes through json::array since
        // braces around one json value may be read as a copy, not a list.
        t.LoadLevel(
            {{"format", 1},
             {"scene", "Characters"},
             {"objects",
              {{{"id", 1},
                {"name", "Worker"},
                {"components",
                 {{{"type", "Animator"}, {"controller", CharacterController()}},
                  {{"type", "AnimationController"}, {"animator", "#1"}, {"animationItems", {"#2", "#3", "#4"}}},
                  {{"type", "AnimationEventFunction"}, {"animator", "#1"}}}},
                {"children", {item(2, "ZzzFront", "SleepEffect"), item(3, "ZzzBack", "SleepEffect"), item(4, "Box", "SupplyBox")}}},
               {{"id", 5},
                {"name", "Customer"},
                {"components",
                 {{{"type", "Animator"}, {"controller", CharacterController()}},
                  {{"type", "AnimationController"}, {"animator", "#5"}, {"animationItems", {"#6"}}}}},
                {"children", json::array({item(6, "Tray", "SupplyBox")})}}}}});
        controller = t.scene().FindById(1)->GetComponent<AnimationController>();
        animator = t.scene().FindById(1)->GetComponent<eng::Animator>();
        t.Frames(1);
    }
};

struct Requests {
    const char* name;
    std::vector<AnimState> perFrame;
    AnimState recorded;
    const char* fadingTo;  // "" when nothing was played
};

class FullBodyRequests : public AnimationControllerTest, public ::testing::WithParamInterface<Requests> {};

// Only one frame follows the last request, far short of a fade's 9, so layer 0 is still in Idle.
// Repeats are judged by the recorded state, not the playing one: after Toilet, which plays
// nothing, Idle counts as new and fades from Idle into Idle.
TEST_P(FullBodyRequests, AreRecordedAndCrossFadedUnlessRepeated) {
    const Requests& r = GetParam();
    for (AnimState s : r.perFrame) {
        controller->SetAnimationState(s);
        t.Frames(1);
    }
    EXPECT_EQ(controller->currentState, r.recorded);
    EXPECT_EQ(animator->NextStateName(0), r.fadingTo);
    EXPECT_EQ(animator->IsInTransition(0), std::string(r.fadingTo) != "");
    EXPECT_EQ(animator->CurrentStateName(0), "Idle");  // a fade never switches at once
}

// The name becomes part of the test's own name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullBodyRequests,
    ::testing::Values(Requests{"FirstIdlePlaysNothing", {AnimState::Idle}, AnimState::Idle, ""},
                      Requests{"ToiletIsOnlyRecorded", {AnimState::Toilet}, AnimState::Toilet, ""},
                      Requests{"ToiletThenIdleFadesBackIn", {AnimState::Toilet, AnimState::Idle}, AnimState::Idle, "Idle"},
                      Requests{"SitAfraid", {AnimState::SitAfraid}, AnimState::SitAfraid, "SitAfraid"},
                      Requests{"OutOfRangeIsOnlyRecorded", {static_cast<AnimState>(42)}, static_cast<AnimState>(42), ""}),
    [](const ::testing::TestParamInfo<Requests>& p) { return std::string(p.param.name); });

// Four frames, then five, make nine with the fade still on; the tenth ends it. Had the repeat
// restarted the fade at frame 5, it would last until about frame 14 and the final checks would
// fail.
TEST_F(AnimationControllerTest, WalkTwiceCrossFadesOnce) {
    controller->SetAnimationState(AnimState::Walk);
    t.Frames(4);
    controller->SetAnimationState(AnimState::Walk);  // a second fade would start over here
    t.Frames(5);
    ASSERT_TRUE(animator->IsInTransition(0));
    // Applied in the first frame, then 0.15 of Idle's 1 s: 9 frames of fade.
    t.Frames(1);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_EQ(animator->CurrentStateName(0), "Walk");
}

// This layer has clips for Empty and Carry only, so after the Host request the recorded state and
// the visible one differ.
TEST_F(AnimationControllerTest, UpperBodySwitchesAtOnceAndHostIsOnlyRecorded) {
    const int upper = animator->LayerIndex("UpperBody");
    controller->SetUpperBodyAnimationState(UpperBodyAnimState::Carry);
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(upper), "Carry");
    EXPECT_FALSE(animator->IsInTransition(upper));

    controller->SetUpperBodyAnimationState(UpperBodyAnimState::Host);
    t.Frames(1);
    EXPECT_EQ(controller->currentUpperBodyState, UpperBodyAnimState::Host);
    EXPECT_EQ(animator->CurrentStateName(upper), "Carry");

    controller->SetUpperBodyAnimationState(UpperBodyAnimState::Empty);
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(upper), "Empty");
}

// SetAnimation bypasses the record, which stays at Idle while Sleep plays. A later request for
// Idle then looks like a repeat and cannot end Sleep.
TEST_F(AnimationControllerTest, DirectSetAnimationLeavesTheRecordedStateAlone) {
    controller->SetAnimation("Sleep", "Base Layer", false);
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(0), "Sleep");
    EXPECT_EQ(controller->currentState, AnimState::Idle);
    controller->SetAnimationState(AnimState::Idle);  // already recorded: suppressed
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(0), "Sleep");
    EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimationControllerTest, SetItemSwitchesTheFirstMatchingItemOnly) {
    eng::SceneObject* front = t.scene().FindById(2);
    eng::SceneObject* back = t.scene().FindById(3);
    controller->SetItem(ItemType::SleepEffect, true);
    EXPECT_TRUE(front->activeSelf());
    EXPECT_FALSE(back->activeSelf());
    controller->SetItem(ItemType::SleepEffect, false);
    EXPECT_FALSE(front->activeSelf());
    EXPECT_FALSE(t.log().Contains("There is no"));
}

// Customer carries only a SupplyBox, so nothing matches: the miss is logged as Info and the box is
// left as it was.
TEST_F(AnimationControllerTest, MissingItemLogsItsNameWithoutASpace) {
    auto* customer = t.scene().FindById(5)->GetComponent<AnimationController>();
    customer->SetItem(ItemType::SleepEffect, true);
    ASSERT_FALSE(t.log().entries().empty());
    EXPECT_EQ(t.log().entries().back().text, "There is noSleepEffect");
    EXPECT_EQ(t.log().entries().back().level, eng::LogLevel::Info);
    EXPECT_FALSE(t.scene().FindById(6)->activeSelf());
}

// Frame 1 enters Punch, 29 more reach 29/60 s with the bool still set, and the next reaches 0.5 s,
// where the event clears it. The transition to Empty follows one frame later, which is why the
// test steps once more.
TEST_F(AnimationControllerTest, PunchClipEventResetsThePunchBool) {
    const int arm = animator->LayerIndex("RightArm");
    animator->SetBool("Punch", true);
    t.Frames(1);
    ASSERT_EQ(animator->CurrentStateName(arm), "Punch");
    t.Frames(29);
    EXPECT_TRUE(animator->GetBool("Punch"));
    t.Frames(1);  // the clip's 0.5 s are over: its event calls ResetPunch
    EXPECT_FALSE(animator->GetBool("Punch"));
    t.Frames(1);
    EXPECT_EQ(animator->CurrentStateName(arm), "Empty");
}

}  // namespace
}  // namespace game
