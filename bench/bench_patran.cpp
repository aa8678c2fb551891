// READ PATRAN and WRITE PATRAN of a generated neutral file, each beside the
// bare work on the same numbers: std::from_chars over every field of the
// file, std::to_chars of as many numbers in the same layout. The counters
// give MB/s of the neutral file and the peak resident memory (maxrss, KB).
// BRX_BENCH_PATRAN_N sets the number of nodes and of elements (default
// 1000000); the memory stays flat as the model grows when the peak grows
// with the working file's buffers only.
#include <sys/resource.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/toolkit.h"
#include "convert/patran/layout.h"
#include "convert/patran/patran.h"

namespace {

using namespace brx;
using namespace brx::bench;

long model_size() {
    const char* n = std::getenv("BRX_BENCH_PATRAN_N");
    return n != nullptr && *n != '\0' ? std::atol(n) : 1000000;
}

// A grid of N nodes and N 8-node hexahedra (node numbers wrap around).
std::string generate(long n) {
    std::string t;
    t.reserve(static_cast<std::size_t>(n) * 330);
    const auto header = [&](int it, long id, int iv, int kc, long n1 = 0, long n2 = 0) {
        patran::layout::Header h;
        h.w = {it, static_cast<int>(id), iv, kc, static_cast<int>(n1), static_cast<int>(n2), 0, 0, 0};
        t += patran::layout::header_card(h);
        t += '\n';
    };
    header(25, 0, 0, 1);
    t += "GENERATED\n";
    header(26, 0, 0, 1, n, n);
    t += "18-Oct-01   17:44:54         3.0\n";
    for (long k = 1; k <= n; ++k) {
        header(1, k, 0, 2);
        patran::layout::put_real(t, static_cast<double>(k % 1000) * 0.25);
        patran::layout::put_real(t, static_cast<double>(k / 1000) * 0.5);
        patran::layout::put_real(t, 1.0e-3 * static_cast<double>(k));
        t += "\n1G       6       0       0  000000\n";
    }
    for (long k = 1; k <= n; ++k) {
        header(2, k, 8, 2);
        for (int v : {8, 1, 0, 0}) patran::layout::put_int(t, v);
        for (int j = 0; j < 3; ++j) patran::layout::put_real(t, 0.0);
        t += '\n';
        for (long j = 0; j < 8; ++j) patran::layout::put_int(t, (k + j * 7) % n + 1);
        t += '\n';
    }
    header(99, 0, 0, 1);
    return t;
}

struct Model {
    Scratch dir;
    std::string path;
    std::size_t bytes = 0;
    Model() {
        path = dir.file("model.neu");
        const std::string text = generate(model_size());
        bytes = text.size();
        std::ofstream(path, std::ios::binary) << text;
    }
};
Model& model() {
    static Model m;
    return m;
}

long peak_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void finish(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["peak_kb"] = static_cast<double>(peak_kb());
}

// The bare parse: every blank-separated field of the file through from_chars.
void BM_BareFromChars(benchmark::State& state) {
    std::ifstream in(model().path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* e = p + text.size();
        while (p < e) {
            while (p < e && (*p == ' ' || *p == '\n')) ++p;
            const char* q = p;
            while (q < e && *q != ' ' && *q != '\n') ++q;
            double v = 0;
            std::from_chars(p, q, v);
            sum += v;
            p = q;
        }
        benchmark::DoNotOptimize(sum);
    }
    finish(state, text.size());
}

void BM_ReadPatran(benchmark::State& state) {
    Model& m = model();
    start_toolkit(m.dir.dir, {4096, 10000000});
    for (auto _ : state) {
        state.PauseTiming();
        open_kin(m.dir.dir);
        select(kKin, "KULMEX", kKin, "KULMEX");
        open_unit(kIn, m.path, false, true);
        state.ResumeTiming();
        patran::ReadSettings s;
        if (patran::read_neutral_file(kIn, s) != 0) std::abort();
        state.PauseTiming();
        (void)recio::close(kIn);
        state.ResumeTiming();
    }
    finish(state, m.bytes);
}

// The bare write: as many numbers in the same card layout through to_chars.
void BM_BareToChars(benchmark::State& state) {
    const long n = model_size();
    for (auto _ : state) {
        std::string t;
        t.reserve(model().bytes);
        std::array<char, 32> b{};
        for (long k = 1; k <= 2 * n; ++k) {
            for (int j = 0; j < 9; ++j) {
                auto r = std::to_chars(b.data(), b.data() + b.size(), k + j);
                t.append(8 - std::min<long>(8, r.ptr - b.data()), ' ').append(b.data(), r.ptr);
            }
            t += '\n';
            for (int j = 0; j < 3; ++j) {
                auto r = std::to_chars(b.data(), b.data() + b.size(), 0.25 * static_cast<double>(k + j),
                                       std::chars_format::scientific, 8);
                t.append(16 - std::min<long>(16, r.ptr - b.data()), ' ').append(b.data(), r.ptr);
            }
            t += "\n1G       6       0       0  000000\n";
        }
        benchmark::DoNotOptimize(t.data());
    }
    finish(state, model().bytes);
}

void BM_WritePatran(benchmark::State& state) {
    Model& m = model();
    start_toolkit(m.dir.dir, {4096, 10000000});
    open_kin(m.dir.dir);
    select(kKin, "KULMEX", kKin, "KULMEX");
    open_unit(kIn, m.path, false, true);
    patran::ReadSettings s;
    if (patran::read_neutral_file(kIn, s) != 0) std::abort();
    (void)recio::close(kIn);
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open_unit(kOut, m.dir.file("out.neu"), true, true);
        select(kKin, "KULMEX", kKin, "KULMEX");
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        state.ResumeTiming();
        if (patran::PAPFEM(kOut, {}) != 0) std::abort();
        state.PauseTiming();
        (void)recio::close(kOut);
        bytes = std::filesystem::file_size(m.dir.file("out.neu"));
        state.ResumeTiming();
    }
    finish(state, bytes);
}

BENCHMARK(BM_BareFromChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadPatran)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareToChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WritePatran)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
