#include "engine/audio/AudioDevice.h"
#include "engine/level/LevelError.h"
#include "tests/game/rides/RideFixture.h"

#include <functional>
#include <set>

namespace game {
namespace {

using namespace test::rides;
using test::AgentOf;
using test::DestinationOf;
using test::RideFixture;
using test::RideParkOptions;

constexpr int kC = kCarousel;

// With a host the ride boards by itself; without one the player has to stand in the host zone,
// which lets a test choose when a boarding starts and when it is cancelled.
RideParkOptions CarouselOnly(bool host = true) {
    RideParkOptions o;
    o.withFlyingCarpet = false;
    o.withFreeFall = false;
    o.carousel.host = host;
    return o;
}

class RideCycleTest : public RideFixture {};

TEST_F(RideCycleTest, FourSeatsAndSixWaitingBoardTheFirstFourWhoEachPayOnceAndTheRunStarts) {
    Load(CarouselOnly());
    auto c = Feed(kC, 6);
    // Stops at the first payment, so the exact total checked next also shows that all four paid at
    // once and not one by one.
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) > 0; }, 2.0));
    EXPECT_EQ(Paid(kC), 4 * kCarouselValue);
    EXPECT_TRUE(TheCarousel().isActive);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TheCarousel().activeCustomers[i].get(), c[i]) << i;
        EXPECT_EQ(Seat(kC, i).activeCustomer.get(), c[i]) << i;
    }
    ASSERT_EQ(TheCarousel().lineCustomers.size(), 2u);
    // The fifth and sixth customers move up to the first two line points as soon as the four ahead
    // of them have left the line.
    EXPECT_EQ(DestinationOf(*c[4]), &LinePoint(kC, 0));
    EXPECT_EQ(DestinationOf(*c[5]), &LinePoint(kC, 1));
    // A boarding takes about a second, so two seconds would be enough for a wrongly started one to
    // finish and show up in the payments.
    t.Seconds(2);
    EXPECT_EQ(Paid(kC), 4 * kCarouselValue);  // nobody boards during the run
}

TEST_F(RideCycleTest, TwoWaitingForFourSeatsBoardAndWaitThenTheNextTwoStartTheRun) {
    Load(CarouselOnly());
    auto first = Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) > 0; }, 2.0));
    EXPECT_EQ(Paid(kC), 2 * kCarouselValue);
    // Two of four active seats are taken, and a run starts only when all of them are, so the
    // riders stay seated and wait.
    EXPECT_FALSE(TheCarousel().isActive);
    EXPECT_EQ(SeatedCount(kC, 4), 2);
    auto next = Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 2.5));
    EXPECT_EQ(Paid(kC), 4 * kCarouselValue);
    // Seats 0 and 1 are still held from the first boarding, so the newcomers get 2 and 3 in line
    // order.
    EXPECT_EQ(Seat(kC, 2).activeCustomer.get(), next[0]);
    EXPECT_EQ(Seat(kC, 3).activeCustomer.get(), next[1]);
}

TEST_F(RideCycleTest, ACustomerStillWalkingToItsPointIsSkippedAndBecomesTheFront) {
    Load(CarouselOnly());
    Customer* front = Feed(kC, 1)[0];
    Customer& walking = Spawn({-14, 0, 25});  // far behind: several seconds from its point
    // Joins the line in second place while its body is still far off, so the two fed next stand
    // ready behind a gap. The line is then front, walking, rest 0, rest 1, and the boarding has to
    // take the first, third and fourth.
    TheCarousel().GetCustomer(walking);
    auto rest = Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) > 0; }, 2.0));
    EXPECT_EQ(Paid(kC), 3 * kCarouselValue);
    EXPECT_EQ(Seat(kC, 0).activeCustomer.get(), front);
    EXPECT_EQ(Seat(kC, 1).activeCustomer.get(), rest[0]);
    EXPECT_EQ(Seat(kC, 2).activeCustomer.get(), rest[1]);
    EXPECT_FALSE(TheCarousel().isActive);
    ASSERT_EQ(TheCarousel().lineCustomers.size(), 1u);
    EXPECT_EQ(TheCarousel().lineCustomers[0].get(), &walking);
    EXPECT_EQ(DestinationOf(walking), &LinePoint(kC, 0));
}

