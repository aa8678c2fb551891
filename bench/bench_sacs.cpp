// CONVERT SACS-TO-FEM on a generated jacket: a lattice of joints (four-
// character names, so the names are text), legs, braces and beams between
// neighbours in four groups (one of two segments), a support row, two load
// cases of joint loads and uniform member loads, and two combinations; the
// model, its .FEM file and the side files in a scratch folder of TMPDIR.
//
//   Convert   the whole conversion (scan, parsers, build, .FEM and side
//             files, the .FEM read back for the .CMB file), the first one
//             of the process
//   ReadFem   the .FEM file it wrote walked with GREC73, as READ does
//   Ratio     the target in one run: conversion and READ of its .FEM in
//             turn, three times, the best of each; speed_ratio = READ time
//             / conversion time (wall clock), cpu_speed_ratio the same by
//             processor time (steadier on a loaded machine), to be at least
//             target_ratio = 1/3; printed as a line too. Then the bare
//             parse of the model's numbers (from_chars over the fixed
//             fields of its JOINT, MEMBER, GRUP and LOAD cards), the best
//             of three: bare_ratio = bare time / conversion time (the
//             conversion's MB/s of the model file over the bare parse's),
//             cpu_bare_ratio by processor time; printed with the target
//   ManyGroups/N  the whole conversion of a chain of N members, each of a
//             group of its own (N distinct GRUP names, one tube size): the
//             member sets of the .FEM file, one set per group, must cost
//             no more than the members themselves: the time grows with N,
//             not with N squared
// Counters: joints_per_second, items_per_second (records/s of ReadFem),
// maxrss_MB (the process's peak resident size so far).
//
// Size: --model_size=N joints (default 100000; about three members a
// joint), e.g. bench_sacs --model_size=10000 for a quick run.
// --out_dir=FOLDER keeps the model and every output there (to compare the
// outputs of two builds byte for byte).
//
// Measured at the default size (RelWithDebInfo, the 8-core machine
// at a load of 12-20, the converter before and after its rows were made
// lean run in turn within minutes; +-30 %), 285 660 members:
//                                 before              after
//   Convert, first of a process   4.3 s (22 600 j/s)  1.7 s (56 000 j/s)
//   Ratio: conversion (best)      1.41 s (69 000 j/s) 0.75 s (130 000 j/s)
//          READ of its .FEM       0.39 s              0.40 s
//          speed ratio            0.28                0.53 (processor 0.54)
//   peak memory                   211 MB              103 MB
// The target holds for a conversion in a running program (Ratio); the very
// first conversion of a process is slower by the first touch of its ~100 MB
// of fresh memory (page faults cost much on this machine) and stays at about
// a quarter of READ there. What is left: the member rows and their geometry
// (about 290 bytes a member) and the .FEM text itself (164 MB written, and
// read back for the .CMB file).
//
// ManyGroups, RelWithDebInfo, the same machine, the member sets written with
// a pass over the members per group and then in one pass (the time of the
// whole conversion; 24,998 groups took 7.3 s on another machine of the
// kind):
//                                 before              after
//   ManyGroups/5000               0.20 s              0.14 s
//   ManyGroups/25000              2.75 s              0.29 s
//
// The conversion beside the bare parse of its numbers (Release, pinned to
// two cores, load 5, this tree and main (4628147) in turn, two runs each;
// the conversion code is the same in both): model file 9.6 MB; conversion
// 0.61-0.80 s wall, 0.46-0.64 s processor (main 0.83-0.92 s, 0.66-0.73
// s); bare parse 0.014-0.019 s (520-690 MB/s); bare_ratio 0.023 wall,
// 0.029-0.030 processor: the target 1/3 is NOT met, by a factor of
// eleven to fifteen. It cannot be met by making the parse faster: from a
// 9.6 MB model the conversion writes a 164 MB .FEM file, a 26 MB .JNL
// and a 4.6 MB .CMB file and reads its .FEM back; the formatting of the
// .FEM's numbers alone, at the rate of a bare to_chars (bench_patran's
// BareToChars, 170 MB/s), takes about 1 s, seventy times the bare parse.
// Of the conversion itself, the member cards (parse, look-up of their
// joints, member list lines) are about a third, first touches of fresh
// memory a fifth, the .FEM writers most of the rest.
// Peak resident memory of Convert (first of a process) by model size,
// 25000 / 50000 / 100000 / 200000 joints (70,644 to 575,244 members):
// 32 / 56 / 104 / 199 MB, about ten times the model file: the conversion
// holds the model's tables (about 330 bytes a member with its geometry),
// so its memory grows with the model, not flat.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/checktime.h"
#include "bench/toolkit.h"
#include "convert/sacs/internal/model.h"
#include "services/census.h"
#include "convert/sacs/sacs.h"
#include "platform/recio.h"

