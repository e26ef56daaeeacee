/*
 * Follows hired workers through their job cycle in the running park: idle at first, then looking
 * for a job, fetching boxes from the shelf, delivering them and looking again. The tests steer by
 * switching a stand's load bars directly, and observe by comparing currentState with the addresses
 * of the worker's own state objects. Waits are bounded in seconds, so a stuck worker fails a test
 * instead of hanging it.
 */
#include "tests/game/services/ServicesLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test::services;
using test::ServicesOptions;

class StaffTest : public test::ServicesFixture {
protected:
    // Sleep is not a separate state: the worker stays in staffLookForJob, and the effect child and
    // the animation tell sleep from a search that has just begun.
    bool Asleep(int i) {
        Staff& w = Worker(i);
        return w.currentState == &w.staffLookForJob && Obj(kFirstWorker + 10 * i + 2).activeSelf() &&
               w.animController->currentState == AnimState::Sleep;
    }
    bool Targets(int i, int standBase) {
        return Worker(i).currentIGetItemInstance.get() == static_cast<IGetItem*>(&Stand(standBase));
    }
    // Switches the bars on directly, so the stand fills up without a box leaving anyone's stack.
    void FillStand(int base) {
        for (auto& bar : Stand(base).loadBarObjects) bar->SetActive(true);
    }
    // Steps until `pred`, noting every state the worker passes through.
    bool RunNoting(int i, std::vector<const IStaff*>& states, const std::function<bool()>& pred, double seconds) {
        // The state is noted before `pred` is asked, so the one at the moment of success is
        // included. Repeats in a row are dropped, but a state entered again later is listed again.
        return RunUntil([&] {
            const IStaff* now = Worker(i).currentState;
            if (states.empty() || states.back() != now) states.push_back(now);
            return pred();
        }, seconds);
    }
};

TEST_F(StaffTest, WithNoStandItFallsAsleepAfterOneUnscaledSecondForGood) {
    ServicesOptions o;
    o.hotDog.present = false;
    o.workers = 1;
    Load(o);
    // Scaled time runs at a quarter: the start-up still takes one second of real frames.
    t.runtime.time().SetTimeScale(0.25);
    // This check and the next bracket the delay at 0.95 and 1.05 real seconds. Only about 0.26
    // scaled seconds have passed by then, so a delay in scaled time would fail the second one.
    t.Seconds(0.95);
    EXPECT_EQ(Worker(0).currentState, &Worker(0).staffIdle);
    EXPECT_FALSE(Obj(kFirstWorker + 2).activeSelf());
    t.Seconds(0.1);
    EXPECT_TRUE(Asleep(0));
    t.runtime.time().SetTimeScale(1);
    t.Seconds(10);
    EXPECT_TRUE(Asleep(0));
    EXPECT_TRUE(Worker(0).IsStackEmpty());
}

TEST_F(StaffTest, KeepsAStandStockedThenSleepsHoldingWhatDidNotFit) {
    ServicesOptions o;
    o.workers = 1;  // room for three; the stand takes four
    Load(o);
    // The first trip puts three boxes into four units. The second brings three more, of which one
    // fits: four delivered, two still held.
    ASSERT_TRUE(RunUntil([&] { return Stand(kHotDog).IsFull(); }, 40));
    EXPECT_EQ(ParkStats::Of(t.runtime).services().at("HotDogStand").boxesFromWorkers, 4);
    ASSERT_TRUE(RunUntil([&] { return Asleep(0); }, 2));
    EXPECT_EQ(Worker(0).GetItemList().size(), 2u);
    t.Seconds(1);
    // Every delivered box went into the stand and is gone: only the stand's own parts remain.
    EXPECT_EQ(Obj(kHotDog).children().size(), 2u + 4u);
}

TEST_F(StaffTest, ServesTheFirstRegisteredStandWithRoomAndComesBackToItOnceItHasRoom) {
    ServicesOptions o;
    o.workers = 1;
    o.hotDog.stocked = 4;  // full
    o.iceCream.present = true;
    Load(o);
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffGetSupplyBox; }, 2));
    EXPECT_TRUE(Targets(0, kIceCream));
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffDeliverSupplyBox; }, 20));
    Obj(kHotDog + kFirstLoadBar + 3).SetActive(false);  // the hot dog stand sold a unit meanwhile
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffLookForJob; }, 20));
    // GetCapacity gives the stocked units, not the free ones: three boxes went into an empty
    // stand. One more would fit, yet the hot dog stand is next, so the search starts over from the
    // first registered.
    EXPECT_EQ(Stand(kIceCream).GetCapacity(), 3);
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffGetSupplyBox; }, 1));
    EXPECT_TRUE(Targets(0, kHotDog));
}

