#include "tests/support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brx::test {

TempDir::TempDir(bool enter) {
    std::string templ = (std::filesystem::temp_directory_path() / "brxtestXXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    if (enter) {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        entered_ = true;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (entered_) std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::filesystem::path data_dir() {
    if (const char* d = std::getenv("BRX_TEST_DATA")) return d;
    return std::filesystem::path(BRX_SOURCE_DIR) / "tests" / "data";
}

std::filesystem::path bin_dir() {
    if (const char* d = std::getenv("BRX_BIN_DIR")) return d;
    return std::filesystem::path(BRX_BUILD_DIR);
}

int exit_code_in_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    int wst = 0;
    if (::waitpid(pid, &wst, 0) != pid || !WIFEXITED(wst)) return -1;
    return WEXITSTATUS(wst);
}

namespace {

std::int64_t now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

ProgramRun::ProgramRun(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::string& input,
                       const RunOptions& options)
    : time_limit_(options.time_limit) {
    std::string templ = (std::filesystem::temp_directory_path() / "brxrunXXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    io_ = templ;
    const std::string in_path = (io_ / "stdin").string(), out_path = (io_ / "stdout").string(),
                      err_path = (io_ / "stderr").string();
    write_file(in_path, input);
    const std::string exe = (bin_dir() / "app" / "brendax").string();
    std::vector<std::string> argv_s = options.through;
    argv_s.push_back(exe);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                          [&](const std::string& o) { return name_of(o) == name_of(entry); });
        if (!replaced) env_s.push_back(entry);
    }
    env_s.insert(env_s.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    // A process group of its own: the time limit ends the run with every
    // process it started (strace and its tracee, "!" commands).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    started_ms_ = now_ms();
    if (posix_spawnp(&pid_, argv_s.front().c_str(), &fa, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
}

ProgramRun::~ProgramRun() {
    wait();
    std::error_code ec;
    std::filesystem::remove_all(io_, ec);
}

RunResult ProgramRun::wait() {
    if (waited_) return result_;
    waited_ = true;
    if (pid_ > 0) {
        int status = 0;
        int sleep_us = 1000;
        for (;;) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) break;
            if (r < 0 && errno != EINTR) break;
            if (now_ms() - started_ms_ > static_cast<std::int64_t>(time_limit_) * 1000) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                result_.timed_out = true;
                break;
            }
            ::usleep(static_cast<useconds_t>(sleep_us));
            sleep_us = std::min(sleep_us * 2, 20000);
        }
        if (!result_.timed_out && WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
    }
    result_.out = read_file((io_ / "stdout").string());
    result_.err = read_file((io_ / "stderr").string());
    return result_;
}

RunResult run_brendax(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::string& input,
                      const RunOptions& options) {
    ProgramRun run(args, cwd, input, options);
    return run.wait();
}

RunOptions traced(const std::vector<std::string>& args, int seconds) {
    RunOptions o = within(seconds);
    o.through = {strace_binary()};
    o.through.insert(o.through.end(), args.begin(), args.end());
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.env = {std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
             "detect_leaks=0"};
    return o;
}

std::string strace_binary() {
    // Found, and able to trace here (a container may forbid ptrace): looked
    // at once.
    static const std::string found = [] {
        for (const char* p : {"/usr/bin/strace", "/bin/strace"})
            if (::access(p, X_OK) == 0 &&
                std::system(
                    ("timeout 30 " + std::string(p) + " -f -qq -o /dev/null /bin/true >/dev/null 2>&1").c_str()) == 0)
                return std::string(p);
        return std::string();
    }();
    return found;
}

}  // namespace brx::test
