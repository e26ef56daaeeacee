#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"

#include "engine/core/Runtime.h"
#include "game/progression/FixArea.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr int kCarouselRepairZone = 792;
constexpr int kWall = 90000;

// The shipped park with the carousel broken and a wall across the keeper's straight way from
// the start to its repair zone.
class AutopilotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process: other checkouts on this machine run the same test meanwhile.
        dir_ = fs::temp_directory_path() / ("idlepark-autopilot-walled-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        runtime_.reset();
        fs::remove_all(dir_);
    }

    void Start() {
        std::ifstream in(DefaultLevelsDir() + "/IdleBase.json");
        nlohmann::json level = nlohmann::json::parse(in);
        Patch(level["objects"]);
        // [Units: m] Halfway from the keeper's start to the zone, square across the way.
        level["objects"].push_back({{"id", kWall}, {"name", "Wall"}, {"position", {-4.9, 1, -1.25}},
                                    {"rotation", {0, -45.8, 0}},
                                    {"components", {{{"type", "BoxCollider"}, {"size", {4, 2, 0.4}}}}}});
        const fs::path file = dir_ / "Walled.json";
        std::ofstream(file) << level.dump();
        GameOptions options;
        options.level = file.string();
        options.savePath = (dir_ / "save.db").string();
        options.seed = 3;
        game::test::OpenEveryPadInSave(options.savePath, file.string());
        runtime_ = CreateGame(options);
    }
    static void Patch(nlohmann::json& objects) {
        for (auto& o : objects) {
            if (o.value("id", 0) == kCarouselRepairZone)
                for (auto& c : o["components"])
                    if (c["type"] == "FixArea") c["areaFixed"] = false;
            if (o.contains("children")) Patch(o["children"]);
        }
    }
    game::FixArea& Zone() { return *runtime_->scene().FindById(kCarouselRepairZone)->GetComponent<game::FixArea>(); }
    // Steps the pilot until the zone is repaired; false when it was not within `seconds`.
    bool RepairedWithin(double seconds) {
        Autopilot pilot(*runtime_);
        for (int i = 0; i < seconds * 60; ++i) {
            pilot.BeforeFrame();
            runtime_->RunFrame(eng::Runtime::kHeadlessFrameTime);
            if (Zone().IsAreaFixed()) return true;
        }
        return false;
    }

    fs::path dir_;
    std::unique_ptr<eng::Runtime> runtime_;
};

// Pushing the stick into a wall gets nowhere; the pilot steps aside and walks round it.
TEST_F(AutopilotTest, WalksRoundAWallAcrossItsWay) {
    Start();
    ASSERT_FALSE(Zone().IsAreaFixed());
    EXPECT_TRUE(RepairedWithin(30));
}

}  // namespace
}  // namespace app
