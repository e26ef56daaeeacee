// Building a road from its anchors: the vertex path and the strip. A level builds each of its
// roads once at load (and the navigation bake reads the cached strip), so this is load time.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/path/BezierCurve.h"
#include "engine/path/RoadStripMesh.h"
#include "engine/path/VertexPath.h"

namespace {

// A wandering road of the given length: an anchor every 10 m, 2 m to alternate sides.
std::vector<eng::Vec3> Wandering(float length) {
    std::vector<eng::Vec3> a;
    for (float z = 0; z <= length; z += 10) a.emplace_back((static_cast<int>(z / 10) % 2 ? 2.0f : -2.0f), 0.0f, z);
    return a;
}

void BM_WanderingRoad(benchmark::State& state) {
    const auto anchors = Wandering(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        const eng::VertexPath path(eng::BezierCurve::ThroughAnchors(anchors, 0.3f), eng::VertexPath::kDefaultMaxAngleError, 90);
        const eng::RoadStripMeshes mesh = eng::BuildRoadStrip(path, {3, true, static_cast<float>(state.range(0)), 0.02f});
        benchmark::DoNotOptimize(mesh.surface.positions.data());
    }
}
BENCHMARK(BM_WanderingRoad)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// A straight leg is one long edge: the worst case for checking an edge against the samples it covers.
void BM_StraightRoad(benchmark::State& state) {
    const std::vector<eng::Vec3> anchors = {{0, 0, 0}, {0, 0, static_cast<float>(state.range(0))}};
    for (auto _ : state) {
        const eng::VertexPath path(eng::BezierCurve::ThroughAnchors(anchors, 0.3f), eng::VertexPath::kDefaultMaxAngleError, 90);
        benchmark::DoNotOptimize(path.points().data());
    }
}
BENCHMARK(BM_StraightRoad)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
