// The message window's side of a run that talks a lot: 24,000 message
// lines (what 3,000 PRINT SUPERELEMENTS of a command input file put out)
// through shell_msgwin_put into the message window, the window's events
// taken every 50 ms in between as a long command's abort test takes them,
// and at the end until the window has laid out and shown its last lines.
// Reports the processor time of the whole run of lines (user and system
// time of the process, the window system's work in the process included)
// and per line.
//
//   BM_MessageWindowUnderXvfb   the GTK message window on a private Xvfb
//       (the module brendax-gtk.so beside the program). Target: the 24,000
//       lines in under 1 s of processor time. Without Xvfb or the module
//       the run says so and skips.
//   BM_MessageWindowOffscreen   the same lines into the offscreen backend:
//       the shell's own part (the record's text, its cut at 30,000
//       characters).
//   BM_CommandFileRun/pick, /line   the program itself (build/app/brendax)
//       running a command input file of 3,000 PRINT SUPERELEMENTS (24,000
//       message lines) to EXIT in the picking interface on the private Xvfb
//       and at the line interface: the processor time of each whole process
//       (start-up included). The window's side is the first less the
//       second. Target: under 1 s.
//
// The window keeps the last 30,000 characters: every line is appended in
// place and the oldest half is cut in one step when the limit is reached,
// so a line costs in proportion to the line, not to what the window holds.
// Figures (RelWithDebInfo, pinned to two cores of a loaded machine, runs of
// both trees in turn): under Xvfb 0.10-0.16 s, 4-6 us a line; the tree
// 8573695, which handed the window its whole text at every line, 5.6-7.0 s
// (230-290 us a line). The command input file: picking interface 0.65 s,
// line interface 0.24 s (the window's side 0.41 s); 3.2 s against 0.3 s
// while the window's events were taken after every line read.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/gtk_display.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"

namespace {

using namespace brx::graphics;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 24000;

double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Line N of a PRINT SUPERELEMENTS listing, as the message library sends it.
std::string listing_line(int n) {
    char line[96];
    std::snprintf(line, sizeof line, "     SUPERELEMENT %6d   LEVEL %2d   NODES %8d   ELEMENTS %8d", n % 997, n % 7,
                  (n * 37) % 100000, (n * 53) % 100000);
    return line;
}

// The window's events taken as the abort test of a long command does.
void pump() {
    int x = 0, y = 0, window = 0, value = 0;
    traw_win_events(x, y, window, 0, value);
}

// One run of the lines; the processor time it took.
double run_lines() {
    const double start = cpu_seconds();
    auto last_pump = Clock::now();
    for (int n = 0; n < kLines; ++n) {
        benchmark::DoNotOptimize(shell_msgwin_put(listing_line(n)));
        if (Clock::now() - last_pump >= std::chrono::milliseconds(50)) {
            pump();
            last_pump = Clock::now();
        }
    }
    // The last lines laid out and shown: the window's work is done.
    for (int i = 0; i < 5; ++i) pump();
    return cpu_seconds() - start;
}

void report(benchmark::State& state, double cpu) {
    state.SetIterationTime(cpu);
    state.counters["cpu_s"] = cpu;
    state.counters["us_per_line"] = cpu * 1e6 / kLines;
}

void BM_MessageWindowUnderXvfb(benchmark::State& state) {
    std::optional<brx::test::Xvfb> server;
    const std::string module = brx::bench::gtk_on_xvfb(state, server);
    if (module.empty()) return;
    graphics_window_reset();
    graphics_reset();
    set_gtk_module_path(module);
    static_cast<void>(shell_start("BRENDAX", "8.2-04", false));
    if (window_backend() == nullptr || window_backend()->name() != "gtk" || shell_message_window() == nullptr) {
        state.SkipWithError("no GTK message window on the Xvfb");
        graphics_window_reset();
        return;
    }
    for (auto _ : state) report(state, run_lines());
    graphics_window_reset();
}
BENCHMARK(BM_MessageWindowUnderXvfb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MessageWindowOffscreen(benchmark::State& state) {
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend("", "");
    static_cast<void>(shell_start("BRENDAX", "8.2-04", false));
    if (shell_message_window() == nullptr) {
        state.SkipWithError("no offscreen message window");
        return;
    }
    for (auto _ : state) report(state, run_lines());
    graphics_window_reset();
}
BENCHMARK(BM_MessageWindowOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The processor time of the children ended so far (user and system).
double children_cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// A folder with a model of one superelement and the command input file
// that reads it and prints its superelements 3,000 times.
std::filesystem::path command_file_folder() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brx-bench-msgwin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "model.KIF") << "IDENT     1.00000000E+00  1.00000000E+00  3.00000000E+00  0.00000000E+00\n"
                                        "GNODE     1.00000000E+00  1.00000000E+00  6.00000000E+00  0.00000000E+00\n"
                                        "GCOORD    1.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n"
                                        "IEND                1.00            0.00            0.00            0.00\n";
    std::ofstream commands(dir / "prints.JNL");
    commands << "READ KIF-FORMATTED ' ' model ALL\n";
    for (int n = 0; n < kLines / 8; ++n) commands << "PRINT SUPERELEMENTS\n";
    commands << "EXIT\n";
    return dir;
}

// Arg 1: the picking interface on the private Xvfb; 0: the line interface.
void BM_CommandFileRun(benchmark::State& state) {
    const bool pick = state.range(0) == 1;
    std::optional<brx::test::Xvfb> server;
    std::string display;
    if (pick) {
        if (brx::bench::gtk_on_xvfb(state, server).empty()) return;
        display = server->display();
    }
    std::error_code ec;
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "app" / "brendax";
    const std::filesystem::path dir = command_file_folder();
    std::vector<std::string> args = {program.string(), "/COMMAND-FILE=prints.JNL"};
    if (!pick) args.insert(args.end(), {"-L", "/FORCED-EXIT"});  // the terminal run
    for (auto _ : state) {
        const double before = children_cpu_seconds();
        brx::test::Child run(args, dir, display, dir / "out.txt", -1, false, {}, std::chrono::seconds(120));
        if (run.wait_for(std::chrono::seconds(120)) != 0) {
            state.SkipWithError("the program did not end with 0");
            break;
        }
        report(state, children_cpu_seconds() - before);
    }
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CommandFileRun)
    ->ArgName("pick")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
