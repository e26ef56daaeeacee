/*
 * Puts carriers at a shelf of boxes and checks who receives one, how far apart the hand-outs are
 * and when an emptied slot shows its box again. Carriers are set down by position, and time is
 * then stepped while the tests watch their item lists and the slots. A hand-out hides the slot and
 * gives the carrier a copy, and the slot returns after the refill delay. The spacing between
 * hand-outs belongs to the shelf, so carriers standing there together share it.
 */
#include "tests/game/services/ServicesLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test::services;
using test::ServicesOptions;

constexpr double kFrame = 1.0 / 60.0;

class ItemShelfTest : public test::ServicesFixture {
protected:
    double Now() { return t.runtime.time().time(); }
};

TEST_F(ItemShelfTest, HandsOutFromTheFrontAtLeastAFifthApartAndShowsEachSlotAgainFiveSecondsLater) {
    Load();  // a player with room for three, four slots
    t.Frames(1);
    PlayerTo(kShelfAt);
    std::vector<double> taken(4, -1), shown(4, -1);
    ASSERT_TRUE(RunUntil([&] {
        for (int i = 0; i < 4; ++i) {
            if (taken[i] < 0 && !SlotShown(i)) taken[i] = Now();
            // A slot is visible before it is ever taken, so a refill only counts once its taking
            // has been recorded.
            if (taken[i] >= 0 && shown[i] < 0 && SlotShown(i)) shown[i] = Now();
        }
        // The third slot is the last to be taken and so the last to return: taken at about 0.4 s
        // and back 5 s later, it fits within the 7 s limit.
        return shown[2] >= 0;
    }, 7.0));
    EXPECT_EQ(ThePlayer().GetItemList().size(), 3u);
    EXPECT_LT(taken[3], 0) << "the player had no room for a fourth box";
    EXPECT_TRUE(SlotShown(3));
    for (int i = 1; i < 3; ++i) EXPECT_GE(taken[i] - taken[i - 1], ItemShelf::kGiveInterval - 1e-9) << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i] - taken[i], ItemShelf::kRefillDelay, 1.5 * kFrame) << i;
    // The carried boxes are copies with the slot's kind; the slots themselves stay on the shelf.
    for (const auto& item : ThePlayer().GetItemList()) {
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetComponent<StackItem>()->GetItemType(), ItemType::SupplyBox);
        EXPECT_NE(item->transform().parent(), &Obj(kShelf).transform());
    }
}

TEST_F(ItemShelfTest, AnEmptiedShelfHandsOutAgainOnlyOnceTheFirstSlotRefills) {
    ServicesOptions o;
    // Room for six against four slots, so a fifth box can only come from a slot that has refilled.
    o.playerCapacity = 6;
    Load(o);
    t.Frames(1);
    PlayerTo(kShelfAt);
    // Read before the first box goes. The first refill comes a full delay after that box, so the
    // fifth box cannot rightly arrive sooner than one delay from here.
    const double start = Now();
    ASSERT_TRUE(RunUntil([&] { return ThePlayer().GetItemList().size() == 4; }, 2.0));
    ASSERT_TRUE(RunUntil([&] { return ThePlayer().GetItemList().size() == 5; }, 6.0));
    EXPECT_GE(Now() - start, ItemShelf::kRefillDelay);
    EXPECT_FALSE(SlotShown(0)) << "the refilled front slot went at once";
}

struct CarrierCase {
    const char* name;
    bool worker;        // a worker rather than the player stands at the shelf
    ItemType carried;   // the kind it already carries
    int carriedCount;
    int capacity;
    bool receives;
};

class ShelfCarriers : public ItemShelfTest, public ::testing::WithParamInterface<CarrierCase> {};

TEST_P(ShelfCarriers, OnlyThePlayerIsHeldToTheShelfsKind) {
    const CarrierCase& c = GetParam();
    ServicesOptions o;
    o.hotDog.present = false;  // the worker has nowhere to deliver, so it stays where it is put
    o.workers = c.worker ? 1 : 0;
    o.workerCapacity = c.capacity;
    o.playerCapacity = c.capacity;
    Load(o);
    t.Frames(1);
    Human& carrier = c.worker ? static_cast<Human&>(Worker(0)) : ThePlayer();
    GiveBoxes(carrier, c.carriedCount, c.carried);
    carrier.object().transform().SetPosition(kShelfAt + eng::Vec3(0, -1, 0));
    t.Seconds(1.0);
    // A carrier that is served ends up full, not just one box better off: from 1 to 3 takes two
    // hand-outs, which fit in the second just waited.
    EXPECT_EQ(static_cast<int>(carrier.GetItemList().size()), c.receives ? c.capacity : c.carriedCount);
    // That second is also far shorter than the 5 s refill, so a slot that gave its box is still
    // hidden.
    EXPECT_EQ(SlotShown(0), !c.receives);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShelfCarriers,
    ::testing::Values(CarrierCase{"PlayerWithAnotherKind", false, ItemType::HotDogBox, 1, 3, false},
                      CarrierCase{"PlayerWithTheShelfsKind", false, ItemType::SupplyBox, 1, 3, true},
                      CarrierCase{"WorkerWithAnotherKind", true, ItemType::HotDogBox, 1, 3, true},
                      CarrierCase{"FullPlayer", false, ItemType::SupplyBox, 3, 3, false},
                      CarrierCase{"FullWorker", true, ItemType::SupplyBox, 2, 2, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ItemShelfTest, APlayerAndAWorkerArrivingTogetherGetOneBoxBetweenThem) {
    ServicesOptions o;
    o.hotDog.present = false;
    o.workers = 1;
    Load(o);
    t.Frames(1);
    ThePlayer().transform().SetPosition(kShelfAt + eng::Vec3(0.5f, 0, 0));
    Worker(0).transform().SetPosition(kShelfAt + eng::Vec3(-0.5f, -1, 0));
    auto total = [&] { return ThePlayer().GetItemList().size() + Worker(0).GetItemList().size(); };
    ASSERT_TRUE(RunUntil([&] { return total() > 0; }, 0.5));
    EXPECT_EQ(total(), 1u);
    // Ends two frames before the interval is over, and the next wait ends two frames after it. The
    // second box must fall in that gap, whichever of the two carriers gets it.
    t.Seconds(ItemShelf::kGiveInterval - 2 * kFrame);
    EXPECT_EQ(total(), 1u);
    t.Seconds(4 * kFrame);
    EXPECT_EQ(total(), 2u);
}

TEST_F(ItemShelfTest, SwitchedOffMidHandOutItShowsItsSlotsAndHandsOutAgainOnceBackOn) {
    ServicesOptions o;
    o.playerCapacity = 2;
    Load(o);
    t.Frames(1);
    PlayerTo(kShelfAt);
    // The first box is out and the shelf is inside its interval, the state the switch-off has to
    // clear.
    ASSERT_TRUE(RunUntil([&] { return Shelf().givingItem; }, 1));
    Obj(kShelf).SetActive(false);
    t.Seconds(1);
    Obj(kShelf).SetActive(true);
    EXPECT_FALSE(Shelf().givingItem);
    // Only about a second has passed since the slot was emptied, so its 5 s refill cannot have
    // brought it back; the switching did.
    EXPECT_TRUE(SlotShown(0)) << "the refill was cut short with the switch-off";
    ASSERT_TRUE(RunUntil([&] { return ThePlayer().GetItemList().size() == 2; }, 1));
}

}  // namespace
}  // namespace game
