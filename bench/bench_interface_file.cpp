// Sequential interface files at the size of a large model: one million nodes
// and one million elements with result cases (a formatted file of several
// hundred MB), made in a scratch folder of TMPDIR and removed at the end.
//
// In one run, each against its bare counterpart on the same numbers:
//   KifWrite   PRES73 writing the formatted file    | ToChars   the numbers formatted with std::to_chars
//   KifRead    GREC73 walking the formatted file    | FromChars the numbers parsed with std::from_chars
//   KiuWrite   PRES73 writing the unformatted file  | BytesWrite the same bytes written
//   KiuRead    GREC73 walking the unformatted file  | BytesRead  the same bytes read
//   KinPut     every record of the formatted file put into a working file (.KIN)
//   KinWalk    the data groups of the working file walked back with GREC73
//   KinPutShortDefinition/N  a formatted file of N nodes and two result cases
//                whose RVNODDIS table definition declares 100 nodes, put into a
//                working file: the table grows by a factor as the records
//                pass its extents, so 40000 nodes take about twice the time
//                of 20000 (a table grown node by node took 5 s and 35 s).
// Counters: bytes_per_second (MB/s of file), items_per_second (records/s),
// maxrss_MB (the process's peak resident size so far: flat when the reader
// and writer keep no more than a record).
//
// Size: --model_size=N (nodes = elements = N, default 1000000), e.g.
//   bench_interface_file --model_size=20000
// for a quick run. The other arguments are Google Benchmark's.
//
// Measured at the default size (RelWithDebInfo, an 8-core machine under load, so
// +-30 %): formatted write 238-262 MB/s against to_chars 275-279 MB/s;
// formatted read 369-537 MB/s against from_chars 662-918 MB/s; unformatted
// write 267-336 MB/s, read 243-282 MB/s.
// At 360,000 nodes (Release, 15 December, after the number fields that need
// no rounding were written without a conversion): formatted write 443 MB/s
// against to_chars 376 MB/s; unformatted write 522 MB/s.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "base/fixed_text.h"
#include "bench/toolkit.h"
#include "platform/recio.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"

