/*
 * Tests a food stand from both sides: boxes that carriers hand in, and portions that queued
 * customers pay for. Each test loads a level with its options first, puts carriers or customers in
 * place, then steps simulated time and reads load bars, capacity, the money pile and customers'
 * destinations. Intake and serving run on separate intervals, so the expected times are built from
 * the stand's own constants. Events are only seen when a condition is polled, which is why most
 * time checks allow a frame or so of slack.
 */
#include "tests/game/services/ServicesLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test::services;
using test::ServicesOptions;

constexpr double kFrame = 1.0 / 60.0;

class FoodStandTest : public test::ServicesFixture {
protected:
    double Now() { return t.runtime.time().time(); }
    eng::Vec3 AtStand(int base) { return Obj(base).transform().position() + eng::Vec3(0, 0, 0); }
    // Customers placed on the stand's first `n` line points and handed to it.
    std::vector<Customer*> Queue(int base, int n) {
        std::vector<Customer*> out;
        // Handing them over in index order puts out[0] at the front of the line; the serving test
        // relies on this when it takes line[3] as the last one served and line[4] as the one left
        // over.
        for (int i = 0; i < n; ++i) out.push_back(&SendTo(Stand(base), StandLinePoint(base, i)));
        return out;
    }
};

TEST_F(FoodStandTest, ThePlayersBoxesSwitchTheLoadBarOnInListOrderTheFirstAtOnce) {
    Load();
    t.Frames(1);
    GiveBoxes(ThePlayer(), 3);
    t.Seconds(0.5);  // the boxes settle on the stack
    PlayerTo(AtStand(kHotDog));
    // -1 means not seen yet, so the check below keeps the first moment a bar is on and ignores
    // later polls.
    std::vector<double> on(4, -1);
    const double arrived = Now();
    ASSERT_TRUE(RunUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (on[i] < 0 && BarOn(kHotDog, i)) on[i] = Now();
        return on[2] >= 0;
    }, 2));
    EXPECT_LE(on[0] - arrived, 0.05) << "the first box is taken in the first physics step";
    // Comparing clock readings can lose a tiny fraction, so 1e-9 keeps a gap of exactly one
    // interval from failing.
    for (int i = 1; i < 3; ++i) EXPECT_GE(on[i] - on[i - 1], FoodStand::kIntakeInterval - 1e-9) << i;
    t.Seconds(1);
    EXPECT_FALSE(BarOn(kHotDog, 3));
    EXPECT_TRUE(ThePlayer().IsStackEmpty());
    EXPECT_EQ(ParkStats::Of(t.runtime).services().at("HotDogStand").boxesFromPlayer, 3);
    // The boxes slid into the stand and were removed there.
    EXPECT_EQ(Obj(kHotDog).children().size(), 2u + 4u);
}

struct IntakeCase {
    const char* name;
    bool byWorker;
    ItemType carried;
    bool taken;
};

class StandIntake : public FoodStandTest, public ::testing::WithParamInterface<IntakeCase> {};

