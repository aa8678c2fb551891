// The sorting and searching of work arrays: RSORTN of N random keys with
// their companions and BFINDN over the sorted list, in entries per second.
// The lists stay in the data store; memory does not grow with N.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/toolkit.h"
#include "resultdata/lookups.h"

namespace brx::bench {
namespace {

// Four work arrays filled with N random keys (below 2^31) and 1..N.
struct Lists {
    std::array<int, 4> a{};
    explicit Lists(int n) {
        for (int& slot : a) {
            int st = 0;
            ASCR73("BENCH", "SORT", slot, st);
            if (st != 0) std::abort();
        }
        fill(n);
    }
    ~Lists() {
        for (int slot : a) (void)RSCR73(slot);
    }
    void fill(int n) const {
        std::mt19937 gen(11);
        std::uniform_int_distribution<std::int32_t> dist(0, 2000000000);
        std::vector<std::int32_t> keys(static_cast<std::size_t>(n)), comp(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            keys[static_cast<std::size_t>(i)] = dist(gen);
            comp[static_cast<std::size_t>(i)] = i + 1;
        }
        int ip = 1;
        NCDW73(a[0], ip, n, keys);
        ip = 1;
        NCDW73(a[1], ip, n, comp);
    }
};

void BM_RadixSortOfWorkArray(benchmark::State& state) {
    static Scratch scratch;
    start_toolkit(scratch.dir, {.nwr = 4096, .lenext = 10000000});
    const int n = static_cast<int>(state.range(0));
    Lists lists(n);
    for (auto _ : state) {
        state.PauseTiming();
        lists.fill(n);
        state.ResumeTiming();
        int istat = 0;
        RSORTN(lists.a[0], lists.a[1], lists.a[2], lists.a[3], n, istat);
        if (istat != 0) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RadixSortOfWorkArray)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BinarySearchOfWorkArray(benchmark::State& state) {
    static Scratch scratch;
    start_toolkit(scratch.dir, {.nwr = 4096, .lenext = 10000000});
    const int n = static_cast<int>(state.range(0));
    Lists lists(n);
    int istat = 0;
    RSORTN(lists.a[0], lists.a[1], lists.a[2], lists.a[3], n, istat);
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> pos(1, n);
    for (auto _ : state) {
        std::array<std::int32_t, 1> key{};
        int ip = pos(gen);
        NCDR73(lists.a[0], ip, 1, key);
        int ipos = 0, ival = 0, iflag = 0;
        BFINDN(lists.a[0], lists.a[1], n, bfind::kFirst, key[0], ipos, ival, iflag);
        benchmark::DoNotOptimize(ival);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BinarySearchOfWorkArray)->Arg(1000000);

}  // namespace
}  // namespace brx::bench

BENCHMARK_MAIN();
