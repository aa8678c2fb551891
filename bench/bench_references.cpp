// The check of what a command writes (services/references.h), fed by the
// put path, set beside the writing it checks, in one process through the
// record routines as a command writes.
//
// Each benchmark runs a command's work on the working file with the ledger
// the program runs it with and with a ledger that keeps nothing, in turns
// (bench/checktime.h), and gives command_s (the work with its check),
// bare_s (without), check_s (their difference: the check's own time, the
// settling at the end included), settle_s (the settling alone) and
// check_share (check_s over command_s: the target is a tenth or less), all
// processor seconds, the least of three runs each way; peak_MB, the
// process's peak resident size.
//
// Sizes: 10,000 and BRX_BENCH_ELEMENTS (1,000,000 when not set; half of it
// for BM_ReferenceLedger, a tenth for BM_OneResultCaseIntoLargeModel).
//
// BM_ReadKif/N: a model of N shell elements (N + 3 nodes, each element
// with its GELREF1, its result points and its stresses of one result case)
// as a formatted interface file, read into a fresh working file as READ
// KIF-FORMATTED reads it (each record got from the file and put).
//
// BM_ResultsIntoModel/N: the same model in the working file before the
// command; the command writes the stresses of a second result case of
// every element into it, as MERGE or TRANSFORM does: every element and
// point it names is looked up in the working file, once a distinct number.
//
// BM_OneResultCaseIntoLargeModel/N: as above, the command writing the
// stresses of 1,000 elements: check_s stays the same whatever N is.
//
// BM_ReferenceLedger/N: the ledger of another program's output (WRITE
// ANSYS, WRITE PATRAN) fed as a writer of N nodes and N eight-node elements
// feeds it (each element naming its material, type, real set and nodes),
// then settled: ledger_s, and ledger_MB (the growth of the resident size).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <span>

#include "bench/checktime.h"
#include "bench/toolkit.h"
#include "services/references.h"
#include "services/services.h"