TEST_P(StandIntake, OnlyThePlayerIsHeldToTheSupplyType) {
    const IntakeCase& c = GetParam();
    ServicesOptions o;
    o.workers = c.byWorker ? 1 : 0;
    Load(o);
    t.Frames(1);
    // A worker carrying boxes walks to the stand by itself once it looks for a job.
    Human& carrier = c.byWorker ? static_cast<Human&>(Worker(0)) : ThePlayer();
    GiveBoxes(carrier, 2, c.carried);
    if (!c.byWorker) PlayerTo(AtStand(kHotDog));
    // The result of RunUntil is itself the answer: a refused carrier still holds its boxes when
    // the 12 seconds run out, which gives false.
    EXPECT_EQ(RunUntil([&] { return carrier.IsStackEmpty(); }, 12), c.taken);
    EXPECT_EQ(Stand(kHotDog).GetCapacity(), c.taken ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandIntake,
                         ::testing::Values(IntakeCase{"PlayerWithTheSupplyType", false, ItemType::SupplyBox, true},
                                           IntakeCase{"PlayerWithAnotherType", false, ItemType::IceCreamBox, false},
                                           IntakeCase{"WorkerWithAnotherType", true, ItemType::IceCreamBox, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FoodStandTest, APlayerAndAWorkerArrivingTogetherHandOverOneBoxBetweenThem) {
    ServicesOptions o;
    o.workers = 1;
    Load(o);
    t.Frames(1);
    GiveBoxes(ThePlayer(), 2);
    GiveBoxes(Worker(0), 2);
    t.Seconds(0.3);  // settled, and the worker still idle where it is put
    PlayerTo(AtStand(kHotDog) + eng::Vec3(0.5f, 0, 0));
    Worker(0).transform().SetPosition(Obj(kHotDog + kDeliver).transform().position());
    ASSERT_TRUE(RunUntil([&] { return Stand(kHotDog).GetCapacity() > 0; }, 0.5));
    EXPECT_EQ(Stand(kHotDog).GetCapacity(), 1);
    EXPECT_EQ(ThePlayer().GetItemList().size() + Worker(0).GetItemList().size(), 3u);
    // Stops two frames short of the interval. Had each carrier its own interval, the other one's
    // box would already be in and the capacity would be 2.
    t.Seconds(FoodStand::kIntakeInterval - 2 * kFrame);
    EXPECT_EQ(Stand(kHotDog).GetCapacity(), 1);
}

TEST_F(FoodStandTest, TwoUnitsServeFourCustomersOnePerPassEachPayingAndTheFifthWaits) {
    ServicesOptions o;
    o.hotDog.stocked = 2;
    Load(o);
    std::vector<Customer*> line = Queue(kHotDog, 5);
    EXPECT_FALSE(Stand(kHotDog).IsAvailable());
    std::vector<double> served;
    auto pile = [&] { return Paid(kHotDog + kPile); };
    ASSERT_TRUE(RunUntil([&] {
        // Turns growth of the pile into serving times. With one time recorded and one payment in,
        // both sides are equal and nothing is added; the second payment tips the comparison and
        // records the second time.
        if (static_cast<int>(served.size()) * kHotDogValue < pile()) served.push_back(Now());
        // Two customers use up one of the two stocked units, so one unit is two portions and the
        // bars go off from the end of the list. This is checked on every poll until the third
        // customer pays.
        if (served.size() == 2) {
            EXPECT_TRUE(BarOn(kHotDog, 0) && !BarOn(kHotDog, 1));
        }
        return served.size() == 4;
    }, 25));
    // The first pass runs before the first frame, and placed customers stand ready at once.
    for (std::size_t i = 0; i < served.size(); ++i)
        EXPECT_NEAR(served[i], FoodStand::kServeInterval * static_cast<double>(i), 1.5 * kFrame) << i;
    EXPECT_FALSE(BarOn(kHotDog, 0));
    // The one just served holds its portion on its way out.
    EXPECT_EQ(DestinationOf(*line[3]), &Obj(test::flow::kLeavePoint).transform());
    EXPECT_FALSE(line[3]->object().children().empty());
    eng::Ref<Customer> fifth = line[4]->RefAs<Customer>();
    // Ten seconds hold two more serving passes at 5 s each, and neither may take money from the
    // empty stand.
    t.Seconds(10);
    EXPECT_EQ(pile(), 4 * kHotDogValue);
    ASSERT_EQ(Stand(kHotDog).lineCustomers.size(), 1u);
    EXPECT_EQ(Stand(kHotDog).lineCustomers[0].get(), fifth.get());
}

TEST_F(FoodStandTest, AWalkingFrontCustomerWaitsForTheNextPassOnTheStandsOwnGrid) {
    ServicesOptions o;
    o.iceCream.present = true;
    o.iceCream.stocked = 1;
    o.hotDog.present = false;
    Load(o);
    t.Seconds(3);
    // About 3 s of walk: still on its way at the pass at 5 s, there well before the one at 10 s.
    Customer& c = SendTo(Stand(kIceCream), StandLinePoint(kIceCream, 0) + eng::Vec3(0, 0, 10));
    ASSERT_TRUE(RunUntil([&] { return Paid(kIceCream + kPile) > 0; }, 10));
    // Passes are counted from the start of the level, not from the arrival. The customer sets off
    // at 3 s and arrives at about 6 s: serving on arrival would pay then, and an interval begun on
    // arrival would pay at about 11 s instead of 10 s.
    EXPECT_NEAR(Now(), 2 * FoodStand::kServeInterval, 1.5 * kFrame);
    EXPECT_EQ(Paid(kIceCream + kPile), kIceCreamValue);
    EXPECT_EQ(DestinationOf(c), &Obj(test::flow::kLeavePoint).transform());
}

TEST_F(FoodStandTest, SwitchedOffMidIntakeItTakesBoxesAndServesAgainOnceBackOn) {
    ServicesOptions o;
    o.hotDog.stocked = 1;
    Load(o);
    t.Frames(1);
    GiveBoxes(ThePlayer(), 2);
    t.Seconds(0.5);
    PlayerTo(AtStand(kHotDog));
    // The flag is up while an intake is under way, so the switch-off lands between the first box
    // and the second.
    ASSERT_TRUE(RunUntil([&] { return Stand(kHotDog).gettingFood; }, 1));
    Obj(kHotDog).SetActive(false);
    t.Seconds(1);
    Obj(kHotDog).SetActive(true);
    EXPECT_FALSE(Stand(kHotDog).gettingFood);
    Queue(kHotDog, 1);
    t.Seconds(1);
    // One stocked unit plus both boxes makes 3; a flag left up by the switch-off would have kept
    // the count at 2.
    EXPECT_EQ(Stand(kHotDog).GetCapacity(), 3) << "the second box was refused";
    // Together with the second already waited this is longer than one interval, so a running loop
    // must make a pass in it wherever its grid now starts.
    t.Seconds(FoodStand::kServeInterval);
    EXPECT_EQ(Paid(kHotDog + kPile), kHotDogValue) << "the serving loop did not come back";
}

}  // namespace
}  // namespace game
