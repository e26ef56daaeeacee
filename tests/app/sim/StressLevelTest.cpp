// The stress copies of the park (scripts/make-stress-level.py), played as the benchmarks play
// them: a fresh save, seed 1, the autopilot at the stick. Their point is a crowd that keeps
// moving: a visitor of the desk's line that falls behind its point can be walled in between two
// rows of visitors standing on theirs, and once it is the front the desk never admits again.
// The park then stalls, and a benchmark of it measures nothing.

#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/characters/Customer.h"
#include "game/flow/Reception.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

class StressLevelTest : public ::testing::TestWithParam<const char*> {
protected:
    // [Units: s] Long enough for every row of the line to have moved up a few points.
    static constexpr double kSeconds = 20;
    // [Units: m] The spacing of the desk's line: a visitor moves up one point per admission.
    static constexpr float kStep = 1.2f;
    // [Units: m] Farther than any single move of the line asks a visitor to walk: to the next
    // point, into the next row at a turn, or from the spawn point to the back of the line.
    static constexpr float kBehind = 2 * kStep + kStep / 2;
    // [Units: s] A visitor walks a step in well under a second; one still behind its point
    // after this long has lost its way in the crowd.
    static constexpr double kCatchUp = 5;

    void SetUp() override {
        // The process id keeps runs from other checkouts on the same machine apart.
        dir_ = fs::temp_directory_path() / ("idlepark-stress-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_P(StressLevelTest, EveryVisitorInTheDesksLineKeepsUpWithItsPoint) {
    GameOptions options;
    options.level = GetParam();
    options.savePath = (dir_ / "save.db").string();
    options.seed = 1;
    std::unique_ptr<eng::Runtime> runtime = CreateGame(options);
    Autopilot pilot(*runtime);
    game::Reception* desk = runtime->scene().FindFirst<game::Reception>();
    ASSERT_NE(desk, nullptr);

    std::map<int, double> behindSince;  // by visitor id: since when it has been behind its point
    double longest = 0;
    int laggard = 0;
    eng::Vec3 laggardAt{}, laggardPoint{};
    while (runtime->time().unscaledTime() < kSeconds) {
        pilot.BeforeFrame();
        runtime->RunFrame();
        const double now = runtime->time().unscaledTime();
        std::map<int, double> stillBehind;
        std::size_t place = 0;
        for (const auto& ref : desk->customers) {
            const game::Customer* visitor = ref.get();
            if (!visitor) continue;
            ASSERT_LT(place, desk->linePoints.size()) << "more visitors in the line than points";
            const eng::Transform* pointTransform = desk->linePoints[place++].get();
            ASSERT_NE(pointTransform, nullptr);
            const eng::Vec3 at = visitor->object().transform().position();
            const eng::Vec3 point = pointTransform->position();
            if (std::hypot(at.x - point.x, at.z - point.z) <= kBehind) continue;
            const int id = visitor->object().id();
            const auto seen = behindSince.find(id);
            const double since = seen == behindSince.end() ? now : seen->second;
            stillBehind[id] = since;
            if (now - since > longest) {
                longest = now - since;
                laggard = id;
                laggardAt = at;
                laggardPoint = point;
            }
        }
        behindSince = std::move(stillBehind);
    }
    EXPECT_LE(longest, kCatchUp) << "visitor " << laggard << " stayed behind its point for " << longest
                                 << " s, last at (" << laggardAt.x << ", " << laggardAt.z << ") with its point at ("
                                 << laggardPoint.x << ", " << laggardPoint.z << ")";
}

INSTANTIATE_TEST_SUITE_P(ShippedStressLevels, StressLevelTest,
                         ::testing::Values("Stress50", "Stress200", "Stress1000"),
                         [](const ::testing::TestParamInfo<const char*>& level) { return std::string(level.param); });

}  // namespace
}  // namespace app
