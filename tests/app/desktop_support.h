// What the desktop tests share: the program started as a desktop starts it
// (its own session, no terminal), its windows found on an X display and
// typed into with xdotool, the windows a window manager manages, and a
// test fixture that runs each test on a bare X server and under a window
// manager (openbox).
//
// What holds: every tool runs with a time limit and every wait is a poll
// with a limit; the processes a test starts are ended on every way out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/screen_support.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {

// Generous limits: a sanitizer build on two busy cores starts slowly.
inline constexpr std::chrono::milliseconds kStart(kSanitizerBuild ? 80000 : 20000), kEnd(kSanitizerBuild ? 80000 : 20000);

inline std::string program() { return (bin_dir() / "app" / "brendax").string(); }

// xdotool ARGS on DISPLAY; its standard output, nothing when it failed or
// ran past LIMIT.
inline std::optional<std::string> xdotool(const std::string& display, std::vector<std::string> args,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    TempDir io;
    args.insert(args.begin(), "xdotool");
    Child c(args, std::filesystem::path(), display, io.file("out"));
    if (c.wait_for(limit) != 0) return std::nullopt;
    return read_file(io.file("out"));
}

// The window on DISPLAY whose title matches the pattern NAME, once it is on
// the screen (a window is named before it is mapped, and a window not yet
// viewable takes no focus), 0 when none comes within LIMIT.
inline long visible_window(const std::string& display, const std::string& name, std::chrono::milliseconds limit) {
    long id = 0;
    poll_until(
        [&] {
            const auto out = xdotool(display, {"search", "--onlyvisible", "--name", name});
            id = out ? std::strtol(out->c_str(), nullptr, 10) : 0;
            return id != 0;
        },
        limit, std::chrono::milliseconds(50));
    return id;
}

// The program's graphics window (its title is the program name and
// version) and its message window.
inline long graphics_window(const std::string& display, std::chrono::milliseconds limit) {
    return visible_window(display, "^BRENDAX +[^ ]+$", limit);
}
inline long message_window(const std::string& display, std::chrono::milliseconds limit) {
    return visible_window(display, " Message$", limit);
}

// TEXT is in FILE (the journal, the program's output) within LIMIT: what
// was typed was taken, or the program is at the prompt that follows.
inline bool text_comes(const std::filesystem::path& file, const std::string& text, std::chrono::milliseconds limit) {
    return poll_until([&] { return read_file(file).find(text) != std::string::npos; }, limit, std::chrono::milliseconds(50));
}

// Types TEXT and Return into window ID.
inline bool type_line(const std::string& display, long id, const std::string& text) {
    return xdotool(display, {"windowfocus", "--sync", std::to_string(id)}).has_value() &&
           xdotool(display, {"type", "--delay", "5", text}).has_value() &&
           xdotool(display, {"key", "Return"}).has_value();
}

// A shell line for sh -c that runs the program ("$0") with the user's
// arguments ("$@") as a desktop launcher would: its own session, standard
// error into ERR, and standard input as REDIRECT says.
inline std::vector<std::string> desktop_start(const std::string& redirect, const std::string& err,
                                       const std::vector<std::string>& args = {}) {
    std::vector<std::string> v = {"setsid", "sh", "-c", "exec \"$0\" \"$@\" " + redirect + " 2>'" + err + "'",
                                  program()};
    v.insert(v.end(), args.begin(), args.end());
    return v;
}

// The windows on DISPLAY that the window manager manages (the root
// window's client list); nothing when it cannot be read.
inline std::optional<std::vector<long>> managed_windows(const std::string& display) {
    TempDir io;
    Child list({"xprop", "-root", "_NET_CLIENT_LIST"}, std::filesystem::path(), display, io.file("list"));
    if (list.wait_for(std::chrono::milliseconds(5000)) != 0) return std::nullopt;
    // "_NET_CLIENT_LIST(WINDOW): window id # 0x400007, 0x600003"
    const std::string text = read_file(io.file("list"));
    std::vector<long> out;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        out.push_back(std::strtol(text.c_str() + at, nullptr, 16));
    }
    return out;
}

// Window ID is (MANAGED true) or is no longer (false) among the windows
// the window manager manages, within LIMIT. The manager takes a new window
// on and gives it the focus, or drops a destroyed one and gives the focus
// to another, in its own time: a focus set before then may be taken away
// again, and keys typed go to the other window.
inline bool wm_settled(const std::string& display, long id, bool managed, std::chrono::milliseconds limit) {
    return poll_until(
        [&] {
            const auto list = managed_windows(display);
            return list && (std::find(list->begin(), list->end(), id) != list->end()) == managed;
        },
        limit, std::chrono::milliseconds(50));
}

// The desktop tests run on a bare X server and under a window manager
// (openbox, as a desktop has one).
class DesktopScreens : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "setsid"}) {
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed: the desktop tests do not run";
        }
        if (x_.display().empty()) GTEST_SKIP() << "Xvfb did not start";
        if (!window_manager()) return;
        for (const char* tool : {"openbox", "xprop"}) {
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed: the tests under a window manager do not run";
        }
        wm_.emplace(x_.display());
        ASSERT_TRUE(wm_->running()) << wm_->why();
    }
    [[nodiscard]] bool window_manager() const { return GetParam(); }

    Xvfb x_;
    TempDir dir_, io_;
    std::optional<WindowManager> wm_;
};

}  // namespace brx::test
