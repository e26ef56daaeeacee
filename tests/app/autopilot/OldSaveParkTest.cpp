// A save written by the build from before the park sold its rides on pads, loaded into today's
// park and played on with the autopilot: its three rides are open and earn, every coin it held
// is where it was, and nothing else is given away.

#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "game/characters/Player.h"
#include "game/core/ParkStats.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/firstplay/OldSaveUpgrade.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

namespace app {
namespace {

namespace fs = std::filesystem;

// [Units: s] Played on the old save: long enough for every ride to board twice over and for
// the autopilot to come by each pile.
constexpr double kPlaySeconds = 180;
constexpr std::uint64_t kSeed = 3;
// The piles of the three rides the old park opened with, by their saved ids.
constexpr int kRidePiles[] = {770, 870, 970};
const char* const kRides[] = {"Carousel", "FlyingCarpet", "FreeFall"};

class OldSaveParkTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("idlepark-old-save-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Copies only: the kept file is worth something because an older build wrote it.
        const fs::path kept = eng::test::SourcePath("tests/data/saves/park-before-pads.db");
        fs::copy_file(kept, dir_ / "save.db");
        fs::copy_file(kept, dir_ / "as-kept.db");
        eng::Log log;
        oldSave_ = eng::SqliteStore(dir_ / "as-kept.db", log).All();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::map<std::string, int> oldSave_;
};

TEST_F(OldSaveParkTest, TheOldParksRidesAreOpenAndEarnEveryCoinStaysAndNothingElseIsGiven) {
    ASSERT_EQ(oldSave_.at("money"), 604);
    GameOptions options;
    options.level = "IdleBase";
    options.savePath = (dir_ / "save.db").string();
    options.seed = kSeed;
    options.cacheDir = dir_ / "cache";
    std::unique_ptr<eng::Runtime> runtime = CreateGame(options);
    eng::Scene& scene = runtime->scene();
    auto* upgrade = scene.FindFirst<game::OldSaveUpgrade>();
    ASSERT_NE(upgrade, nullptr) << "the park has no upgrade of old saves";

    // Before any frame: the old keys as they were, and the upgrade's keys beside them.
    std::map<std::string, int> expected = oldSave_;
    std::set<int> paid;
    for (const auto& pad : upgrade->paidPads) {
        const std::string key = std::to_string(pad->object().id());
        expected[key] = 0;
        expected[key + game::OpenArea::kTutorialSuffix] = 1;
        paid.insert(pad->object().id());
    }
    expected[game::FirstTutorial::kHostTutorialKey] = 1;
    EXPECT_EQ(runtime->store().All(), expected);

    runtime->RunFor(2);
    EXPECT_EQ(game::Player::Instance(*runtime)->money, oldSave_.at("money"));
    for (const char* arrow : {"DeskArrow", "CarouselArrow"}) {
        const eng::SceneObject* o = scene.FindByName(arrow);
        ASSERT_NE(o, nullptr) << arrow;
        EXPECT_FALSE(o->activeInScene()) << arrow;
    }
    for (const game::OpenArea* pad : scene.FindAll<game::OpenArea>(true)) {
        SCOPED_TRACE(pad->object().name());
        if (paid.count(pad->object().id())) {
            EXPECT_FALSE(pad->object().activeInScene());
        } else if (!pad->saveString.empty()) {
            // Pads for sale that the old park's areas revealed: not a coin paid on them.
            EXPECT_EQ(pad->currentPrice, pad->startPrice);
        }
    }
    std::map<int, game::MoneyBlock*> piles;
    for (game::MoneyBlock* pile : scene.FindAll<game::MoneyBlock>(true)) piles[pile->object().id()] = pile;
    for (int id : kRidePiles) {
        ASSERT_TRUE(piles.count(id)) << id;
        EXPECT_TRUE(piles[id]->object().activeInScene()) << id;
        EXPECT_EQ(piles[id]->moneyValue, oldSave_.count(std::to_string(id)) ? oldSave_.at(std::to_string(id)) : 0) << id;
    }

    // Played on: each ride boards, and each ride's pile is collected at least once.
    Autopilot pilot(*runtime);
    std::map<int, int> last;
    std::set<int> collected;
    for (int id : kRidePiles) last[id] = piles[id]->moneyValue;
    while (runtime->time().unscaledTime() < kPlaySeconds - eng::Time::kTolerance) {
        pilot.BeforeFrame();
        runtime->RunFrame(eng::Runtime::kHeadlessFrameTime);
        for (int id : kRidePiles) {
            const int now = piles[id]->moneyValue;
            if (now < last[id]) collected.insert(id);
            last[id] = now;
        }
    }
    const auto& rides = game::ParkStats::Of(*runtime).rides();
    for (const char* ride : kRides) {
        ASSERT_TRUE(rides.count(ride)) << ride << " never boarded";
        EXPECT_GE(rides.at(ride).boardings, 1) << ride;
    }
    for (int id : kRidePiles) EXPECT_TRUE(collected.count(id)) << "pile " << id << " was never collected";
}

}  // namespace
}  // namespace app