// Seats unlocked out of list order used to hand a taken seat to a second rider and leave the
// new one empty, so the run never started.
TEST_F(RideCycleTest, ASeatUnlockedWhileLoadingJoinsTheNextBoardingAndTheRunWaitsForIt) {
    Load(CarouselOnly());
    // With seat 0 off the first two riders land on seats 1 and 2, which leaves the gap at the
    // start of the list.
    Obj(kC + kFirstSeat).SetActive(false);
    Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) == 2 * kCarouselValue; }, 2.0));
    EXPECT_TRUE(Seat(kC, 1).activeCustomer && Seat(kC, 2).activeCustomer);

    // Two riders are aboard now. Picking the next seat by that count would give seat 2, which is
    // taken; the next rider has to get the first empty seat, which is 0.
    Obj(kC + kFirstSeat).SetActive(true);
    Customer* third = Feed(kC, 1)[0];
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) == 3 * kCarouselValue; }, 2.5));
    EXPECT_EQ(Seat(kC, 0).activeCustomer.get(), third);
    EXPECT_FALSE(TheCarousel().isActive);  // four seats now, three riders

    Customer* fourth = Feed(kC, 1)[0];
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 2.5));
    EXPECT_EQ(Seat(kC, 3).activeCustomer.get(), fourth);
    // A rider placed on two seats would be stored once in the set, so a size of four proves four
    // different riders.
    std::set<Customer*> riders;
    for (int i = 0; i < 4; ++i) riders.insert(Seat(kC, i).activeCustomer.get());
    EXPECT_EQ(riders.size(), 4u);
    EXPECT_TRUE(t.RunUntil([&] { return !TheCarousel().isActive; }, 10.0));  // the run ends
    EXPECT_EQ(SeatedCount(kC, 4), 0);
}

TEST_F(RideCycleTest, SteppingOutBeforeTheArrivalDelayStartsNothingAndReentryWaitsAfresh) {
    Load(CarouselOnly(false));
    Feed(kC, 2);
    t.Frames(2);
    PlayerTo(test::HostZoneOf(kC));
    t.Seconds(0.2);
    PlayerTo(test::kAway);
    t.Seconds(0.5);
    EXPECT_FALSE(TheCarousel().IsBoarding());
    PlayerTo(test::HostZoneOf(kC));
    // The first visit lasted 0.2 s. If that time were carried over, 0.45 s would have passed by
    // now and boarding would have begun, as it must within another 0.2 s; that it has not shows
    // the delay restarts on each entry.
    t.Seconds(0.25);
    EXPECT_FALSE(TheCarousel().IsBoarding());
    EXPECT_TRUE(t.RunUntil([&] { return TheCarousel().IsBoarding(); }, 0.2));
}

TEST_F(RideCycleTest, SteppingOutLateInABoardingPaysNothingAndTheSameCustomersBoardNext) {
    Load(CarouselOnly(false));
    auto c = Feed(kC, 2);
    t.Frames(2);
    PlayerTo(test::HostZoneOf(kC));
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().IsBoarding(); }, 1.0));
    EXPECT_EQ(Get<Player>(test::flow::kPlayer).animController->currentUpperBodyState, UpperBodyAnimState::Empty);
    // Close to the end of a boarding of about a second, so the cancel comes when nearly all the
    // progress has been made.
    t.Seconds(0.9);
    PlayerTo(test::kAway);
    t.Frames(3);
    EXPECT_FALSE(TheCarousel().IsBoarding());
    EXPECT_EQ(Get<eng::UIImage>(kC + kRing).fillAmount(), 0.0f);
    EXPECT_FALSE(Obj(kC + kRingCanvas).activeSelf());
    // Goes past the moment the cancelled boarding would have finished, so a timer left running
    // would show up as a payment or a seated rider.
    t.Seconds(0.5);
    EXPECT_EQ(Paid(kC), 0);
    EXPECT_EQ(SeatedCount(kC, 4), 0);

    PlayerTo(test::HostZoneOf(kC));
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) > 0; }, 2.0));
    EXPECT_EQ(Seat(kC, 0).activeCustomer.get(), c[0]);
    EXPECT_EQ(Seat(kC, 1).activeCustomer.get(), c[1]);
    // Two boardings have begun by now but only one has finished, so there is one pulse and not
    // two.
    EXPECT_EQ(MediumPulses(), 1u);
}

