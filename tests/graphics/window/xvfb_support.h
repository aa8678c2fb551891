// A private X server for the tests of the GTK backend and the GUI shell:
// Xvfb started by the test on a free display (-displayfd), with the X tools
// the tests drive it with (xdotool, xclip, ImageMagick's import and
// compare). One server per test process (GTK opens one display per
// process); it is killed when the process ends, or by a test that checks
// the loss of the display.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace brx::test {

struct ToolRun {
    int exit_code = -1;  // -1: did not end normally or in time
    std::string out;
    std::string err;
};

// Runs ARGS (argv[0] found on PATH) with INPUT on its standard input, for at
// most LIMIT; its exit code and, with CAPTURE, its output (without, the
// output goes to /dev/null: for a tool that leaves a process behind).
ToolRun run_tool(const std::vector<std::string>& args, const std::string& input = {},
                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000), bool capture = true);
// True when NAME is an executable on PATH.
bool have_tool(const std::string& name);

class XServer {
public:
    // The process's server, started on first use; null (with WHY set) when
    // it cannot be had: a tool missing, Xvfb failing, or killed before.
    static XServer* get(std::string& why);
    // Ends the server (the display-lost test).
    void kill_now();
    [[nodiscard]] const std::string& display() const { return display_; }
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

private:
    int pid_ = -1;
    std::string display_;
};

// Calls STEP until it answers true or LIMIT passes; the last answer.
bool poll_until(const std::function<bool()>& step, std::chrono::milliseconds limit);

// The X id of the first window whose title matches NAME (xdotool search
// --name), 0 when none within LIMIT; PUMP runs between tries.
long find_window(const std::string& name, const std::function<void()>& pump,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Asks window ID to close as a window manager does (WM_DELETE_WINDOW).
bool send_delete(long id);

}  // namespace brx::test
