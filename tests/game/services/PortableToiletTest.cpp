/*
 * Runs a portable toilet inside the simulated park and checks how it admits customers, charges
 * them, breaks down and recovers. Customers are handed straight to the toilet; the tests then step
 * simulated time until a condition holds and compare destinations, the money pile and the active
 * customer with the expected outcome. An undisturbed visit leads from the line to the toilet
 * point, through a timed use, to payment and the leave point. Destroying the user or switching the
 * toilet off interrupts that path at different moments.
 */
#include "tests/game/services/ServicesLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test::services;
using test::ServicesOptions;

// One simulation step in seconds, used as slack in the timing bounds because events can only be
// seen on frame boundaries.
constexpr double kFrame = 1.0 / 60.0;

class PortableToiletTest : public test::ServicesFixture {
protected:
    // The hot dog stand is on by default, so it is turned off here; the ice cream stand is already
    // off. One frame runs before the test body adds customers.
    void LoadToilet(int useLimit = 3) {
        ServicesOptions o;
        o.hotDog.present = false;
        o.toilet = true;
        o.toiletUseLimit = useLimit;
        Load(o);
        t.Frames(1);
    }
    double Now() { return t.runtime.time().time(); }
    int Pile() { return Paid(kToilet + kToiletPile); }
    FixArea& Zone() { return Get<FixArea>(kToilet + kFixZone); }
    // Returned as a pointer because destinations are compared by transform identity, not by
    // coordinates.
    const eng::Transform* ToiletPoint() { return &Obj(kToilet + kToiletPoint).transform(); }
    // Both halves matter: a customer becomes the active one while still walking, so the use has
    // begun only once its agent has also reached the point.
    bool Using(Customer& c) { return Toilet().activeCustomer.get() == &c && AgentOf(c).ReachedPosition(); }
    // A customer a few steps from the toilet, handed to it.
    Customer& Arrive(float away = 4) { return SendTo(Toilet(), kToiletAt + eng::Vec3(away, 0, 0)); }
};

TEST_F(PortableToiletTest, EveryThirdUseBreaksItOutsideTheRepairBudgetUntilThePlayerRepairsIt) {
    LoadToilet();
    Customer& a = Arrive();
    EXPECT_EQ(DestinationOf(a), ToiletPoint());
    // The first customer already holds the toilet, so these two stand right on the two line
    // points. The second of them fills the line, which flips availability.
    Customer& b = SendTo(Toilet(), ToiletLinePoint(0));
    EXPECT_TRUE(Toilet().IsAvailable()) << "one waits, two points";
    Customer& c = SendTo(Toilet(), ToiletLinePoint(1));
    EXPECT_FALSE(Toilet().IsAvailable());
    EXPECT_EQ(DestinationOf(c), &Obj(kToilet + kToiletLine + 1).transform());

    // Each user pays once, ten seconds after it arrived (noticed on a tenth-of-a-second poll).
    Customer* users[] = {&a, &b, &c};
    // The pile adds up across users: with a value of 3 it must reach 3, then 6, then 9.
    for (int i = 0; i < 3; ++i) {
        Customer& user = *users[i];
        ASSERT_TRUE(RunUntil([&] { return Using(user); }, 20)) << i;
        const double arrived = Now();
        ASSERT_TRUE(RunUntil([&] { return Pile() == (i + 1) * kToiletValue; }, 12)) << i;
        EXPECT_GE(Now() - arrived, PortableToilet::kUseDuration - kFrame) << i;
        EXPECT_LE(Now() - arrived, PortableToilet::kUseDuration + PortableToilet::kArrivalPoll + 2 * kFrame) << i;
        EXPECT_EQ(DestinationOf(user), &Obj(test::flow::kLeavePoint).transform());
    }
    // The third user has to be clear of the toilet before it breaks.
    ASSERT_TRUE(Zone().IsAreaFixed());
    ASSERT_TRUE(RunUntil([&] { return !Zone().IsAreaFixed(); }, 5));
    EXPECT_GE(glm::distance(c.transform().position(), kToiletAt), PortableToilet::kClearRadius - 0.2f);
    EXPECT_FALSE(Toilet().activeCustomer);
    // The breakdown must not be counted by the repair manager, neither now nor after the repair
    // below.
    EXPECT_EQ(Get<FixAreaManager>(kFixManager).currentActiveFixAreas, 0);

    // Broken and free: a newcomer waits in the line.
    Customer& d = Arrive();
    EXPECT_EQ(DestinationOf(d), &Obj(kToilet + kToiletLine).transform());
    t.Seconds(2);
    EXPECT_FALSE(Toilet().activeCustomer);

    PlayerTo(kFixZoneAt);
    // The zone fills in one second with the player in it, so three seconds leave ample room.
    ASSERT_TRUE(RunUntil([&] { return Zone().IsAreaFixed(); }, 3));
    EXPECT_TRUE(Get<eng::ParticleEffect>(kToilet + kSparkle).isPlaying());
    EXPECT_EQ(Toilet().activeCustomer.get(), &d);
    EXPECT_EQ(DestinationOf(d), ToiletPoint());
    EXPECT_EQ(Get<FixAreaManager>(kFixManager).currentActiveFixAreas, 0);
}

