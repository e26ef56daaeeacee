/*
 * Checks how a Human carries a stack of items: where they come to rest, which items it accepts,
 * and what the player adds when taking or giving. GetItem puts a box on the stack and starts a hop
 * to the carrier's anchor, which ends over later frames, while GiveItem takes a box off and
 * returns it. The stack's answers and the carry pose change within the call, so those are checked
 * without running frames. Positions are read only after time has passed. Each test builds its own
 * level from small JSON helpers.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "game/GameModule.h"
#include "game/characters/Human.h"
#include "game/characters/Player.h"
#include "game/characters/StackItem.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::json;

// Boxes start at (5, 0, 5), away from the carriers' anchors, so a pickup has a real distance to
// hop.
json Box(int id, float height) {
    return {{"id", id}, {"name", "Box" + std::to_string(id)}, {"position", {5, 0, 5}},
            {"components", {{{"type", "StackItem"}, {"itemType", "SupplyBox"}, {"height", height}}}}};
}

// A character with a stack anchor; `type` is "Human" for a worker-like one or "Player".
json Carrier(int id, const std::string& type, int capacity) {
    // The carrier takes two ids, its own and the next one for the anchor: 1000 brings 1001. Ids of
    // other objects must leave that gap. The Animator, AnimationController and carrier all sit on
    // one object, so their references point back to it.
    return {{"id", id}, {"name", type},
            {"components", {{{"type", "Animator"}},
                            {{"type", "AnimationController"}, {"animator", "#" + std::to_string(id)}},
                            {{"type", type}, {"capacity", capacity}, {"firstItemPosition", "#" + std::to_string(id + 1)},
                             {"animController", "#" + std::to_string(id)}}}},
            {"children", {{{"id", id + 1}, {"name", "StackAnchor"}, {"position", {0, 1, 0.5}}}}}};
}

class HumanTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    // Called by the tests and not from SetUp, because each needs different carriers and boxes. It
    // must come before Obj or HumanAt, which dereference what they look up.
    void Load(const std::vector<json>& extra) {
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(test::LevelWith(extra));
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    Human& HumanAt(int id) { return *Obj(id).GetComponent<Human>(); }
};

// A box rests at the sum of the heights below it, and its own height counts only for the next one.
// Heights 1, 0.5 and 1 give 0, 1 and 1.5.
TEST_F(HumanTest, ItemsStackOnTheHeightsBelowThem) {
    struct Case { float heights[3]; float expected[3]; };
    const Case cases[] = {{{1, 1, 1}, {0, 1, 2}}, {{1, 0.5f, 1}, {0, 1, 1.5f}}};
    for (const auto& c : cases) {
        // Each case has its own runtime, so the ids can be used again and no box is left over from
        // the case before.
        eng::test::TestRuntime fresh;
        RegisterAllComponents(fresh.runtime.registry());
        fresh.LoadLevel(test::LevelWith({Carrier(1000, "Human", 5), Box(1010, c.heights[0]), Box(1011, c.heights[1]),
                                         Box(1012, c.heights[2])}));
        Human& h = *fresh.scene().FindById(1000)->GetComponent<Human>();
        for (int i = 0; i < 3; ++i) {
            h.GetItem(*fresh.scene().FindById(1010 + i));
            // Three frames are shorter than a hop, so the next box is taken while the one below is
            // still moving. Its height must come from the stack, not from where that box is at the
            // moment.
            fresh.Frames(3);
        }
        fresh.Seconds(0.5);
        for (int i = 0; i < 3; ++i) {
            eng::SceneObject& box = *fresh.scene().FindById(1010 + i);
            EXPECT_EQ(box.transform().parent(), &fresh.scene().FindById(1001)->transform());
            EXPECT_NEAR(box.transform().localPosition().y, c.expected[i], 1e-5) << "box " << i;
            EXPECT_NEAR(box.GetComponent<StackItem>()->currentYPos, c.expected[i], 1e-6);
            // Compares the whole local position, so a box that is at the right height but off to
            // the side fails too.
            EXPECT_NEAR(glm::length(box.transform().localPosition() - eng::Vec3(0, c.expected[i], 0)), 0, 1e-5);
        }
    }
}

TEST_F(HumanTest, ItemTakenAgainMidHopStartsOverFromWhereItIs) {
    Load({Carrier(1000, "Human", 5), Carrier(1100, "Human", 5), Box(1010, 1)});
    // The box lies at x = 5 between the two anchors, at x = 0 and x = 10, so the two hops pull it
    // in opposite directions.
    Obj(1100).transform().SetPosition({10, 0, 0});
    HumanAt(1000).GetItem(Obj(1010));
    t.Frames(6);  // about 0.1 s into the first hop
    const eng::Vec3 midway = Obj(1010).transform().position();
    // The first carrier has to give the box up before the second takes it, otherwise it would be
    // on two stacks.
    HumanAt(1000).GiveItem();
    HumanAt(1100).GetItem(Obj(1010));
    t.Frames(1);
    // One frame on, the box has moved only a little from where it was: the first hop stopped.
    EXPECT_LT(glm::length(Obj(1010).transform().position() - midway), 1.0f);
    t.Seconds(0.5);
    // If the first hop were still running, it would draw the box towards anchor 1001 and away from
    // this one.
    EXPECT_NEAR(glm::length(Obj(1010).transform().position() - Obj(1101).transform().position()), 0, 1e-4);
}

// Capacity 1 makes the stack go from empty to full and back with a single box. With capacity 0
// even an empty stack has no room.
TEST_F(HumanTest, EmptyStackAnswersAndCarryPoseFollowsTheStack) {
    Load({Carrier(1000, "Human", 1), Carrier(1100, "Human", 0), Box(1010, 1)});
    Human& h = HumanAt(1000);
    EXPECT_EQ(h.GiveItem(), nullptr);
    EXPECT_EQ(h.GetStackType(), ItemType::None);
    // An empty stack has no type yet, so it accepts an item type that is refused once a supply box
    // lies on it.
    EXPECT_TRUE(h.CanGetItem(ItemType::HotDogBox));
    EXPECT_FALSE(HumanAt(1100).IsCapacityAvailable());

    h.GetItem(Obj(1010));
    EXPECT_EQ(h.animController->currentUpperBodyState, UpperBodyAnimState::Carry);
    EXPECT_EQ(h.GetStackType(), ItemType::SupplyBox);
    EXPECT_FALSE(h.CanGetItem(ItemType::HotDogBox));
    EXPECT_FALSE(h.IsCapacityAvailable());
    EXPECT_EQ(h.GiveItem(), &Obj(1010));
    EXPECT_TRUE(h.IsStackEmpty());
    EXPECT_EQ(h.animController->currentUpperBodyState, UpperBodyAnimState::Empty);
}

TEST_F(HumanTest, OnlyThePlayerSoundsAndPulses) {
    Load({Carrier(1000, "Human", 5), Carrier(1100, "Player", 5), Box(1010, 1), Box(1011, 1)});
    t.Frames(1);
    // Haptics are on for both carriers, so the worker's lack of pulses can't come from a disabled
    // controller.
    Obj(test::ids::kHaptics).GetComponent<eng::HapticController>()->SetEnabled(true);
    eng::HapticBackend& haptics = eng::Haptics::Backend(t.runtime);
    auto* audio = eng::NullAudioDevice::Find(t.runtime);
    ASSERT_NE(audio, nullptr);
    // Counts are compared with these starting values, so anything played while the level started
    // doesn't matter.
    const auto shotsBefore = audio->oneShots().size();
    const auto pulsesBefore = haptics.count();

    // The worker goes first and must leave both counts unchanged, so the two sounds and two pulses
    // below belong to the player alone.
    HumanAt(1000).GetItem(Obj(1010));
    HumanAt(1000).GiveItem();
    EXPECT_EQ(audio->oneShots().size(), shotsBefore);
    EXPECT_EQ(haptics.count(), pulsesBefore);

    HumanAt(1100).GetItem(Obj(1011));
    HumanAt(1100).GiveItem();
    const auto shots = audio->oneShots();
    // The size has to be right before the last two entries are read, since size() - 2 would wrap
    // around on a shorter list.
    ASSERT_EQ(shots.size(), shotsBefore + 2);
    EXPECT_EQ(shots[shots.size() - 2].clip, "getItem");
    EXPECT_EQ(shots.back().clip, "giveItem");
    EXPECT_EQ(haptics.count(eng::HapticPreset::MediumImpact), pulsesBefore + 2);
}

}  // namespace
}  // namespace game
