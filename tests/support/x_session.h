// A private X server and child processes for the tests and benches that run
// the program as a user does: Xvfb on a free display, a window manager
// (openbox) on it, a program by argument vector (with a pseudo-terminal as
// its standard input when asked), a tool looked up on PATH and its output,
// and a poll with a limit.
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
#include <fstream>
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
    // (or /dev/null); KEEP_FD >= 0 is kept open in the child; ENV
    // ("NAME=VALUE") set in its environment. With a TIME_LIMIT the child is
    // ended by SIGALRM once it has run that long, whatever waits for it
    // (the alarm stays across exec); for the program under test, not for a
    // server that sets its own timers.
    Child(std::vector<std::string> args, const std::filesystem::path& cwd, const std::string& display,
          const std::filesystem::path& out, int keep_fd = -1, bool tty_input = false,
          const std::vector<std::string>& env = {}, std::chrono::seconds time_limit = std::chrono::seconds(0)) {
        std::string terminal;
        if (tty_input) terminal = open_terminal();
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (time_limit.count() > 0) ::alarm(static_cast<unsigned>(time_limit.count()));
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
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq != std::string::npos) ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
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
// start within twenty seconds (a loaded machine starts it slowly). Its screen
// is by default the offscreen backend's: 1280 x 1024 pixels at 96 dots per
// inch (339 mm wide), so that a window laid out on it is laid out as
// offscreen, pixel for pixel.
class Xvfb {
public:
    // SCREEN: width x height x depth of its one screen.
    explicit Xvfb(const std::string& screen = "1280x1024x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                                 "-screen", "0", screen, "-dpi", "96"},
                        std::filesystem::path(), "", std::filesystem::path(), fds[1]);
        ::close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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

// The standard output of ARGS (a tool on PATH) run on DISPLAY, when it ended
// with exit code 0 within LIMIT; nothing otherwise.
inline std::optional<std::string> tool_output(const std::vector<std::string>& args, const std::string& display,
                                              std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::string name = (std::filesystem::temp_directory_path() / "brx_tool_XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::optional<std::string> result;
    {
        Child c(args, std::filesystem::path(), display, name);
        if (c.wait_for(limit) == 0) {
            std::ifstream in(name, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            result = s.str();
        }
    }
    std::error_code ec;
    std::filesystem::remove(name, ec);
    return result;
}

// openbox managing the windows of DISPLAY as a user's desktop does (frames,
// placement, the list of managed windows on the root window); running() is
// false when openbox or xprop is not installed or openbox did not take the
// display within twenty seconds (why() says which, with openbox's own last
// words). An openbox that ends before it has taken the display (on a loaded
// machine it has been seen to find the new server not yet taking
// connections) is started again, three times at most.
class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        for (const char* tool : {"openbox", "xprop"}) {
            if (!on_path(tool)) {
                why_ = std::string(tool) + " is not installed";
                return;
            }
        }
        std::string log = (std::filesystem::temp_directory_path() / "brx_wm_XXXXXX").string();
        const int fd = ::mkstemp(log.data());
        if (fd >= 0) ::close(fd);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20000);
        for (int start = 0; start < 3 && !running_; ++start) {
            wm_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, std::filesystem::path(), display,
                        fd >= 0 ? std::filesystem::path(log) : std::filesystem::path());
            bool ended = false;
            poll_until(
                [&] {
                    const auto out = tool_output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"},
                                                 display, std::chrono::milliseconds(2000));
                    running_ = out && out->find("_NET_SUPPORTING_WM_CHECK(WINDOW)") != std::string::npos &&
                               out->find("_NET_CLIENT_LIST(WINDOW)") != std::string::npos;
                    ended = !running_ && wm_->wait_for(std::chrono::milliseconds(0)).has_value();
                    return running_ || ended;
                },
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                std::chrono::milliseconds(50));
            if (!ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!running_) {
            std::ifstream in(log);
            std::ostringstream said;
            said << in.rdbuf();
            why_ = "openbox did not take the display " + display + "\n" + said.str();
        }
        if (fd >= 0) std::filesystem::remove(log);
    }
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] const std::string& why() const { return why_; }

private:
    std::optional<Child> wm_;
    bool running_ = false;
    std::string why_;
};

}  // namespace brx::test
