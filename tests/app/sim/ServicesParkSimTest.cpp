#include "app/sim/SimCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Object ids of the shipped park the run steers to.
constexpr int kDeskZone = 525, kCrossPath = 202, kShelf = 1410, kIceCreamStand = 1500;
// The two rides the small park leaves out (their whole id blocks).
constexpr int kFirstLeftOut = 800, kLastLeftOut = 999;

// A small park made from the shipped one: the desk, the carousel and the whole supply room
// (shelf, both stands, the toilet with its repair zone, the worker), without the other rides.
json SmallServicesPark() {
    std::ifstream in(std::string(IDLEPARK_SOURCE_DIR) + "/levels/IdleBase.json");
    json level = json::parse(in);
    json kept = json::array();
    for (auto& o : level["objects"]) {
        const int id = o.value("id", o.value("idBase", 0));
        if (id >= kFirstLeftOut && id <= kLastLeftOut) continue;
        kept.push_back(o);
    }
    level["objects"] = kept;
    level["scene"] = "ServicesPark";
    return level;
}

TEST(ServicesParkSimTest, AScriptedPlayerStocksAStandBesideTheWorkerThenWorksTheDesk) {
    const fs::path dir = fs::temp_directory_path() / ("idlepark-services-sim-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "park.json") << SmallServicesPark().dump();
    // A stack of boxes from the shelf to the ice cream stand while the worker starts on the
    // hot dog stand, then round the hedge by the cross path to the desk.
    std::ofstream(dir / "steps.json") << json::array({{{"at", 0.5}, {"walkTo", kShelf}},
                                                      {{"at", 8}, {"walkTo", kIceCreamStand}},
                                                      {{"at", 16}, {"walkTo", kCrossPath}},
                                                      {{"at", 21}, {"walkTo", kDeskZone}}})
                                             .dump();
    SimOptions o;
    o.seconds = 70;
    o.game.level = (dir / "park.json").string();
    o.game.savePath = (dir / "save.db").string();
    o.game.seed = 3;
    o.inputPath = (dir / "steps.json").string();
    o.reportPath = (dir / "report.json").string();
    ASSERT_EQ(RunSim(o), 0);
    std::ifstream in(dir / "report.json");
    const json stats = json::parse(in)["stats"];
    fs::remove_all(dir);

    EXPECT_GT(stats["admissions"].get<int>(), 0);
    EXPECT_GT(stats["services"]["IceCreamStand"]["boxesFromPlayer"].get<int>(), 0);
    // The worker started on the first stand registered.
    EXPECT_GT(stats["services"]["HotDogStand"]["boxesFromWorkers"].get<int>(), 0);
}

}  // namespace
}  // namespace app
