// TRANSFORM and MERGE through the program binary in batch, each set beside
// the READ of the records it works on, in records per second.
//
// The model: N shell elements, each with one stress point record and a
// stress record in each of two result cases (4 N + 3 records and the
// identification). The results file to merge: the same elements and two
// more result cases (3 N + 2 records). One session runs
//   READ KIF-FORMATTED of the model,
//   TRANSFORM CYLINDRICAL about the Z axis (2 N stress records turned),
//   MERGE KIF-FORMATTED of the results file,
// with "!date" stamps between the steps (as bench_program does), so that a
// step's time leaves out the program's start and end.
//
// Counters: records_per_s of each step (READ: the model's records; TRANSFORM:
// the stress records turned; MERGE: the results file's records),
// ratio_to_read (the step's rate over READ's: the target is 0.33 or more)
// and peak_MB, the program's peak resident size (the same at every model
// size when nothing is held per record).
//
// Size: BRX_BENCH_ELEMENTS in the environment (1,000,000 when not set).
//
// Measured at 200,000 elements (Release, 18 December, best of 3 on a shared
// machine: +-25 %), READ / TRANSFORM / MERGE in ms: the program before the
// reference check 178 / 848 / 388; with it 195 / 930 / 647; with the
// reader's number checks, the reading ahead's hold and MERGE's own steps
// made cheaper 188 / 943 / 500 (the rest of MERGE's extra is the check).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/toolkit.h"

namespace {

using namespace brx;
namespace fs = std::filesystem;

constexpr int kCases = 2;

fs::path program() {
    std::array<char, 4096> exe{};
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    return fs::path(std::string(exe.data(), n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path().parent_path() /
           "app" / "brendax";
}

long elements() {
    const char* v = std::getenv("BRX_BENCH_ELEMENTS");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? n : 1000000;
}

void put(std::string_view name, std::initializer_list<float> words) {
    std::array<float, 32> w{};
    std::copy(words.begin(), words.end(), w.begin());
    int maxnw = static_cast<int>(words.size()), ierr = 0;
    PRES73(name, static_cast<int>(words.size()), std::span<const float>(w.data(), words.size()), maxnw, ierr);
    if (ierr < 0) std::abort();
}

// The model (MODEL) or the results to merge (no point records and no stress
// definition) onto PATH; the number of records written.
long write_file(const fs::path& dir, const std::string& path, bool model) {
    const long n = elements();
    bench::open_kin(dir);
    bench::open_unit(bench::kOut, path, true, true);
    bench::select(bench::kKin, "KULMEX", bench::kOut, "FORMATTED");
    long recs = 0;
    put("IDENT", {5, 1, 1, 3, 0});
    if (model)
        for (long k = 1; k <= n + 3; ++k, ++recs) put("GNODE", {5, float(k), float(k), 6, 0});
    for (long e = 1; e <= n; ++e, ++recs)
        put("GELMNT1", {9, float(e), float(e), 24, 0, float(e), float(e + 1), float(e + 2), float(e + 3)});
    for (int c = 1; c <= kCases; ++c, ++recs) put("RDRESREF", {7, float(c), float(c), float(10 * c), 1, 0, 0});
    if (model) {
        put("RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6});
        ++recs;
        const std::array<int, 2> ptab{1, int(n)};
        if (PTAB73("RDPOINTS", ptab, 2) < 0) std::abort();
        for (long e = 1; e <= n; ++e, ++recs) {
            const float a = 0.001f * float(e);
            put("RDPOINTS", {13, 1, float(e), 0, 24, 1, 10101, 0, 0, 1, std::cos(a), std::sin(a), 0.5f});
        }
    }
    const std::array<int, 2> stab{kCases, int(n)};
    if (PTAB73("RVSTRESS", stab, 2) < 0) std::abort();
    for (int c = 1; c <= kCases; ++c)
        for (long e = 1; e <= n; ++e, ++recs)
            put("RVSTRESS", {11, float(c), float(e), 1, 1, 10, 20, 30, 5, 0, float(e % 7)});
    put("IEND", {1, 0, 0, 0});
    put("IEND", {2, 0, 0, 0});
    if (recio::close(bench::kOut) != 0) std::abort();
    return recs;
}

struct Results {
    std::array<double, 3> seconds{};
    long model_records = 0, merge_records = 0;
    double peak_mb = 0;
    std::string error;
};

bench::Scratch& scratch() {
    static bench::Scratch s;
    return s;
}

Results run_all() {
    Results r;
    const fs::path dir = scratch().dir;
    bench::start_toolkit(dir, {.nwr = 4096, .lenext = 10000000});
    r.model_records = write_file(dir, scratch().file("model.KIF"), true);
    r.merge_records = write_file(dir, scratch().file("res.KIF"), false);
    const std::string cmds =
        "!date +%s.%N > stamps.txt\n"
        " READ KIF-FORMATTED ' ' model ALL\n!date +%s.%N >> stamps.txt\n"
        " TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END\n!date +%s.%N >> stamps.txt\n"
        " MERGE KIF-FORMATTED ' ' res ALL\n!date +%s.%N >> stamps.txt\n";
    std::ofstream(scratch().file("cmds.JNL")) << cmds;
    ::sync();
    const std::string run = "cd '" + dir.string() + "' && '" + program().string() +
                            "' /NAME=bench /FORCED-EXIT /COMMAND=cmds > screen.txt 2>&1";
    if (std::system(run.c_str()) != 0) {
        r.error = "the batch run failed: see screen.txt";
        return r;
    }
    std::vector<double> stamps;
    std::ifstream in(scratch().file("stamps.txt"));
    for (double t = 0; in >> t;) stamps.push_back(t);
    if (stamps.size() != 4) {
        r.error = "the session left no stamp after every step";
        return r;
    }
    for (std::size_t k = 0; k < 3; ++k) r.seconds[k] = stamps[k + 1] - stamps[k];
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    r.peak_mb = double(ru.ru_maxrss) / 1024.0;
    return r;
}

const Results& results() {
    static const Results r = run_all();
    return r;
}

void report(benchmark::State& state, std::size_t step) {
    const Results& r = results();
    const double t = r.seconds[step];
    for (auto _ : state) state.SetIterationTime(t > 0 ? t : 1e-9);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    const double counts[] = {double(r.model_records), double(kCases) * double(elements()), double(r.merge_records)};
    const double read_rate = counts[0] / r.seconds[0];
    const double rate = counts[step] / t;
    state.counters["records_per_s"] = rate;
    state.counters["ratio_to_read"] = rate / read_rate;
    state.counters["peak_MB"] = r.peak_mb;
}

void BM_ReadModel(benchmark::State& s) { report(s, 0); }
void BM_TransformCylindrical(benchmark::State& s) { report(s, 1); }
void BM_MergeResults(benchmark::State& s) { report(s, 2); }

BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_TransformCylindrical)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_MergeResults)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext(
        "model", std::to_string(elements()) + " shell elements, " + std::to_string(kCases) + " result cases");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (void)CLOS73(bench::kKin);  // at the end of the run: nothing more to measure
    if (recio::close(bench::kPrintUnit) != 0) std::abort();
    if (std::getenv("BRX_BENCH_KEEP") != nullptr) scratch().dir = fs::path();
    return 0;
}
