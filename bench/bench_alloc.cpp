// Allocation churn in one data file: areas of mixed sizes taken and given
// back in random order, so that the free-area blocks fill and the slot moves;
// and the same with element ranges of a CD-array.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"

namespace {

using brx::Word;

std::string temp_file() {
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path dir = tmp && *tmp ? tmp : "/tmp";
    return (dir / ("brx_bench_alloc_" + std::to_string(::getpid()) + ".kin")).string();
}

// The data store as the program starts it (NWR 4096, 99 CD-arrays) and one
// new file with an account.
bool start(const std::string& name) {
    brx::reset_datastore();
    auto& p = brx::dhs_par();
    p.IPSWAL = p.IPSWMD = p.IPSWCD = p.IPSWSA = -1;
    p.LENGT = 1000000;
    std::vector<Word> mnws = {1, 1}, mmdfu = {0, 0}, mcdfu = {10, 20};
    Word nsf = 0, nwr = 4096;
    brx::OPEN00(99, 2, nsf, nwr, {}, mnws, mcdfu, mmdfu, {});
    brx::FixedText cname(512, name), cstat(8, "NEW");
    Word nws = 64;
    brx::MAOP02(1, nws, 41, cname, cstat);
    return brx::IERR() == 0;
}

void BM_AreaChurn(benchmark::State& state) {
    const std::string name = temp_file();
    if (!start(name)) {
        state.SkipWithError("data store did not start");
        return;
    }
    const auto live_target = static_cast<std::size_t>(state.range(0));
    std::mt19937_64 rng(11);
    std::vector<std::pair<Word, Word>> live;
    Word ops = 0;
    for (auto _ : state) {
        if (live.size() < live_target || rng() % 2 == 0) {
            const Word nw = 1 + static_cast<Word>(rng() % 300);
            const Word a = brx::IAMI03(1, nw);
            if (a > 0) live.emplace_back(a, nw);
        } else {
            const std::size_t i = rng() % live.size();
            brx::REMI03(1, live[i].first, live[i].second);
            live[i] = live.back();
            live.pop_back();
        }
        if (brx::IERR() < 0) {
            state.SkipWithError("allocation failed");
            break;
        }
        brx::IERR() = 0;
        ++ops;
    }
    state.SetItemsProcessed(ops);
    brx::MACL02(0);
    brx::reset_datastore();
    std::filesystem::remove(name);
}
BENCHMARK(BM_AreaChurn)->Arg(100)->Arg(2000);

void BM_CdElementRanges(benchmark::State& state) {
    const std::string name = temp_file();
    if (!start(name)) {
        state.SkipWithError("data store did not start");
        return;
    }
    for (auto _ : state) {
        const Word ip = brx::IACD03(5, 64);
        brx::RECD03(5, ip, 64);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    brx::MACL02(0);
    brx::reset_datastore();
    std::filesystem::remove(name);
}
BENCHMARK(BM_CdElementRanges);

}  // namespace

BENCHMARK_MAIN();
