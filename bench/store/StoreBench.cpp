// What a save costs the game thread: SetInt committed on its own (every money pile payment),
// SetInt inside a group (a price-pad transfer), and GetInt. Runs on a real file in the temp
// directory, so the figures include the file system SQLite writes its WAL to.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/MemoryStore.h"
#include "engine/store/SqliteStore.h"

namespace {

namespace fs = std::filesystem;

// A store on a fresh file in a directory of its own, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        dir_ = fs::temp_directory_path() / ("idlepark-store-bench-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter_++));
        fs::remove_all(dir_);
        store_ = std::make_unique<eng::SqliteStore>(dir_ / eng::SqliteStore::kDefaultFileName, log_);
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    eng::SqliteStore& store() { return *store_; }

private:
    static inline int counter_ = 0;
    fs::path dir_;
    eng::Log log_;
    std::unique_ptr<eng::SqliteStore> store_;
};

// About as many keys as a park keeps (piles, pads, tutorial steps, settings).
std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("MoneyBlock.pile" + std::to_string(i));
    return keys;
}

constexpr int kKeyCount = 200;

void BM_SqliteSetIntCommittedEach(benchmark::State& state) {
    BenchStore bench;
    const auto keys = Keys(kKeyCount);
    int i = 0;
    for (auto _ : state) {
        bench.store().SetInt(keys[static_cast<size_t>(i % kKeyCount)], i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteSetIntCommittedEach);

// One group of range(0) writes per iteration; the per_set counter is the cost of one write
// with the BEGIN/COMMIT shared out.
void BM_SqliteSetIntInGroup(benchmark::State& state) {
    BenchStore bench;
    const auto keys = Keys(kKeyCount);
    const int writes = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        eng::AtomicGroup group(bench.store());
        for (int w = 0; w < writes; ++w, ++i) bench.store().SetInt(keys[static_cast<size_t>(i % kKeyCount)], i);
    }
    state.SetItemsProcessed(state.iterations() * writes);
    state.counters["per_set"] = benchmark::Counter(static_cast<double>(state.iterations() * writes),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SqliteSetIntInGroup)->Arg(2)->Arg(10)->Arg(100)->Arg(1000);

void BM_SqliteGetIntPresent(benchmark::State& state) {
    BenchStore bench;
    const auto keys = Keys(kKeyCount);
    for (int k = 0; k < kKeyCount; ++k) bench.store().SetInt(keys[static_cast<size_t>(k)], k);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.store().GetInt(keys[static_cast<size_t>(i % kKeyCount)], -1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteGetIntPresent);

void BM_SqliteGetIntMissing(benchmark::State& state) {
    BenchStore bench;
    const auto keys = Keys(kKeyCount);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.store().GetInt(keys[static_cast<size_t>(i % kKeyCount)], -1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteGetIntMissing);

// The floor the SQLite figures compare against.
void BM_MemorySetInt(benchmark::State& state) {
    eng::MemoryStore store;
    const auto keys = Keys(kKeyCount);
    int i = 0;
    for (auto _ : state) {
        store.SetInt(keys[static_cast<size_t>(i % kKeyCount)], i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemorySetInt);

void BM_MemoryGetInt(benchmark::State& state) {
    eng::MemoryStore store;
    const auto keys = Keys(kKeyCount);
    for (int k = 0; k < kKeyCount; ++k) store.SetInt(keys[static_cast<size_t>(k)], k);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt(keys[static_cast<size_t>(i % kKeyCount)], -1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoryGetInt);

}  // namespace

BENCHMARK_MAIN();
