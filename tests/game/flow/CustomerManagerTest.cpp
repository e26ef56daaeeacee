/*
 * Checks how customers are handed on to rides, stands and exits, and how a ride's line closes up
 * when someone in it goes away. Tests on the loaded park first let kRidesRegistered seconds pass,
 * because the manager knows no ride before that. They then borrow the desk's waiting customers as
 * riders, call the manager or a ride directly, and read the result from the received counters and
 * each customer's destination. The two tests about leave points skip Load() and set up their own
 * level or objects.
 */
#include "engine/level/LevelError.h"
#include "tests/common/CustomerFlow.h"
#include "tests/game/flow/FlowLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test::flow;
using test::json;
using test::ParkOptions;
using test::TestRide;
using test::TestStand;
using test::DestinationOf;
using test::kRidesRegistered;

class CustomerManagerTest : public test::ParkFixture {
protected:
    CustomerManagerTest() : ParkFixture(11) {}
    // Dereferences the lookup without a check, so call it only after the park is loaded.
    CustomerManager& Manager() { return *Obj(kManager).GetComponent<CustomerManager>(); }
    TestStand& Stand() { return *Obj(kStand).GetComponent<TestStand>(); }
};

// One row of the side activity table. The chance alone does not decide toStand: with chance 1 and
// a full stand the customer still goes to an exit.
struct SideCase {
    const char* name;
    float chance;
    bool standAvailable;
    bool toStand;
};

class SideActivityChance : public CustomerManagerTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideActivityChance, SendsEveryReleasedCustomerToAStandOrAnExit) {
    const SideCase& c = GetParam();
    ParkOptions o;
    o.sideActivityChance = c.chance;
    o.standAvailable = c.standAvailable;
    Load(o);
    t.Seconds(kRidesRegistered);
    // The desk's waiting customers stand in for riders leaving a ride.
    std::vector<Customer*> riders;
    for (auto& r : Desk().customers) riders.push_back(r.get());
    ASSERT_EQ(riders.size(), 5u);
    for (Customer* r : riders) Manager().SelectSideActivity(*r);
    EXPECT_EQ(Stand().received, c.toStand ? 5 : 0);
    for (std::size_t i = 0; i < riders.size(); ++i) {
        // Customers take the stand's points in the order they were sent: the first goes to kStand
        // + 10, the fifth to kStand + 14.
        const eng::Transform* to = DestinationOf(*riders[i]);
        if (c.toStand)
            EXPECT_EQ(to, &Obj(kStand + 10 + static_cast<int>(i)).transform()) << i;
        else
            EXPECT_EQ(to, &Obj(kLeavePoint).transform()) << i;
    }
}

