#include "app/GameSetup.h"
#include "app/away/TimeAway.h"
#include "tests/common/OpenPark.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// [Units: s] Two hours away, the default cap: what a player back from an evening waits for.
// IDLEPARK_BENCH_AWAY_SECONDS says otherwise. [Limit: > 0]
constexpr double kDefaultAwaySeconds = 7200;
// [Units: Unix s] Any moment will do; the run's seed comes from it.
constexpr std::int64_t kSeen = 1800000000;

double AwaySeconds() {
    if (const char* s = std::getenv("IDLEPARK_BENCH_AWAY_SECONDS")) {
        const double v = std::atof(s);
        if (v > 0) return v;
    }
    return kDefaultAwaySeconds;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The time away of the whole park (every pad bought) as the window plays it: slices of frames
// of kAwayRedrawEvery wall time, the bar drawn between them. Reports the run's wall time, its
// speed, and the longest wall time between two slice ends: how long the bar can stand still
// (drawing apart, which takes a frame of the renderer's).
void BM_TimeAway(benchmark::State& state) {
    const double seconds = AwaySeconds();
    double wall = 0, longestGap = 0, played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("idlepark-bench-away-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string save = (dir / "save.db").string();
        game::test::OpenEveryPadInSave(save, IDLEPARK_SOURCE_DIR "/levels/IdleBase.json");
        {
            eng::Log log;
            eng::SqliteStore store(save, log);
            eng::AtomicGroup group(store);
            store.SetInt(app::kLastSeenKey, static_cast<int>(kSeen));
            store.SetInt(app::kAwayCapKey, static_cast<int>(seconds));
        }
        app::GameOptions options;
        options.level = "IdleBase";
        options.savePath = save;
        options.levelsDir = IDLEPARK_SOURCE_DIR "/levels";
        options.cacheDir = std::filesystem::path();
        {
            std::unique_ptr<eng::Runtime> runtime = app::CreateGame(options);
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            app::TimeAwayRun run(*runtime, app::PlanTimeAway(runtime->store(), kSeen + static_cast<std::int64_t>(seconds)));
            auto sliceStart = t0;
            while (!run.done()) {
                const auto sliceEnd = sliceStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(app::kAwayRedrawEvery));
                while (std::chrono::steady_clock::now() < sliceEnd && run.Advance(1)) {
                }
                const auto now = std::chrono::steady_clock::now();
                longestGap = std::max(longestGap, Seconds(now - sliceStart));
                sliceStart = now;
            }
            played += run.Finish().played;
            wall += Seconds(std::chrono::steady_clock::now() - t0);
            state.PauseTiming();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["away_s"] = played / runs;
    state.counters["wall_s"] = wall / runs;
    state.counters["sim_s_per_wall_s"] = wall > 0 ? played / wall : 0;
    state.counters["longest_bar_gap_s"] = longestGap;
}

BENCHMARK(BM_TimeAway)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
