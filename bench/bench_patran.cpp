// READ PATRAN and WRITE PATRAN of a generated neutral file, each beside the
// bare work on the same numbers: std::from_chars over every field of the
// file, std::to_chars of as many numbers in the same layout. The counters
// give MB/s of the neutral file (by CPU time) and the peak resident memory
// of each benchmark in KB (the high-water mark is set back when the
// benchmark starts; the file is generated in blocks and never held whole).
// BRX_BENCH_PATRAN_N sets the number of nodes and of elements (default
// 1000000); the memory stays flat as the model grows when the peak grows
// with the working file's buffers only. The figure is the ratio to the bare
// counterpart of the same run; on a loaded machine run it several times and
// take the best.
//
// Measured (RelWithDebInfo, 1000000 nodes and elements, a 347 MB file, the
// best of four runs on an 8-core machine under load):
//   READ PATRAN before the converter's card and field work:
//     134 MB/s beside from_chars 686 MB/s (1/5.1); peak 134 MB
//   READ PATRAN after it (plain fields in one pass, I8 fields as one word,
//   node and element numbers kept as runs):
//     173 MB/s beside from_chars 681 MB/s (1/3.9); peak 111 MB
//   WRITE PATRAN 65-125 MB/s beside to_chars 153-157 MB/s (better than 1/3).
//   Peak of READ PATRAN by model size, 250000 / 500000 / 1000000:
//     before 90 / 111 / 134 MB, after 81 / 99 / 111 MB. What still grows is
//     the reader's list of elements (24 bytes an element, kept for the
//     property and load packets) and the working file's own growth.
//
// Measured again (Release, best of three runs at each size, the
// 8-core machine at a load of about 10) when the reader's list of elements
// became runs (elements one apart in number with the same property, bar
// flag and configuration share one entry; type and nodes are taken back
// from the working file):
//   Peak of READ PATRAN by model size, 250000 / 500000 / 1000000 / 2000000:
//     before 89 / 100 / 111 / 135 MB, after 83 / 88 / 88 / 88 MB. From
//     500000 on the peak is the working file's buffer area in full (the
//     10000000 words the benchmark gives it); at 250000 part of it is still
//     unused.
//   READ PATRAN 255-272 MB/s beside from_chars 703-752 MB/s (1/2.8), as
//     before within the noise (before: 168-238 MB/s beside 622-741 MB/s).
//   WRITE PATRAN 120-133 MB/s beside to_chars 163-222 MB/s (better than
//     1/3); its peak (the READ before it included) 101 / 108 / 127 MB,
//     before 101 / 114 / 140 MB: what grows there is the writer's list of
//     elements by property (28 bytes an element).
// Of what READ PATRAN spends, the converter's part (cards, fields, tables)
// is now about a quarter; the rest is the putting of the records into the
// working file.
//
// Measured again (Release, the old and new writer side by side in each run,
// two to five runs at each size, the 8-core machine at a load of 6
// to 16) when the writer stopped keeping anything per element (one entry
// per property id; packet 2 works an element's id out from its records)
// and kept the external node numbers as runs:
//   Peak of WRITE PATRAN (the READ before it included) by model size,
//   250000 / 500000 / 1000000: before 101 / 108 / 127 MB, after 89 / 89 /
//   89 MB, the READ's own peak.
//   WRITE PATRAN 90-169 MB/s beside to_chars 153-260 MB/s (1/2.5 in the
//   worst run, 1/1.4 in the best); the old writer in the same runs 76-136
//   MB/s: the same within the noise.
//
// Measured again (Release, pinned to two cores, this tree and 4628147 in
// turn, load 4-7) when fields in the form the writers write them were
// taken whole (E16.9 reals checked in place, their digits eight at a
// time; integer fields of up to eight columns as one word):
//   300000 nodes and elements, seven runs each: READ PATRAN fastest
//     0.388 s, median 0.425 s (before 0.405 s, 0.508 s); from_chars
//     fastest 0.137-0.142 s in both: ratio 0.37 by the fastest runs,
//     0.35 by the medians (before 0.35, 0.30). Five more runs each at a
//     load of 4.6: fastest 0.399 s (before 0.390 s): in whole runs the
//     change is within the noise.
//   1000000, three runs each: ratio 0.34-0.49 (before 0.37-0.46); the
//     bare parse itself took 0.50 s in one run and 1.10 s in the next.
//   Peak by model size, 250000 / 500000 / 1000000 / 2000000: 83 / 88 /
//     88 / 88 MB, as before.
// Of READ PATRAN's samples the reading of fields fell from about a
// third to about a fifth; more than half are the working file's put
// path (PRES73 and below), and the look-up of the data group by its name
// there (full_write_lookup) alone is about 7 %: the reader puts GNODE,
// GCOORD and BNBCD (and an element's groups) in turn, so the put path's
// memory of the one group it put last never holds. Cards read ahead by a
// thread of the converter were tried and made READ slower on two cores
// shared with the working file's own threads (about 8 % more processor
// time of the reading thread in paired runs): the unit reads them.
// Intergraph neutral files are read by the same reader.
//
// BM_WritePatran writes a model whose elements name a solid property of a
// material and whose every tenth node has a force, with the account of
// the WRITE open: its census rides the put routine (each header card and
// each first card that names something is counted as it is put; the file
// is not read back). BM_WritePatranCensus hands the census the same cards
// alone: its share of the WRITE (of_write). Measured (Release, pinned to
// two cores, load 12-16) against 21a694b, whose census read the written
// file back, as whole batch runs of OPEN and WRITE PATRAN of a working
// file read before, the runs of the two in turn (processor time, peak):
//   300000 nodes and elements: before 0.94-0.99 s, after 0.86-0.88 s (best
//     of three runs each); peak 17 MB both.
//   1000000: before 2.99-4.96 s, after 2.67-4.45 s (eight runs each, the
//     load swaying them); peak 16-17 MB before, 17-18 MB after.
//   of_write 0.015 at 300000 (the census 12 ms of an 806 ms WRITE): the
//   census keeps the node and element numbers as bits and what the
//   elements name as distinct numbers, so the ledger of references sees a
//   handful of items whatever the model's size. (Its first form, which
//   told the ledger every packet, took 1.46 s and 55 MB at 300000.)
//
// BM_ReadPatranNodeTemperatures: a cube of 40 x 40 x 40 hexahedra (68,921
// nodes, each with a temperature in load case 1; BRX_BENCH_PATRAN_CUBE sets
// the 40) read with load case 1 selected as TEMPERATURE, and with all
// thousand (ALL TEMPERATURE). Measured (RelWithDebInfo, the 8-core machine
// at a load of about 25, one run before and three after):
//   before: 1 TEMPERATURE 0.83 s, ALL TEMPERATURE 50.9 s (every element
//     looked for in every load case selected, 8 lookups each, and the
//     element temperatures' table made for the thousand load cases and
//     walked so);
//   after (an element's load cases are those its nodes have temperatures
//     in; the table goes as far as those): 1 TEMPERATURE 0.43-0.83 s, ALL
//     TEMPERATURE 0.25-0.52 s, the same within the noise.
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/checktime.h"
#include "bench/toolkit.h"
#include "convert/patran/internal/census.h"
#include "convert/patran/layout.h"
#include "convert/patran/patran.h"
#include "services/account.h"

