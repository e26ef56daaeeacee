#include "app/GameSetup.h"
#include "app/sim/Report.h"
#include "engine/core/Runtime.h"
#include "engine/navigation/NavigationWorld.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// Starts of the shipped park on a save with every pad bought, as a player who has bought
// them all starts the game again and again: every pad restored as open asks for a navigation
// rebuild at load, and the frame after the first waits for it.
class WholeParkStart : public ::testing::Test {
protected:
    // [Units: frames] Past the load's rebuild and long enough for walkers to use its mesh.
    static constexpr int kFrames = 180;

    struct Start {
        eng::NavigationWorld::Stats navigation;
        std::string checksum;
    };

    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("idlepark-wholepark-start-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One start on a new whole-park save, its navigation meshes kept in `cache` (none when
    // unset), run for kFrames.
    Start Run(const std::optional<fs::path>& cache) {
        const fs::path save = dir_ / ("save-" + std::to_string(++starts_) + ".db");
        game::test::OpenEveryPadInSave(save.string(), DefaultLevelsDir() + "/IdleBase.json");
        GameOptions options;
        options.level = "IdleBase";
        options.savePath = save.string();
        options.seed = 5;
        options.cacheDir = cache.value_or(fs::path());
        std::unique_ptr<eng::Runtime> runtime = CreateGame(options);
        for (int i = 0; i < kFrames; ++i) runtime->RunFrame();
        return {runtime->System<eng::NavigationWorld>().stats(), SceneChecksum(*runtime)};
    }
    int CacheFiles() const {
        int n = 0;
        if (fs::exists(dir_ / "cache"))
            for (const auto& e : fs::recursive_directory_iterator(dir_ / "cache")) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    fs::path dir_;
    int starts_ = 0;
};

TEST_F(WholeParkStart, SecondStartReadsTheLoadRebuildFromTheCacheAndPlaysTheSame) {
    const Start uncached = Run(std::nullopt);
    const Start cold = Run(dir_ / "cache");
    ASSERT_GE(cold.navigation.swaps, 2) << "no rebuild was put in use at load; the test shows nothing";
    EXPECT_EQ(cold.navigation.bakesFromCache, 0);
    EXPECT_EQ(cold.navigation.rebuildsFromCache, 0);
    // The load's own bake and the mesh with every pad open.
    EXPECT_EQ(CacheFiles(), 2);

    const Start warm = Run(dir_ / "cache");
    EXPECT_EQ(warm.navigation.bakesFromCache, 1);
    EXPECT_EQ(warm.navigation.rebuildsFromCache, 1);
    EXPECT_EQ(warm.navigation.swaps, cold.navigation.swaps);
    EXPECT_EQ(CacheFiles(), 2) << "a second start wrote meshes of its own";
    // A mesh read back is the mesh baked: the park plays the same to the checksum.
    EXPECT_EQ(cold.checksum, uncached.checksum);
    EXPECT_EQ(warm.checksum, uncached.checksum);
}

}  // namespace
}  // namespace app
