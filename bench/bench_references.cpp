// The check of what a command wrote on the working file for its references
// (services/references.h), beside the writing it checks, in one process
// through the record routines as a command writes.
//
// BM_ModelWrittenThenChecked/N: a model of N shell elements (N + 3 nodes,
// each element with its GELREF1, its result points and its stresses of one
// result case) written as a READ writes it, then checked as the command's
// end checks it. Counters: write_s and check_s (seconds), check_to_write
// (their ratio: the check costs in proportion to what was written),
// records (written).
//
// BM_ResultCaseIntoLargeModel/N: the same model written before the
// command; the command writes one result case of 1,000 elements into it.
// check_s stays the same whatever N is: the check reads what the command
// wrote and what that names, not the file.
//
// BM_FormattedReadThenChecked/N: the same model as a formatted interface
// file, read into a fresh working file as READ KIF-FORMATTED reads it (each
// record got from the file and put), then checked as the command's end
// checks it. Counters: read_s (the command's own time), check_s and
// check_to_read (their ratio, much the same at every N).
//
// Measured (RelWithDebInfo, 8 cores under a load of 20 and more, so the
// figures spread): check_to_write 1.2 to 2.0 at 10,000 and 100,000 shells
// against the bare puts (the check reads back every record put, and what
// each names); check_to_read 0.5 to 1.2 against the READ's own work; one
// result case into a model of 10,000 or 100,000 shells: check_s 0.9 to
// 1.0 ms at both.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <span>

#include "bench/toolkit.h"
#include "services/references.h"

namespace {

using namespace brx;
using Clock = std::chrono::steady_clock;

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

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void BM_ModelWrittenThenChecked(benchmark::State& state) {
    bench::start_toolkit(scratch().dir, {.nwr = 4096, .lenext = 10000000});
    const long n = state.range(0);
    double write = 0, check = 0;
    long recs = 0;
    for (auto _ : state) {
        begin_checked_command();
        const Clock::time_point t0 = Clock::now();
        recs = model(n);
        write = seconds_since(t0);
        const Clock::time_point t1 = Clock::now();
        const std::vector<ReferenceProblem> problems = check_written_references();
        check = seconds_since(t1);
        if (!problems.empty()) state.SkipWithError(problems.front().what.c_str());
        state.SetIterationTime(write + check);
    }
    state.counters["write_s"] = write;
    state.counters["check_s"] = check;
    state.counters["check_to_write"] = check / write;
    state.counters["records"] = double(recs);
}

void BM_ResultCaseIntoLargeModel(benchmark::State& state) {
    bench::start_toolkit(scratch().dir, {.nwr = 4096, .lenext = 10000000});
    constexpr long kWritten = 1000;
    double write = 0, check = 0;
    for (auto _ : state) {
        static_cast<void>(model(state.range(0)));
        begin_checked_command();
        const Clock::time_point t0 = Clock::now();
        stresses(2, 1, kWritten);
        write = seconds_since(t0);
        const Clock::time_point t1 = Clock::now();
        const std::vector<ReferenceProblem> problems = check_written_references();
        check = seconds_since(t1);
        if (!problems.empty()) state.SkipWithError(problems.front().what.c_str());
        state.SetIterationTime(write + check);
    }
    state.counters["write_s"] = write;
    state.counters["check_s"] = check;
    state.counters["records"] = double(kWritten);
}

// The model of model(N) as a formatted interface file in the scratch
// folder; its path.
std::string formatted_model(long n) {
    const std::string path = (scratch().dir / ("model" + std::to_string(n) + ".KIF")).string();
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

void BM_FormattedReadThenChecked(benchmark::State& state) {
    bench::start_toolkit(scratch().dir, {.nwr = 4096, .lenext = 10000000});
    const std::string path = formatted_model(state.range(0));
    double read = 0, check = 0;
    long recs = 0;
    for (auto _ : state) {
        bench::open_kin(scratch().dir);
        begin_checked_command();
        const Clock::time_point t0 = Clock::now();
        bench::open_unit(bench::kIn, path, false, true);
        bench::select(bench::kIn, "FORMATTED", bench::kKin, "KULMEX");
        recs = bench::read_all(true);
        if (recio::close(bench::kIn) != 0) std::abort();
        const int ps = PSEL73(1);
        if (ps != 0 && ps != 7342) std::abort();
        read = seconds_since(t0);
        const Clock::time_point t1 = Clock::now();
        const std::vector<ReferenceProblem> problems = check_written_references();
        check = seconds_since(t1);
        if (!problems.empty()) state.SkipWithError(problems.front().what.c_str());
        state.SetIterationTime(read + check);
    }
    std::filesystem::remove(path);
    state.counters["read_s"] = read;
    state.counters["check_s"] = check;
    state.counters["check_to_read"] = check / read;
    state.counters["records"] = double(recs);
}

BENCHMARK(BM_ModelWrittenThenChecked)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_ResultCaseIntoLargeModel)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_FormattedReadThenChecked)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (void)CLOS73(bench::kKin);  // at the end of the run: nothing more to measure
    if (recio::close(bench::kPrintUnit) != 0) std::abort();
    return 0;
}
