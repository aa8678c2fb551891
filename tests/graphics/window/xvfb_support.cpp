// The private X server and the tool runner of the window tests (see
// xvfb_support.h). Tools run by argument vector, never through a shell,
// each with a time limit.
#include "tests/graphics/window/xvfb_support.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

namespace brx::test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads FD until end of file or DEADLINE into OUT.
void drain(int fd, std::string& out, Clock::time_point deadline) {
    std::array<char, 4096> buffer{};
    while (true) {
        // Rounded down to whole milliseconds, so less than 1 ms left counts as no time left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        // A timeout gives 0 and an error gives -1; either way the bytes gathered so far stay in
        // OUT.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) return;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// The pointers lead into the strings of ARGS, which must outlive the result and stay unchanged.
// The closing null is how execvp finds the end.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Made on first use and destroyed at normal process exit, when ~XServer ends the server.
std::unique_ptr<XServer>& the_server() {
    static std::unique_ptr<XServer> server;
    return server;
}
// Set by the first XServer::get, so a failed start is not tried again by later tests.
bool g_server_tried = false;
std::string g_server_why;

}  // namespace

bool have_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

ToolRun run_tool(const std::vector<std::string>& args_in, const std::string& input, std::chrono::milliseconds limit,
                 bool capture) {
    ToolRun result;
    std::vector<std::string> args = args_in;
    int in[2], out[2], err[2];
    // Without pipes the caller gets the default result, with exit_code -1.
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(capture ? out[1] : null, 1);
        ::dup2(capture ? err[1] : null, 2);
        // The copies on 0, 1 and 2 stay open. Had the tool kept in[1], it would hold its own input
        // open and never read end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], null}) ::close(fd);
        // execvp returns only on failure. _exit then reports 127 without running the exit handlers
        // copied from the test process, among them the destructor that would end the shared X
        // server.
        std::vector<char*> argv = argv_of(args);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty()) [[maybe_unused]]
        auto w = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    // One deadline serves both reads and the wait: with a limit of 5000 ms, output that ends after
    // 1200 ms leaves 3800 ms for the rest.
    const auto deadline = Clock::now() + limit;
    // Ends once no process holds the write end. With CAPTURE, a process left behind by the tool
    // would hold it until the deadline; without, the pipe ends at once.
    drain(out[0], result.out, deadline);
    drain(err[0], result.err, deadline);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    pid_t done = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // waitpid gives 0 while the tool runs. It gets at least 100 ms to exit even when reading used
    // up the limit.
    poll_until([&] { return (done = ::waitpid(pid, &status, WNOHANG)) != 0; },
               std::max(left, std::chrono::milliseconds(100)));
    // Out of time: killed and reaped, so no zombie stays. exit_code remains -1, but the output
    // read so far is returned.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return result;
    }
    // A tool ended by a signal also keeps -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

XServer* XServer::get(std::string& why) {
    if (g_server_tried) {
        why = g_server_why;
        // The object outlives kill_now, which leaves pid_ at -1; that counts as no server.
        XServer* server = the_server().get();
        return server != nullptr && server->pid_ > 0 ? server : nullptr;
    }
    g_server_tried = true;
    for (const char* tool : {"Xvfb", "xdotool", "xclip", "import", "compare"}) {
        if (!have_tool(tool)) {
            g_server_why = std::string(tool) + " is not installed";
            why = g_server_why;
            return nullptr;
        }
    }
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server ends with the test process, whatever way it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Xvfb inherits fds[1] across the exec and writes the number of the display it chose
        // there.
        std::vector<std::string> args = {"Xvfb",    "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                         "-screen", "0",          "1024x768x24"};
        std::vector<char*> argv = argv_of(args);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    // The parent's write end is closed by now, so an Xvfb that fails at once gives end of file
    // instead of costing the full 10 seconds.
    drain(fds[0], number, Clock::now() + std::chrono::seconds(10));
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        g_server_why = "Xvfb did not start";
        why = g_server_why;
        return nullptr;
    }
    auto server = std::make_unique<XServer>();
    server->pid_ = pid;
    // "99" becomes ":99". Put into DISPLAY, it leads the tools, GTK and send_delete to this
    // server.
    server->display_ = ":" + number;
    ::setenv("DISPLAY", server->display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // The private server has no accessibility bus: GTK's bridge to it would
    // only wait for D-Bus and keep its start-up allocations for ever.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    the_server() = std::move(server);
    return the_server().get();
}

void XServer::kill_now() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Keeps a second call and the destructor from signalling a process id the system may have
        // given away again.
        pid_ = -1;
    }
    g_server_why = "the X server was ended by an earlier test";
}

XServer::~XServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// STEP runs at least once, even with a limit of zero, and is not interrupted: a slow one can
// overrun LIMIT.
bool poll_until(const std::function<bool()>& step, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        if (step()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

long find_window(const std::string& name, const std::function<void()>& pump, std::chrono::milliseconds limit) {
    long id = 0;
    poll_until(
        [&] {
            if (pump) pump();
            const ToolRun r = run_tool({"xdotool", "search", "--name", name});
            // xdotool prints one id per line and strtol stops at the first line's end:
            // "4194307\n4194310\n" gives 4194307.
            if (r.exit_code == 0 && !r.out.empty()) id = std::strtol(r.out.c_str(), nullptr, 10);
            return id != 0;
        },
        limit);
    return id;
}

bool send_delete(long id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(id);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, the l array filled below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display, static_cast<Window>(id), False, NoEventMask, &event);
    // Closing also flushes the queued event to the server. True then means sent, not that the
    // window closed.
    XCloseDisplay(display);
    return true;
}

}  // namespace brx::test
