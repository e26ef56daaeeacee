// What navigation costs the game thread on a park-sized mesh (80 x 80 m with obstacles): the
// crowd step per frame for 50, 200 and 1,000 walking agents, a full bake, and an asynchronous
// update (the worker's build, and how long the game thread is held by collecting the scene
// and by the swap). Targets: 200 agents <= 0.5 ms a frame, a rebuild <= 50 ms off the game
// thread, the swap <= 1 ms on it.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/level/LevelLoader.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavigationModule.h"
#include "engine/navigation/NavigationWorld.h"

namespace {

using Json = nlohmann::json;
using eng::Vec3;

// [Units: m] Half the park's side.
constexpr float kHalf = 40.0f;

Json Box(int id, const Vec3& pos, float yaw, const Vec3& size, const char* area) {
    return {{"id", id}, {"name", "Box"}, {"position", {pos.x, pos.y, pos.z}}, {"rotation", {0, yaw, 0}},
            {"components", {{{"type", "NavModifier"}, {"area", area}, {"size", {size.x, size.y, size.z}}}}}};
}

// Ground, a few raised platforms and some sixty obstacles of mixed size and turn, laid out
// the same way every run.
Json ParkLevel() {
    std::vector<Json> objects;
    objects.push_back(Box(1, Vec3(0, -0.5f, 0), 0, Vec3(2 * kHalf, 1, 2 * kHalf), "Walkable"));
    objects.push_back({{"id", 2}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f), size(1.0f, 4.0f), yaw(0.0f, 90.0f);
    int id = 100;
    for (float x = -32; x <= 32; x += 9)
        for (float z = -32; z <= 32; z += 9) {
            const Vec3 s(size(rng), 2.0f, size(rng));
            objects.push_back(Box(id++, Vec3(x + jitter(rng), 1.0f, z + jitter(rng)), yaw(rng), s, "Obstacle"));
        }
    for (int i = 0; i < 4; ++i)
        objects.push_back(Box(id++, Vec3(-20.0f + 13.0f * i, 0.15f, 36), 0, Vec3(6, 0.3f, 6), "Walkable"));
    return {{"format", 1}, {"scene", "BenchPark"}, {"objects", objects}};
}

// A park runtime with `agents` walkers spread over the mesh, each sent somewhere.
class Park {
public:
    explicit Park(int agents) : rng_(11) {
        eng::RegisterNavigationComponents(runtime_.registry());
        eng::LevelLoader::LoadJson(runtime_, ParkLevel(), "bench-park.json");
        surface_ = runtime_.scene().FindByName("Surface")->GetComponent<eng::NavSurface>();
        for (int i = 0; i < agents; ++i) {
            eng::SceneObject& o = runtime_.scene().CreateObject("Walker");
            o.transform().SetPosition(RandomPoint());
            agents_.push_back(&o.AddComponent<eng::NavAgent>());
            agents_.back()->SetDestination(RandomPoint());
        }
        runtime_.RunFrames(30);
    }

    eng::Runtime& runtime() { return runtime_; }
    eng::NavigationWorld& world() { return runtime_.System<eng::NavigationWorld>(); }
    eng::NavSurface& surface() { return *surface_; }

    // Sends every agent that has arrived on to a new place, so the crowd keeps walking.
    void Retarget() {
        for (eng::NavAgent* a : agents_)
            if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance + 0.1f) a->SetDestination(RandomPoint());
    }

private:
    Vec3 RandomPoint() {
        std::uniform_real_distribution<float> d(-kHalf + 1, kHalf - 1);
        Vec3 hit;
        for (;;) {
            const Vec3 p(d(rng_), 0, d(rng_));
            if (world().SamplePosition(p, 0.1f, hit)) return hit;
        }
    }

    eng::Runtime runtime_{1};
    std::mt19937 rng_;
    eng::NavSurface* surface_ = nullptr;
    std::vector<eng::NavAgent*> agents_;
};

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_CrowdStep(benchmark::State& state) {
    Park park(static_cast<int>(state.range(0)));
    eng::NavigationWorld& world = park.world();
    double queries = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.OnNavigation();
        state.SetIterationTime(Seconds(start));
        const auto queryStart = std::chrono::steady_clock::now();
        park.Retarget();
        queries += Seconds(queryStart);
    }
    state.counters["agents"] = static_cast<double>(world.crowdAgentCount());
    // The arrival test every walking character makes each frame (remaining distance, path
    // pending), beside the crowd step.
    state.counters["arrival_checks_ms"] = 1e3 * queries / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdStep)->Arg(50)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Bake(benchmark::State& state) {
    Park park(0);
    for (auto _ : state) park.surface().Bake();
    state.counters["polygons"] = park.world().polygonCount();
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

// Iteration time is what the game thread is held: collecting the scene at the call, plus
// the swap at the next frame start (and any wait for the worker there, none here since the
// worker is given the time it needs). The worker's build is reported beside it.
void BM_AsyncUpdate(benchmark::State& state) {
    Park park(static_cast<int>(state.range(0)));
    eng::NavigationWorld& world = park.world();
    double collect = 0, swap = 0, build = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto op = park.surface().UpdateAsync();
        const double c = Seconds(start);
        world.WaitForWorker();
        park.runtime().RunFrame();
        if (!op->isDone()) state.SkipWithError("the update was not swapped in");
        const double s = world.stats().lastSwapSeconds + world.stats().lastWaitSeconds;
        state.SetIterationTime(c + s);
        collect += c;
        swap += s;
        build += world.stats().lastBuildSeconds;
        park.Retarget();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["collect_ms"] = 1e3 * collect / n;
    state.counters["swap_ms"] = 1e3 * swap / n;
    state.counters["worker_build_ms"] = 1e3 * build / n;
}
// Each iteration waits a whole build on the worker, so a fixed count keeps the run short.
BENCHMARK(BM_AsyncUpdate)->Arg(200)->Arg(1000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
