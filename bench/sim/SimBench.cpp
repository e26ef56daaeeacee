#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"
#include "engine/camera/Display.h"
#include "engine/navigation/NavigationWorld.h"
#include "tests/common/OpenPark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

// [Units: s] [Limit: > 0] Simulated time of one measured run unless IDLEPARK_BENCH_SECONDS
// says otherwise; a minute is long enough for every ride to run a few cycles.
constexpr double kDefaultSimulatedSeconds = 60.0;

double SimulatedSeconds() {
    if (const char* s = std::getenv("IDLEPARK_BENCH_SECONDS")) {
        const double v = std::atof(s);
        if (v > 0) return v;
    }
    return kDefaultSimulatedSeconds;
}

// A save of its own for every run, so one run's progress never shapes the next and the
// player's own save is never touched.
class TempSave {
public:
    TempSave() {
        std::string pattern = (std::filesystem::temp_directory_path() / "idlepark-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~TempSave() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return (dir_ / "save.db").string(); }

private:
    std::filesystem::path dir_;
};

std::string LevelFile(const std::string& level) { return IDLEPARK_SOURCE_DIR "/levels/" + level + ".json"; }

// How a run's save starts: new, or with every price pad of the level bought (the whole park
// running, as after an hour or two of play).
enum class Start { NewSave, EveryPadOpen };

// One whole run as the headless runner makes it: load the level, the autopilot playing, the
// loop at the fixed headless frame time. Reports the speed of the frames (the load apart).
void BM_Run(benchmark::State& state, const char* level, Start start) {
    const double seconds = SimulatedSeconds();
    double frameWall = 0, loadWall = 0;
    long long frames = 0;
    for (auto _ : state) {
        TempSave save;
        if (start == Start::EveryPadOpen) game::test::OpenEveryPadInSave(save.path(), LevelFile(level));
        app::GameOptions options;
        options.level = level;
        options.savePath = save.path();
        options.seed = 1;
        options.levelsDir = IDLEPARK_SOURCE_DIR "/levels";
        options.cacheDir = std::filesystem::path();  // the frames are measured, not the cache
        // As `sim` runs without a report: nothing looks at the screen-only work.
        options.beforeLoad = [](eng::Runtime& rt) { rt.System<eng::Display>().SetShown(false); };
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<eng::Runtime> runtime = app::CreateGame(options);
        app::Autopilot autopilot(*runtime);
        autopilot.BeforeFrame();
        runtime->RunFrame();
        const auto t1 = std::chrono::steady_clock::now();
        const double end = seconds - eng::Time::kTolerance;
        while (runtime->time().unscaledTime() < end) {
            autopilot.BeforeFrame();
            runtime->RunFrame();
        }
        const auto t2 = std::chrono::steady_clock::now();
        loadWall += std::chrono::duration<double>(t1 - t0).count();
        frameWall += std::chrono::duration<double>(t2 - t1).count();
        frames += static_cast<long long>(runtime->time().frameCount()) - 1;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["sim_s_per_wall_s"] = frameWall > 0 ? frames * eng::Runtime::kHeadlessFrameTime / frameWall : 0;
    state.counters["wall_ms_per_frame"] = frames > 0 ? 1000.0 * frameWall / static_cast<double>(frames) : 0;
    state.counters["load_and_first_frame_ms"] = 1000.0 * loadWall / runs;
}

// A second start of a level: loading it (its navigation meshes read from the cache the first
// start wrote) to the end of its first frame, and on to the end of the frame that puts in use
// the navigation rebuilds asked for at load: on a whole-park save every pad restored as open
// asks for one, and the frame after waits for the worker that builds it.
void BM_SecondStart(benchmark::State& state, const char* level, Start start) {
    TempSave cache;
    double frames = 0;
    auto run = [&] {
        TempSave save;
        if (start == Start::EveryPadOpen) game::test::OpenEveryPadInSave(save.path(), LevelFile(level));
        app::GameOptions options;
        options.level = level;
        options.savePath = save.path();
        options.seed = 1;
        options.levelsDir = IDLEPARK_SOURCE_DIR "/levels";
        options.cacheDir = std::filesystem::path(cache.path()).parent_path();
        // The save is written before the clock starts: a player's save is already there.
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<eng::Runtime> runtime = app::CreateGame(options);
        runtime->RunFrame();
        const auto& navigation = runtime->System<eng::NavigationWorld>();
        while (navigation.pendingBuilds() > 0) runtime->RunFrame();
        frames = static_cast<double>(runtime->time().frameCount());
        return std::chrono::steady_clock::now() - t0;
    };
    run();  // the first start bakes and fills the cache
    for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(run()).count());
    state.counters["frames"] = frames;
}

BENCHMARK_CAPTURE(BM_SecondStart, IdleBase, "IdleBase", Start::NewSave)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_SecondStart, WholePark, "IdleBase", Start::EveryPadOpen)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Run, IdleBase, "IdleBase", Start::NewSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Run, WholePark, "IdleBase", Start::EveryPadOpen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Run, Stress50, "Stress50", Start::NewSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Run, Stress200, "Stress200", Start::NewSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Run, Stress1000, "Stress1000", Start::NewSave)->Unit(benchmark::kMillisecond)->Iterations(1);

// `bench_sim --open-every-pad SAVE LEVEL_FILE` writes every pad of the level as bought into
// SAVE and exits: scripts/bench-compare.sh starts both builds from such a save.
int OpenEveryPad(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " --open-every-pad SAVE LEVEL_FILE\n";
        return 2;
    }
    try {
        game::test::OpenEveryPadInSave(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--open-every-pad") == 0) return OpenEveryPad(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
