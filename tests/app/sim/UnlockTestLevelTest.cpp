// The shipped level of price-pad openings, played headless on one fresh save over two runs:
// the keeper buys everything and walks the first-play chain, and the restart restores it all.

#include "tests/app/sim/LevelRuns.h"

#include <nlohmann/json.hpp>

#include <string>

namespace app {
namespace {

using nlohmann::json;

class UnlockTestLevelTest : public test::LevelRuns {
protected:
    UnlockTestLevelTest() : LevelRuns("UnlockTest", 1) {}
    static bool Active(const json& report, int id) {
        const json o = Object(report, id);
        if (o.is_null()) ADD_FAILURE() << "no object " << id;
        return !o.is_null() && o["active"].get<bool>();
    }
};

// Pads and what each opens: the carousel's sign, the two seats of the upgrade chain, the snack
// stand, the carousel's host, the cleaner, the worker, the toilet and the arena.
constexpr int kPads[] = {3000, 3010, 3020, 3030, 3040, 3050, 3060, 3070, 3080};
constexpr int kOpened[] = {3300, 714, 715, 3303, 762, 3310, 3320, 3304, 3330};
constexpr int kDeskArrow = 3340, kCarouselArrow = 3341;

TEST_F(UnlockTestLevelTest, AFreshSaveBuysEveryPadThroughTheFirstPlayChainAndARestartRestoresIt) {
    // The carousel's pad, the desk until a visitor is let in, the carousel until it boards,
    // then the seat pads the chain brings up and every other pad.
    json r = Run(95, R"([{"at": 1, "walkTo": 3000}, {"at": 8, "walkTo": 525}, {"at": 22, "walkTo": 740},
                         {"at": 40, "walkTo": 3010}, {"at": 55, "walkTo": 3020}, {"at": 60, "walkTo": 3030},
                         {"at": 66, "walkTo": 3040}, {"at": 71, "walkTo": 3050}, {"at": 75, "walkTo": 3060},
                         {"at": 79, "walkTo": 3070}, {"at": 83, "walkTo": 3080}])");
    for (int pad : kPads) {
        EXPECT_EQ(r["store"][std::to_string(pad)], 0) << pad;
        EXPECT_FALSE(Active(r, pad)) << pad;
    }
    for (int thing : kOpened) EXPECT_TRUE(Active(r, thing)) << thing;
    EXPECT_EQ(r["store"]["HostTutorial"], 1);
    EXPECT_EQ(r["store"]["FoodStandTutorial"], 1);
    EXPECT_EQ(r["store"]["3010_tutorial"], 1) << "the chain brought up the first seat pad";
    EXPECT_FALSE(Active(r, kDeskArrow));
    EXPECT_FALSE(Active(r, kCarouselArrow));
    EXPECT_GE(r["stats"]["rides"]["Carousel"]["boardings"].get<int>(), 1);

    r = Run(1, "[]");
    for (int pad : kPads) EXPECT_FALSE(Active(r, pad)) << pad;
    for (int thing : kOpened) EXPECT_TRUE(Active(r, thing)) << thing;
    EXPECT_FALSE(Active(r, kDeskArrow));
    EXPECT_FALSE(Active(r, kCarouselArrow));
}

}  // namespace
}  // namespace app
