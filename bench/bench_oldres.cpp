// READ of a results file of the older layout at the size of a large model:
// one million nodes with coordinates and three result cases of nodal
// displacements (three components), as an old-layout file (formatted and unformatted) and the
// same data as a formatted interface file (.KIF), made in a scratch folder
// of TMPDIR and removed at the end.
//
//   OldResFormatted    the formatted old file translated into a working file
//   OldResUnformatted  the unformatted old file translated into a working file
//   KifRead            the .KIF of the same data read into a working file
// Counters: bytes_per_second (MB/s of file), items_per_second (nodes/s),
// maxrss_MB (the peak resident size so far: flat, the translation keeps no
// more than a buffer of a group and the records of one node).
//
// Size: --model_size=N (nodes, default 1000000).
//
// Measured at the default size (RelWithDebInfo, an 8-core machine under
// load, CPU time): formatted old file 100 MB/s, 370k nodes/s; unformatted
// old file 50 MB/s, 520k nodes/s; the KIF of the same data 207 MB/s, 371k
// nodes/s (its file is twice as large a node). Peak resident size 96 MB in
// all three, most of it the data store's buffers: flat with the model size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "bench/toolkit.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/oldres.h"
#include "results/internal/state.h"

namespace {

using namespace brx;

constexpr int kCases = 3;
// Three components: the displacement group of a million nodes then stays
// below 2^24 words, the most a group length in single precision holds.
constexpr int kComponents = 3;
long g_model_size = 1000000;

const bench::Scratch& scratch() {
    static const bench::Scratch s;
    return s;
}

double node_value(long n, int c, int k) { return 1.0e-3 * static_cast<double>(n % 997) + 0.01 * c + 1.0e-4 * k; }

// Writes the groups of an old-layout file through PUT(group, real, words),
// the words handed over line by line.
class OldWriter {
public:
    OldWriter(const std::string& path, bool formatted) : out_(path, std::ios::binary), fmt_(formatted) {}

    void group(int number, bool real, long nwords) {
        real_ = real;
        per_ = real ? 5 : 8;
        fill_ = 0;
        word(number);
        word(static_cast<double>(nwords + 2));
    }
    void word(double v) {
        line_[static_cast<std::size_t>(fill_++)] = v;
        if (fill_ == per_) flush();
    }
    void end_group() {
        if (fill_ > 0) {
            while (fill_ < per_) line_[static_cast<std::size_t>(fill_++)] = 0;
            flush();
        }
    }

private:
    void flush() {
        if (fmt_) {
            std::string s;
            for (int k = 0; k < per_; ++k)
                s += real_ ? numedit::edit_e(line_[static_cast<std::size_t>(k)], 16, 8, 1)
                           : numedit::edit_i(static_cast<std::int64_t>(line_[static_cast<std::size_t>(k)]), 10);
            s += '\n';
            out_ << s;
        } else {
            const std::int32_t len = per_ * 4;
            out_.write(reinterpret_cast<const char*>(&len), 4);
            for (int k = 0; k < per_; ++k) {
                if (real_) {
                    const float f = static_cast<float>(line_[static_cast<std::size_t>(k)]);
                    out_.write(reinterpret_cast<const char*>(&f), 4);
                } else {
                    const std::int32_t i = static_cast<std::int32_t>(line_[static_cast<std::size_t>(k)]);
                    out_.write(reinterpret_cast<const char*>(&i), 4);
                }
            }
            out_.write(reinterpret_cast<const char*>(&len), 4);
        }
        fill_ = 0;
    }

