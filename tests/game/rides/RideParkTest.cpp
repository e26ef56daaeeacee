/*
 * Plays the carousel through line, run, breakdown and repair by moving nothing but the player. The
 * customers come from the park's own flow rather than from Feed. Each wait reaches the state that
 * the next move of the player depends on, so the steps can't be reordered.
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

class RideParkTest : public RideFixture {};

// A whole afternoon at the park: the player works the desk, then the carousel; customers
// ride, pay, leave through the exit, and the breakdown the run ends with is repaired.
TEST_F(RideParkTest, ThePlayerWorksTheDeskThenTheCarouselUntilABreakdownIsRepaired) {
    RideParkOptions o;
    o.withFlyingCarpet = o.withFreeFall = false;
    // With a limit of 1 and a chance of 1, the first run already ends in a breakdown.
    o.carousel.useLimit = 1;
    o.fixAreaChance = 1;
    Load(o);
    Carousel& carousel = TheCarousel();
    t.Seconds(test::kRidesRegistered);

    PlayerTo(test::kAtDesk);
    ASSERT_TRUE(t.RunUntil([&] { return carousel.lineCustomers.size() >= 4; }, 15.0));
    EXPECT_GE(Get<MoneyBlock>(test::flow::kPile).moneyValue, 4 * test::flow::kReceptionValue);

    PlayerTo(test::HostZoneOf(kCarousel));
    ASSERT_TRUE(t.RunUntil([&] { return carousel.isActive; }, 15.0));
    EXPECT_EQ(Paid(kCarousel), 4 * kCarouselValue);
    // A copy of the references, taken during the run, lets the later wait see each one turn false
    // when its customer is gone.
    std::vector<eng::Ref<Customer>> riders = carousel.activeCustomers;
    ASSERT_EQ(riders.size(), 4u);

    ASSERT_TRUE(t.RunUntil([&] { return carousel.IsBroken(); }, 15.0));
    EXPECT_TRUE(Obj(kCarousel + kUnFix).activeSelf());
    ASSERT_TRUE(t.RunUntil([&] { return std::none_of(riders.begin(), riders.end(), [](auto& r) { return bool(r); }); }, 30.0));

    PlayerTo(test::FixZoneOf(kCarousel));
    ASSERT_TRUE(t.RunUntil([&] { return !carousel.isActive; }, 3.0));
    EXPECT_FALSE(carousel.IsBroken());
    EXPECT_FALSE(Obj(kCarousel + kUnFix).activeSelf());
    EXPECT_TRUE(Get<eng::ParticleEffect>(kCarousel + kParticle).isPlaying());
    EXPECT_EQ(Get<FixAreaManager>(kFixManager).currentActiveFixAreas, 0);
    // Still one group's fares, 4 * 7 = 28: the repair adds nothing to the pile.
    EXPECT_EQ(Paid(kCarousel), 4 * kCarouselValue);
}

}  // namespace
}  // namespace game
