#include "tests/engine/navigation/NavTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace eng::test {
namespace {

// A level with a wall to walk round, loaded into a fresh runtime whose load-time bake goes
// through the cache in `folder`; an agent walks past the wall and its end spot is returned.
struct Walk {
    int fromCache = 0;
    Vec3 end{0};
    int frames = 0;
};

Walk WalkPastTheWall(const std::filesystem::path& folder, float wallLength = 6.0f) {
    TestRuntime t;
    RegisterNavTypes(t.runtime);
    t.runtime.System<NavigationWorld>().SetBakeCacheFolder(folder);
    t.LoadLevel(Level({Ground(1), SurfaceObject(2), Wall(3, "Wall", Vec3(0, 0.5f, 0), Vec3(1, 1, wallLength)),
                       AgentObject(10, "Walker", Vec3(-5, 0, 0))}));
    NavAgent& a = *t.scene().FindByName("Walker")->GetComponent<NavAgent>();
    EXPECT_TRUE(a.SetDestination(Vec3(5, 0, 0)));
    Walk run;
    run.fromCache = t.runtime.System<NavigationWorld>().stats().bakesFromCache;
    for (; run.frames < 1200 && !NavFixture::Arrived(a); ++run.frames) t.Frames(1);
    run.end = a.transform().position();
    return run;
}

class NavBakeCache : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("idlepark-navcache-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> out;
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path());
        return out;
    }
    std::filesystem::path folder;
};

TEST_F(NavBakeCache, SecondStartReadsTheBakeAndWalksTheSame) {
    const Walk cold = WalkPastTheWall(folder);
    EXPECT_EQ(cold.fromCache, 0);
    ASSERT_EQ(Files().size(), 1u);
    const Walk warm = WalkPastTheWall(folder);
    EXPECT_EQ(warm.fromCache, 1);
    // The very same mesh: the walk round the wall is the same to the frame and the float.
    EXPECT_EQ(warm.frames, cold.frames);
    EXPECT_EQ(warm.end, cold.end);
    EXPECT_LT(cold.frames, 1200) << "the walker never arrived; the test shows nothing";
}

TEST_F(NavBakeCache, ChangedGeometryBakesAnew) {
    WalkPastTheWall(folder, 6.0f);
    const Walk other = WalkPastTheWall(folder, 8.0f);
    EXPECT_EQ(other.fromCache, 0);
    EXPECT_EQ(Files().size(), 2u);
}

// A damaged or foreign file is never trusted: the level bakes and the file is mended.
TEST_F(NavBakeCache, UnreadableCacheIsRebuilt) {
    const Walk cold = WalkPastTheWall(folder);
    ASSERT_EQ(Files().size(), 1u);
    const std::filesystem::path file = Files().front();
    const auto size = std::filesystem::file_size(file);
    for (const auto damage : {std::filesystem::file_size(file) / 2, std::uintmax_t{0}}) {
        if (damage > 0) std::filesystem::resize_file(file, damage);
        else std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a navigation mesh at all, just words";
        const Walk again = WalkPastTheWall(folder);
        EXPECT_EQ(again.fromCache, 0);
        EXPECT_EQ(again.end, cold.end);
        EXPECT_EQ(std::filesystem::file_size(file), size) << "the file was not written anew";
    }
}

TEST_F(NavBakeCache, NoFolderMeansNoCache) {
    const Walk a = WalkPastTheWall({});
    const Walk b = WalkPastTheWall({});
    EXPECT_EQ(a.fromCache + b.fromCache, 0);
}

}  // namespace
}  // namespace eng::test