namespace {

using namespace brx;

using bench::kIn;
using bench::kKin;
using bench::kMaxWords;
using bench::kOut;
using bench::kPrintUnit;
constexpr int kResultCases = 3;
constexpr std::size_t kChunk = std::size_t{1} << 20;

long g_model_size = 1000000;

// ---- The model ---------------------------------------------------------------

// Every record of the model in file order; TABLE is called where the writer
// declares the pointer table of a data group the name table does not know.
template <class Record, class Table>
void for_each_record(long n, Record&& record, Table&& table) {
    std::vector<float> w;
    const auto put = [&](std::string_view name, std::initializer_list<float> words) {
        w.assign(words);
        record(name, std::span<const float>(w));
    };
    put("IDENT", {5, 1, 1, 3, 0});
    for (long i = 1; i <= n; ++i) put("GNODE", {5, float(i), float(i), 6, 123456});
    for (long i = 1; i <= n; ++i)
        put("GCOORD", {5, float(i), 0.125f * float(i % 1000), 0.25f * float(i / 1000), 1.0e-3f * std::sin(float(i))});
    for (long e = 1; e <= n; ++e) {
        const auto node = [n](long k) { return float((k - 1) % n + 1); };
        put("GELMNT1", {9, float(e), float(e), 24, 0, node(e), node(e + 1), node(e + 1001), node(e + 1000)});
    }
    for (int c = 1; c <= kResultCases; ++c) put("RDRESREF", {8, float(c), 1, float(10 * c), 1, 0, 0, 0});
    put("RDNODRES", {5, 1, 2, 1, 2});  // the displacements' definition: two values a node
    table("RVNODDIS", std::initializer_list<int>{kResultCases, int(n)}, 2);
    for (int c = 1; c <= kResultCases; ++c)
        for (long i = 1; i <= n; ++i) {
            const float s = float(c) * 1.0e-4f;
            put("RVNODDIS", {7, float(c), float(i), 1, s * float(i % 977), -s * float(i % 313), s * 3.5f});
        }
    put("IEND", {0, 0, 0, 0});
}

long record_count(long n) { return 2 + kResultCases + 1 + 3 * n + kResultCases * n; }

// ---- Set-up ------------------------------------------------------------------

using bench::Scratch;

Scratch& scratch() {
    static Scratch s;
    return s;
}

void open_kin() { bench::open_kin(scratch().dir); }
using bench::open_unit;
using bench::select;

double file_bytes(const std::string& path) { return double(std::filesystem::file_size(path)); }

void set_counters(benchmark::State& state, double records, double bytes) {
    state.counters["bytes_per_second"] = benchmark::Counter(bytes * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["items_per_second"] =
        benchmark::Counter(records * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = bytes / 1.0e6;
    state.counters["records"] = records;
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

// The model written through PRES73 onto unit UNIT of kind FORM.
void write_model(const std::string& path, bool formatted) {
    open_kin();
    open_unit(kOut, path, true, formatted);
    select(kKin, "KULMEX", kOut, formatted ? "FORMATTED" : "UNFORMATTED");
    int maxnw = 0, ierr = 0;
    if (!formatted) {
        const std::array<float, 4> irecsize{2, 1024, 0, 0};
        maxnw = 4;
        PRES73("IRECSIZE", 4, irecsize, maxnw, ierr);
    }
    for_each_record(
        g_model_size,
        [&](std::string_view name, std::span<const float> w) {
            maxnw = kMaxWords;
            PRES73(name, int(w.size()), w, maxnw, ierr);
            if (ierr < 0) std::abort();
        },
        [](std::string_view name, std::initializer_list<int> itab, int ntab) {
            if (PTAB73(name, std::span<const int>(itab.begin(), itab.size()), ntab) < 0) std::abort();
        });
    if (recio::close(kOut) != 0) std::abort();
}

const std::string& kif_file() {
    static const std::string path = [] {
        std::string p = scratch().file("model.kif");
        write_model(p, true);
        return p;
    }();
    return path;
}

const std::string& kiu_file() {
    static const std::string path = [] {
        std::string p = scratch().file("model.kiu");
        write_model(p, false);
        return p;
    }();
    return path;
}

using bench::read_all;

// ---- Interface file reader and writer ----------------------------------------

void BM_KifWrite(benchmark::State& state) {
    const std::string path = scratch().file("write.kif");
    for (auto _ : state) write_model(path, true);
    set_counters(state, double(record_count(g_model_size)), file_bytes(path));
    std::filesystem::remove(path);
}

void BM_KifRead(benchmark::State& state) {
    const std::string& path = kif_file();
    long n = 0;
    for (auto _ : state) {
        open_kin();
        open_unit(kIn, path, false, true);
        select(kIn, "FORMATTED", kKin, "KULMEX");
        n = read_all(false);
        if (recio::close(kIn) != 0) std::abort();
    }
    set_counters(state, double(n), file_bytes(path));
}

void BM_KiuWrite(benchmark::State& state) {
    const std::string path = scratch().file("write.kiu");
    for (auto _ : state) write_model(path, false);
    set_counters(state, double(record_count(g_model_size)), file_bytes(path));
    std::filesystem::remove(path);
}

void BM_KiuRead(benchmark::State& state) {
    const std::string& path = kiu_file();
    long n = 0;
    for (auto _ : state) {
        open_kin();
        open_unit(kIn, path, false, false);
        select(kIn, "UNFORMATTED", kKin, "KULMEX");
        n = read_all(false);
        if (recio::close(kIn) != 0) std::abort();
    }
    set_counters(state, double(n), file_bytes(path));
}

// ---- Working file --------------------------------------------------------------

// The formatted file PATH read into a new working file in each round.
void put_into_kin(benchmark::State& state, const std::string& path) {
    long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open_kin();
        state.ResumeTiming();
        open_unit(kIn, path, false, true);
        select(kIn, "FORMATTED", kKin, "KULMEX");
        n = read_all(true);
        if (recio::close(kIn) != 0) std::abort();
        select(kKin, "KULMEX", kKin, "KULMEX");  // completes the tables
    }
    set_counters(state, double(n), file_bytes(path));
}

void BM_KinPut(benchmark::State& state) { put_into_kin(state, kif_file()); }

// A formatted file of N nodes with two result cases of RVNODDIS behind a
// table definition of 2 cases and 100 nodes: fewer than the file holds.
std::string short_definition_file(long n) {
    const std::string file = "short" + std::to_string(n) + ".kif";
    const std::string path = scratch().file(file.c_str());
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    const auto line = [f](const char* name, std::initializer_list<double> v) {
        std::fprintf(f, "%-8s", name);
        for (double x : v) std::fprintf(f, "%16.8E", x);
        std::fputc('\n', f);
    };
    line("IDENT", {1, 1, 0, 0});
    for (long i = 1; i <= n; ++i) line("GNODE", {double(i), double(i), 6, 0});
    for (long i = 1; i <= n; ++i) line("GCOORD", {double(i), 0.5 * double(i), 0.25, 0});
    for (int c = 1; c <= 2; ++c) {
        line("RDRESREF", {8, double(c), 1, 10.0 * c});
        line("", {1, 0, 0, 0});
    }
    line("RDNODRES", {5, 1, 2, 1});
    line("", {2});
    line("RVNODDIS", {-4, 2, 2, 100});
    for (int c = 1; c <= 2; ++c)
        for (long i = 1; i <= n; ++i) {
            line("RVNODDIS", {7, double(c), double(i), 1});
            line("", {1.0e-4 * double(i % 977), -2.0e-4 * double(c), 3.5e-4});
        }
    line("IEND", {0, 0, 0, 0});
    if (std::fclose(f) != 0) std::abort();
    return path;
}

void BM_KinPutShortDefinition(benchmark::State& state) {
    const std::string path = short_definition_file(state.range(0));
    put_into_kin(state, path);
    std::filesystem::remove(path);
}

void BM_KinWalk(benchmark::State& state) {
    // Walks the working file that KinPut left (made here when run alone).
    const std::string kin = scratch().file("W.KIN");
    if (!std::filesystem::exists(kin)) {
        open_kin();
        open_unit(kIn, kif_file(), false, true);
        select(kIn, "FORMATTED", kKin, "KULMEX");
        read_all(true);
        if (recio::close(kIn) != 0) std::abort();
    }
    select(kKin, "KULMEX", kKin, "KULMEX");
    std::vector<float> v(kMaxWords);
    long n = 0;
    for (auto _ : state) {
        n = 0;
        for (std::string_view group : {"IDENT", "GNODE", "GCOORD", "GELMNT1", "RVNODDIS"}) {
            if (SFIR73(group, 0) != 0) std::abort();
            FixedText name(8, group);
            for (;;) {
                int nw = 0, maxnw = kMaxWords, ierr = 0;
                GREC73(name, nw, v, maxnw, ierr);
                if (ierr == 7303) break;
                if (ierr < 0) std::abort();
                ++n;
                benchmark::DoNotOptimize(v.data());
            }
        }
    }
    set_counters(state, double(n), file_bytes(kif_file()));  // the same data as the formatted file
}

// ---- Bare counterparts ----------------------------------------------------------

// The formatted model's numbers as std::to_chars makes them (width 16, 8
// digits), in the same lines, written in chunks.
void BM_ToChars(benchmark::State& state) {
    const std::string path = scratch().file("tochars.txt");
    double bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string buf;
        buf.reserve(kChunk + 256);
        const auto flush = [&] {
            if (::write(fd, buf.data(), buf.size()) != ssize_t(buf.size())) std::abort();
            bytes += double(buf.size());
            buf.clear();
        };
        for_each_record(
            g_model_size,
            [&](std::string_view name, std::span<const float> w) {
                for (std::size_t i = 0; i < w.size(); i += 4) {
                    buf.append(i == 0 ? name : std::string_view{});
                    buf.append(8 - (i == 0 ? name.size() : 0), ' ');
                    for (std::size_t j = i; j < std::min(w.size(), i + 4); ++j) {
                        char field[32];
                        const auto r = std::to_chars(field, field + sizeof field, w[j], std::chars_format::scientific, 8);
                        const auto len = std::size_t(r.ptr - field);
                        buf.append(16 - std::min<std::size_t>(len, 16), ' ');
                        buf.append(field, len);
                    }
                    buf.push_back('\n');
                }
                if (buf.size() >= kChunk) flush();
            },
            [](std::string_view, std::initializer_list<int>, int) {});
        flush();
        ::close(fd);
    }
    set_counters(state, double(record_count(g_model_size)), bytes / double(state.iterations()));
    std::filesystem::remove(path);
}

// The formatted model file read in chunks and every number field parsed with
// std::from_chars.
void BM_FromChars(benchmark::State& state) {
    const std::string& path = kif_file();
    long lines = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::vector<char> buf(kChunk + 4096);
        std::size_t have = 0;
        float sum = 0;
        lines = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buf.data() + have, kChunk);
            if (got < 0) std::abort();
            have += std::size_t(got);
            std::size_t pos = 0;
            for (;;) {
                const void* nl = std::memchr(buf.data() + pos, '\n', have - pos);
                if (nl == nullptr) break;
                const std::size_t end = std::size_t(static_cast<const char*>(nl) - buf.data());
                ++lines;
                for (std::size_t f = pos + 8; f + 16 <= end; f += 16) {
                    const char* p = buf.data() + f;
                    const char* e = p + 16;
                    while (p < e && *p == ' ') ++p;
                    float v = 0;
                    std::from_chars(p, e, v);
                    sum += v;
                }
                pos = end + 1;
            }
            std::memmove(buf.data(), buf.data() + pos, have - pos);
            have -= pos;
            if (got == 0) break;
        }
        benchmark::DoNotOptimize(sum);
        ::close(fd);
    }
    set_counters(state, double(record_count(g_model_size)), file_bytes(path));
    state.counters["lines"] = double(lines);
}

