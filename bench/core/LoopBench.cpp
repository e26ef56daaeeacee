#include "engine/core/Runtime.h"

#include <benchmark/benchmark.h>

namespace {

// A component that does the least a real one does each frame, so the figure is the loop's
// own cost: walking the component list, the hook calls and the fixed-step bookkeeping.
struct Ticker : eng::Component {
    int frames = 0;
    int steps = 0;
    void OnFrame() override { ++frames; }
    void OnPhysicsStep() override { ++steps; }
};

void BM_FrameWithComponents(benchmark::State& state) {
    eng::Runtime runtime(1);
    const int count = static_cast<int>(state.range(0));
    // Ten components per object, as a park object with a few behaviours has.
    constexpr int kPerObject = 10;
    for (int i = 0; i < count / kPerObject; ++i) {
        eng::SceneObject& o = runtime.scene().CreateObject("o");
        for (int k = 0; k < kPerObject; ++k) o.AddComponent<Ticker>();
    }
    runtime.RunFrame();
    for (auto _ : state) runtime.RunFrame();
    state.counters["components"] = static_cast<double>(runtime.scene().componentCount());
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithRoutinesAndTweens(benchmark::State& state) {
    eng::Runtime runtime(1);
    const int count = static_cast<int>(state.range(0));
    eng::SceneObject& o = runtime.scene().CreateObject("o");
    auto& owner = o.AddComponent<Ticker>();
    auto forever = []() -> eng::Routine {
        for (;;) co_await eng::Wait::NextFrame();
    };
    for (int i = 0; i < count; ++i) owner.StartRoutine(forever());
    for (auto _ : state) runtime.RunFrame();
}
BENCHMARK(BM_FrameWithRoutinesAndTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