TEST_F(RideCycleTest, TheHiredHostBoardsWithThePlayerAwayQuietlyAlternatingItsStates) {
    Load(CarouselOnly());
    auto* device = eng::NullAudioDevice::Find(t.runtime);
    ASSERT_NE(device, nullptr);
    auto& animator = Get<eng::Animator>(kC + kHost);
    // Starts with the state at load and grows only when the state changes, so the list holds the
    // order of states and not one entry per frame.
    std::vector<std::string> states{animator.CurrentStateName()};
    Feed(kC, 1);
    // 150 frames are 2.5 s. The second customer comes at frame 80, about 1.3 s in, when the first
    // boarding of about a second is over. Two riders on four seats start no run, so the ride is
    // still free to board.
    for (int i = 0; i < 150; ++i) {
        if (i == 80) Feed(kC, 1);  // a second boarding once the first is done
        t.Frames(1);
        if (animator.CurrentStateName() != states.back()) states.push_back(animator.CurrentStateName());
    }
    EXPECT_EQ(Paid(kC), 2 * kCarouselValue);
    EXPECT_EQ(states, (std::vector<std::string>{"Idle", "Host", "Idle", "Host", "Idle"}));
    // The reception sound and the pulse belong to a boarding the player does; the hired host's
    // must cause neither.
    for (const auto& v : device->played()) EXPECT_NE(v.clip, "reception");
    EXPECT_EQ(MediumPulses(), 0u);
}

TEST_F(RideCycleTest, AHiredHostsBoardingIsNotCancelledByThePlayerLeaving) {
    Load(CarouselOnly());
    PlayerTo(test::HostZoneOf(kC));
    // Lets the player's own arrival delay run out before there is anyone to board, so the player
    // is fully present when the host starts.
    t.Seconds(0.5);
    Feed(kC, 1);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().IsBoarding(); }, 0.5));
    t.Seconds(0.5);
    PlayerTo(test::kAway);
    // The boarding is half a second in when the player leaves. One that was cancelled and begun
    // again would need its full time of about a second, more than the 0.7 s allowed here.
    EXPECT_TRUE(t.RunUntil([&] { return Paid(kC) == kCarouselValue; }, 0.7));
}

TEST_F(RideCycleTest, ABoardingThatFindsNobodyArrivedIsStillCountedAndACancelledOneIsNot) {
    Load(CarouselOnly(false));
    auto& counter = Obj(kC).AddComponent<test::EventCounter>();
    // Subscribed before the first boarding, so the counter sees every raise of the event.
    TheCarousel().OnGetCustomer.Add(&counter, &test::EventCounter::Count);
    Customer* c = Feed(kC, 1)[0];
    t.Frames(2);
    PlayerTo(test::HostZoneOf(kC));
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().IsBoarding(); }, 1.0));
    // The front customer wanders off mid-boarding: nobody is standing on a point at the end.
    AgentOf(*c).SetAgentDestination(LinePoint(kC, 9), AnimState::Walk, AnimState::Idle);
    ASSERT_TRUE(t.RunUntil([&] { return !TheCarousel().IsBoarding(); }, 1.1));
    // The boarding ran its full time, so it counts although it seated nobody and took no money.
    // The customer also keeps its place in the line.
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(Paid(kC), 0);
    EXPECT_FALSE(TheCarousel().isActive);
    EXPECT_EQ(TheCarousel().lineCustomers.size(), 1u);
    EXPECT_EQ(SeatedCount(kC, 4), 0);

    // Once it stands again a new boarding starts; leaving cancels it without a raise.
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().IsBoarding(); }, 6.0));
    t.Seconds(0.3);
    PlayerTo(test::kAway);
    // Outlasts what was left of the cancelled boarding, so a late raise would bring the count to
    // two.
    t.Seconds(1.0);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(Paid(kC), 0);
}

