// Data store throughput: sequential write and read through the engine
// against raw pwrite/pread of the same amount, random reads with a warm and
// a cold pool. Counters: words per second, pool hit ratio, steals and
// write-backs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/pool.h"

namespace {

using brx::Word;

// Measures the data store engine beside plain pwrite and pread on the same number of words, then
// random reads and control data array traffic. start_store sets up a fresh engine, open_md
// connects a file as number 1, and MAWT02 or MARD02 move records at a word position before MACL02
// closes the file. The engine's error state is looked at through IERR after the transfers rather
// than after each call. The random benchmarks share random_reads and differ only in the span they
// cover and in whether it is read beforehand.
constexpr Word kWords = Word{1} << 23;  // 64 MiB of words
constexpr Word kRecord = 1000;          // words per transfer call
// Word positions count from 1, so 4096 words of head put the first data word at 4097.
constexpr Word kFirst = 4097;           // data start after the head sector

std::string temp_file(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The process id in the name keeps runs side by
    // side from sharing a file.
    std::filesystem::path dir = tmp && *tmp ? tmp : "/tmp";
    return (dir / (std::string("brx_bench_") + std::to_string(::getpid()) + "_" + name)).string();
}

void start_store() {
    brx::reset_datastore();
    // The parameters are set between the reset and OPEN00, so that the reset cannot undo them and
    // the open finds them in place.
    auto& p = brx::dhs_par();
    p.IPSWAL = p.IPSWMD = p.IPSWCD = p.IPSWSA = -1;
    p.LENGT = 1000000;
    p.NWR = 4096;
    std::vector<Word> mnws = {1, 1}, mmdfu = {0, 0};
    Word nsf = 0, nwr = 0;
    brx::OPEN00(0, 2, nsf, nwr, {}, mnws, {}, mmdfu, {});
}

bool open_md(const std::string& name, const char* status) {
    brx::FixedText cname(512, name), cstat(8, status);
    Word nws = 1;
    brx::MAOP02(1, nws, -41, cname, cstat);
    return brx::IERR() == 0;
}

void report_pool(benchmark::State& state) {
    const brx::PoolStats st = brx::pool_stats();
    const double lookups = static_cast<double>(st.hits + st.misses);
    // With no lookups the ratio is reported as 0 instead of dividing by zero; 90 hits and 10
    // misses give 0.9.
    state.counters["hit_ratio"] = lookups > 0 ? static_cast<double>(st.hits) / lookups : 0.0;
    state.counters["steals"] = static_cast<double>(st.steals);
    state.counters["write_backs"] = static_cast<double>(st.write_backs);
}

// Leaves file 1 closed but the engine set up; the reading benchmarks call start_store again before
// they open the file.
void write_engine_file(const std::string& f) {
    start_store();
    open_md(f, "NEW");
    std::vector<Word> rec(kRecord);
    std::iota(rec.begin(), rec.end(), 1);
    Word ipt = kFirst;
    // The loop does not change ipt itself, so writing in sequence relies on MAWT02 moving it on.
    // kWords is no multiple of kRecord: 8389 calls write 8,389,000 words, 392 more than kWords,
    // and the sequential read makes the same calls.
    for (Word done = 0; done < kWords; done += kRecord) brx::MAWT02(1, ipt, kRecord, rec);
    brx::MACL02(1);
}

void BM_RawPwrite(benchmark::State& state) {
    const std::string f = temp_file("raw");
    std::vector<Word> sector(4096, 7);
    for (auto _ : state) {
        const int fd = ::open(f.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // off counts words and is multiplied by 8 for bytes: 2048 calls of 32,768 bytes make 64
        // MiB.
        for (Word off = 0; off < kWords; off += 4096)
            benchmark::DoNotOptimize(::pwrite(fd, sector.data(), sector.size() * 8, static_cast<off_t>(off * 8)));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * kWords);
    std::filesystem::remove(f);
}

void BM_RawPread(benchmark::State& state) {
    const std::string f = temp_file("rawr");
    {
        std::vector<Word> sector(4096, 7);
        const int fd = ::open(f.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // Fills the file before timing starts. The negation uses the result, which quiets the
        // unused-result warning that a plain void cast can leave in place.
        for (Word off = 0; off < kWords; off += 4096) (void)!::pwrite(fd, sector.data(), sector.size() * 8, off * 8);
        ::close(fd);
    }
    std::vector<Word> sector(4096);
    for (auto _ : state) {
        // Nothing drops the system's page cache after the file is written, so these reads may be
        // served from memory.
        const int fd = ::open(f.c_str(), O_RDONLY);
        for (Word off = 0; off < kWords; off += 4096)
            benchmark::DoNotOptimize(::pread(fd, sector.data(), sector.size() * 8, static_cast<off_t>(off * 8)));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * kWords);
    std::filesystem::remove(f);
}

void BM_EngineSequentialWrite(benchmark::State& state) {
    const std::string f = temp_file("seqw.kin");
    for (auto _ : state) {
        // The file is opened as NEW, so the one left by the previous iteration is removed first.
        std::filesystem::remove(f);
        write_engine_file(f);
        if (brx::IERR() != 0) state.SkipWithError("engine error");
    }
    report_pool(state);
    state.SetItemsProcessed(state.iterations() * kWords);
    brx::reset_datastore();
    std::filesystem::remove(f);
    // Removing a file that does not exist is no error, so this holds whether or not a .bak file
    // was made.
    std::filesystem::remove(f + ".bak");
}

void BM_EngineSequentialRead(benchmark::State& state) {
    const std::string f = temp_file("seqr.kin");
    write_engine_file(f);
    std::vector<Word> rec(kRecord);
    for (auto _ : state) {
        // Setting up the engine again, opening and closing all fall inside the timed loop, along
        // with the reads.
        start_store();
        open_md(f, "OLD");
        Word ipt = kFirst;
        for (Word done = 0; done < kWords; done += kRecord) brx::MARD02(1, ipt, kRecord, rec);
        benchmark::DoNotOptimize(rec.data());
        if (brx::IERR() != 0) state.SkipWithError("engine error");
        brx::MACL02(1);
    }
    report_pool(state);
    state.SetItemsProcessed(state.iterations() * kWords);
    brx::reset_datastore();
    std::filesystem::remove(f);
}

// Random reads of 100-word records: warm within what the pool holds, cold
// over the whole file after a reopen.
void random_reads(benchmark::State& state, Word span_words, bool warm) {
    const std::string f = temp_file(warm ? "rw.kin" : "rc.kin");
    write_engine_file(f);
    start_store();
    open_md(f, "OLD");
    std::vector<Word> rec(100);
    std::mt19937_64 rng(42);
    // Picks a whole record number. A span of 500,000 words gives 0 to 4999; record 4999 starts at
    // 4097 + 499,900 = 503,997 and ends at 504,096, the last word of the span.
    std::uniform_int_distribution<Word> pick(0, span_words / 100 - 1);
    if (warm) {
        Word ipt = kFirst;
        std::vector<Word> big(span_words);
        // Reads the whole span in one call before timing, so that the random reads find it in the
        // pool.
        brx::MARD02(1, ipt, span_words, big);
    }
    // Clears the counters so that the file's writing and the warming read do not enter the
    // reported ratio.
    brx::dhs_state().pool_stats = brx::PoolStats{};
    Word n = 0;
    for (auto _ : state) {
        Word ipt = kFirst + pick(rng) * 100;
        brx::MARD02(1, ipt, 100, rec);
        ++n;
    }
    if (brx::IERR() != 0) state.SkipWithError("engine error");
    report_pool(state);
    state.SetItemsProcessed(n * 100);
    brx::reset_datastore();
    std::filesystem::remove(f);
}

void BM_EngineRandomWarm(benchmark::State& state) { random_reads(state, 500000, true); }
void BM_EngineRandomCold(benchmark::State& state) { random_reads(state, kWords, false); }

// Control data array traffic: 1,000,000 elements of one array written and
// read back in runs of 100.
void BM_CdArrayTraffic(benchmark::State& state) {
    constexpr Word kElements = 1000000;
    std::vector<Word> run(100, 3);
    for (auto _ : state) {
        brx::reset_datastore();
        auto& p = brx::dhs_par();
        p.IPSWAL = p.IPSWMD = p.IPSWCD = p.IPSWSA = -1;
        p.LENGT = 1000000;
        p.NWR = 4096;
        const std::vector<Word> mcdfu = {10, 20};
        Word nsf = 0, nwr = 0;
        brx::OPEN00(20, 0, nsf, nwr, {}, {}, mcdfu, {}, {});
        Word ip = 1;
        for (Word e = 0; e < kElements; e += 100) brx::NCDW01(1, ip, 100, run);
        // Back to the first element, since the write loop has moved ip to the end of the array.
        ip = 1;
        for (Word e = 0; e < kElements; e += 100) brx::NCDR01(1, ip, 100, run);
        if (brx::IERR() != 0) state.SkipWithError("engine error");
    }
    report_pool(state);
    // Each element counts twice, once written and once read: 10,000 calls of 100 elements in each
    // direction.
    state.SetItemsProcessed(state.iterations() * 2 * kElements);
    brx::reset_datastore();
}

// Benchmarks run in the order registered, so each raw figure stands directly before its engine
// counterpart.
BENCHMARK(BM_RawPwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSequentialWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSequentialRead)->Unit(benchmark::kMillisecond);
// One iteration is a single 100-word read, so the default unit of nanoseconds is kept.
BENCHMARK(BM_EngineRandomWarm);
BENCHMARK(BM_EngineRandomCold);
BENCHMARK(BM_CdArrayTraffic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
