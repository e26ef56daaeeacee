/*
 * Drives a repair zone through the real frame loop: bodies are moved by writing their transforms,
 * physics steps notice who is inside, and while the player stays in a broken zone the ring fills
 * for about a second until the repair is announced. A small listener component counts those
 * announcements, so the tests compare three views of one repair: the fill, the zone's flags and
 * the count. The last tests need no level; they put the manager on a bare object and check how
 * breakdowns are granted, counted and given back.
 */
#include "engine/core/Random.h"
#include "engine/ui/UIImage.h"
#include "game/GameModule.h"
#include "game/characters/Player.h"
#include "game/flow/FlowModule.h"
#include "game/progression/FixArea.h"
#include "game/progression/FixAreaManager.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::json;

// The level text in SetUp refers to the canvas, ring and zone as "#2010", "#2011" and "#2000", so
// a number changed here must be changed there too.
constexpr int kZone = 2000, kCanvas = 2010, kRing = 2011, kPlayer = 1100, kVisitor = 1150, kOwner = 3000;
// [Units: m]
const eng::Vec3 kInZone{0, 1, 0};
// Twenty metres from the zone, whose trigger is 3 m wide, but still above the 60 m ground.
const eng::Vec3 kAway{0, 1, -20};
// [Units: s] One frame: the slack of measuring a fill from outside the loop.
constexpr double kFrame = 1.0 / 60.0;

// Stands in for a ride: counts the repairs it is told of.
class RepairOwner : public eng::Component {
public:
    eng::Ref<FixArea> fixArea;
    int repairs = 0;
    void Fields(eng::FieldBinder& b) override { b.Field("fixArea", fixArea); }
    // Subscribes on the first frame, so a repair finished before that frame would not be counted;
    // SetUp runs the frame before handing over to a test.
    void OnFirstFrame() override { fixArea->OnAreaFixed.Add(this, &RepairOwner::Repaired); }
    void Repaired() { ++repairs; }
};

