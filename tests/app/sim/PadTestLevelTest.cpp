// The shipped price pad test level, played headless on one save over three runs.

#include "tests/app/sim/LevelRuns.h"

#include <nlohmann/json.hpp>

#include <string>

namespace app {
namespace {

using nlohmann::json;

class PadTestLevelTest : public test::LevelRuns {
protected:
    PadTestLevelTest() : LevelRuns("PadTest", 3) {}
};

TEST_F(PadTestLevelTest, TheFirstRunToursThePadsAndLaterRunsPayThemOffAcrossRestarts) {
    constexpr int kPlayer = 2100, kTutorialCam1 = 2122, kTutorialCam2 = 2123, kPad25 = 2500, kPad100 = 2510, kPad400 = 2520,
                  kPad400Fill = 2523;

    // Three new pads: the tour is on the second at 2 s, and the pushed stick moves nobody.
    json r = Run(2, R"([{"at": 0.5, "stick": [1, 0]}])");
    EXPECT_TRUE(Object(r, kTutorialCam1)["active"]);
    EXPECT_FALSE(Object(r, kTutorialCam2)["active"]);
    EXPECT_NEAR(Object(r, kPlayer)["position"][0].get<double>(), 0.0, 1e-3);
    EXPECT_EQ(r["texts"]["Pad25Price"], "$25");
    EXPECT_EQ(r["texts"]["Pad400Price"], "$400");
    EXPECT_EQ(Object(r, kPad400Fill)["fillAmount"], 0.0);
    for (const char* key : {"2500_tutorial", "2510_tutorial", "2520_tutorial"}) EXPECT_EQ(r["store"][key], 1) << key;

    // No tour the second time: the player walks over every pad at once and pays what it has.
    r = Run(12, R"([{"at": 0.2, "walkTo": 2500}, {"at": 4, "walkTo": 2510}, {"at": 8, "walkTo": 2520}])");
    EXPECT_FALSE(Object(r, kTutorialCam1)["active"]);
    EXPECT_FALSE(Object(r, kPad25)["active"]);
    EXPECT_FALSE(Object(r, kPad100)["active"]);
    EXPECT_TRUE(Object(r, kPad400)["active"]);
    EXPECT_EQ(r["texts"]["Pad400Price"], "$375");
    EXPECT_NEAR(Object(r, kPad400Fill)["fillAmount"].get<double>(), 25.0 / 400, 1e-6);
    EXPECT_EQ(r["texts"]["MoneyText"], "$0");
    EXPECT_EQ(r["store"]["2520"], 375);
    EXPECT_EQ(r["store"]["money"], 0);

    // After a restart the opened pads stay off and the partly paid one keeps its price.
    r = Run(1, "[]");
    EXPECT_FALSE(Object(r, kPad25)["active"]);
    EXPECT_FALSE(Object(r, kPad100)["active"]);
    EXPECT_EQ(r["texts"]["Pad400Price"], "$375");
    EXPECT_NEAR(Object(r, kPad400Fill)["fillAmount"].get<double>(), 25.0 / 400, 1e-6);
}

}  // namespace
}  // namespace app
