// Which pad the pilot wants first follows what the pad sells, for the shipped kinds and for
// any kind added later.

#include "app/autopilot/Autopilot.h"
#include "engine/core/ComponentRegistry.h"
#include "game/GameModule.h"
#include "game/progression/PadKind.h"

#include <gtest/gtest.h>

#include <memory>

namespace app {
namespace {

using Rank = Autopilot::PadRank;

// A kind the park does not have yet, declared the way every kind is.
inline constexpr game::PadShape kFountainShape{game::PadSells::EarningPlace, "fountain", "the fountain the pad opens",
                                               game::Appearance::Pop, game::kTour};
using OpenFountain = game::PadKindOf<kFountainShape>;

TEST(AutopilotPadRankTest, TheShippedKindsRankAsThePilotHasAlwaysRankedThem) {
    struct Case {
        const char* kind;
        Rank rank;
    };
    const Case cases[] = {
        {"OpenUnlock", Rank::EarningPlace},   {"OpenBumperCars", Rank::EarningPlace}, {"OpenFoodStand", Rank::EarningPlace},
        {"OpenToilet", Rank::EarningPlace},   {"OpenUpgradeSeat", Rank::Seats},       {"OpenFirstUpgradeSeat", Rank::Seats},
        {"OpenHost", Rank::Helper},           {"OpenEmployee", Rank::Helper},         {"OpenCleaner", Rank::Helper},
        {"OpenArea", Rank::Other},
    };
    eng::ComponentRegistry registry;
    game::RegisterAllComponents(registry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::unique_ptr<eng::Component> pad = registry.Create(c.kind);
        ASSERT_NE(dynamic_cast<game::OpenArea*>(pad.get()), nullptr);
        EXPECT_EQ(Autopilot::RankOf(*dynamic_cast<game::OpenArea*>(pad.get())), c.rank);
    }
}

TEST(AutopilotPadRankTest, ANewKindRanksByWhatItSaysItSells) {
    const OpenFountain fountain;
    EXPECT_EQ(Autopilot::RankOf(fountain), Rank::EarningPlace);
}

}  // namespace
}  // namespace app