TEST_F(RideCycleTest, ARunningRideStaysAvailableAndItsLineWaits) {
    Load(CarouselOnly());
    Feed(kC, 4);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 2.0));
    Feed(kC, 5);
    EXPECT_TRUE(TheCarousel().IsAvailable());  // five waiting, room for six
    t.Seconds(1.5);
    EXPECT_TRUE(TheCarousel().isActive);
    EXPECT_EQ(TheCarousel().lineCustomers.size(), 5u);
    EXPECT_EQ(Paid(kC), 4 * kCarouselValue);
    Feed(kC, 1);
    EXPECT_FALSE(TheCarousel().IsAvailable());
}

// A zone the level starts broken must not end a run when it is repaired.
TEST_F(RideCycleTest, RepairingAZoneTheLevelStartedBrokenLeavesARunningRideAlone) {
    // The hired host keeps the ride boarding while the player is away at the fix zone.
    RideParkOptions o = CarouselOnly();
    o.carousel.fixZoneBroken = true;
    Load(o);
    Feed(kC, 4);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 2.0));
    PlayerTo(test::FixZoneOf(kC));
    ASSERT_TRUE(t.RunUntil([&] { return Get<FixArea>(kC + kFixZone).areaFixed; }, 2.0));
    t.Frames(2);
    EXPECT_TRUE(TheCarousel().isActive);
    // The zone was broken from the start, so its repair has to leave the manager's count at zero,
    // neither below it nor with an area still open.
    EXPECT_EQ(Get<FixAreaManager>(kFixManager).currentActiveFixAreas, 0);
    EXPECT_FALSE(Get<eng::ParticleEffect>(kC + kParticle).isPlaying());
    EXPECT_EQ(SeatedCount(kC, 4), 4);
}

// --- line limit -------------------------------------------------------------------------

struct LineCase {
    int activeSeats;
    int linePoints;
    int limit;  // customers waiting at which the ride stops being available
};

class LineLimitTest : public RideFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineLimitTest, AvailableUntilTheLineLimit) {
    const LineCase c = GetParam();
    // Without a host, and with the player never sent to the zone, nobody boards, so the line only
    // grows and each Feed adds exactly one waiting customer.
    RideParkOptions o = CarouselOnly(false);
    o.carousel.activeSeats = c.activeSeats;
    o.carousel.linePoints = c.linePoints;
    Load(o);
    t.Frames(1);
    // Availability is checked before each customer is added, so the last true is at limit - 1
    // waiting and the check after the loop is at exactly the limit.
    for (int waiting = 0; waiting < c.limit; ++waiting) {
        EXPECT_TRUE(TheCarousel().IsAvailable()) << waiting;
        Feed(kC, 1);
    }
    EXPECT_FALSE(TheCarousel().IsAvailable());
}

// With no seat switched on the ride could only take customers it can never seat.
TEST_F(RideCycleTest, ARideWithNoActiveSeatIsNotAvailable) {
    // The limit of active seats plus two would still let two customers in here, so having no
    // active seat has to rule the ride out by itself.
    RideParkOptions o = CarouselOnly();
    o.carousel.activeSeats = 0;
    Load(o);
    t.Frames(1);
    EXPECT_FALSE(TheCarousel().IsAvailable());
}

// The limits match the smaller of the line points and the active seats plus two: 4 seats and 10
// points give 6, 4 seats and 3 points give 3, 1 seat and 10 points give 3.
INSTANTIATE_TEST_SUITE_P(Table, LineLimitTest,
                         ::testing::Values(LineCase{4, 10, 6}, LineCase{4, 3, 3}, LineCase{1, 10, 3}));

// --- riders and seats that go away ----------------------------------------------------

// A rider goes away from the park in either of two ways; neither may hold its seat or the run.
struct GoneCase {
    const char* name;
    bool destroyed;  // taken out (an exit volume on its way); otherwise switched off
};

class RiderGoneTest : public RideCycleTest, public ::testing::WithParamInterface<GoneCase> {
protected:
    void Remove(Customer& c) {
        if (GetParam().destroyed) t.scene().Destroy(c.object());
        else c.object().SetActive(false);
    }
};