namespace {

using namespace brx;
using namespace brx::bench;

long model_size() {
    const char* n = std::getenv("BRX_BENCH_PATRAN_N");
    return n != nullptr && *n != '\0' ? std::atol(n) : 1000000;
}

// A grid of N nodes and N 8-node hexahedra (node numbers wrap around),
// written to PATH in blocks as it is made (the text is never held whole).
// REFERRING: the elements name solid property 1 of material 1, which the
// file gives, and every tenth node has a force in load case 1 (what a
// WRITE's census checks: an element's property, a property's material, a
// load's node). Returns its size in bytes.
std::size_t generate(long n, const std::string& path, bool referring = false) {
    constexpr std::size_t kBlock = std::size_t{1} << 22;
    std::ofstream out(path, std::ios::binary);
    std::size_t bytes = 0;
    std::string t;
    t.reserve(kBlock + 1024);
    const auto flush = [&](bool last) {
        if (!last && t.size() < kBlock) return;
        out.write(t.data(), static_cast<std::streamsize>(t.size()));
        bytes += t.size();
        t.clear();
    };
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
        flush(false);
    }
    for (long k = 1; k <= n; ++k) {
        header(2, k, 8, 2);
        for (int v : {8, 1, referring ? 1 : 0, 0}) patran::layout::put_int(t, v);
        for (int j = 0; j < 3; ++j) patran::layout::put_real(t, 0.0);
        t += '\n';
        for (long j = 0; j < 8; ++j) patran::layout::put_int(t, (k + j * 7) % n + 1);
        t += '\n';
        flush(false);
    }
    if (referring) {
        header(3, 1, 1, 20);
        for (int v = 1; v <= 96; ++v) {
            patran::layout::put_real(t, v == 2 ? 7850.0 : v == 27 ? 2.1e11 : v == 30 ? 0.3 : 0.0);
            if (v % 5 == 0 || v == 96) t += '\n';
        }
        patran::layout::Header h;
        h.w = {4, 1, 1, 1, 8, 8, 1, 2, 0};
        t += patran::layout::header_card(h) + "\n";
        patran::layout::put_real(t, 0.0);
        patran::layout::put_real(t, 0.0);
        t += '\n';
        for (long k = 1; k <= n; k += 10) {
            header(7, k, 1, 2);
            t += "       0001000\n";
            patran::layout::put_real(t, -1000.0);
            t += '\n';
            flush(false);
        }
    }
    header(99, 0, 0, 1);
    flush(true);
    if (!out.flush()) std::abort();
    return bytes;
}

