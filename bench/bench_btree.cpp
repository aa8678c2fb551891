// Integer-key B-tree: inserts in random order, lookups and a full walk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "base/btree.h"

namespace {

// Times the B-tree over pseudo-random int keys: one benchmark builds and frees a tree in each
// iteration, the other fills a tree once and times lookups followed by a walk. Both draw their
// keys here from a fixed seed, so every run sees the same input. A tree is set up with BTRNEW,
// used, then released with BTRFRE, and each key doubles as its own data.
std::vector<int> random_keys(int n) {
    std::mt19937 rng(7);
    std::vector<int> keys(static_cast<std::size_t>(n));
    // The cast keeps all 32 bits, so negative keys occur and a key may repeat.
    for (int& k : keys) k = static_cast<int>(rng());
    return keys;
}

void BM_BtreeInsert(benchmark::State& state) {
    const auto keys = random_keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        brx::BTreeBase base;
        if (brx::BTRNEW(base, 1, 1, false, 0) != 0) std::abort();
        for (int k : keys)
            if (brx::BTRINS(base, std::span(&k, 1), std::span(&k, 1)) == brx::kBtreeNoMemory) std::abort();
        brx::BTRFRE(base);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BtreeInsert)->Arg(1000)->Arg(100000);

void BM_BtreeGetAndWalk(benchmark::State& state) {
    const auto keys = random_keys(static_cast<int>(state.range(0)));
    brx::BTreeBase base;
    if (brx::BTRNEW(base, 1, 1, true, 0) != 0) std::abort();
    // Keys drawn twice go in once (the tree keeps each key once).
    for (int k : keys)
        if (brx::BTRINS(base, std::span(&k, 1), std::span(&k, 1)) == brx::kBtreeNoMemory) std::abort();
    for (auto _ : state) {
        int found_count = 0;
        for (int k : keys) {
            int sub = 0, data = 0;
            bool found = false;
            brx::BTRGET(base, std::span(&k, 1), sub, std::span(&data, 1), found);
            found_count += found;
        }
        int key = 0, sub = 0, data = 0;
        bool found = false;
        for (brx::BTRFST(base, std::span(&key, 1), sub, std::span(&data, 1), found); found;
             brx::BTRNXT(base, std::span(&key, 1), sub, std::span(&data, 1), found)) {
            ++found_count;
        }
        benchmark::DoNotOptimize(found_count);
    }
    brx::BTRFRE(base);
    // Two operations per drawn key, a lookup and a walk step: 200,000 an iteration for 100,000
    // keys.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_BtreeGetAndWalk)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