namespace {

using namespace brx;

long g_model_size = 100000;
std::string g_out_dir;  // --out_dir: the model and its outputs kept there

// The scratch folder, or the folder of --out_dir (created, left in place).
struct Folder {
    std::filesystem::path dir;
    std::string file(const char* name) const { return (dir / name).string(); }
};

const Folder& scratch() {
    static bench::Scratch s;
    static const Folder f = [] {
        if (g_out_dir.empty()) return Folder{s.dir};
        std::filesystem::create_directories(g_out_dir);
        return Folder{std::filesystem::absolute(g_out_dir)};
    }();
    return f;
}

double maxrss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::string put(std::string line, int col, const std::string& text) {
    if (line.size() < static_cast<std::size_t>(col - 1) + text.size())
        line.resize(static_cast<std::size_t>(col - 1) + text.size(), ' ');
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    return line;
}

std::string f7(double v) {
    char b[16];
    std::snprintf(b, sizeof b, "%7.2f", v);
    return b;
}

// Joint k (from 0) as four characters: a letter, then base 36.
std::string joint(long k) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(4, '0');
    s[0] = static_cast<char>('A' + (k / (36 * 36 * 36)) % 26);
    for (int i = 3; i >= 1; --i) {
        s[static_cast<std::size_t>(i)] = digits[k % 36];
        k /= 36;
    }
    return s;
}

struct Jacket {
    long joints = 0, members = 0;
};

// The model file jacket.INP; the lattice is nx x ny x nz with nx = ny.
Jacket write_model(const std::string& path, long njoints) {
    const long nz = std::max(2L, static_cast<long>(std::cbrt(static_cast<double>(njoints))));
    const long nxy = std::max(2L, static_cast<long>(std::sqrt(static_cast<double>(njoints / nz))));
    std::ofstream out(path);
    Jacket j;
    out << "OPTIONS      MN\n";
    out << "LDOPT           "
        << "  1.0250  7.8490  100.00   80.00    MN\n";
    out << "GRUP\n";
    auto grup = [&](const std::string& name, const std::string& od, const std::string& wt, const std::string& len) {
        std::string l = put("GRUP", 6, name);
        l = put(l, 18, od);
        l = put(l, 24, wt);
        l = put(l, 31, "21.00");
        l = put(l, 36, " 8.00");
        l = put(l, 41, "35.50");
        l = put(l, 71, "  7.85");
        if (!len.empty()) l = put(l, 77, len);
        out << l << "\n";
    };
    grup("LEG", " 80.00", " 3.000", "");
    grup("BRC", " 40.00", " 1.500", "");
    grup("BRC", " 35.00", " 1.200", "1.00");
    grup("BM1", " 30.00", " 1.000", "");
    out << "MEMBER\n";
    auto id = [&](long x, long y, long z) { return (z * nxy + y) * nxy + x; };
    auto member = [&](long a, long b, const char* group) {
        std::string l = put("MEMBER", 8, joint(a));
        l = put(l, 12, joint(b));
        out << put(l, 17, group) << "\n";
        ++j.members;
    };
    for (long z = 0; z < nz; ++z)
        for (long y = 0; y < nxy; ++y)
            for (long x = 0; x < nxy; ++x) {
                if (z + 1 < nz) member(id(x, y, z), id(x, y, z + 1), "LEG");
                if (x + 1 < nxy) member(id(x, y, z), id(x + 1, y, z), (x + z) % 7 == 0 ? "BRC" : "BM1");
                if (y + 1 < nxy) member(id(x, y, z), id(x, y + 1, z), "BM1");
            }
    out << "JOINT\n";
    for (long z = 0; z < nz; ++z)
        for (long y = 0; y < nxy; ++y)
            for (long x = 0; x < nxy; ++x) {
                std::string l = put("JOINT", 7, joint(id(x, y, z)));
                l = put(l, 12, f7(static_cast<double>(x) * 10.0));
                l = put(l, 19, f7(static_cast<double>(y) * 10.0));
                l = put(l, 26, f7(static_cast<double>(z) * 10.0 - 100.0));
                if (z == 0) l = put(l, 55, "111111");
                out << l << "\n";
                ++j.joints;
            }
    out << "LOAD\n";
    for (int c = 1; c <= 2; ++c) {
        out << "LOADCN" << c << "\n";
        for (long y = 0; y < nxy; ++y)
            for (long x = 0; x < nxy; ++x) {
                std::string l = put("LOAD", 6, "Z");
                l = put(l, 8, joint(id(x, y, nz - 1)));
                l = put(l, 17, f7(-10.0 * c));
                l = put(l, 61, "GLOB");
                out << put(l, 66, "JOIN") << "\n";
                if (x + 1 < nxy) {
                    std::string m = put("LOAD", 6, "X");
                    m = put(m, 8, joint(id(x, y, nz - 1)));
                    m = put(m, 12, joint(id(x + 1, y, nz - 1)));
                    m = put(m, 24, f7(2.0));
                    m = put(m, 38, f7(2.0));
                    m = put(m, 61, "GLOB");
                    out << put(m, 66, "UNIF") << "\n";
                }
            }
    }
    out << "LDCOMB\n";
    out << "LDCOMB  1 150.00  1  90.00  2\n";
    out << "LDCOMB  2 100.00  1 100.00  2\n";
    out << "END\n";
    return j;
}