// A customer that goes on its way to its seat frees the seat: the next boardings fill it and
// the run starts and ends as usual.
TEST_P(RiderGoneTest, OnItsWayItFreesItsSeatForTheNextBoarding) {
    Load(CarouselOnly());
    auto first = Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) == 2 * kCarouselValue; }, 2.0));
    ASSERT_FALSE(Seat(kC, 1).isReady);  // still on its way
    Remove(*first[1]);
    auto next = Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) == 4 * kCarouselValue; }, 3.0));
    EXPECT_FALSE(TheCarousel().isActive);  // three riders left on four seats
    EXPECT_EQ(Seat(kC, 1).activeCustomer.get(), next[0]);  // the emptied seat keeps its place
    EXPECT_EQ(Seat(kC, 2).activeCustomer.get(), next[1]);
    EXPECT_TRUE(TheCarousel().IsAvailable());
    auto last = Feed(kC, 1);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 3.0));
    EXPECT_EQ(Seat(kC, 3).activeCustomer.get(), last[0]);
    ASSERT_TRUE(t.RunUntil([&] { return !TheCarousel().isActive; }, 8.0));
    EXPECT_EQ(SeatedCount(kC, 4), 0);
    // Back in service: the next four ride too.
    Feed(kC, 4);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 3.0));
    EXPECT_TRUE(t.RunUntil([&] { return !TheCarousel().isActive; }, 12.0));
    EXPECT_EQ(Paid(kC), 9 * kCarouselValue);
}

