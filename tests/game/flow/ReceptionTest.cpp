/*
 * Checks the reception desk from the outside: tests move the player or switch on the host, advance
 * the runtime by frames or seconds, and then read the line, the ring, the pile and the rides. An
 * admission goes through an arrival delay, a fill of about a second, payment into the pile, and
 * the customer leaving for a ride while the line moves up. The time windows are chosen around
 * those durations, so changing one of them shifts many limits here. A last test follows the money
 * on from the pile into the player's wallet and the store.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "engine/level/LevelError.h"
#include "tests/common/CustomerFlow.h"
#include "tests/game/flow/FlowLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace game {
namespace {

using namespace test::flow;
using test::json;
using test::ParkOptions;
using test::TestRide;
using test::AgentOf;
using test::DestinationOf;
using test::kRidesRegistered;

// [Units: m] Close enough to a point to stand on it.
constexpr float kOnPoint = 0.2f;

class ReceptionTest : public test::ParkFixture {
protected:
    // LeavingInTheFrameTheFillWouldCompleteCancelsIt builds a second runtime with seed 7 as well;
    // the two values must stay equal for its frame numbers to match.
    ReceptionTest() : ParkFixture(7) {}
    eng::UIImage& Ring() { return *Obj(kRing).GetComponent<eng::UIImage>(); }
    int Paid() { return Obj(kPile).GetComponent<MoneyBlock>()->moneyValue; }
    Player& ThePlayer() { return *Obj(kPlayer).GetComponent<Player>(); }
    // Places the body directly without walking. The desk learns of it through the frames that
    // follow, so advance time before checking the effect.
    void PlayerTo(eng::Vec3 at) { Obj(kPlayer).transform().SetPosition(at); }
    // Null when the line is empty. The pointer does not keep the customer alive, so do not use it
    // after that customer may have been destroyed.
    Customer* Front() { return Desk().customers.empty() ? nullptr : Desk().customers.front().get(); }
    eng::Transform& LinePoint(int i) { return Obj(kFirstLinePoint + i).transform(); }

    bool Admitting() { return Desk().IsAdmitting(); }
    // The player walks up once the rides are in and stays until a fill has begun.
    void StartFill() {
        t.Seconds(kRidesRegistered);
        PlayerTo(test::kAtDesk);
        // A failed ASSERT returns from this helper alone, and the calling test carries on.
        ASSERT_TRUE(t.RunUntil([&] { return Admitting(); }, 1.0));
    }
};

TEST_F(ReceptionTest, FivePointsStartWithFiveCustomersPlacedOnThem) {
    Load();
    t.Frames(1);
    ASSERT_EQ(Desk().customers.size(), 5u);
    // Catches one customer standing in two slots, which the distance checks alone would not rule
    // out if points lay close together.
    std::set<Customer*> distinct;
    for (int i = 0; i < 5; ++i) {
        Customer& c = *Desk().customers[i];
        distinct.insert(&c);
        EXPECT_LT(glm::distance(c.transform().position(), LinePoint(i).position()), kOnPoint) << i;
        EXPECT_TRUE(AgentOf(c).ReachedPosition()) << i;
        EXPECT_EQ(DestinationOf(c), nullptr) << i;  // placed, not walked
    }
    EXPECT_EQ(distinct.size(), 5u);
}

TEST_F(ReceptionTest, NoAdmissionBeforeARideHasRegisteredThenOneAdmissionPaysAndGoesToARide) {
    Load();
    PlayerTo(test::kAtDesk);
    t.Seconds(0.95);  // the player has long stood its 0.3 s, but no ride is in yet
    EXPECT_FALSE(Admitting());
    EXPECT_FALSE(Obj(kRingCanvas).activeSelf());
    ASSERT_TRUE(t.RunUntil([&] { return Admitting(); }, 0.2));
    // Taken before the payment, because the front of the line is somebody else afterwards.
    Customer* admitted = Front();
    EXPECT_TRUE(Obj(kRingCanvas).activeSelf());
    EXPECT_EQ(ThePlayer().animController->currentUpperBodyState, UpperBodyAnimState::Host);
    // Half of a one-second linear fill, so the ring should read about 0.5; the 0.6 s allowed next
    // covers the rest with a small margin.
    t.Seconds(0.5);
    EXPECT_NEAR(Ring().fillAmount(), 0.5f, 0.05f);  // linear
    ASSERT_TRUE(t.RunUntil([&] { return Paid() > 0; }, 0.6));
    EXPECT_EQ(Paid(), kReceptionValue);
    EXPECT_EQ(Ring().fillAmount(), 0.0f);
    EXPECT_FALSE(Obj(kRingCanvas).activeSelf());
    EXPECT_EQ(Desk().customers.size(), 4u);
    EXPECT_NE(Front(), admitted);
    // Either ride may be picked, so the sum is checked rather than one of them.
    EXPECT_EQ(Ride(kRideA).received + Ride(kRideB).received, 1);
    EXPECT_EQ(ThePlayer().animController->currentUpperBodyState, UpperBodyAnimState::Empty);
    EXPECT_EQ(eng::Haptics::Backend(t.runtime).count(eng::HapticPreset::MediumImpact), 1u);
}

TEST_F(ReceptionTest, SteppingOutBeforeTheArrivalDelayStartsNothingAndReentryWaitsAfresh) {
    Load();
    t.Seconds(kRidesRegistered);
    PlayerTo(test::kAtDesk);
    // Shorter than the 0.3 s arrival delay, so no fill may have begun when the player leaves.
    t.Seconds(0.2);
    PlayerTo(test::kAway);
    t.Seconds(0.5);
    EXPECT_FALSE(Admitting());
    PlayerTo(test::kAtDesk);
    // Had the earlier 0.2 s been kept, the total would be 0.45 s and the fill would already be
    // running.
    t.Seconds(0.25);  // the 0.3 s count from the new entry, not the old one
    EXPECT_FALSE(Admitting());
    EXPECT_TRUE(t.RunUntil([&] { return Admitting(); }, 0.2));
}

TEST_F(ReceptionTest, SteppingOutLateInAFillPaysNothingAndTheSameCustomerIsAdmittedNext) {
    Load();
    StartFill();
    Customer* front = Front();
    // Leaves about 0.1 s of the fill. The half second waited after stepping out is longer than
    // that, so a fill that had kept running unseen would have paid by then.
    t.Seconds(0.9);
    PlayerTo(test::kAway);
    t.Frames(3);
    EXPECT_FALSE(Admitting());
    EXPECT_EQ(Ring().fillAmount(), 0.0f);
    EXPECT_FALSE(Obj(kRingCanvas).activeSelf());
    t.Seconds(0.5);
    EXPECT_EQ(Paid(), 0);
    EXPECT_EQ(Front(), front);

    PlayerTo(test::kAtDesk);
    // Two seconds cover the renewed arrival delay of 0.3 s and a whole new fill.
    ASSERT_TRUE(t.RunUntil([&] { return Paid() > 0; }, 2.0));
    const auto& lineA = Ride(kRideA).lineCustomers;
    const auto& lineB = Ride(kRideB).lineCustomers;
    const bool inA = !lineA.empty() && lineA.front().get() == front;
    const bool inB = !lineB.empty() && lineB.front().get() == front;
    EXPECT_TRUE(inA || inB);
}

// Watches the player's side of the desk volume.
class LeaveWatch : public eng::Component {
public:
    // Stays 0 until a body has left, and afterwards holds the frame of the latest leave.
    std::uint64_t leftInFrame = 0;
    void OnBodyLeave(eng::Collider&) override { leftInFrame = runtime().time().frameCount(); }
};

TEST_F(ReceptionTest, LeavingInTheFrameTheFillWouldCompleteCancelsIt) {
    // A first run finds the frame the admission completes in; the second, identical up to the
    // frame before, has the player leave so the notification lands in that very frame.
    std::uint64_t completes = 0;
    {
        // Same seed, same level and same waits as the second run below. Any step added to one run
        // before the completion must be added to the other, or the frame found here no longer
        // applies.
        eng::test::TestRuntime first{7};
        test::RegisterFlowTestComponents(first.runtime.registry());
        first.LoadLevel(test::Park());
        first.Seconds(kRidesRegistered);
        first.scene().FindById(kPlayer)->transform().SetPosition(test::kAtDesk);
        auto* pile = first.scene().FindById(kPile)->GetComponent<MoneyBlock>();
        // The bound of 200 frames stops the search if payment fails to come; the arrival delay and
        // fill together need roughly 80.
        for (int i = 0; i < 200 && pile->moneyValue == 0; ++i) first.Frames(1);
        ASSERT_GT(pile->moneyValue, 0);
        completes = first.frame();
    }
    Load();
    auto& watch = Obj(kPlayer).AddComponent<LeaveWatch>();
    t.Seconds(kRidesRegistered);
    PlayerTo(test::kAtDesk);
    while (t.frame() < completes - 1) t.Frames(1);
    // One frame before completion the fill must still be running, otherwise the cancellation below
    // would prove nothing.
    ASSERT_TRUE(Admitting());
    PlayerTo(test::kAway);
    t.Frames(1);
    ASSERT_EQ(watch.leftInFrame, completes);  // the precondition: same frame as the completion
    EXPECT_EQ(Paid(), 0);
    EXPECT_FALSE(Admitting());
    EXPECT_EQ(Ring().fillAmount(), 0.0f);
    EXPECT_EQ(Desk().customers.size(), 5u);
}

TEST_F(ReceptionTest, AnotherBodyLeavingTheDeskMidFillChangesNothing) {
    Load();
    // Half a metre from the centre is inside the desk's trigger, which reaches 1 m, so the visitor
    // really enters and later leaves it.
    Obj(kVisitor).transform().SetPosition(test::kAtDesk + eng::Vec3(0.5f, 0, 0));
    t.Seconds(kRidesRegistered + 0.5);
    EXPECT_FALSE(Admitting());  // a visitor standing at the desk does not work it
    PlayerTo(test::kAtDesk);
    ASSERT_TRUE(t.RunUntil([&] { return Admitting(); }, 1.0));
    t.Seconds(0.4);
    Obj(kVisitor).transform().SetPosition(test::kAway + eng::Vec3(3, 0, 0));
    t.Frames(3);
    EXPECT_TRUE(Admitting());
    // About 0.45 s of the fill has passed, so 0.7 s is enough for it to finish but too short for
    // one that had started over.
    EXPECT_TRUE(t.RunUntil([&] { return Paid() == kReceptionValue; }, 0.7));
}

TEST_F(ReceptionTest, TheNextFillWaitsForTheNewFrontCustomerToReachPointZero) {
    Load();
    StartFill();
    ASSERT_TRUE(t.RunUntil([&] { return Paid() > 0; }, 1.1));
    Customer* next = Front();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(DestinationOf(*next), &LinePoint(0));
    // Sent in this frame: its path is not even computed yet.
    EXPECT_FALSE(AgentOf(*next).ReachedPosition());
    bool reachedBefore = false;
    int frames = 0;
    // Gives up after 180 frames, about three seconds, if no new fill begins.
    while (!Admitting() && frames < 180) {
        // Sampled before each step, so after the loop it tells whether the customer had arrived in
        // the frame just before the fill began.
        reachedBefore = AgentOf(*next).ReachedPosition();
        t.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(Admitting());
    EXPECT_TRUE(reachedBefore);
    EXPECT_GT(frames, 10);  // a one-metre walk, not the frame after the reorder
    EXPECT_LT(glm::distance(next->transform().position(), LinePoint(0).position()), kOnPoint);
}

TEST_F(ReceptionTest, QuickAdmissionsCallOneCustomerEachToItsOwnPoint) {
    ParkOptions o;
    o.hostOn = true;
    // Closer points mean shorter walks to the front, so the admissions follow each other quickly.
    o.lineSpacing = 0.7f;
    Load(o);
    int admissions = 0;
    std::vector<double> at;
    // Writes into locals of the test through pointers, so both must be set before the desk's event
    // can fire.
    struct Counter : eng::Component {
        int* n = nullptr;
        std::vector<double>* at = nullptr;
        void Count() {
            ++*n;
            at->push_back(runtime().time().time());
        }
    };
    auto& counter = Obj(kDesk).AddComponent<Counter>();
    counter.n = &admissions;
    counter.at = &at;
    Desk().OnGetCustomer.Add(&counter, &Counter::Count);
    ASSERT_TRUE(t.RunUntil([&] { return admissions == 3; }, 6));
    // Stops the admissions at three, so the line can refill and settle before it is counted.
    Obj(kHost).SetActive(false);
    EXPECT_LT(at[2] - at[0], 3.0);  // all three before the first newcomer appears
    t.Seconds(6);  // the three newcomers arrive and stand
    // Five at the start, three admitted and three newcomers make five again.
    ASSERT_EQ(Desk().customers.size(), 5u);
    std::set<Customer*> distinct;
    for (int i = 0; i < 5; ++i) {
        Customer& c = *Desk().customers[i];
        distinct.insert(&c);
        EXPECT_LT(glm::distance(c.transform().position(), LinePoint(i).position()), kOnPoint) << i;
    }
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_EQ(Paid(), 3 * kReceptionValue);
}

TEST_F(ReceptionTest, AHiredHostAdmitsSilentlyWithThePlayerElsewhere) {
    ParkOptions o;
    o.hostOn = true;
    Load(o);
    auto* device = eng::NullAudioDevice::Find(t.runtime);
    ASSERT_NE(device, nullptr);
    auto& animator = *Obj(kHost).GetComponent<eng::Animator>();
    // Starts with the current state and grows only on a change, so the list holds the order of
    // states rather than one entry per frame.
    std::vector<std::string> states{animator.CurrentStateName()};
    for (int i = 0; i < 5 * 60; ++i) {
        t.Frames(1);
        if (animator.CurrentStateName() != states.back()) states.push_back(animator.CurrentStateName());
    }
    EXPECT_GE(Paid(), 2 * kReceptionValue);
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(states.begin(), states.begin() + 4)),
              (std::vector<std::string>{"Idle", "Host", "Idle", "Host"}));
    // Sound and haptics belong to the player's own admissions; the host's must leave no trace of
    // either.
    for (const auto& v : device->played()) EXPECT_NE(v.clip, "reception");
    EXPECT_EQ(eng::Haptics::Backend(t.runtime).count(eng::HapticPreset::MediumImpact), 0u);
    EXPECT_EQ(ThePlayer().animController->currentUpperBodyState, UpperBodyAnimState::Empty);
}

TEST_F(ReceptionTest, ACustomerWhoseRideFillsDuringTheFillPaysAndWalksOut) {
    ParkOptions o;
    // With a single ride, closing it in mid-fill leaves the customer nowhere to go.
    o.rideB = false;
    Load(o);
    StartFill();
    Customer* admitted = Front();
    // Tests false once the object is destroyed, which a raw pointer could not show; the admitted
    // pointer is not used after the long wait.
    const eng::Ref<eng::SceneObject> admittedObject = admitted->object().ref();
    t.Seconds(0.5);
    Ride(kRideA).available = false;
    ASSERT_TRUE(t.RunUntil([&] { return Paid() > 0; }, 0.6));
    EXPECT_EQ(Paid(), kReceptionValue);
    EXPECT_EQ(Ride(kRideA).received, 0);
    EXPECT_EQ(DestinationOf(*admitted), &Obj(kLeavePoint).transform());
    EXPECT_NE(Front(), admitted);
    // The way from the line to the exit is about 28 m, or 8 s at the agent's speed of 3.5, so 12 s
    // leaves room for starting up.
    t.Seconds(12);
    EXPECT_FALSE(admittedObject);  // through the exit
    EXPECT_FALSE(Admitting());     // and nobody else is admitted while no ride can take one
    EXPECT_EQ(Paid(), kReceptionValue);
    EXPECT_EQ(Desk().customers.size(), 5u);
}

TEST_F(ReceptionTest, ACustomerDestroyedWhileWaitingIsReplacedAndTheLineMovesOn) {
    Load();
    StartFill();
    // Taken while the first customer is still there, so that the move up to the front can be
    // checked by identity.
    Customer* second = Desk().customers[1].get();
    t.Seconds(0.5);
    t.scene().Destroy(Front()->object());
    t.Frames(1);
    EXPECT_FALSE(Admitting());  // nobody left to admit: the fill is dropped
    EXPECT_EQ(Ring().fillAmount(), 0.0f);
    EXPECT_EQ(Desk().customers.size(), 4u);
    EXPECT_EQ(Front(), second);
    EXPECT_EQ(DestinationOf(*second), &LinePoint(0));
    // The player has stayed at the desk, so the next fill needs no new entry, just the walk to
    // point 0 and the fill itself.
    ASSERT_TRUE(t.RunUntil([&] { return Paid() > 0; }, 3.0));  // the next one is admitted
    EXPECT_EQ(Paid(), kReceptionValue);
    // Ends the admissions, so the line can come to rest. One customer destroyed, one admitted and
    // two newcomers bring it back to five.
    PlayerTo(test::kAway);
    t.Seconds(8);  // both the replacement and the admission's newcomer arrive
    EXPECT_EQ(Desk().customers.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(glm::distance(Desk().customers[i]->transform().position(), LinePoint(i).position()), kOnPoint) << i;
}

TEST_F(ReceptionTest, WithoutCustomerTemplatesTheDeskStaysEmptyAndIdle) {
    ParkOptions o;
    o.withPrefabs = false;
    Load(o);
    PlayerTo(test::kAtDesk);
    // Long enough for the rides to register and the arrival delay to pass, so it is the empty line
    // that keeps the desk idle.
    t.Seconds(3);
    EXPECT_TRUE(Desk().customers.empty());
    EXPECT_FALSE(Admitting());
    EXPECT_EQ(Paid(), 0);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Has its own runtime and seed instead of the fixture, and follows the money through both hands:
// desk to pile, then pile to wallet, with the stored values checked at each stage.
TEST(CustomerRoadTest, AdmissionsPayTheDesksPileAndThePlayerCollectsIt) {
    eng::test::TestRuntime t{11};
    test::RegisterFlowTestComponents(t.runtime.registry());
    t.LoadLevel(test::Park());
    eng::SceneObject& player = *t.scene().FindById(test::flow::kPlayer);
    MoneyBlock& pile = *t.scene().FindById(test::flow::kPile)->GetComponent<MoneyBlock>();
    t.Seconds(test::kRidesRegistered);
    player.transform().SetPosition(test::kAtDesk);
    t.Seconds(8);  // hosting the desk
    // Remembered before collecting, because the pile is emptied by it.
    const int paid = pile.moneyValue;
    ASSERT_GE(paid, 3 * test::flow::kReceptionValue);
    EXPECT_EQ(paid % test::flow::kReceptionValue, 0);
    // The pile is stored under its object id as text, here "2060". The fallback of -1 tells a
    // missing entry from a stored 0, which matters for the last check.
    EXPECT_EQ(t.runtime.store().GetInt(std::to_string(test::flow::kPile), -1), paid);

    const int walletBefore = Player::Instance(t.runtime)->money;
    // Moving to the pile also takes the player off the desk, so no further payment can disturb the
    // sums.
    player.transform().SetPosition(t.scene().FindById(test::flow::kPile)->transform().position());
    t.Frames(6);  // a few physics steps in the pile
    EXPECT_EQ(Player::Instance(t.runtime)->money, walletBefore + paid);
    EXPECT_EQ(pile.moneyValue, 0);
    EXPECT_EQ(t.runtime.store().GetInt("money", -1), walletBefore + paid);
    EXPECT_EQ(t.runtime.store().GetInt(std::to_string(test::flow::kPile), -1), 0);
}

}  // namespace
}  // namespace game