const Jacket& jacket() {
    static const Jacket j = write_model(scratch().file("jacket.INP"), g_model_size);
    return j;
}

int convert_once() {
    if (::chdir(scratch().dir.c_str()) != 0) std::abort();
    sacs::ConvertRequest rq;
    rq.model = "jacket";
    rq.work_size = 4 * static_cast<int>(g_model_size) + 1000;
    return sacs::convert_model(rq);
}

void BM_Convert(benchmark::State& state) {
    const Jacket& j = jacket();
    bench::start_toolkit(scratch().dir);
    for (auto _ : state)
        if (convert_once() != sacs::kConversionDone) std::abort();
    state.counters["joints_per_second"] =
        benchmark::Counter(static_cast<double>(j.joints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["members"] = static_cast<double>(j.members);
    state.counters["maxrss_MB"] = maxrss_mb();
}

// The records of the .FEM file as its writer handed them to the ledger:
// each name with the numbers of its lines (a text record's text lines
// passed over).
std::vector<std::pair<std::string, std::vector<double>>> fem_records(const std::string& path) {
    std::vector<std::pair<std::string, std::vector<double>>> out;
    std::ifstream in(path);
    bool text = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            std::string name = line.substr(0, std::min<std::size_t>(8, line.size()));
            name.erase(name.find_last_not_of(' ') + 1);
            text = name.starts_with("TD") || name == "DATE" || name == "TEXT";
            out.push_back({name, {}});
        } else if (text || out.empty()) {
            continue;
        }
        for (std::size_t at = 8; at + 16 <= line.size(); at += 16) {
            double v = 0;
            const char* b = line.data() + at;
            while (*b == ' ') ++b;
            std::from_chars(b, line.data() + at + 16, v);
            out.back().second.push_back(v);
        }
    }
    return out;
}

// CONVERT SACS-TO-FEM, and the census of its .FEM file (the ledger its
// writer feeds as it writes each record): the conversion's processor time
// (command_s), and that of the ledger alone (check_s), fed the same records
// (read from the file beforehand, not timed) and settled; check_share
// their ratio.
void BM_ConvertCheck(benchmark::State& state) {
    jacket();
    bench::start_toolkit(scratch().dir);
    for (auto _ : state) {
        double c0 = bench::cpu_seconds();
        if (convert_once() != sacs::kConversionDone) std::abort();
        const double command = bench::cpu_seconds() - c0;
        const auto records = fem_records(scratch().file("T1.FEM"));
        c0 = bench::cpu_seconds();
        FileLedger ledger(sacs::detail::fem_census_rules());
        for (const auto& [name, values] : records) ledger.written(name, values);
        const OutputCensus census = ledger.census(CensusReferences::kChecked);
        const double check = bench::cpu_seconds() - c0;
        if (!census.unresolved_references().empty()) state.SkipWithError(census.unresolved_references()[0].first.c_str());
        state.counters["command_s"] = command;
        state.counters["check_s"] = check;
        state.counters["check_share"] = check / command;
    }
    state.counters["maxrss_MB"] = maxrss_mb();
}

// READ of the .FEM file the conversion wrote: its records (GREC73).
long read_fem_once() {
    const std::string fem = scratch().file("T1.FEM");
    bench::open_kin(scratch().dir);
    bench::open_unit(bench::kIn, fem, false, true);
    bench::select(bench::kIn, "FORMATTED", bench::kKin, "KULMEX");
    const long n = bench::read_all(false);
    if (recio::close(bench::kIn) != 0) std::abort();
    return n;
}

// The wall-clock and the processor seconds (user and system) of RUN: on a
// loaded machine the processor time is the steadier figure.
struct Seconds {
    double wall = 1e30, cpu = 1e30;
};

