/*
 * Checks a ride's run in frames, at 60 to the second, and what the use limit does when a run ends.
 * The tests feed the line, rely on a host switched on in the level so that the player isn't needed
 * for boarding, and step the runtime until the ride, its seats or its moving part change. The
 * carousel and the flying carpet share parameterised tests in which the part's animator is
 * switched on and off. The free fall is followed through its tower's animator state instead.
 */
#include "tests/game/rides/RideFixture.h"

#include <algorithm>

namespace game {
namespace {

using namespace test::rides;
using test::AgentOf;
using test::DestinationOf;
using test::RideFixture;
using test::RideParkOptions;

class RideRunTest : public RideFixture {
protected:
    eng::Animator& Part(int base) { return Get<eng::Animator>(base + kPart); }
    bool AllReady(int base, int seats) {
        for (int i = 0; i < seats; ++i)
            if (!Seat(base, i).isReady) return false;
        return true;
    }
};

struct AnimatedCase {
    // The base id selects the ride, pose is the state its riders must show, and value is one
    // rider's fare, so a full carousel must have earned 4 * 7 = 28.
    int base;
    AnimState pose;
    int value;
};

class AnimatedRunTest : public RideRunTest, public ::testing::WithParamInterface<AnimatedCase> {};

// The parts move from the frame after the last rider has landed in its seat, for exactly
// 5 s, and stop in the frame everyone is let off. A late rider delays all of it.
TEST_P(AnimatedRunTest, PartsMoveFiveSecondsFromTheLastRiderSeatedThenEveryoneGetsOff) {
    const AnimatedCase c = GetParam();
    RideParkOptions o;
    // Both hosts are on because the parameter decides which of the two rides gets the customers.
    o.carousel.host = o.flyingCarpet.host = true;
    o.withFreeFall = false;
    Load(o);
    auto riders = Feed(c.base, 4);
    AgentOf(*riders[3]).SetAgentSpeed(1.5f);  // dawdles to its seat

    std::uint64_t lastArrived = 0, lastReady = 0, on = 0, off = 0, othersReady = 0;
    // Zero means not seen yet, so each slot keeps the first frame in which its condition held.
    std::vector<std::uint64_t> seatedAt(4, 0), readyAt(4, 0);
    // The limit of 1800 frames, or 30 s, turns a run that never ends into a failed assertion below
    // instead of a hang.
    for (int i = 0; i < 30 * 60 && off == 0; ++i) {
        t.Frames(1);
        for (int s = 0; s < 4; ++s) {
            Customer* rider = Seat(c.base, s).activeCustomer.get();
            // The rider's transform gains its parent at the start of the hop, 15 frames before the
            // seat reports ready. Having an activeCustomer is not taken as enough by itself.
            if (rider && seatedAt[s] == 0 && rider->transform().parent()) seatedAt[s] = t.frame();
            if (Seat(c.base, s).isReady && readyAt[s] == 0) readyAt[s] = t.frame();
        }
        if (othersReady == 0 && readyAt[0] && readyAt[1] && readyAt[2]) othersReady = t.frame();
        // This comes after the seats have been sampled for the same frame, so the maxima include a
        // seat that became ready just now.
        if (on == 0 && Part(c.base).enabled()) {
            on = t.frame();
            for (int s = 0; s < 4; ++s) {
                lastArrived = std::max(lastArrived, seatedAt[s]);
                lastReady = std::max(lastReady, readyAt[s]);
            }
            EXPECT_TRUE(AllReady(c.base, 4));
        }
        if (on != 0 && off == 0 && !Part(c.base).enabled()) {
            off = t.frame();
            EXPECT_EQ(SeatedCount(c.base, 4), 0);  // let off in the frame the parts stop
        }
        if (on != 0 && off == 0) {
            EXPECT_EQ(SeatedCount(c.base, 4), 4);
        }
    }
    ASSERT_NE(off, 0u);
    EXPECT_EQ(Paid(c.base), 4 * c.value);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(readyAt[s] - seatedAt[s], 15u) << s;  // the 0.25 s hop
    EXPECT_GT(on, othersReady + 60);  // the dawdler held the run
    EXPECT_EQ(on, lastReady + 1);
    EXPECT_GE(on - lastArrived, 15u);
    // 5 s * 60 = 300 frames. The comparison is exact, so starting or stopping one frame off fails.
    EXPECT_EQ(off - on, 300u);
    for (Customer* r : riders) {
        EXPECT_EQ(r->transform().parent(), nullptr);
        EXPECT_EQ(DestinationOf(*r), &Obj(test::flow::kLeavePoint).transform());
    }
    EXPECT_FALSE(Ride(c.base).isActive);
}

TEST_P(AnimatedRunTest, RidersRideInTheirPoseOnTheMovingPart) {
    const AnimatedCase c = GetParam();
    RideParkOptions o;
    o.carousel.host = o.flyingCarpet.host = true;
    o.withFreeFall = false;
    Load(o);
    auto riders = Feed(c.base, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Part(c.base).enabled(); }, 8.0));
    // Taken once the part is running, so the walk and the hop to the seat don't count towards the
    // distance. The rider measured has to sit off the axis: seat 2 is at (2 - 2) * 1.2 = 0, where
    // turning the part would hardly move anyone.
    const eng::Vec3 before = riders[0]->transform().position();
    t.Seconds(1);
    EXPECT_GT(glm::distance(before, riders[0]->transform().position()), 0.1f);  // carried round
    for (Customer* r : riders) EXPECT_EQ(r->animController->currentState, c.pose);
}