// The name becomes part of the test's name, where googletest accepts only letters, digits and
// underscores, so a new case must not use spaces.
INSTANTIATE_TEST_SUITE_P(Cases, SideActivityChance,
                         ::testing::Values(SideCase{"Never", 0.0f, true, false}, SideCase{"Always", 1.0f, true, true},
                                           SideCase{"AlwaysButTheStandIsFull", 1.0f, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CustomerManagerTest, OnlyAvailableRidesArePickedAndCounted) {
    ParkOptions o;
    o.rideBAvailable = false;
    Load(o);
    EXPECT_EQ(Manager().GetAvailableMainActivityCount(), 0);  // nobody has registered yet
    t.Seconds(kRidesRegistered);
    EXPECT_EQ(Manager().mainActivities.size(), 2u);
    // Ride B is registered but closed, so it is in the list of two and not in the count.
    EXPECT_EQ(Manager().GetAvailableMainActivityCount(), 1);
    std::vector<Customer*> riders;
    for (auto& r : Desk().customers) riders.push_back(r.get());
    for (Customer* r : riders) EXPECT_TRUE(Manager().SelectMainActivity(*r));
    EXPECT_EQ(Ride(kRideA).received, 5);
    EXPECT_EQ(Ride(kRideB).received, 0);
    // Ride A's five points are taken now: nobody can take a sixth.
    EXPECT_EQ(Manager().GetAvailableMainActivityCount(), 0);
    // The visitor is a sixth customer from outside the desk's five. With no ride open the pick
    // reports false and must leave the ride's counter at 5.
    Customer& extra = *Obj(kVisitor).GetComponent<Customer>();
    EXPECT_FALSE(Manager().SelectMainActivity(extra));
    EXPECT_EQ(Ride(kRideA).received, 5);
}

TEST_F(CustomerManagerTest, AnActivityRegisteredTwiceCountsTwiceAndWeighsTwice) {
    Load();
    // Without line points the rides take everyone, so only the draw decides.
    Ride(kRideA).linePoints.clear();
    Ride(kRideB).linePoints.clear();
    Ride(kRideA).SetEnabled(false);
    Ride(kRideA).SetEnabled(true);  // a second registration on its way
    t.Seconds(kRidesRegistered);
    ASSERT_EQ(Manager().mainActivities.size(), 3u);
    EXPECT_EQ(Manager().GetAvailableMainActivityCount(), 3);
    // Closing B takes away one entry of three; the two left are both ride A.
    Ride(kRideB).available = false;
    EXPECT_EQ(Manager().GetAvailableMainActivityCount(), 2);
    Ride(kRideB).available = true;

    Customer& c = *Obj(kVisitor).GetComponent<Customer>();
    constexpr int kDraws = 600;
    for (int i = 0; i < kDraws; ++i) Manager().SelectMainActivity(c);
    // Every draw must land on a ride. A holds two of the three entries, so about 400 of 600 are
    // expected and 355 to 445 pass; an even split between the rides would give about 300 and fail.
    EXPECT_EQ(Ride(kRideA).received + Ride(kRideB).received, kDraws);
    EXPECT_NEAR(Ride(kRideA).received, kDraws * 2 / 3, 45);  // about five standard deviations
}

TEST_F(CustomerManagerTest, ADestroyedActivityIsSkipped) {
    Load();
    t.Seconds(kRidesRegistered);
    // Destroyed after it registered, so the manager has to cope with an entry whose ride is gone.
    // Ride B is then the only possible pick.
    t.scene().Destroy(Obj(kRideA));
    EXPECT_EQ(Manager().GetAvailableMainActivityCount(), 1);
    Customer& c = *Desk().customers.front();
    EXPECT_TRUE(Manager().SelectMainActivity(c));
    EXPECT_EQ(Ride(kRideB).received, 1);
}

TEST_F(CustomerManagerTest, TheLoaderRejectsAManagerWithoutLeavePoints) {
    // The level is changed before it is loaded, so this test registers the component types and
    // loads by itself.
    test::RegisterFlowTestComponents(t.runtime.registry());
    json level = test::Park();
    for (auto& obj : level["objects"])
        if (obj["id"] == kManager) obj["components"][0].erase("leavePoints");
    try {
        t.LoadLevel(level);
        FAIL() << "loaded";
    } catch (const eng::LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("leavePoints"), std::string::npos) << e.what();
    }
}

TEST_F(CustomerManagerTest, WithoutLeavePointsSendingToAnExitDoesNothing) {
    test::RegisterFlowTestComponents(t.runtime.registry());
    // Built in code rather than from a level, which gets past the loader's check and leaves
    // leavePoints empty.
    eng::SceneObject& o = t.scene().CreateObject("Manager");
    auto& manager = o.AddComponent<CustomerManager>();
    eng::SceneObject& body = t.scene().CreateObject("Rider");
    auto& rider = body.AddComponent<Customer>();
    body.AddComponent<AgentController>();
    EXPECT_EQ(manager.GetLeavePoint(), nullptr);
    manager.SelectSideActivity(rider);
    EXPECT_FALSE(manager.SendToLeavePoint(rider));
    EXPECT_EQ(DestinationOf(rider), nullptr);
    // A leave point that was destroyed counts as none.
    eng::SceneObject& gone = t.scene().CreateObject("Exit");
    // The reference carries the object's life, which lets it notice the destruction. The list
    // still has one entry afterwards, so testing it for emptiness would not be enough.
    manager.leavePoints.push_back(eng::Ref<eng::Transform>(&gone.transform(), gone.life()));
    t.scene().Destroy(gone);
    EXPECT_EQ(manager.GetLeavePoint(), nullptr);
}

// The shared line rule, on a ride's line: a customer that goes away, destroyed or switched
// off, leaves its place to the ones behind.
enum class Gone { Destroyed, SwitchedOff };

class LineQueueTest : public CustomerManagerTest, public ::testing::WithParamInterface<Gone> {};

TEST_P(LineQueueTest, ALineWhoseCustomerGoesAwayMovesUp) {
    Load();
    t.Seconds(kRidesRegistered);
    std::vector<Customer*> riders;
    for (auto& r : Desk().customers) riders.push_back(r.get());
    Desk().customers.clear();  // the ride's line alone holds them now
    // Three riders join in order, so riders[1], who is about to go, has one ahead and one behind.
    for (int i = 0; i < 3; ++i) Ride(kRideA).GetCustomer(*riders[i]);
    t.Seconds(5);
    if (GetParam() == Gone::Destroyed)
        t.scene().Destroy(riders[1]->object());
    else
        riders[1]->object().SetActive(false);
    // No time passes between the removal and these checks: the line must already count two and
    // have sent riders[2] to the second point, kRideA + 11. The two seconds further down are for
    // the walk there.
    EXPECT_TRUE(Ride(kRideA).IsAvailable());
    EXPECT_EQ(Ride(kRideA).line.Count(), 2u);
    EXPECT_EQ(Ride(kRideA).line.At(1), riders[2]);
    EXPECT_EQ(DestinationOf(*riders[2]), &Obj(kRideA + 11).transform());
    t.Seconds(2);
    EXPECT_LT(glm::distance(riders[2]->transform().position(), Obj(kRideA + 11).transform().position()), 0.2f);
    // It joins behind the others, on the first free point.
    Ride(kRideA).GetCustomer(*riders[3]);
    EXPECT_EQ(DestinationOf(*riders[3]), &Obj(kRideA + 12).transform());
}

INSTANTIATE_TEST_SUITE_P(Gone, LineQueueTest, ::testing::Values(Gone::Destroyed, Gone::SwitchedOff),
                         [](const ::testing::TestParamInfo<Gone>& p) { return p.param == Gone::Destroyed ? "Destroyed" : "SwitchedOff"; });

}  // namespace
}  // namespace game