Seconds seconds_of(auto&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = bench::cpu_seconds();
    run();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), bench::cpu_seconds() - c0};
}

void keep_best(Seconds& best, const Seconds& s) {
    best.wall = std::min(best.wall, s.wall);
    best.cpu = std::min(best.cpu, s.cpu);
}

void BM_ReadFem(benchmark::State& state) {
    (void)jacket();
    bench::start_toolkit(scratch().dir);
    const std::string fem = scratch().file("T1.FEM");
    if (!std::filesystem::exists(fem) && convert_once() != sacs::kConversionDone) std::abort();
    long n = 0;
    for (auto _ : state) n = read_fem_once();
    state.counters["items_per_second"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["joints_per_second"] =
        benchmark::Counter(static_cast<double>(jacket().joints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["maxrss_MB"] = maxrss_mb();
}

// The bare parse of the model's numbers: the model file in memory, each
// card taken by its name, and std::from_chars over the fixed fields the
// converter reads of it: the six coordinates of a JOINT card, the option,
// the twelve release columns, the chord and the density of a MEMBER card,
// the nine numbers of a GRUP card, the six values of a LOAD line. A field
// of blanks is 0; blanks around a number are skipped.
struct BareModel {
    std::string text;
    BareModel() {
        std::ifstream in(scratch().file("jacket.INP"), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (text.empty()) std::abort();
    }
};

template <typename T>
T bare_field(std::string_view card, std::size_t col, std::size_t width) {
    if (card.size() < col) return T{};
    std::string_view f = card.substr(col - 1, width);
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    T v{};
    std::from_chars(f.data(), f.data() + f.size(), v);
    return v;
}

double bare_parse(const std::string& text) {
    double sum = 0;
    int ints = 0;
    enum class Family { kNone, kJoint, kMember, kGroup, kLoad } family = Family::kNone;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view card(text.data() + at, end - at);
        at = end + 1;
        if (card.size() <= 6 || card.find_first_not_of(' ', 6) == std::string_view::npos) {
            // A family header: the cards after it are of its kind.
            family = card.starts_with("JOINT")    ? Family::kJoint
                     : card.starts_with("MEMBER") ? Family::kMember
                     : card.starts_with("GRUP")   ? Family::kGroup
                     : card.starts_with("LOAD")   ? Family::kLoad
                                                  : Family::kNone;
            continue;
        }
        switch (family) {
        case Family::kJoint:
            for (std::size_t k = 0; k < 6; ++k) sum += bare_field<double>(card, 12 + 7 * k, 7);
            break;
        case Family::kMember:
            ints += bare_field<int>(card, 7, 1);
            for (std::size_t k = 0; k < 12; ++k) ints += bare_field<int>(card, 23 + k, 1);
            sum += bare_field<double>(card, 36, 6) + bare_field<double>(card, 65, 6);
            break;
        case Family::kGroup:
            for (const auto& [c, w] : {std::pair<std::size_t, std::size_t>{18, 6}, {24, 6}, {31, 5}, {36, 5}, {41, 5},
                                       {46, 2}, {65, 5}, {71, 6}, {77, 4}})
                sum += bare_field<double>(card, c, w);
            break;
        case Family::kLoad:
            if (card.starts_with("LOADCN")) break;
            for (std::size_t c : {17, 24, 31, 38, 46, 53}) sum += bare_field<double>(card, c, 7);
            break;
        case Family::kNone: break;
        }
    }
    return sum + ints;
}

// The target in one run: conversion and READ of its .FEM file taken in
// turn, then the bare parse of the model's numbers, the best time of each;
// speed_ratio is the conversion's speed over READ's (READ time / conversion
// time), bare_ratio its speed over the bare parse's (bare time / conversion
// time), each to be at least target_ratio.
void BM_Ratio(benchmark::State& state) {
    const Jacket& j = jacket();
    bench::start_toolkit(scratch().dir);
    Seconds convert_s, read_s, bare_s;
    long n = 0;
    for (auto _ : state) {
        keep_best(convert_s, seconds_of([] {
                      if (convert_once() != sacs::kConversionDone) std::abort();
                  }));
        keep_best(read_s, seconds_of([&] { n = read_fem_once(); }));
    }
    benchmark::DoNotOptimize(n);
    // The bare parse after the conversions: the model text held beside
    // them would change where the conversion's memory comes from (fresh
    // pages cost much on a loaded machine) and so its time.
    double mb = 0;
    {
        const BareModel bare;
        mb = static_cast<double>(bare.text.size()) / 1e6;
        double sum = 0;
        for (int k = 0; k < 3; ++k) keep_best(bare_s, seconds_of([&] { sum += bare_parse(bare.text); }));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["model_MB"] = mb;
    state.counters["bare_s"] = bare_s.wall;
    state.counters["bare_cpu_s"] = bare_s.cpu;
    state.counters["bare_ratio"] = bare_s.wall / convert_s.wall;
    state.counters["cpu_bare_ratio"] = bare_s.cpu / convert_s.cpu;
    state.counters["convert_s"] = convert_s.wall;
    state.counters["read_s"] = read_s.wall;
    state.counters["speed_ratio"] = read_s.wall / convert_s.wall;
    state.counters["convert_cpu_s"] = convert_s.cpu;
    state.counters["read_cpu_s"] = read_s.cpu;
    state.counters["cpu_speed_ratio"] = read_s.cpu / convert_s.cpu;
    state.counters["target_ratio"] = 1.0 / 3.0;
    state.counters["joints_per_second"] = static_cast<double>(j.joints) / convert_s.wall;
    state.counters["maxrss_MB"] = maxrss_mb();
    for (const auto& [what, c, r] :
         {std::tuple{"wall clock", convert_s.wall, read_s.wall}, std::tuple{"processor", convert_s.cpu, read_s.cpu}})
        std::printf(
            "%-10s: conversion %.3f s (%.0f joints/s), READ of its .FEM %.3f s: speed ratio %.3f (target >= "
            "0.333) %s\n",
            what, c, static_cast<double>(j.joints) / c, r, r / c, r / c >= 1.0 / 3.0 ? "met" : "NOT MET");
    for (const auto& [what, c, b] :
         {std::tuple{"wall clock", convert_s.wall, bare_s.wall}, std::tuple{"processor", convert_s.cpu, bare_s.cpu}})
        std::printf(
            "%-10s: model file %.1f MB, conversion %.1f MB/s, bare parse of its numbers %.1f MB/s (%.4f s): ratio "
            "%.3f (target >= 0.333) %s\n",
            what, mb, mb / c, mb / b, b, b / c, b / c >= 1.0 / 3.0 ? "met" : "NOT MET");
}

// The model groups.INP: N tube groups of distinct three-character names and
// a chain of N members, member k of group k.
void write_groups_model(const std::string& path, long n) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto group = [&](long k) { return std::string{digits[(k / 1296) % 36], digits[(k / 36) % 36], digits[k % 36]}; };
    std::ofstream out(path);
    out << "OPTIONS      MN\n";
    out << "GRUP\n";
    for (long k = 0; k < n; ++k) {
        std::string l = put("GRUP", 6, group(k));
        l = put(l, 18, " 30.00");
        l = put(l, 24, " 1.000");
        l = put(l, 31, "21.00");
        l = put(l, 36, " 8.00");
        l = put(l, 41, "35.50");
        out << put(l, 71, "  7.85") << "\n";
    }
    out << "MEMBER\n";
    for (long k = 0; k < n; ++k) {
        std::string l = put("MEMBER", 8, joint(k));
        l = put(l, 12, joint(k + 1));
        out << put(l, 17, group(k)) << "\n";
    }
    out << "JOINT\n";
    for (long k = 0; k <= n; ++k) {
        std::string l = put("JOINT", 7, joint(k));
        out << put(l, 12, f7(static_cast<double>(k))) << "\n";
    }
    out << "END\n";
}

void BM_ManyGroups(benchmark::State& state) {
    const long n = state.range(0);
    const std::string name = "groups" + std::to_string(n);
    write_groups_model(scratch().file((name + ".INP").c_str()), n);
    bench::start_toolkit(scratch().dir);
    if (::chdir(scratch().dir.c_str()) != 0) std::abort();
    for (auto _ : state) {
        sacs::ConvertRequest rq;
        rq.model = name;
        rq.work_size = static_cast<int>(n) + 1000;
        if (sacs::convert_model(rq) != sacs::kConversionDone) std::abort();
    }
    state.counters["groups"] = static_cast<double>(n);
    state.counters["groups_per_second"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["maxrss_MB"] = maxrss_mb();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model_size=", 13) == 0) {
            g_model_size = std::max(8L, std::atol(argv[i] + 13));
            continue;
        }
        if (std::strncmp(argv[i], "--out_dir=", 10) == 0) {
            g_out_dir = argv[i] + 10;
            continue;
        }
        rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RegisterBenchmark("Convert", BM_Convert)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("ConvertCheck", BM_ConvertCheck)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("ReadFem", BM_ReadFem)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Ratio", BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("ManyGroups", BM_ManyGroups)
        ->Unit(benchmark::kMillisecond)
        ->Arg(5000)
        ->Arg(25000)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
