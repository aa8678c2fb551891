// The edges of what the graphics window takes in, as a user's tools see
// them on an X display (xdotool, xclip, xprop, import): a clipboard owner
// that never answers, the message window closed and back while the user
// types, a line typed longer than the prompt line, and GDK's hidden leader
// window destroyed by another program. Each test runs on a bare X server
// and under a window manager (openbox), as the desktop tests do.
//
// What holds: every process a test starts (Xvfb, openbox, the program,
// xclip, xdotool) is ended on every way out, and every wait is a poll with
// a limit on a condition the user can see (a window, a journal line, a
// picture that stays as it is).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/desktop_support.h"
#include "tests/app/screen_support.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class WindowEdges : public DesktopScreens {
protected:
    // The program started as from a desktop menu in folder WORK, its
    // graphics window on the screen.
    void start(const fs::path& work) {
        run_.reset();
        work_ = work;
        run_.emplace(desktop_start("</dev/null", err()), work_, x_.display(), io_.file("out"));
        window_ = graphics_window(x_.display(), kStart);
        ASSERT_NE(window_, 0) << "no window\n" << output() << read_file(err());
    }
    [[nodiscard]] std::string err() const { return io_.file("err"); }
    [[nodiscard]] std::string output() const { return read_file(io_.file("out")); }
    // The command LINE is in the journal within LIMIT: it was taken.
    [[nodiscard]] bool journaled(const std::string& line, milliseconds limit = kEnd) const {
        return text_comes(work_ / "BRENDAX.JNL", "\n " + line, limit);
    }
    // EXIT typed into the graphics window ends the session with exit code 0.
    void exit_session() {
        ASSERT_TRUE(type_line(x_.display(), window_, "EXIT"));
        const std::optional<int> code = run_->wait_for(kEnd);
        ASSERT_TRUE(code.has_value()) << "the session did not end\n" << output();
        EXPECT_EQ(*code, 0) << output();
    }

    fs::path work_;
    std::optional<Child> run_;
    long window_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Screens, WindowEdges, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? std::string("UnderAWindowManager") : std::string("BareServer");
});

// A clipboard owner that never answers (xclip, stopped once it holds the
// clipboard): Ctrl+V gives up after a short while with a message, and the
// dialogue goes on: the line typed after the paste is taken at once, and
// EXIT ends the session.
TEST_P(WindowEdges, PasteFromAClipboardOwnerThatDoesNotAnswerGivesUp) {
    if (!on_path("xclip")) GTEST_SKIP() << "xclip is not installed: nothing is pasted";
    ASSERT_NO_FATAL_FAILURE(start(dir_.path()));
    write_file(io_.file("clip"), "EXIT");
    Child owner({"xclip", "-quiet", "-selection", "clipboard", "-i", io_.file("clip")}, fs::path(), x_.display(),
                io_.file("xclip"));
    ASSERT_TRUE(poll_until(
        [&] { return tool_output({"xclip", "-selection", "clipboard", "-o"}, x_.display(), milliseconds(3000)) == "EXIT"; },
        kStart, milliseconds(50)))
        << "xclip does not hold the clipboard";
    ASSERT_EQ(::kill(owner.pid(), SIGSTOP), 0);
    ASSERT_TRUE(xdotool(x_.display(), {"windowfocus", "--sync", std::to_string(window_)}));
    ASSERT_TRUE(xdotool(x_.display(), {"key", "ctrl+v"}));
    // Typed while the paste waits: taken once it gives up, well before
    // the clipboard's own time-outs (half a minute and more).
    ASSERT_TRUE(type_line(x_.display(), window_, "OPEN KIN ' ' w NEW"));
    // (The message comes while the line is read: its note in the journal
    // stands between the command's word and its parameters.)
    EXPECT_TRUE(text_comes(work_ / "BRENDAX.JNL", "KIN-DIRECT-ACCESS ' ' w NEW",
                           milliseconds(kSanitizerBuild ? 20000 : 10000)))
        << "the line typed after the paste was not taken\n"
        << output();
    // The log is written as the program goes on: what it said is looked
    // for until it is there.
    EXPECT_TRUE(text_comes(work_ / "BRENDAX.MLG", "NOTHING IS PASTED", kEnd)) << read_file(work_ / "BRENDAX.MLG");
    ASSERT_EQ(::kill(owner.pid(), SIGCONT), 0);
    owner.kill();
    ASSERT_NO_FATAL_FAILURE(exit_session());
}

