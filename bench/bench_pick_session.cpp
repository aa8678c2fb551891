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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

fs::path program_path() {
    // The bench sits in build/bench, the program in build/app.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "brendax";
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

template <typename F>
bool poll_until(F step, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (step()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// A child by argument vector, killed at scope end unless it has ended.
class Child {
public:
    Child(std::vector<std::string> args, const fs::path& cwd, const std::string& display, const fs::path& out,
          int keep_fd = -1, bool tty_input = false) {
        std::string terminal;
        if (tty_input) terminal = open_terminal();
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        // A terminal as standard input: the program is run as a user runs it
        // (commands from a pipe or a file keep the line interface).
        const int in = terminal.empty() ? ::open("/dev/null", O_RDONLY) : ::open(terminal.c_str(), O_RDWR);
        const int o = out.empty() ? ::open("/dev/null", O_WRONLY) : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(o, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keep_fd) ::close(fd);
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("BRENDAX_EVENTS");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    [[nodiscard]] int pid() const { return pid_; }
    bool wait_for(milliseconds limit) {
        int status = 0;
        done_ = poll_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        return done_;
    }

private:
    // A pseudo-terminal whose master this object keeps; the slave's name.
    std::string open_terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return {};
        const char* name = ::ptsname(master_);
        return name != nullptr ? name : "";
    }

    int master_ = -1;
    int pid_ = -1;
    bool done_ = false;
};

class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                                 "-screen", "0", "1024x768x24"},
                        fs::path(), "", fs::path(), fds[1]);
        ::close(fds[1]);
        std::string number;
        std::array<char, 32> buf{};
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fds[0], buf.data(), buf.size());
            if (n <= 0) break;
            number.append(buf.data(), static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (!number.empty()) display_ = ":" + number;
    }
    [[nodiscard]] const std::string& display() const { return display_; }

private:
    std::optional<Child> server_;
    std::string display_;
};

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
    return c.wait_for(milliseconds(3000));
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
        if (!poll_until([&] { return prompt_after(out, 0); }, milliseconds(5000))) {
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
    if (!poll_until([&] { return prompt_after(out, 0); }, milliseconds(5000)) ||
        !xdotool(x->display(), {"search", "--sync", "--name", "^BRENDAX +[^ ]+$", "windowfocus", "--sync"})) {
        state.SkipWithError("no picking session");
        return;
    }
    for (auto _ : state) {
        const std::size_t seen = read_all(out).size();
        const auto start = Clock::now();
        xdotool(x->display(), {"key", "question", "Return"});
        if (!poll_until([&] { return prompt_after(out, seen); }, milliseconds(3000))) {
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