// The run already waiting for its seats does not wait for a rider that is gone.
TEST_P(RiderGoneTest, AfterTheRunStartedWaitingItDoesNotHoldIt) {
    Load(CarouselOnly());
    auto riders = Feed(kC, 4);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 2.0));
    t.Frames(3);
    ASSERT_FALSE(Seat(kC, 2).isReady);
    Remove(*riders[2]);
    eng::Animator& part = Get<eng::Animator>(kC + kPart);
    ASSERT_TRUE(t.RunUntil([&] { return part.enabled(); }, 5.0));
    ASSERT_TRUE(t.RunUntil([&] { return !TheCarousel().isActive; }, 6.0));
    EXPECT_EQ(SeatedCount(kC, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RiderGoneTest,
                         ::testing::Values(GoneCase{"Destroyed", true}, GoneCase{"SwitchedOff", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A seat switched off while its rider walks to it, or sits in it waiting for the others, lets
// the paid rider off to the dispatcher (here: to the exit), and the run that follows starts
// only with every seat still on taken.
struct SeatOffCase {
    const char* name;
    bool seated;  // the rider sits in the seat already; otherwise it is on its way
};

class SeatSwitchedOffTest : public RideCycleTest, public ::testing::WithParamInterface<SeatOffCase> {};

TEST_P(SeatSwitchedOffTest, ItsRiderIsLetOffAndTheNextRunFillsEverySeatStillOn) {
    Load(CarouselOnly());
    auto first = Feed(kC, 2);
    ASSERT_TRUE(t.RunUntil([&] { return Paid(kC) == 2 * kCarouselValue; }, 2.0));
    if (GetParam().seated) ASSERT_TRUE(t.RunUntil([&] { return Seat(kC, 1).isReady; }, 5.0));
    else ASSERT_FALSE(Seat(kC, 1).isReady);
    eng::Ref<Customer> rider = first[1]->RefAs<Customer>();  // it walks out, and is gone at the exit
    Obj(kC + kFirstSeat + 1).SetActive(false);
    EXPECT_FALSE(Seat(kC, 1).activeCustomer);
    t.Frames(2);
    ASSERT_TRUE(rider);
    EXPECT_TRUE(rider->object().activeInScene());
    EXPECT_EQ(rider->transform().parent(), nullptr);
    EXPECT_TRUE(AgentOf(*rider).agent->enabled());
    EXPECT_EQ(DestinationOf(*rider), &Obj(test::flow::kLeavePoint).transform());

    // Three seats on, one taken: the next boarding takes two and the run starts full.
    auto next = Feed(kC, 3);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 3.0));
    EXPECT_EQ(Paid(kC), 4 * kCarouselValue);
    EXPECT_EQ(Seat(kC, 0).activeCustomer.get(), first[0]);
    EXPECT_EQ(Seat(kC, 2).activeCustomer.get(), next[0]);
    EXPECT_EQ(Seat(kC, 3).activeCustomer.get(), next[1]);
    ASSERT_EQ(TheCarousel().lineCustomers.size(), 1u);
    ASSERT_TRUE(t.RunUntil([&] { return !TheCarousel().isActive; }, 12.0));

    // Switched on again, the seat is free and boards like any other.
    Obj(kC + kFirstSeat + 1).SetActive(true);
    EXPECT_FALSE(Seat(kC, 1).activeCustomer);
    Feed(kC, 3);
    ASSERT_TRUE(t.RunUntil([&] { return TheCarousel().isActive; }, 3.0));
    EXPECT_EQ(SeatedCount(kC, 4), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NE(Seat(kC, i).activeCustomer.get(), rider.get()) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, SeatSwitchedOffTest,
                         ::testing::Values(SeatOffCase{"OnItsWay", false}, SeatOffCase{"Seated", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// --- level checks ---------------------------------------------------------------------

TEST_F(RideCycleTest, ARideWithoutLinePointsIsALevelError) {
    RideParkOptions o = CarouselOnly();
    o.carousel.linePoints = 0;
    // The level is loaded directly here and not through Load, so the test components have to be
    // registered first, and the error can be caught in the test.
    test::RegisterRideTestComponents(t.runtime.registry());
    try {
        t.LoadLevel(test::RidePark(o));
        FAIL() << "loaded";
    } catch (const eng::LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("linePoints"), std::string::npos) << e.what();
    }
}

struct TowerCase {
    bool action, drop, rest;
};

class TowerCheckTest : public RideFixture, public ::testing::WithParamInterface<TowerCase> {};

TEST_P(TowerCheckTest, ATowerMissingPartOfItsContractIsALevelError) {
    RideParkOptions o;
    o.withFlyingCarpet = false;
    o.towerHasAction = GetParam().action;
    o.towerHasDrop = GetParam().drop;
    o.towerHasRest = GetParam().rest;
    test::RegisterRideTestComponents(t.runtime.registry());
    try {
        t.LoadLevel(test::RidePark(o));
        FAIL() << "loaded";
    } catch (const eng::LevelError& e) {
        // The ride's own check, not a broken controller.
        EXPECT_NE(std::string(e.what()).find("trigger \"Action\""), std::string::npos) << e.what();
    }
}

// Each row leaves out one of the three parts. All three errors must contain the same text about
// the Action trigger, so a missing drop or rest is reported as a breach of the whole contract.
INSTANTIATE_TEST_SUITE_P(Table, TowerCheckTest,
                         ::testing::Values(TowerCase{false, true, true}, TowerCase{true, false, true},
                                           TowerCase{true, true, false}));


// The object of the given level id, searched through the children too.
test::json* FindObject(test::json& objects, int id) {
    // Depth first. The result points into the level itself, so a change made through it changes
    // what gets loaded. An object without an id cannot match, but its children are still searched.
    for (auto& o : objects) {
        if (o.contains("id") && o["id"].get<int>() == id) return &o;
        if (o.contains("children"))
            if (test::json* found = FindObject(o["children"], id)) return found;
    }
    return nullptr;
}

// The object's first component that is not its collider.
test::json& FirstComponent(test::json& level, int id) {
    // The id must exist in the level, since the search result is used without a null check. The
    // component comes back by reference, so erasing or setting a field on it edits the level in
    // place.
    for (auto& c : (*FindObject(level["objects"], id))["components"])
        if (c["type"] != "BoxCollider") return c;
    // An object with nothing but a collider stops the test here, so a case cannot pass by without
    // having spoiled anything.
    throw std::runtime_error("no component");
}

// The two functions work at different stages: options shapes the park before the level is built,
// and spoil then damages the finished JSON.
struct LoadErrorCase {
    const char* name;
    std::function<void(RideParkOptions&)> options;
    std::function<void(test::json&)> spoil;
    const char* field;  // named in the error
};

class RideLoadErrorTest : public RideFixture, public ::testing::WithParamInterface<LoadErrorCase> {};

// Mistakes that would seat riders at the world origin, divide a trip by zero, send a carriage
// off into another space or keep riders aboard for good are caught when the level loads.
TEST_P(RideLoadErrorTest, IsReportedWithItsField) {
    const LoadErrorCase& c = GetParam();
    RideParkOptions o;
    o.withFlyingCarpet = o.withFreeFall = false;
    // Runs after the defaults above, so a case can add its own ride or switch the carousel off.
    // The carousel is otherwise left on, which is why the case that spoils a carousel seat needs
    // no options.
    c.options(o);
    test::json level = test::RidePark(o);
    c.spoil(level);
    test::RegisterRideTestComponents(t.runtime.registry());
    try {
        t.LoadLevel(level);
        FAIL() << c.name << " loaded";
    } catch (const eng::LevelError& e) {
        EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << c.name << ": " << e.what();
    }
}

constexpr int kTrainCarriage = kHorrorTrain + kFirstCarriage;
void WithTrain(RideParkOptions& o) {
    o.withHorrorTrain = true;
    o.withCarousel = false;
}
void WithTwoCarriages(RideParkOptions& o) {
    WithTrain(o);
    o.horrorTrain.tripScale = {1, 1};
    // Four seats for each of the two carriages: 0 to 3 belong to the first and 4 to 7 to the
    // second.
    o.horrorTrain.seats = o.horrorTrain.activeSeats = 8;
}
void WithWheel(RideParkOptions& o) { o.withFerrisWheel = true; }
void WithGondola(RideParkOptions& o) { o.withGondola = true; }
void Nothing(RideParkOptions&) {}

// Each row makes one mistake in a level that would otherwise load. Where a seat and its carriage
// disagree, the side at fault decides the field: a seat missing from its carriage's list is
// reported under the seat's carriage, a foreign seat under the list entry. The names become test
// names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Table, RideLoadErrorTest,
    ::testing::Values(
        LoadErrorCase{"seatWithoutSitPoint", Nothing,
                      [](test::json& l) { FirstComponent(l, kCarousel + kFirstSeat).erase("sitPosition"); }, "sitPosition"},
        LoadErrorCase{"groundSeatWithoutBoardingPoint", WithGondola,
                      [](test::json& l) { FirstComponent(l, kGondola + kFirstSeat + 1).erase("walkPosition"); },
                      "walkPosition"},
        LoadErrorCase{"wheelMissing", WithWheel, [](test::json& l) { FirstComponent(l, kFerrisWheel).erase("wheel"); },
                      "wheel"},
        LoadErrorCase{"pivotMissing", WithGondola,
                      [](test::json& l) { FirstComponent(l, kGondola).erase("gondolaPivot"); }, "gondolaPivot"},
        LoadErrorCase{"carriageStandingStill", WithTrain,
                      [](test::json& l) { FirstComponent(l, kTrainCarriage)["speed"] = 0; }, "speed"},
        LoadErrorCase{"carriageGoingBackwards", WithTrain,
                      [](test::json& l) { FirstComponent(l, kTrainCarriage)["speed"] = -2.5; }, "speed"},
        LoadErrorCase{"pointUnderAnotherParent", WithTrain,
                      [](test::json& l) { FirstComponent(l, kTrainCarriage)["exitPos"] = test::Ref(kHorrorTrain + kLook); },
                      "exitPos"},
        LoadErrorCase{"seatWithoutCarriage", WithTrain,
                      [](test::json& l) { FirstComponent(l, kHorrorTrain + kFirstSeat).erase("carriage"); }, "carriage"},
        LoadErrorCase{"seatTheCarriageDoesNotList", WithTrain,
                      [](test::json& l) { FirstComponent(l, kTrainCarriage)["horrorTrainSeats"].erase(3); }, "carriage"},
        LoadErrorCase{"carriageListingAnotherCarriagesSeat", WithTwoCarriages,
                      [](test::json& l) {
                          // Seat 4 is the second carriage's first seat. Added after the first
                          // carriage's own seats 0 to 3 it stands at index 4 of the list, and the
                          // error has to name that index.
                          FirstComponent(l, kTrainCarriage)["horrorTrainSeats"].push_back(test::Ref(kHorrorTrain + kFirstSeat + 4));
                      },
                      "horrorTrainSeats/4"}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