// The message window closed (Alt+F4 under the window manager: its close
// box asks the same) or destroyed by another program, and back with the
// next message: the keyboard stays with the graphics window, and the line
// typed next, without a click, reaches the prompt.
TEST_P(WindowEdges, MessageWindowBackLeavesTheKeyboardWithThePrompt) {
    std::vector<std::string> ways = {"windowclose"};
    if (window_manager()) ways.push_back("alt+F4");
    for (const std::string& how : ways) {
        SCOPED_TRACE(how);
        TempDir work;
        ASSERT_NO_FATAL_FAILURE(start(work.path()));
        const long message = message_window(x_.display(), kStart);
        ASSERT_NE(message, 0) << "no message window";
        if (window_manager()) {
            ASSERT_TRUE(wm_settled(x_.display(), message, true, kStart));
            ASSERT_TRUE(wm_settled(x_.display(), window_, true, kStart));
        }
        if (how == "windowclose") {
            ASSERT_TRUE(xdotool(x_.display(), {how, std::to_string(message)}));
        } else {
            ASSERT_TRUE(xdotool(x_.display(), {"windowfocus", "--sync", std::to_string(message)}));
            ASSERT_TRUE(xdotool(x_.display(), {"key", how}));
        }
        ASSERT_TRUE(poll_until([&] { return message_window(x_.display(), milliseconds(0)) == 0; }, kStart,
                               milliseconds(50)))
            << "the message window stays";
        // A command whose messages bring the message window back.
        ASSERT_TRUE(type_line(x_.display(), window_, "OPEN KIN ' ' w NEW"));
        ASSERT_TRUE(journaled("OPEN KIN-DIRECT-ACCESS ' ' w NEW")) << output();
        const long again = message_window(x_.display(), kStart);
        ASSERT_NE(again, 0) << "the message window did not come back";
        // The window manager has taken the new window on (and given it the
        // focus, when it takes it) before the user types on.
        if (window_manager()) {
            ASSERT_TRUE(wm_settled(x_.display(), again, true, kStart));
        }
        ASSERT_TRUE(xdotool(x_.display(), {"type", "--delay", "5", "EXIT"}));
        ASSERT_TRUE(xdotool(x_.display(), {"key", "Return"}));
        const std::optional<int> code = run_->wait_for(kEnd);
        ASSERT_TRUE(code.has_value()) << "the EXIT typed did not reach the prompt\n" << output();
        EXPECT_EQ(*code, 0) << output();
    }
}

// The picture of window ID once it stays as it is (two screenshots alike):
// what was typed has been drawn.
Picture settled_picture(const std::string& display, long id, const fs::path& scratch) {
    Picture last, now;
    poll_until(
        [&] {
            last = now;
            now = screenshot(display, id, scratch / "settled.png");
            return !now.empty() && differing_pixels(last, now) == 0;
        },
        kEnd, milliseconds(200));
    return now;
}

// Dark pixels (the text's ink on the light grey panels).
bool ink(std::uint32_t c) { return (c >> 16 & 0xffu) < 0x60u && (c >> 8 & 0xffu) < 0x60u && (c & 0xffu) < 0x60u; }

// The prompt line of a picture of the graphics window: from the top down
// to the picture area (black from its left edge, ten rows of it and more).
int prompt_line_height(const Picture& p) {
    for (int y = 0, black = 0; y < p.height; ++y) {
        black = p.at(2, y) == 0 ? black + 1 : 0;
        if (black == 10) return y - 9;
    }
    return p.height;
}

// The rightmost column of the prompt line left of X_END with ink, and the
// longest run of ink down that column (the text cursor is a bar).
struct InkColumn {
    int x = -1;
    int run = 0;
};
InkColumn last_ink_column(const Picture& p, int height, int x_end) {
    InkColumn c;
    for (int x = x_end - 1; x >= 0 && c.x < 0; --x) {
        for (int y = 0; y < height; ++y) {
            if (ink(p.at(x, y))) c.x = x;
        }
    }
    for (int y = 0, run = 0; c.x >= 0 && y < height; ++y) {
        run = ink(p.at(c.x, y)) ? run + 1 : 0;
        c.run = std::max(c.run, run);
    }
    return c;
}