INSTANTIATE_TEST_SUITE_P(Rides, AnimatedRunTest,
                         ::testing::Values(AnimatedCase{kCarousel, AnimState::Carousel, kCarouselValue},
                                           AnimatedCase{kFlyingCarpet, AnimState::FlyingCarpet, kFlyingCarpetValue}));

// The drop is asked for in the frame the riders are all seated, but the tower only moves in
// that frame's animator step: the run must not take the rest it still sees as the drop's end.
TEST_F(RideRunTest, TheFreeFallLetsItsRidersOffWhenTheTowerIsBackAtRestAboutEightSecondsLater) {
    RideParkOptions o;
    o.freeFall.host = true;
    o.withFlyingCarpet = false;
    Load(o);
    Feed(kFreeFall, 4);
    eng::Animator& tower = Part(kFreeFall);
    ASSERT_TRUE(t.RunUntil([&] { return tower.CurrentStateName() == "FreeFall"; }, 6.0));
    // The count starts at the first frame that shows the drop state, not at the frame in which the
    // customers were fed.
    const std::uint64_t action = t.frame();  // the trigger was set in this frame
    EXPECT_EQ(SeatedCount(kFreeFall, 4), 4);
    EXPECT_TRUE(TheFreeFall().isActive);
    for (const auto& r : TheFreeFall().activeCustomers) EXPECT_EQ(r->animController->currentState, AnimState::FreeFall);
    // The 9 s allowance leaves a second beyond the default drop of 8 s.
    ASSERT_TRUE(t.RunUntil([&] { return SeatedCount(kFreeFall, 4) == 0; }, 9.0));
    EXPECT_EQ(t.frame() - action, 481u);  // 480 frames of drop, then the run's look
    EXPECT_EQ(tower.CurrentStateName(), "Empty");
    EXPECT_FALSE(TheFreeFall().isActive);
    EXPECT_EQ(Paid(kFreeFall), 4 * kFreeFallValue);
}

// --- use limit and breakdowns ----------------------------------------------------------------

struct UseCase {
    int useLimit;
    float chance;
    // Holds the expected useCount after each run, so its length also sets how many runs the test
    // makes.
    std::vector<int> countsAfterRuns;
};

class UseLimitTest : public RideRunTest, public ::testing::WithParamInterface<UseCase> {};

// One rider per run on a short drop, so many runs pass quickly.
RideParkOptions QuickTower(int useLimit, float chance) {
    RideParkOptions o;
    o.withFlyingCarpet = false;
    // 0.2 s is 12 frames of drop.
    o.dropLength = 0.2;
    o.freeFall.host = true;
    // One active seat means a single customer fills the ride, and no run has to wait for a second.
    o.freeFall.activeSeats = 1;
    o.freeFall.useLimit = useLimit;
    o.fixAreaChance = chance;
    return o;
}

