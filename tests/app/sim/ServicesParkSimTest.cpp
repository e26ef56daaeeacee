#include "app/sim/SimCommand.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Object ids of the shipped park the run steers to.
constexpr int kDeskZone = 525, kCrossPath = 202, kShelf = 1410, kIceCreamStand = 1500;
// The two rides the small park leaves out: what their pads raise, and the pads for their
// hosts and seats.
constexpr int kLeftOutRides[] = {2290, 2390};
constexpr std::pair<int, int> kLeftOutPads[] = {{2210, 2239}, {2310, 2339}};

bool LeftOut(int id) {
    for (auto [first, last] : kLeftOutPads)
        if (id >= first && id <= last) return true;
    return false;
}

// Drops the left-out pads and empties the left-out rides, and takes what is gone out of
// every pad's lists, so the rides' own pads still open (onto nothing) and pass the chain on.
void Prune(json& objects) {
    json kept = json::array();
    for (auto& o : objects) {
        const int id = o.value("id", 0);
        if (LeftOut(id)) continue;
        if (std::find(std::begin(kLeftOutRides), std::end(kLeftOutRides), id) != std::end(kLeftOutRides))
            o["children"] = json::array();
        if (o.contains("components"))
            for (auto& c : o["components"])
                for (const char* list : {"openObjects", "closeObjects"})
                    if (c.contains(list)) {
                        json refs = json::array();
                        for (auto& r : c[list])
                            if (!LeftOut(std::stoi(r.get<std::string>().substr(1)))) refs.push_back(r);
                        c[list] = refs;
                    }
        if (o.contains("children")) Prune(o["children"]);
        kept.push_back(o);
    }
    objects = kept;
}

// A small park made from the shipped one, every pad bought: the desk, the carousel and the
// whole supply room (shelf, both stands, the toilet with its repair zone, the workers),
// without two of the rides.
json SmallServicesPark() {
    std::ifstream in(std::string(IDLEPARK_SOURCE_DIR) + "/levels/IdleBase.json");
    json level = json::parse(in);
    Prune(level["objects"]);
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
    game::test::OpenEveryPadInSave(o.game.savePath, (dir / "park.json").string());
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
