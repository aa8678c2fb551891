// READ KIF-FORMATTED of one open-ended record of 250,000 and of 1,000,000
// continuation lines, as a user runs it: the program binary in batch on a
// file of that one record (a scratch working file, the whole process timed,
// start-up and exit included, best of the rounds). The record is put with
// its first buffer of words and grows piece after piece, each piece moving
// it to a longer area.
//
// Beside each, in the same rounds, the same lines as records of 1,000 lines
// each (the same numbers, the same file size, no record longer than a
// thousand lines): the time per line a READ takes when nothing grows long.
//
// Counters: seconds, us_per_line, MBps, peak_MB (the run's peak resident
// size), ratio_to_short_records (the long record's time over the short
// records'), and on the 1M case ratio_to_250k (1M's time over 250k's: 4 when
// the time is linear in the record's size) with its target 4.5 and met (1
// when reached).
//
// Measured in one run, back to back (Release, the 8-core machine,
// load 9 to 10, best of three; before = the program as it was on main on 15
// December, swapped in for the run):
//                              before                after
//   250k lines, READ           0.378 s  (48 MB/s)    0.148 s  (123 MB/s)
//   1M lines, READ             5.200 s  (14 MB/s)    0.333 s  (219 MB/s)
//   ratio 1M / 250k            13.8                  2.25     (target 4.5: met)
//   the same lines as records
//   of 1,000 lines: 1M         0.197 s               0.236 s
//   peak MB, 250k / 1M         26 / 61               31 / 77
// Where the time went before: every piece copied the whole record so far to
// its new area (memmove and the data store's writes, three quarters of the
// samples at 1M). Now the moves are noted and the words written once when
// the record ends; the working file is byte for byte the same (it holds the
// copies the moves left behind, about three times the record). What is
// left: the page faults of the data store's buffers and of the held words
// (the record once, 16 MB at 1M: the rise in peak memory), the number
// parsing. The time per line at 1M is below that at 250k: the start-up of
// the process weighs less.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/toolkit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr long kSmall = 250'000;
constexpr long kLarge = 1'000'000;
constexpr long kShortRecordLines = 1000;

fs::path program() {
    std::array<char, 4096> exe{};
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    return fs::path(std::string(exe.data(), n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path().parent_path() /
           "app" / "brendax";
}

brx::bench::Scratch& scratch() {
    static brx::bench::Scratch s;
    return s;
}

void field(std::string& out, double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%16.8E", v);
    out.append(b, 16);
}

// LINES continuation lines of numbers, in one open-ended record (GCOORD,
// reference 1) or in records of kShortRecordLines lines each.
void write_file(const std::string& path, long lines, bool one_record) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    std::string buf;
    auto head = [&](long ref) {
        buf += "GCOORD  ";
        field(buf, double(ref));
        field(buf, 0.5);
        field(buf, -0.25);
        field(buf, 0.125);
        buf += '\n';
    };
    buf += "IDENT   ";
    for (double v : {1.0, 1.0, 0.0, 0.0}) field(buf, v);
    buf += '\n';
    for (long l = 0; l < lines; ++l) {
        if (one_record ? l == 0 : l % kShortRecordLines == 0) head(one_record ? 1 : l / kShortRecordLines + 1);
        buf += "        ";
        for (int j = 0; j < 4; ++j) field(buf, double(l) * 0.5 + j * 0.25);
        buf += '\n';
        if (buf.size() > (1u << 20)) {
            std::fwrite(buf.data(), 1, buf.size(), f);
            buf.clear();
        }
    }
    buf += "IEND                1.00            0.00            0.00            0.00\n";
    buf += "IEND                2.00            0.00            0.00            0.00\n";
    std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
}

struct Run {
    double seconds = 0;
    double peak_mb = 0;
    bool ok = true;
};

// One session READing NAME.KIF into a scratch working file: wall time and
// peak resident size of the process.
Run read_session(const std::string& name) {
    const fs::path dir = scratch().dir;
    const std::string jnl = "r" + name;
    if (std::FILE* f = std::fopen((dir / (jnl + ".JNL")).c_str(), "w")) {
        std::fprintf(f, " READ KIF-FORMATTED ' ' %s ALL\n", name.c_str());
        std::fclose(f);
    }
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("w" + name + ".", 0) == 0) fs::remove(e.path());
    const std::string cmd = "cd '" + dir.string() + "' && exec '" + program().string() + "' /NAME=w" + name +
                            " /FORCED-EXIT /COMMAND=" + jnl + " > " + name + ".txt 2>&1";
    Run r;
    ::sync();
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid) std::abort();
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peak_mb = double(ru.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

struct Case {
    const char* name;
    long lines;
    bool one_record;
    Run best;
    double mb = 0;
};

struct Results {
    std::array<Case, 4> cases{{
        {"long250k", kSmall, true, {}},
        {"short250k", kSmall, false, {}},
        {"long1m", kLarge, true, {}},
        {"short1m", kLarge, false, {}},
    }};
    bool ok = true;
};

const Results& results() {
    static const Results r = [] {
        Results res;
        for (Case& c : res.cases) {
            const std::string path = scratch().file((std::string(c.name) + ".KIF").c_str());
            write_file(path, c.lines, c.one_record);
            c.mb = double(fs::file_size(path)) / 1.0e6;
        }
        for (int k = 0; k < kRounds; ++k)
            for (Case& c : res.cases) {
                const Run run = read_session(c.name);
                res.ok = res.ok && run.ok;
                if (c.best.seconds == 0 || run.seconds < c.best.seconds) c.best.seconds = run.seconds;
                c.best.peak_mb = std::max(c.best.peak_mb, run.peak_mb);
            }
        return res;
    }();
    return r;
}

void report(benchmark::State& state, std::size_t k) {
    const Results& r = results();
    const Case& c = r.cases[k];
    for (auto _ : state) state.SetIterationTime(c.best.seconds);
    if (!r.ok) {
        state.SkipWithError("a READ session failed: see its .txt in the scratch folder");
        return;
    }
    const Case& shorter = r.cases[k + 1];
    state.counters["seconds"] = c.best.seconds;
    state.counters["us_per_line"] = c.best.seconds / double(c.lines) * 1.0e6;
    state.counters["MBps"] = c.mb / c.best.seconds;
    state.counters["peak_MB"] = c.best.peak_mb;
    state.counters["short_records_seconds"] = shorter.best.seconds;
    state.counters["ratio_to_short_records"] = c.best.seconds / shorter.best.seconds;
    if (c.lines == kLarge) {
        const double ratio = c.best.seconds / r.cases[0].best.seconds;
        state.counters["ratio_to_250k"] = ratio;
        state.counters["target"] = 4.5;
        state.counters["met"] = ratio <= 4.5 ? 1 : 0;
    }
}

void BM_ReadLongOpenEndedRecord250k(benchmark::State& state) { report(state, 0); }
void BM_ReadLongOpenEndedRecord1M(benchmark::State& state) { report(state, 2); }

}  // namespace

BENCHMARK(BM_ReadLongOpenEndedRecord250k)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLongOpenEndedRecord1M)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