TEST_P(UseLimitTest, TheCountResetsAtEveryLimitAndOnlyThenABreakdownIsAsked) {
    const UseCase c = GetParam();
    Load(QuickTower(c.useLimit, c.chance));
    std::vector<int> counts;
    for (std::size_t run = 0; run < c.countsAfterRuns.size(); ++run) {
        Feed(kFreeFall, 1);
        // The start has to be seen first. The ride is still idle right after Feed, so waiting for
        // the end alone would succeed before the run had begun.
        ASSERT_TRUE(t.RunUntil([&] { return TheFreeFall().isActive; }, 3.0)) << run;
        ASSERT_TRUE(t.RunUntil([&] { return !TheFreeFall().isActive; }, 4.0)) << run;
        counts.push_back(TheFreeFall().useCount);
        // In the cases with limit 0 or -1 the chance is 1, so a breakdown asked for by mistake
        // would be granted and show up here.
        EXPECT_FALSE(TheFreeFall().IsBroken());
    }
    EXPECT_EQ(counts, c.countsAfterRuns);
}

// With limit 3 the third run brings the count back to 0. Limits of 0 and -1 never trigger a reset,
// so the count keeps rising.
INSTANTIATE_TEST_SUITE_P(Table, UseLimitTest,
                         ::testing::Values(UseCase{3, 0.0f, {1, 2, 0, 1, 2, 0, 1, 2, 0}},
                                           UseCase{0, 1.0f, {1, 2, 3, 4}},
                                           UseCase{-1, 1.0f, {1, 2, 3, 4}}));

TEST_F(RideRunTest, ARefusedBreakdownLeavesTheRideInService) {
    Load(QuickTower(1, 0.0f));
    Feed(kFreeFall, 1);
    ASSERT_TRUE(t.RunUntil([&] { return TheFreeFall().isActive; }, 3.0));
    ASSERT_TRUE(t.RunUntil([&] { return !TheFreeFall().isActive; }, 4.0));
    // The count starts over although the breakdown was refused, so the next request comes after
    // another full limit of runs.
    EXPECT_EQ(TheFreeFall().useCount, 0);
    EXPECT_FALSE(Obj(kFreeFall + kUnFix).activeSelf());
    EXPECT_TRUE(Get<FixArea>(kFreeFall + kFixZone).areaFixed);
    Feed(kFreeFall, 1);
    // A second fare, 2 * 11 = 22 in all, proves that boarding still works.
    EXPECT_TRUE(t.RunUntil([&] { return Paid(kFreeFall) == 2 * kFreeFallValue; }, 3.0));
}

TEST_F(RideRunTest, AGrantedBreakdownStopsBoardingUntilThePlayerRepairsTheRide) {
    Load(QuickTower(1, 1.0f));
    Feed(kFreeFall, 1);
    // Waits for the breakdown and not for isActive to clear, because a broken ride stays active
    // until it is repaired.
    ASSERT_TRUE(t.RunUntil([&] { return TheFreeFall().IsBroken(); }, 6.0));
    EXPECT_TRUE(TheFreeFall().isActive);
    EXPECT_TRUE(Obj(kFreeFall + kUnFix).activeSelf());
    EXPECT_FALSE(Get<FixArea>(kFreeFall + kFixZone).areaFixed);
    EXPECT_EQ(Get<FixAreaManager>(kFixManager).currentActiveFixAreas, 1);

    Feed(kFreeFall, 1);
    EXPECT_TRUE(TheFreeFall().IsAvailable());  // the line still takes customers
    // Long enough for a working ride to have boarded the customer, as the test above allows the
    // same 3 s for it. The pile staying at one fare shows that the breakdown is what holds the
    // line.
    t.Seconds(3);
    EXPECT_EQ(Paid(kFreeFall), kFreeFallValue);
    EXPECT_EQ(TheFreeFall().lineCustomers.size(), 1u);

    PlayerTo(test::FixZoneOf(kFreeFall));
    ASSERT_TRUE(t.RunUntil([&] { return !TheFreeFall().isActive; }, 2.0));
    EXPECT_FALSE(TheFreeFall().IsBroken());
    EXPECT_FALSE(Obj(kFreeFall + kUnFix).activeSelf());
    EXPECT_TRUE(Get<eng::ParticleEffect>(kFreeFall + kParticle).isPlaying());
    EXPECT_EQ(Get<FixAreaManager>(kFixManager).currentActiveFixAreas, 0);
    // Nobody new is fed here: the second fare comes from the customer who waited in line through
    // the breakdown.
    EXPECT_TRUE(t.RunUntil([&] { return Paid(kFreeFall) == 2 * kFreeFallValue; }, 2.0));
}

}  // namespace
}  // namespace game