// Player and visitor get the same kinematic capsule and differ only in the last component, so a
// different reaction of the zone can come only from that component. Being kinematic, they stay
// where a test puts them instead of falling.
json Body(int id, const char* name, eng::Vec3 at, bool player) {
    json components = {{{"type", "RigidBody"}, {"isKinematic", true}},
                       {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}}};
    components.push_back(player ? json{{"type", "Player"}} : json{{"type", "Customer"}});
    return {{"id", id}, {"name", name}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

class FixAreaTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t{3};

    void SetUp() override {
        RegisterAllComponents(t.runtime.registry());
        // Must come before LoadLevel, which finds component types by their registered name; this
        // one exists only in the test.
        t.runtime.registry().Add<RepairOwner>("RepairOwner");
        // The canvas is loaded active and the ring at 0.7, the opposite of what a working zone
        // shows, so the first test can tell that the zone itself resets both.
        t.LoadLevel(test::LevelWith({
            {{"id", 1000}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
             {"components", {{{"type", "BoxCollider"}, {"size", {60, 1, 60}}}}}},
            Body(kPlayer, "Player", kAway, true),
            Body(kVisitor, "Visitor", kAway + eng::Vec3(3, 0, 0), false),
            {{"id", kCanvas}, {"name", "RepairCanvas"}, {"active", true}, {"components", {{{"type", "Canvas"}}}},
             {"children", {{{"id", kRing}, {"name", "Ring"},
                            {"components", {{{"type", "UIImage"}, {"fillMethod", "Radial"}, {"fillAmount", 0.7}}}}}}}},
            {{"id", kZone}, {"name", "RepairZone"}, {"position", {kInZone.x, kInZone.y, kInZone.z}},
             {"components", {{{"type", "BoxCollider"}, {"size", {3, 2, 3}}, {"isTrigger", true}},
                             {{"type", "FixArea"}, {"fillImageCanvas", "#2010"}, {"fillImage", "#2011"}}}}},
            {{"id", kOwner}, {"name", "Ride"}, {"components", {{{"type", "RepairOwner"}, {"fixArea", "#2000"}}}}},
        }));
        t.Frames(1);
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    FixArea& Zone() { return *Obj(kZone).GetComponent<FixArea>(); }
    float Fill() { return Obj(kRing).GetComponent<eng::UIImage>()->fillAmount(); }
    int Repairs() { return Obj(kOwner).GetComponent<RepairOwner>()->repairs; }
    void PlayerTo(eng::Vec3 at) { Obj(kPlayer).transform().SetPosition(at); }
    // Seconds of frames until `pred` holds, from now.
    double TimeUntil(const std::function<bool()>& pred, double limit) {
        // Measured on the game clock in whole frames, so a result can be about a frame late. If
        // the limit runs out, the failure is recorded and the test still goes on with the time
        // spent.
        const double start = t.runtime.time().time();
        EXPECT_TRUE(t.RunUntil(pred, limit));
        return t.runtime.time().time() - start;
    }
};

TEST_F(FixAreaTest, AWorkingZoneStartsHiddenAndEmptyAndIgnoresThePlayer) {
    EXPECT_FALSE(Obj(kCanvas).activeSelf());
    EXPECT_EQ(Fill(), 0.0f);  // whatever the level drew it at
    PlayerTo(kInZone);
    // Twice the time of a full repair, so one started by mistake would have finished.
    t.Seconds(2);
    EXPECT_FALSE(Zone().isFilling);
    EXPECT_EQ(Repairs(), 0);
}

TEST_F(FixAreaTest, LeavingKeepsTheProgressAndTheRestNeedsOnlyWhatIsLeft) {
    Zone().SetAreaFixed(false);
    EXPECT_TRUE(Obj(kCanvas).activeSelf());
    PlayerTo(kInZone);
    // The move is noticed by a physics step, not by the write to the transform, hence the short
    // wait.
    ASSERT_TRUE(t.RunUntil([&] { return Zone().isFilling; }, 0.2));
    t.Seconds(0.4);
    PlayerTo(kAway);
    ASSERT_TRUE(t.RunUntil([&] { return !Zone().isFilling; }, 0.1));
    const float kept = Fill();
    // Accepts 0.395 to 0.465.
    EXPECT_NEAR(kept, 0.4f + 0.03f, 0.035f);  // the first step counts a physics step too
    t.Seconds(1);
    EXPECT_EQ(Fill(), kept);
    EXPECT_EQ(Repairs(), 0);
    EXPECT_FALSE(Zone().IsAreaFixed());

    PlayerTo(kInZone);
    ASSERT_TRUE(t.RunUntil([&] { return Zone().isFilling; }, 0.2));
    EXPECT_GE(Fill(), kept);  // goes on from there, not from 0
    const double rest = TimeUntil([&] { return Repairs() > 0; }, 1.0);
    // With 0.43 kept, for example, the repair must come after 0.57 s, give or take two frames.
    EXPECT_NEAR(rest, 1.0 - kept, 2 * kFrame);
    EXPECT_EQ(Repairs(), 1);
    EXPECT_TRUE(Zone().IsAreaFixed());
    EXPECT_FALSE(Obj(kCanvas).activeSelf());
    EXPECT_EQ(Fill(), 0.0f);
    t.Seconds(1);  // still standing there
    EXPECT_EQ(Repairs(), 1);

    Zone().SetAreaFixed(false);  // the next breakdown starts from an empty ring
    EXPECT_TRUE(Obj(kCanvas).activeSelf());
    EXPECT_EQ(Fill(), 0.0f);
}

TEST_F(FixAreaTest, APlayerAlreadyInsideStartsTheRepairWhenTheOwnerBreaks) {
    PlayerTo(kInZone);
    // Long enough for the entry to be reported while the zone still works, so the repair below
    // cannot depend on a fresh entry.
    t.Seconds(0.5);
    Zone().SetAreaFixed(false);
    // Two physics steps of 0.02 s and one frame, about 0.057 s.
    ASSERT_TRUE(t.RunUntil([&] { return Zone().isFilling; }, 2 * 0.02 + kFrame));
    const double took = TimeUntil([&] { return Repairs() > 0; }, 1.2);
    EXPECT_NEAR(took, 1.0, 2 * kFrame);
    EXPECT_EQ(Repairs(), 1);
}

TEST_F(FixAreaTest, AnotherBodyInABrokenZoneRepairsNothing) {
    Zone().SetAreaFixed(false);
    Obj(kVisitor).transform().SetPosition(kInZone);
    // Longer than the one second a player would need.
    t.Seconds(1.5);
    EXPECT_FALSE(Zone().isFilling);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_EQ(Repairs(), 0);
}

TEST_F(FixAreaTest, LeavingAfterTheRingShowedFullFinishesAtOnceOnReturn) {
    Zone().SetAreaFixed(false);
    PlayerTo(kInZone);
    // Stops in the narrow gap between the ring reaching 1 and the repair being announced. The
    // player has to be gone before the next fill step, so this test depends on how frames and
    // physics steps line up.
    ASSERT_TRUE(t.RunUntil([&] { return Zone().isFilling && Fill() == 1.0f; }, 1.2));
    ASSERT_EQ(Repairs(), 0);  // full, but its last step is due next frame
    PlayerTo(kAway);
    t.Frames(1);
    ASSERT_FALSE(Zone().isFilling) << "the leave came after the last step; shift the timing";
    EXPECT_EQ(Repairs(), 0);
    EXPECT_EQ(Fill(), 1.0f);
    EXPECT_FALSE(Zone().IsAreaFixed());

    PlayerTo(kInZone);
    // Nothing left to fill: the first stay completes the repair without a frame of waiting.
    ASSERT_TRUE(t.RunUntil([&] { return Repairs() > 0; }, 0.1));
    EXPECT_FALSE(Zone().isFilling);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_EQ(Repairs(), 1);
}

// The player stays in the zone while it is switched off and on again: the repair goes on from
// the fill it had, without stepping out and back in.
TEST_F(FixAreaTest, AZoneSwitchedOffMidRepairGoesOnOnceBackOnWithThePlayerStillInside) {
    Zone().SetAreaFixed(false);
    PlayerTo(kInZone);
    ASSERT_TRUE(t.RunUntil([&] { return Zone().isFilling && Fill() > 0.3f; }, 0.6));
    Obj(kZone).SetActive(false);  // ends the repair routine halfway
    EXPECT_FALSE(Zone().isFilling);
    const float kept = Fill();
    t.Seconds(0.2);
    EXPECT_EQ(Fill(), kept);
    Obj(kZone).SetActive(true);
    // With 0.31 kept, the limit is 0.89 s: the 0.69 s left to fill plus 0.2 s of slack.
    const double rest = TimeUntil([&] { return Repairs() > 0; }, 1.0 - kept + 0.2);
    // Wider than the two frames used elsewhere, because the zone must first find the player again
    // after being switched on.
    EXPECT_NEAR(rest, 1.0 - kept, 0.1);
    EXPECT_EQ(Repairs(), 1);
    EXPECT_TRUE(Zone().IsAreaFixed());
    EXPECT_FALSE(Zone().isFilling);
}

struct ChanceCase {
    const char* name;
    float chance;
    int current;
    int max;
    bool granted;
};

class CanOpenFixArea : public ::testing::TestWithParam<ChanceCase> {};

// A second generator with the same seed skips one number and must then agree with the runtime's.
// No draw, or two, would leave them out of step, so even a refusal at the maximum has to use up
// exactly one.
TEST_P(CanOpenFixArea, DrawsOnceAndBooksOnlyWhatItGrants) {
    const ChanceCase& c = GetParam();
    constexpr std::uint64_t kSeed = 5;
    eng::test::TestRuntime t{kSeed};
    auto& manager = t.scene().CreateObject("FixAreaManager").AddComponent<FixAreaManager>();
    manager.fixAreaChance = c.chance;
    manager.currentActiveFixAreas = c.current;
    manager.maxActiveFixAreas = c.max;
    EXPECT_EQ(manager.CanOpenFixArea(), c.granted);
    // A grant takes 1 of 2 to 2; a refusal leaves the count as it was.
    EXPECT_EQ(manager.currentActiveFixAreas, c.current + (c.granted ? 1 : 0));
    eng::Random reference{kSeed};
    reference.Value();
    EXPECT_EQ(t.runtime.random().NextU64(), reference.NextU64());  // exactly one number was drawn
}

// The chances are only 0 and 1, so no result hangs on the seed. The names become part of the test
// names and must stay unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, CanOpenFixArea,
                         ::testing::Values(ChanceCase{"ChanceZero", 0.0f, 0, 2, false},
                                           ChanceCase{"AtTheMaximum", 1.0f, 2, 2, false},
                                           ChanceCase{"BelowTheMaximum", 1.0f, 1, 2, true},
                                           ChanceCase{"NoBreakdownsAllowed", 1.0f, 0, 0, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// With the chance at 1 only the maximum can refuse. The five refusals must leave the count at 2:
// had they been counted, giving back one breakdown would not make room for the next grant.
TEST(FixAreaManagerTest, ARepairGivesItsBreakdownBack) {
    eng::test::TestRuntime t{9};
    auto& manager = t.scene().CreateObject("FixAreaManager").AddComponent<FixAreaManager>();
    EXPECT_FLOAT_EQ(manager.fixAreaChance, 0.3f);
    EXPECT_EQ(manager.maxActiveFixAreas, 2);
    manager.fixAreaChance = 1.0f;
    EXPECT_TRUE(manager.CanOpenFixArea());
    EXPECT_TRUE(manager.CanOpenFixArea());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(manager.CanOpenFixArea());
    manager.DecreaseFixAreaCount();
    EXPECT_TRUE(manager.CanOpenFixArea());
    EXPECT_EQ(manager.currentActiveFixAreas, 2);
}

}  // namespace
}  // namespace game