struct FilledCase {
    const char* name;
    bool otherStand;
};

// StaffTest is a plain fixture, so the parameter comes in through WithParamInterface.
class StandFilledUnderTheWorker : public StaffTest, public ::testing::WithParamInterface<FilledCase> {};

TEST_P(StandFilledUnderTheWorker, GoesStraightToAnotherStandOrSleepsHoldingItsBoxes) {
    ServicesOptions o;
    o.workers = 1;
    o.iceCream.present = GetParam().otherStand;
    Load(o);
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffDeliverSupplyBox; }, 20));
    ASSERT_TRUE(Targets(0, kHotDog));
    FillStand(kHotDog);  // as if the player had delivered while the worker walked up
    std::vector<const IStaff*> states;
    if (GetParam().otherStand) {
        // Noting starts during the first delivery, so that state is the first entry.
        ASSERT_TRUE(RunNoting(0, states, [&] { return Stand(kIceCream).GetCapacity() == 3; }, 20));
        ASSERT_GE(states.size(), 3u);
        EXPECT_EQ(std::vector<const IStaff*>(states.begin(), states.begin() + 3),
                  (std::vector<const IStaff*>{&Worker(0).staffDeliverSupplyBox, &Worker(0).staffLookForJob,
                                              &Worker(0).staffDeliverSupplyBox}));
        EXPECT_EQ(std::count(states.begin(), states.end(), &Worker(0).staffGetSupplyBox), 0) << "went back to the shelf";
        EXPECT_TRUE(Worker(0).IsStackEmpty());
    } else {
        t.Seconds(5);
        EXPECT_TRUE(Asleep(0));
        EXPECT_EQ(Worker(0).GetItemList().size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StandFilledUnderTheWorker,
                         ::testing::Values(FilledCase{"AnotherStandHasRoom", true}, FilledCase{"NoOtherStand", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StaffTest, AFullStackWhoseStandFilledMeanwhileLooksForAJobInsteadOfDelivering) {
    ServicesOptions o;
    o.workers = 1;
    Load(o);
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffGetSupplyBox; }, 2));
    FillStand(kHotDog);
    std::vector<const IStaff*> states;
    ASSERT_TRUE(RunNoting(0, states, [&] { return !Worker(0).IsCapacityAvailable(); }, 20));
    t.Seconds(1);
    // RunNoting stopped once the stack was full, so the state a second later is added by hand.
    states.push_back(Worker(0).currentState);
    EXPECT_EQ(std::count(states.begin(), states.end(), &Worker(0).staffDeliverSupplyBox), 0);
    EXPECT_TRUE(Asleep(0));
}

TEST_F(StaffTest, SwitchedOffOnItsWayItWalksOnOnceBackOn) {
    ServicesOptions o;
    o.workers = 1;
    Load(o);
    ASSERT_TRUE(RunUntil([&] { return Worker(0).currentState == &Worker(0).staffGetSupplyBox; }, 2));
    t.Seconds(0.3);
    Obj(kFirstWorker).SetActive(false);
    t.Seconds(1);
    Obj(kFirstWorker).SetActive(true);
    // Boxes come from the shelf here, so a full stack proves that the worker got there.
    EXPECT_TRUE(RunUntil([&] { return !Worker(0).IsCapacityAvailable(); }, 15));
}

TEST_F(StaffTest, TwoWorkersPickTheSameStand) {
    ServicesOptions o;
    o.workers = 2;
    o.iceCream.present = true;
    Load(o);
    // Just past the one-second start-up, so both have chosen. The empty ice cream stand was open
    // to them too, which shows that choosing a stand does not reserve it.
    t.Seconds(1.1);
    EXPECT_TRUE(Targets(0, kHotDog));
    EXPECT_TRUE(Targets(1, kHotDog));
}

}  // namespace
}  // namespace game
