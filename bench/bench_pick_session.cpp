// The picking interface as a user meets it, under a private Xvfb: the
// program's start-up to its first prompt, a key press (an answer typed with
// xdotool) to the next prompt, and the memory of a picking session (VmHWM
// of the program). The in-process costs (a menu laid out and drawn, a key
// to the next prompt with the offscreen backend) are in bench_dialogue.
//
// What holds: Xvfb and every program started are ended on every way out
// (killed by the bench, or with it by PR_SET_PDEATHSIG). Without Xvfb or
// xdotool the benchmarks say so and skip.
//
// Targets: start-up under 300 ms, key press to the next prompt under 30 ms
// (the time includes starting xdotool), a session under 150 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using brx::test::Child;
using brx::test::on_path;
using brx::test::Xvfb;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

fs::path program_path() {
    // The bench sits in build/bench, the program in build/app.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "brendax";
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The bench looks every half millisecond: the times it takes are a few
// milliseconds long.
constexpr std::chrono::microseconds kPeriod(500);

// The process's server; null (after skipping STATE) without the tools.
const Xvfb* server(benchmark::State& state) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return nullptr;
    }
    static Xvfb x;
    if (x.display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return nullptr;
    }
    return &x;
}

bool xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Child c(args, fs::path(), display, fs::path());
    return c.wait_for(milliseconds(3000), kPeriod).has_value();
}

// A fresh folder for one run, removed at scope end.
struct Folder {
    fs::path path;
    Folder() {
        std::string t = (fs::temp_directory_path() / "brx_pick_bench_XXXXXX").string();
        path = ::mkdtemp(t.data()) != nullptr ? fs::path(t) : fs::path();
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The program's output has grown past SEEN and ends at a prompt (" # " or
// a question's "/.../ " answer space).
bool prompt_after(const fs::path& out, std::size_t seen) {
    const std::string s = read_all(out);
    if (s.size() <= seen) return false;
    return s.size() >= 2 && s.compare(s.size() - 2, 2, "# ") == 0;
}

long vm_hwm_kb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void BM_XvfbStartUpToFirstPrompt(benchmark::State& state) {
    const Xvfb* x = server(state);
    if (x == nullptr) return;
    for (auto _ : state) {
        Folder f;
        const fs::path out = f.path / "out.txt";
        const auto start = Clock::now();
        Child p({program_path().string()}, f.path, x->display(), out, -1, true);
        if (!brx::test::poll_until([&] { return prompt_after(out, 0); }, milliseconds(5000), kPeriod)) {
            state.SkipWithError("no first prompt");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_XvfbStartUpToFirstPrompt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One session: "?" and Return at the main prompt list the menu and give
// the prompt again; the time from sending the keys to the new prompt. The
// memory high-water mark of the session is reported as a counter (MB).
void BM_XvfbKeyPressToNextPrompt(benchmark::State& state) {
    const Xvfb* x = server(state);
    if (x == nullptr) return;
    Folder f;
    const fs::path out = f.path / "out.txt";
    Child p({program_path().string()}, f.path, x->display(), out, -1, true);
    if (!brx::test::poll_until([&] { return prompt_after(out, 0); }, milliseconds(5000), kPeriod) ||
        !xdotool(x->display(), {"search", "--sync", "--name", "^BRENDAX +[^ ]+$", "windowfocus", "--sync"})) {
        state.SkipWithError("no picking session");
        return;
    }
    for (auto _ : state) {
        const std::size_t seen = read_all(out).size();
        const auto start = Clock::now();
        xdotool(x->display(), {"key", "question", "Return"});
        if (!brx::test::poll_until([&] { return prompt_after(out, seen); }, milliseconds(3000), kPeriod)) {
            state.SkipWithError("no next prompt");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["VmHWM_MB"] = static_cast<double>(vm_hwm_kb(p.pid())) / 1024.0;
}
BENCHMARK(BM_XvfbKeyPressToNextPrompt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
