// Reading a command input file of 100,000 command lines through the command
// input library: every line is shown, taken apart into a menu choice, an
// alternative, an integer, a real and a text, rebuilt in full and journaled.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/runenv.h"
#include "cmdinput/cmdinput.h"
#include "platform/recio.h"

namespace {

// Times the command input library on a generated command file. Files writes the input into a
// temporary directory; each iteration resets the library, connects the output, journal and command
// units, and parses line after line until EXIT. Each unit is opened before its number is handed to
// the library.
constexpr int kLines = 100000;
constexpr std::string_view kMenu[] = {"TEST-COMMAND", "EXIT"};
constexpr std::string_view kAlternatives[] = {"ALPHA", "BETA-GAMMA", "BETA-DELTA"};

struct Files {
    std::filesystem::path dir;
    std::string commands, journal;
    Files() {
        std::string templ = (std::filesystem::temp_directory_path() / "brxbenchXXXXXX").string();
        // mkdtemp replaces the X's in place, so dir may be taken from templ only after this call.
        if (!::mkdtemp(templ.data())) std::abort();
        dir = templ;
        commands = (dir / "commands.jnl").string();
        journal = (dir / "journal.jnl").string();
        std::ofstream out(commands);
        // 99,999 command lines plus EXIT make kLines. The names are abbreviated: b-g fits
        // BETA-GAMMA but not BETA-DELTA.
        for (int k = 0; k < kLines - 1; ++k) out << " te b-g " << k << " 2.5 'SOME TEXT'\n";
        out << "EXIT\n";
    }
    ~Files() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void open_unit(int unit, const std::string& file, brx::recio::OpenStatus status, brx::recio::Action action) {
    brx::recio::OpenSpec spec;
    spec.file = file;
    spec.status = status;
    spec.action = action;
    if (brx::recio::open(unit, spec) != 0) std::abort();
}

void BM_CommandInputFile(benchmark::State& state) {
    // Static, so the input is written once, outside the timed loop, and removed at program exit.
    static Files files;
    using brx::recio::Action;
    using brx::recio::OpenStatus;
    std::int64_t lines = 0;
    for (auto _ : state) {
        brx::reset_platform();
        brx::reset_base();
        // Output goes to the null device, which keeps terminal speed out of the timing.
        open_unit(6, "/dev/null", OpenStatus::Old, Action::ReadWrite);
        int nstars = 3, mstaru = 2;
        brx::MELDOR(6, nstars, mstaru);
        brx::NITINP(3, 2147482624, 5, 6);
        open_unit(28, files.journal, OpenStatus::Replace, Action::ReadWrite);
        brx::LOGUNI(28);
        open_unit(29, files.commands, OpenStatus::Old, Action::Read);
        brx::CIFUNI(29, kLines + 1);
        for (;;) {
            brx::LOGON();
            int command = 0, alternative = 0, number = 0, nchar = 0;
            float real = 0;
            brx::FixedText text(40);
            brx::NXTCOM(command, "#", kMenu);
            // TRMNAT is asked after every read; when it is true the rest of the line is dropped
            // and the loop starts again at LOGON, without PUTLOG.
            if (brx::TRMNAT()) continue;
            ++lines;
            // Choices count from 1, so TEST-COMMAND goes on and EXIT leaves the loop, already
            // counted in lines.
            if (command != 1) break;
            brx::NXTALT(alternative, 1, "ALTERNATIVE", kAlternatives);
            if (brx::TRMNAT()) continue;
            brx::NXTINT(number, 10, "NUMBER");
            if (brx::TRMNAT()) continue;
            brx::NXTREA(real, 2.5f, "REAL");
            if (brx::TRMNAT()) continue;
            brx::NXTTXT(text, nchar, "HELLO", "TEXT");
            if (brx::TRMNAT()) continue;
            brx::PUTLOG();
            benchmark::DoNotOptimize(number);
        }
        brx::LOGCLS();
        if (brx::recio::close(28) != 0) std::abort();
    }
    state.counters["lines_per_second"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    brx::reset_platform();
}
BENCHMARK(BM_CommandInputFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
