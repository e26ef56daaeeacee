#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"

#include "engine/core/Runtime.h"
#include "game/core/ParkStats.h"
#include "game/services/FoodStand.h"
#include "game/services/Staff.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace app {
namespace {

namespace fs = std::filesystem;

// The park's worker off duty: the stands start empty, so only the pilot can stock them.
TEST(AutopilotSupplyTest, WithoutTheWorkerThePilotFetchesBoxesForTheEmptyStands) {
    const fs::path dir = fs::temp_directory_path() / "idlepark-autopilot-supply";
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions options;
    options.level = "IdleBase";
    options.savePath = (dir / "save.db").string();
    options.seed = 5;
    // Everything bought but the workers.
    const std::string level = DefaultLevelsDir() + "/IdleBase.json";
    const std::vector<int> hires = game::test::PadIds(game::test::ReadLevel(level), "OpenEmployee");
    game::test::OpenEveryPadInSave(options.savePath, level, {hires.begin(), hires.end()});
    std::unique_ptr<eng::Runtime> runtime = CreateGame(options);
    for (game::Staff* worker : runtime->scene().FindAll<game::Staff>()) worker->object().SetActive(false);
    Autopilot pilot(*runtime);
    std::set<Autopilot::Job> jobs;
    while (runtime->time().unscaledTime() < 120) {
        pilot.BeforeFrame();
        jobs.insert(pilot.job());
        runtime->RunFrame(eng::Runtime::kHeadlessFrameTime);
    }
    EXPECT_TRUE(jobs.count(Autopilot::Job::Supply));
    const auto& services = game::ParkStats::Of(*runtime).services();
    for (const char* name : {"HotDogStand", "IceCreamStand"}) {
        ASSERT_TRUE(services.count(name)) << name << " was never stocked";
        EXPECT_GT(services.at(name).boxesFromPlayer, 0) << name;
        EXPECT_EQ(services.at(name).boxesFromWorkers, 0) << name;
    }
    runtime.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app