struct Model {
    Scratch dir;
    std::string path;
    std::size_t bytes = 0;
    explicit Model(bool referring = false) {
        path = dir.file("model.neu");
        bytes = generate(model_size(), path, referring);
    }
};
Model& model() {
    static Model m;
    return m;
}
// The model whose elements, property and loads refer to each other, read
// into its working file once: what WRITE PATRAN writes.
Model& referring_model() {
    static Model m(true);
    static const bool read = [] {
        start_toolkit(m.dir.dir, {4096, 10000000});
        open_kin(m.dir.dir);
        select(kKin, "KULMEX", kKin, "KULMEX");
        open_unit(kIn, m.path, false, true);
        patran::ReadSettings s;
        s.mapping.entry[1] = {.karvo_case = 1, .interpretation = patran::interp::kNormal, .reals = {1, 1, 1}};
        if (patran::read_neutral_file(kIn, s) != 0) std::abort();
        (void)recio::close(kIn);
        return true;
    }();
    static_cast<void>(read);
    return m;
}

// The peak resident memory of one benchmark: the high-water mark is set back
// to what is resident when the benchmark starts (where the system allows it;
// otherwise the figure is the peak of the whole process so far).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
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
    const Model& m = model();
    reset_peak();
    std::string text(m.bytes, '\0');
    std::ifstream in(m.path, std::ios::binary);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) std::abort();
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
    reset_peak();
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

// READ PATRAN with its check as the program runs it and with a ledger that
// keeps nothing, in turns (bench/checktime.h): check_s, its share of the
// READ's processor time.
void BM_ReadPatranCheck(benchmark::State& state) {
    Model& m = model();
    start_toolkit(m.dir.dir, {4096, 10000000});
    for (auto _ : state) {
        const bench::CheckTimes t = bench::time_check(
            [&] {
                open_kin(m.dir.dir);
                select(kKin, "KULMEX", kKin, "KULMEX");
                open_unit(kIn, m.path, false, true);
            },
            [&] {
                patran::ReadSettings s;
                if (patran::read_neutral_file(kIn, s) != 0) std::abort();
                (void)recio::close(kIn);
            });
        bench::report_check(state, t);
    }
}