    std::ofstream out_;
    bool fmt_;
    bool real_ = false;
    int per_ = 8, fill_ = 0;
    double line_[8] = {};
};

std::string old_file(bool formatted) {
    const std::string path = scratch().file(formatted ? "old_f.RES" : "old_u.RES");
    if (std::filesystem::exists(path)) return path;
    const long n = g_model_size;
    OldWriter w(path, formatted);
    w.group(100, false, 5);
    for (double v : {0, 0, 0, 1, 0}) w.word(v);
    w.end_group();
    const int groups[] = {3, 7, 9, 30};
    w.group(1, false, 7 + 2 * 4);
    for (double v : {0.0, 0.0, 7.0, 0.0, 0.0, 0.0, 0.0}) w.word(v);
    for (int g : groups) {
        w.word(g);
        w.word(0);
    }
    w.end_group();
    w.group(3, false, n);
    for (long i = 1; i <= n; ++i) w.word(static_cast<double>(i + 100));
    w.end_group();
    w.group(7, true, 1 + 3 * n);
    w.word(0);
    for (long i = 1; i <= n; ++i)
        for (int k = 0; k < 3; ++k) w.word(static_cast<double>(i % 1000) + 0.5 * k);
    w.end_group();
    w.group(9, false, 3);
    for (double v : {101.0, 3.0, static_cast<double>(kCases)}) w.word(v);
    w.end_group();
    w.group(30, true, 5 * n + 1 + kCases + 1 + static_cast<long>(kCases) * n * kComponents);
    for (long i = 1; i <= n; ++i)
        for (double v : {0.0, static_cast<double>(i), 0.0, static_cast<double>(kComponents), 0.0}) w.word(v);
    w.word(2 + kCases);
    w.word(kCases);
    for (int c = 1; c <= kCases; ++c) w.word(0.1 * c);
    for (int c = 1; c <= kCases; ++c)
        for (long i = 1; i <= n; ++i)
            for (int k = 1; k <= kComponents; ++k) w.word(node_value(i, c, k));
    w.end_group();
    w.group(1, false, 9 - 2);
    for (double v : {0.0, 0.0, 0.0, 0.0, 99.0, 0.0, 0.0}) w.word(v);
    w.end_group();
    return path;
}

// The same model and results as a .KIF.
std::string kif_file() {
    const std::string path = scratch().file("same.KIF");
    if (std::filesystem::exists(path)) return path;
    const long n = g_model_size;
    bench::open_unit(bench::kOut, path, true, true);
    const auto put = [](std::string_view name, std::vector<float> v) {
        int nrec = 0, iostat = 0;
        PUTIFR(bench::kOut, 1, name, v, static_cast<int>(v.size()), {}, nrec, iostat);
        if (iostat != 0) std::abort();
    };
    put("IDENT", {1, 7, 0});
    for (long i = 1; i <= n; ++i) put("GNODE", {static_cast<float>(i + 100), static_cast<float>(i), 0, 0});
    for (long i = 1; i <= n; ++i)
        put("GCOORD", {static_cast<float>(i), static_cast<float>(i % 1000), static_cast<float>(i % 1000) + 0.5f,
                       static_cast<float>(i % 1000) + 1.0f});
    for (int c = 1; c <= kCases; ++c)
        put("RDRESREF",
            {10, static_cast<float>(c), 1, 101, 3, 0, 1, 2, static_cast<float>(c), 0.1f * static_cast<float>(c)});
    put("RVNODDIS", {-4, 2, kCases, static_cast<float>(n)});
    for (int c = 1; c <= kCases; ++c)
        for (long i = 1; i <= n; ++i) {
            std::vector<float> r = {5 + kComponents, static_cast<float>(c), static_cast<float>(i), kComponents, 0};
            for (int k = 1; k <= kComponents; ++k) r.push_back(static_cast<float>(node_value(i, c, k)));
            put("RVNODDIS", r);
        }
    if (recio::write_line(bench::kOut, "IEND                1.00            0.00            0.00            0.00") != 0)
        std::abort();
    if (recio::close(bench::kOut) != 0) std::abort();
    return path;
}

double file_bytes(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)); }

void set_counters(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(static_cast<std::int64_t>(file_bytes(path)) *
                            static_cast<std::int64_t>(state.iterations()));
    state.SetItemsProcessed(g_model_size * static_cast<std::int64_t>(state.iterations()));
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["maxrss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void translate(benchmark::State& state, bool formatted) {
    const std::string path = old_file(formatted);
    for (auto _ : state) {
        state.PauseTiming();
        bench::open_kin(scratch().dir);
        results::results_state().fem_prefix = scratch().dir.string() + "/none/";
        bench::select(bench::kKin, "KULMEX", bench::kKin, "KULMEX");
        state.ResumeTiming();
        bench::open_unit(bench::kIn, path, false, formatted);
        const auto all = [](std::span<const int> list, std::vector<int>& selected) {
            selected.assign(list.begin(), list.end());
            if (selected.empty()) selected = {0};
            return true;
        };
        if (results::oldres::translate_file(bench::kIn, bench::kPrintUnit, all) != kCommandDone) std::abort();
    }
    set_counters(state, path);
}

void BM_OldResFormatted(benchmark::State& state) { translate(state, true); }
void BM_OldResUnformatted(benchmark::State& state) { translate(state, false); }

void BM_KifRead(benchmark::State& state) {
    const std::string path = kif_file();
    for (auto _ : state) {
        state.PauseTiming();
        bench::open_kin(scratch().dir);
        state.ResumeTiming();
        bench::open_unit(bench::kIn, path, false, true);
        bench::select(bench::kIn, "FORMATTED", bench::kKin, "KULMEX");
        benchmark::DoNotOptimize(bench::read_all(true));
        if (recio::close(bench::kIn) != 0) std::abort();
        bench::select(bench::kKin, "KULMEX", bench::kKin, "KULMEX");
    }
    set_counters(state, path);
}

BENCHMARK(BM_OldResFormatted)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OldResUnformatted)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KifRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--model_size=", 0) == 0) g_model_size = std::atol(a.c_str() + 13);
    }
    benchmark::Initialize(&argc, argv);
    brx::bench::start_toolkit(scratch().dir, {4096, 10000000});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
