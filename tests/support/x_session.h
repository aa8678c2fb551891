// A private X server and child processes for the tests and benches that run
// the program as a user does: Xvfb on a free display, a program by argument
// vector (with a pseudo-terminal as its standard input when asked), a tool
// looked up on PATH, and a poll with a limit.
//
// What holds: every process started here is killed and reaped when its
// object goes out of scope (or with its parent, by PR_SET_PDEATHSIG); every
// wait is a poll with a limit. Header only: the benches include it too.
#pragma once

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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace brx::test {

// NAME is an executable in a folder of PATH.
inline bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// STEP until it is true or LIMIT has passed, one try every PERIOD.
template <typename F>
bool poll_until(F step, std::chrono::milliseconds limit,
                std::chrono::microseconds period = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (step()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(period);
    }
}

// A child process by argument vector, killed and reaped when it goes out of
// scope unless it has ended.
class Child {
public:
    // ARGS run in CWD with DISPLAY (when not empty); its standard input from
    // /dev/null (or a pseudo-terminal with TTY_INPUT) and its output to OUT
    // (or /dev/null); KEEP_FD >= 0 is kept open in the child.
    Child(std::vector<std::string> args, const std::filesystem::path& cwd, const std::string& display,
          const std::filesystem::path& out, int keep_fd = -1, bool tty_input = false) {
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
        ::unsetenv("BRENDAX_PNG_DIR");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ~Child() {
        kill();
        if (master_ >= 0) ::close(master_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] int pid() const { return pid_; }
    // Its exit code once ended within LIMIT (looked at every PERIOD), else
    // nothing (it runs on).
    std::optional<int> wait_for(std::chrono::milliseconds limit,
                                std::chrono::microseconds period = std::chrono::milliseconds(5)) {
        if (done_) return code_;
        poll_until(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
                done_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            limit, period);
        return done_ ? std::optional<int>(code_) : std::nullopt;
    }
    void kill() {
        if (pid_ <= 0 || done_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        done_ = true;
        code_ = -1;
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
    int code_ = -1;
};

// A private X server on a free display; display() is empty when it did not
// start within five seconds.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                                 "-screen", "0", "1024x768x24"},
                        std::filesystem::path(), "", std::filesystem::path(), fds[1]);
        ::close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::array<char, 32> buf{};
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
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
    // Ends the server at once, as a display goes away under its clients.
    void stop() {
        if (server_) server_->kill();
    }

private:
    std::optional<Child> server_;
    std::string display_;
};

}  // namespace brx::test