// The bare write: as many numbers in the same card layout through to_chars.
void BM_BareToChars(benchmark::State& state) {
    const long n = model_size();
    const std::size_t bytes = model().bytes;
    reset_peak();
    for (auto _ : state) {
        std::string t;
        t.reserve(bytes);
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
    finish(state, bytes);
}

// WRITE PATRAN of the referring model to out.neu as the command makes it,
// its account open: the census of what it puts rides the put routine. Its
// processor time in seconds; the WRITE must complete with an account that
// matches what it put and loses nothing.
double write_referring_model(Model& m) {
    open_unit(kOut, m.dir.file("out.neu"), true, true);
    select(kKin, "KULMEX", kKin, "KULMEX");
    int ref = 0, ierr = 0;
    CSEL73(ref, ierr);
    open_account("WRITE PATRAN", patran::kHarmless);
    const double before = bench::cpu_seconds();
    if (patran::PAPFEM(kOut, {}) != 0) std::abort();
    const double seconds = bench::cpu_seconds() - before;
    if (!current_account().mismatches().empty() || current_account().lost() != 0) std::abort();
    (void)recio::close(kOut);
    return seconds;
}

void BM_WritePatran(benchmark::State& state) {
    Model& m = referring_model();
    reset_peak();
    for (auto _ : state) benchmark::DoNotOptimize(write_referring_model(m));
    finish(state, std::filesystem::file_size(m.dir.file("out.neu")));
}

// The census of that WRITE alone: the header cards and first cards it put,
// taken from the file beforehand, handed to the census as the put routine
// hands them, and settled. Its share of the WRITE's processor time is the
// counter of_write (the target: at most a tenth).
void BM_WritePatranCensus(benchmark::State& state) {
    Model& m = referring_model();
    const double write_seconds = write_referring_model(m);
    std::vector<patran::layout::Header> headers;
    std::vector<std::string> firsts;
    {
        std::ifstream in(m.dir.file("out.neu"), std::ios::binary);
        std::string line;
        int cards = 0;
        while (std::getline(in, line)) {
            if (cards-- > 0) {
                if (firsts.back().empty() && (headers.back().it() == 2 || headers.back().it() == 93))
                    firsts.back() = line;
                continue;
            }
            patran::layout::Header h;
            if (!patran::layout::read_header(line, h)) std::abort();
            headers.push_back(h);
            firsts.emplace_back();
            cards = h.it() == 99 ? 0 : h.kc();
        }
    }
    reset_peak();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        patran::NeutralCensus census(patran::kPatranKind);
        for (std::size_t k = 0; k < headers.size(); ++k) {
            census.header(headers[k]);
            if (census.wants_card()) census.card(firsts[k]);
        }
        const OutputCensus c = census.settle();
        benchmark::DoNotOptimize(c.figures().data());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["of_write"] = write_seconds > 0.0 ? seconds / write_seconds : 0.0;
    state.counters["peak_kb"] = static_cast<double>(peak_kb());
}

// A cube of N x N x N 8-node hexahedra, (N + 1)^3 nodes, with a
// temperature at every node in load case 1 (packets 10), written to PATH.
// Returns its size in bytes.
std::size_t generate_cube(int n, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    std::string t;
    const auto header = [&](int it, long id, int iv, int kc, long n1 = 0, long n2 = 0) {
        patran::layout::Header h;
        h.w = {it, static_cast<int>(id), iv, kc, static_cast<int>(n1), static_cast<int>(n2), 0, 0, 0};
        t += patran::layout::header_card(h);
        t += '\n';
    };
    const long m = n + 1;
    const auto node = [&](long i, long j, long k) { return 1 + i + m * j + m * m * k; };
    header(25, 0, 0, 1);
    t += "CUBE\n";
    header(26, 0, 0, 1, m * m * m, static_cast<long>(n) * n * n);
    t += "18-Oct-01   17:44:54         3.0\n";
    for (long k = 0; k < m; ++k)
        for (long j = 0; j < m; ++j)
            for (long i = 0; i < m; ++i) {
                header(1, node(i, j, k), 0, 2);
                for (long c : {i, j, k}) patran::layout::put_real(t, static_cast<double>(c));
                t += "\n1G       6       0       0  000000\n";
            }
    long e = 0;
    for (long k = 0; k < n; ++k)
        for (long j = 0; j < n; ++j)
            for (long i = 0; i < n; ++i) {
                header(2, ++e, 8, 2);
                for (int v : {8, 1, 0, 0}) patran::layout::put_int(t, v);
                for (int c = 0; c < 3; ++c) patran::layout::put_real(t, 0.0);
                t += '\n';
                for (long v : {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                               node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                               node(i, j + 1, k + 1)})
                    patran::layout::put_int(t, v);
                t += '\n';
            }
    for (long v = 1; v <= m * m * m; ++v) {
        header(10, v, 1, 1);
        patran::layout::put_real(t, 20.0 + static_cast<double>(v % 100));
        t += '\n';
    }
    header(99, 0, 0, 1);
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
    if (!out.flush()) std::abort();
    return t.size();
}

struct Cube {
    Scratch dir;
    std::string path;
    std::size_t bytes = 0;
    Cube() {
        const char* n = std::getenv("BRX_BENCH_PATRAN_CUBE");
        path = dir.file("cube.neu");
        bytes = generate_cube(n != nullptr && *n != '\0' ? std::atoi(n) : 40, path);
    }
};
Cube& cube() {
    static Cube c;
    return c;
}

// READ PATRAN of the cube with its node temperatures (which become an
// element temperature per element and load case), the load cases selected
// as TEMPERATURE the argument: 1 (the dialogue's "1 TEMPERATURE") or 1000
// ("ALL TEMPERATURE"). The file holds temperatures in load case 1 only, so
// the work is the same for both and their times should be too.
void BM_ReadPatranNodeTemperatures(benchmark::State& state) {
    Cube& c = cube();
    start_toolkit(c.dir.dir, {4096, 10000000});
    patran::ReadSettings s;
    for (int p = 1; p <= state.range(0); ++p)
        s.mapping.entry[static_cast<std::size_t>(p)] = {.karvo_case = p, .interpretation = patran::interp::kTemperature};
    s.mapping.highest = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        open_kin(c.dir.dir);
        select(kKin, "KULMEX", kKin, "KULMEX");
        open_unit(kIn, c.path, false, true);
        state.ResumeTiming();
        if (patran::read_neutral_file(kIn, s) != 0) std::abort();
        state.PauseTiming();
        (void)recio::close(kIn);
        state.ResumeTiming();
    }
    finish(state, c.bytes);
}

BENCHMARK(BM_BareFromChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadPatran)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadPatranCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareToChars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WritePatran)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WritePatranCensus)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadPatranNodeTemperatures)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