// As many bytes as the unformatted file holds, written and read in chunks.
void BM_BytesWrite(benchmark::State& state) {
    const double size = file_bytes(kiu_file());
    const std::string path = scratch().file("bytes.bin");
    std::vector<char> buf(kChunk, 'x');
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (double left = size; left > 0; left -= double(kChunk)) {
            const std::size_t n = std::size_t(std::min(left, double(kChunk)));
            if (::write(fd, buf.data(), n) != ssize_t(n)) std::abort();
        }
        ::close(fd);
    }
    set_counters(state, double(record_count(g_model_size)), size);
}

void BM_BytesRead(benchmark::State& state) {
    const std::string& path = kiu_file();
    std::vector<char> buf(kChunk);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        while (::read(fd, buf.data(), buf.size()) > 0) benchmark::DoNotOptimize(buf.data());
        ::close(fd);
    }
    set_counters(state, double(record_count(g_model_size)), file_bytes(path));
}

void register_all() {
    const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    reg("KifWrite_PRES73", BM_KifWrite);
    reg("KifWrite_bare_to_chars", BM_ToChars);
    reg("KifRead_GREC73", BM_KifRead);
    reg("KifRead_bare_from_chars", BM_FromChars);
    reg("KiuWrite_PRES73", BM_KiuWrite);
    reg("KiuWrite_bare_bytes", BM_BytesWrite);
    reg("KiuRead_GREC73", BM_KiuRead);
    reg("KiuRead_bare_bytes", BM_BytesRead);
    reg("KinPut_PRES73", BM_KinPut);
    reg("KinWalk_GREC73", BM_KinWalk);
    benchmark::RegisterBenchmark("KinPutShortDefinition", BM_KinPutShortDefinition)
        ->Arg(20000)
        ->Arg(40000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    // Our own argument first: --model_size=N.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--model_size=")) {
            g_model_size = std::strtol(argv[i] + 13, nullptr, 10);
            if (g_model_size < 1) {
                std::fprintf(stderr, "--model_size wants a positive number of nodes\n");
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::AddCustomContext("model_size", std::to_string(g_model_size) + " nodes, " + std::to_string(g_model_size) +
                                                  " elements, " + std::to_string(kResultCases) + " result cases");
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    {
        // Close what the toolkit holds before the scratch folder goes.
        (void)CLOS73(kKin);  // at the end of the run: nothing more to measure
        if (recio::close(kPrintUnit) != 0) std::abort();
    }
    return 0;
}