namespace {

using namespace brx;

void put(std::string_view name, std::initializer_list<float> words) {
    std::array<float, 32> w{};
    std::copy(words.begin(), words.end(), w.begin());
    int maxnw = static_cast<int>(words.size()), ierr = 0;
    PRES73(name, static_cast<int>(words.size()), std::span<const float>(w.data(), words.size()), maxnw, ierr);
    if (ierr < 0) std::abort();
}

bench::Scratch& scratch() {
    static bench::Scratch s;
    return s;
}

// The stresses of result case C of elements FIRST .. LAST.
long stresses(int c, long first, long last) {
    for (long e = first; e <= last; ++e) put("RVSTRESS", {11, float(c), float(e), 1, 1, 10, 20, 30, 5, 0, float(e % 7)});
    return last - first + 1;
}

// The model of N shells on a fresh working file, saved as superelement 1;
// the records written.
long model(long n) {
    bench::open_kin(scratch().dir);
    bench::select(bench::kKin, "KULMEX", bench::kKin, "KULMEX");
    long recs = 0;
    put("IDENT", {5, 1, 1, 3, 0});
    for (long k = 1; k <= n + 3; ++k, recs += 2) {
        put("GNODE", {5, float(k), float(k), 6, 0});
        put("GCOORD", {5, float(k), float(k), 0, 0});
    }
    for (long e = 1; e <= n; ++e, recs += 2) {
        put("GELMNT1", {9, float(e), float(e), 24, 0, float(e), float(e + 1), float(e + 2), float(e + 3)});
        put("GELREF1", {13, float(e), 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    }
    put("MISOSEL", {5, 1, 2.1e11f, 0.3f, 7850});
    put("GELTH", {3, 1, 0.02f});
    for (int c = 1; c <= 2; ++c) put("RDRESREF", {7, float(c), 1, float(10 * c), 1, 0, 0});
    put("RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6});
    recs += 6;
    const std::array<int, 2> ptab{1, int(n)};
    if (PTAB73("RDPOINTS", ptab, 2) < 0) std::abort();
    for (long e = 1; e <= n; ++e, ++recs) put("RDPOINTS", {13, 1, float(e), 0, 24, 1, 10101, 0, 0, 1, 0.5f, 0.5f, 0});
    const std::array<int, 2> stab{2, int(n)};
    if (PTAB73("RVSTRESS", stab, 2) < 0) std::abort();
    recs += stresses(1, 1, n);
    const int ps = PSEL73(1);
    if (ps != 0 && ps != 7342) std::abort();
    return recs;
}

// The peak resident size of the process in MB; set back to what is
// resident now by reset_peak (where the system allows it).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return static_cast<double>(std::atol(line.c_str() + std::strlen(field))) / 1024.0;
    return 0;
}

// The model of model(N) as a formatted interface file in the scratch
// folder; its path.
std::string formatted_model(long n) {
    const std::string path = (scratch().dir / ("model" + std::to_string(n) + ".KIF")).string();
    if (std::filesystem::exists(path)) return path;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    const auto line = [f](const char* name, std::initializer_list<double> v) {
        std::fprintf(f, "%-8s", name);
        int k = 0;
        for (double x : v) {
            if (k > 0 && k % 4 == 0) std::fprintf(f, "\n        ");
            std::fprintf(f, "%16.8E", x);
            ++k;
        }
        std::fputc('\n', f);
    };
    line("IDENT", {1, 1, 3, 0});
    for (long k = 1; k <= n + 3; ++k) line("GNODE", {double(k), double(k), 6, 0});
    for (long k = 1; k <= n + 3; ++k) line("GCOORD", {double(k), double(k), 0, 0});
    for (long e = 1; e <= n; ++e) line("GELMNT1", {double(e), double(e), 24, 0, double(e), double(e + 1), double(e + 2), double(e + 3)});
    for (long e = 1; e <= n; ++e) line("GELREF1", {double(e), 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    line("MISOSEL", {1, 2.1e11, 0.3, 7850});
    line("GELTH", {1, 0.02});
    line("RDRESREF", {7, 1, 1, 10, 1, 0, 0});
    line("RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6});
    line("RDPOINTS", {-4, 2, 1, double(n)});
    for (long e = 1; e <= n; ++e) line("RDPOINTS", {13, 1, double(e), 0, 24, 1, 10101, 0, 0, 1, 0.5, 0.5, 0});
    line("RVSTRESS", {-4, 2, 1, double(n)});
    for (long e = 1; e <= n; ++e) line("RVSTRESS", {11, 1, double(e), 1, 1, 10, 20, 30, 5, 0, double(e % 7)});
    line("IEND", {0, 0, 0, 0});
    if (std::fclose(f) != 0) std::abort();
    return path;
}

void BM_ReadKif(benchmark::State& state) {
    bench::start_toolkit(scratch().dir, {.nwr = 4096, .lenext = 10000000});
    const std::string path = formatted_model(state.range(0));
    reset_peak();
    for (auto _ : state) {
        const bench::CheckTimes t = bench::time_check(
            [&] {
                bench::open_kin(scratch().dir);
                bench::open_unit(bench::kIn, path, false, true);
                bench::select(bench::kIn, "FORMATTED", bench::kKin, "KULMEX");
            },
            [&] {
                // As READ copies a superelement (the record copier, its runs of puts).
                if (MRES73(12) < 0) std::abort();
                const int ps = PSEL73(1);
                if (ps != 0 && ps != 7342) std::abort();
                if (recio::close(bench::kIn) != 0) std::abort();
            });
        bench::report_check(state, t);
        state.SetIterationTime(t.with_check);
    }
    state.counters["peak_MB"] = status_mb("VmHWM:");
}

void BM_ResultsIntoModel(benchmark::State& state) {
    bench::start_toolkit(scratch().dir, {.nwr = 4096, .lenext = 10000000});
    const long n = state.range(0), written = state.range(1) > 0 ? state.range(1) : n;
    reset_peak();
    for (auto _ : state) {
        const bench::CheckTimes t = bench::time_check([&] { static_cast<void>(model(n)); },
                                                      [&] {
                                                          stresses(2, 1, written);
                                                          const int ps = PSEL73(1);
                                                          if (ps != 0 && ps != 7342) std::abort();
                                                      });
        bench::report_check(state, t);
        state.SetIterationTime(t.with_check);
    }
    state.counters["records"] = double(written);
    state.counters["peak_MB"] = status_mb("VmHWM:");
}

void BM_ReferenceLedger(benchmark::State& state) {
    const long n = state.range(0);
    using RK = ReferenceKind;
    for (auto _ : state) {
        const double rss = status_mb("VmRSS:");
        const double c0 = bench::cpu_seconds();
        ReferenceLedger ledger;
        ledger.defined(RK::kMaterial, 1);
        ledger.defined(RK::kElementType, 1);
        ledger.defined(RK::kRealSet, 1);
        for (long k = 1; k <= n; ++k) ledger.defined(RK::kNode, k);
        for (long e = 1; e <= n; ++e) {
            ledger.defined(RK::kElement, e);
            ledger.refers(RK::kElement, e, RK::kMaterial, 1);
            ledger.refers(RK::kElement, e, RK::kElementType, 1);
            ledger.refers(RK::kElement, e, RK::kRealSet, 1);
            for (long j = 0; j < 8; ++j) ledger.refers(RK::kElement, e, RK::kNode, (e + 7 * j) % n + 1);
        }
        const double grown = status_mb("VmRSS:") - rss;
        const std::vector<ReferenceProblem> problems = ledger.problems();
        const double s = bench::cpu_seconds() - c0;
        if (!problems.empty()) state.SkipWithError(problems.front().what.c_str());
        state.SetIterationTime(s);
        state.counters["ledger_s"] = s;
        state.counters["ledger_MB"] = grown;
    }
}

// The large size: BRX_BENCH_ELEMENTS (1,000,000 when not set).
long large() {
    const char* v = std::getenv("BRX_BENCH_ELEMENTS");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? n : 1000000;
}

void register_benchmarks() {
    const auto each = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    };
    const long big = large();
    each(benchmark::RegisterBenchmark("BM_ReadKif", BM_ReadKif)->Arg(std::min(10000L, big))->Arg(big));
    each(benchmark::RegisterBenchmark("BM_ResultsIntoModel", BM_ResultsIntoModel)
             ->Args({std::min(10000L, big), 0})
             ->Args({big, 0}));
    each(benchmark::RegisterBenchmark("BM_OneResultCaseIntoLargeModel", BM_ResultsIntoModel)
             ->Args({std::min(10000L, big), 1000})
             ->Args({std::max(big / 10, 1000L), 1000}));
    each(benchmark::RegisterBenchmark("BM_ReferenceLedger", BM_ReferenceLedger)->Arg(std::min(10000L, big))->Arg(big / 2));
}

}  // namespace

int main(int argc, char** argv) {
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (void)CLOS73(bench::kKin);  // at the end of the run: nothing more to measure
    if (recio::close(bench::kPrintUnit) != 0) std::abort();
    return 0;
}