struct GoneCase {
    const char* name;
    bool afterArriving;
};

class DestroyedUser : public PortableToiletTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(DestroyedUser, FreesTheToiletForTheNextCustomer) {
    LoadToilet();
    Customer& a = Arrive(6);
    Customer& b = SendTo(Toilet(), ToiletLinePoint(0));
    if (GetParam().afterArriving) ASSERT_TRUE(RunUntil([&] { return Using(a); }, 5));
    else t.Seconds(0.3);
    // Taken before the extra wait below, so in the arrived case it marks the start of the use and
    // the bounds further down cover the whole use.
    const double start = Now();
    t.Seconds(GetParam().afterArriving ? 2 : 0);
    // The reference to the first customer must not be used after this; only the other two are
    // looked at.
    t.scene().Destroy(a.object());
    Customer* late = nullptr;
    if (GetParam().afterArriving) {
        // The use goes on without its user: a newcomer waits its turn.
        late = &SendTo(Toilet(), ToiletLinePoint(1));
        EXPECT_EQ(DestinationOf(*late), &Obj(kToilet + kToiletLine + 1).transform());
    }

    // About eight seconds of the use remain in the arrived case, so twelve are enough.
    ASSERT_TRUE(RunUntil([&] { return Toilet().activeCustomer.get() == &b; }, 12));
    if (late) {
        EXPECT_EQ(DestinationOf(*late), &Obj(kToilet + kToiletLine).transform());
    }
    if (GetParam().afterArriving) {
        // The use ran its course: paid at ten seconds and counted.
        EXPECT_EQ(Pile(), kToiletValue);
        EXPECT_GE(Now() - start, PortableToilet::kUseDuration - kFrame);
        EXPECT_LE(Now() - start, PortableToilet::kUseDuration + PortableToilet::kArrivalPoll + 2 * kFrame);
        EXPECT_EQ(Toilet().useCount, 1);
    } else {
        // A user lost on its way is noticed at the next poll, without waiting out a use, and
        // nothing is paid or counted.
        EXPECT_LE(Now() - start, PortableToilet::kArrivalPoll + 2 * kFrame);
        EXPECT_EQ(Pile(), 0);
        EXPECT_EQ(Toilet().useCount, 0);
    }
    EXPECT_EQ(DestinationOf(b), ToiletPoint());
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedUser,
                         ::testing::Values(GoneCase{"OnItsWay", false}, GoneCase{"DuringItsUse", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PortableToiletTest, SwitchedOffMidUseItSendsTheUserAwayAndAdmitsTheLineOnceBackOn) {
    LoadToilet();
    Customer& a = Arrive();
    Customer& b = SendTo(Toilet(), ToiletLinePoint(0));
    ASSERT_TRUE(RunUntil([&] { return Using(a); }, 5));
    Obj(kToilet).SetActive(false);
    EXPECT_FALSE(Toilet().activeCustomer);
    EXPECT_EQ(DestinationOf(a), &Obj(test::flow::kLeavePoint).transform());
    // Longer than a full use, so a timer that kept running while the toilet was off would show up
    // as money in the pile.
    t.Seconds(12);
    EXPECT_EQ(Pile(), 0);
    Obj(kToilet).SetActive(true);
    EXPECT_EQ(Toilet().activeCustomer.get(), &b);
    // Thirteen seconds cover the walk from the line plus the full ten-second use.
    ASSERT_TRUE(RunUntil([&] { return Pile() == kToiletValue; }, 13));
}

// The dispatcher still sends customers to a toilet that is switched off: each waits in its
// line, and once the toilet is back on the first goes in, uses it and pays.
TEST_F(PortableToiletTest, SwitchedOffWhenSentACustomerItQueuesItAndLetsItInOnceBackOn) {
    LoadToilet();
    Obj(kToilet).SetActive(false);
    Customer& a = Arrive();
    EXPECT_FALSE(Toilet().activeCustomer);
    EXPECT_EQ(DestinationOf(a), &Obj(kToilet + kToiletLine).transform());
    t.Seconds(12);
    EXPECT_EQ(Pile(), 0);

    Obj(kToilet).SetActive(true);
    EXPECT_EQ(Toilet().activeCustomer.get(), &a);
    EXPECT_EQ(DestinationOf(a), ToiletPoint());
    ASSERT_TRUE(RunUntil([&] { return Pile() == kToiletValue; }, 15));
    EXPECT_EQ(DestinationOf(a), &Obj(test::flow::kLeavePoint).transform());
}

}  // namespace
}  // namespace game
