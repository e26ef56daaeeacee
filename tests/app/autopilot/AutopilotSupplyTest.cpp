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

#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;

// The park with everything bought but the workers, and with their pads put away after the
// first frame (when the bought pads have restored what they open) so the pilot cannot hire
// one either: every box a stand gets is the pilot's.
std::unique_ptr<eng::Runtime> StartWithoutWorkers(const GameOptions& options) {
    const std::string level = DefaultLevelsDir() + "/IdleBase.json";
    const std::vector<int> hires = game::test::PadIds(game::test::ReadLevel(level), "OpenEmployee");
    game::test::OpenEveryPadInSave(options.savePath, level, {hires.begin(), hires.end()});
    std::unique_ptr<eng::Runtime> runtime = CreateGame(options);
    runtime->RunFrame(eng::Runtime::kHeadlessFrameTime);
    for (game::Staff* worker : runtime->scene().FindAll<game::Staff>()) worker->object().SetActive(false);
    for (int pad : hires) runtime->scene().FindById(pad)->SetActive(false);
    return runtime;
}

// The park's worker off duty: the stands start empty, so only the pilot can stock them.
TEST(AutopilotSupplyTest, WithoutTheWorkerThePilotFetchesBoxesForTheEmptyStands) {
    const fs::path dir = fs::temp_directory_path() / ("idlepark-autopilot-supply-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions options;
    options.level = "IdleBase";
    options.savePath = (dir / "save.db").string();
    options.seed = 5;
    std::unique_ptr<eng::Runtime> runtime = StartWithoutWorkers(options);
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

// A stand still selling but low on stock is topped up before it runs dry; a full one is left
// alone. The worker is off, so every box is the pilot's.
TEST(AutopilotSupplyTest, ThePilotTopsUpALowStandAndLeavesAFullOne) {
    constexpr int kHotDogStand = 1420, kIceCreamStand = 1500;
    const fs::path dir = fs::temp_directory_path() / ("idlepark-autopilot-low-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions options;
    options.level = "IdleBase";
    options.savePath = (dir / "save.db").string();
    options.seed = 5;
    std::unique_ptr<eng::Runtime> runtime = StartWithoutWorkers(options);
    auto stand = [&](int id) { return runtime->scene().FindById(id)->GetComponent<game::FoodStand>(); };
    // Half the hot dogs in stock, the ice cream full.
    for (std::size_t i = 0; i < stand(kHotDogStand)->loadBarObjects.size() / 2; ++i)
        stand(kHotDogStand)->loadBarObjects[i]->SetActive(true);
    for (const auto& unit : stand(kIceCreamStand)->loadBarObjects) unit->SetActive(true);
    ASSERT_TRUE(stand(kHotDogStand)->CanGiveFood());

    Autopilot pilot(*runtime);
    const auto& services = game::ParkStats::Of(*runtime).services();
    auto fromPlayer = [&](const char* name) { return services.count(name) ? services.at(name).boxesFromPlayer : 0; };
    // [Units: s] A walk to the shelf and on to the stand, with room for a few hosting jobs first.
    while (runtime->time().unscaledTime() < 60 && fromPlayer("HotDogStand") == 0) {
        pilot.BeforeFrame();
        runtime->RunFrame(eng::Runtime::kHeadlessFrameTime);
    }
    EXPECT_GT(fromPlayer("HotDogStand"), 0);
    EXPECT_EQ(fromPlayer("IceCreamStand"), 0);
    runtime.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app