// A path of 140 characters typed into a window 700 pixels wide: the end of
// the line is shown in the prompt line as it is typed (its last character
// changes what the line shows), nothing of it runs into the message area
// (the right quarter of the prompt line), and the text cursor stands
// behind the last character (a bar as high as the letters, where the
// slash that ends the path has ink at its top only).
TEST_P(WindowEdges, LongTypedLineShowsItsEndAndTheCursor) {
    if (!on_path("import")) GTEST_SKIP() << "ImageMagick's import is not installed: the window is not looked at";
    ASSERT_NO_FATAL_FAILURE(start(dir_.path()));
    ASSERT_TRUE(xdotool(x_.display(), {"windowsize", std::to_string(window_), "700", "500"}));
    ASSERT_TRUE(poll_until([&] { return screenshot(x_.display(), window_, io_.file("shot.png")).width == 700; }, kEnd,
                           milliseconds(100)))
        << "the window was not made 700 pixels wide";
    std::string path = "/srv/karvo/projects/north_field/jacket_2024/models/revision_12/load_cases/storm";
    for (int k = 1; path.size() < 138; ++k) path += "/case_" + std::to_string(k);
    path.resize(138);
    path += "/";  // 139 characters
    ASSERT_TRUE(xdotool(x_.display(), {"windowfocus", "--sync", std::to_string(window_)}));
    ASSERT_TRUE(xdotool(x_.display(), {"type", "--delay", "2", path}));
    const Picture before = settled_picture(x_.display(), window_, io_.path());
    ASSERT_TRUE(xdotool(x_.display(), {"type", "/"}));  // the 140th
    const Picture after = settled_picture(x_.display(), window_, io_.path());
    ASSERT_EQ(before.width, 700);
    ASSERT_EQ(after.width, 700);
    const int height = prompt_line_height(after);
    ASSERT_GT(height, 8);
    const int message_area = 700 * 3 / 4 + 2;
    long changed = 0, spilled = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 700; ++x) {
            if (x < message_area) changed += before.at(x, y) != after.at(x, y) ? 1 : 0;
            if (x >= message_area) spilled += ink(after.at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 0) << "the last character typed does not show";
    EXPECT_EQ(spilled, 0) << "the typed line runs into the message area";
    // The prompt's "#" (the first 12 columns, a little higher than the
    // capitals) gives the height of the letters.
    int top = height, foot = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (!ink(after.at(x, y))) continue;
            top = std::min(top, y);
            foot = std::max(foot, y);
        }
    }
    ASSERT_GT(foot - top, 4) << "no prompt";
    const InkColumn cursor = last_ink_column(after, height, message_area);
    EXPECT_GE(cursor.run, (foot - top) * 3 / 4) << "no text cursor behind the last character (column " << cursor.x << ")";
    // The line is still the user's: Ctrl+C takes it back, EXIT ends.
    ASSERT_TRUE(xdotool(x_.display(), {"key", "ctrl+c"}));
    ASSERT_NO_FATAL_FAILURE(exit_session());
}

// GDK's hidden leader window (the client leader the window manager groups
// the program's windows by, as xprop shows it) destroyed by another
// program: the session goes on without a word on standard error (no
// "Gdk-WARNING ... unexpectedly destroyed") and ends as usual.
TEST_P(WindowEdges, LeaderWindowDestroyedFromOutsideIsLetGo) {
    if (!on_path("xprop")) GTEST_SKIP() << "xprop is not installed: the leader window is not found";
    ASSERT_NO_FATAL_FAILURE(start(dir_.path()));
    const std::optional<std::string> said =
        tool_output({"xprop", "-id", std::to_string(window_), "WM_CLIENT_LEADER"}, x_.display());
    ASSERT_TRUE(said.has_value());
    // "WM_CLIENT_LEADER(WINDOW): window id # 0x1a00001"
    const std::size_t hex = said->find("0x");
    ASSERT_NE(hex, std::string::npos) << *said;
    const long leader = std::strtol(said->c_str() + hex, nullptr, 16);
    ASSERT_NE(leader, window_);
    ASSERT_TRUE(xdotool(x_.display(), {"windowclose", std::to_string(leader)}));
    ASSERT_TRUE(type_line(x_.display(), window_, "OPEN KIN ' ' w NEW"));
    ASSERT_TRUE(journaled("OPEN KIN-DIRECT-ACCESS ' ' w NEW")) << output();
    ASSERT_NO_FATAL_FAILURE(exit_session());
    const std::string stderr_text = read_file(err());
    for (const char* word : {"WARNING", "CRITICAL", "unexpectedly", "X Window System error"}) {
        EXPECT_EQ(stderr_text.find(word), std::string::npos) << stderr_text;
    }
}

}  // namespace
}  // namespace brx::test
