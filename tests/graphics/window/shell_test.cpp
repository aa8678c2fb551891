// The GUI shell and its text windows on the offscreen backend: the message
// window's cut rule, the print window's buttons through events, message
// box texts, batch runs without windows, and a closed message window that
// comes back where it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "graphics/graphics.h"
#include "graphics/window/internal/shell_state.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/window.h"
#include "tests/base/env_guard.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

// A line of exactly WIDTH characters, the line end included.
std::string numbered_line(int n, std::size_t width) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(width - 1, 'x');
    return line + "\n";
}

TEST(TextWindowAppend, CutRule) {
    struct Case {
        const char* what;
        std::string text;
        std::string add;
        int limit;
        std::string expected;
        int answer;  // lines cut from the front, -1 replaced
    };
    const Case cases[] = {
        {"empty window takes the text", "", "new\n", 10, "new\n", -1},
        {"text as long as the limit replaces all", "old\n", "0123456789\n", 11, "0123456789\n", -1},
        {"room left: appended", "aa\nbb\n", "cc\n", 10, "aa\nbb\ncc\n", 0},
        {"no limit: never cut", "aaaa\nbbbb\n", "cccc\n", 0, "aaaa\nbbbb\ncccc\n", 0},
        // K = 15, K / 2 = 7: the line end at 9 ends the cut.
        {"past the limit: cut at the first line end from the middle", "aaaa\nbbbb\ncccc\n", "dd\n", 16, "cccc\ndd\n",
         2},
        // K = 9, K / 2 = 4: the line end there is the cut.
        {"a line end right at the middle is the cut", "aaaa\nbbb\n", "cc\n", 11, "bbb\ncc\n", 1},
        {"a line end just before the middle is not", "aaa\nbbb\n", "cc\n", 10, "cc\n", 2},
        {"no line end from the middle on: the old text goes whole", "aaaa", "cc\n", 5, "cc\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        EXPECT_EQ(witextw_append(text, c.add, c.limit), c.answer);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TextWindowAppend, ThirtyThousandCharactersKeepTheNewestLine) {
    std::string text;
    int n = 0;
    while (text.size() + 50 <= static_cast<std::size_t>(kShellTextLimit)) {
        const int expected = text.empty() ? -1 : 0;  // the first line replaces the empty text
        EXPECT_EQ(witextw_append(text, numbered_line(n++, 50), kShellTextLimit), expected);
    }
    ASSERT_EQ(text.size(), 30000u);
    const std::string newest = numbered_line(n, 50);
    EXPECT_EQ(witextw_append(text, newest, kShellTextLimit), 301);
    // The oldest half went, up to the line end after the middle (line 300
    // holds it): whole lines, the newest last.
    EXPECT_EQ(text.size(), 15000u);
    EXPECT_EQ(text.substr(0, 50), numbered_line(301, 50));
    EXPECT_EQ(text.substr(text.size() - newest.size()), newest);
}

TEST(ShellBox, CaptionsAndTexts) {
    using namespace std::string_view_literals;
    struct Case {
        int kind;
        std::string_view text;
        const char* caption;
        const char* shown;
    };
    const Case cases[] = {
        {100, "All done   "sv, "Information", "All done"},
        {101, "Careful\t \n"sv, "Warning", "Careful"},
        {102, "Broken\0\0 "sv, "Error", "Broken"},
        {110, "Press a key"sv, "Help", "Press a key"},
        {7, "   "sv, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const BoxText box = shell_box_text(c.kind, c.text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, c.shown);
    }
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_window_reset();
        graphics_reset();
        use_offscreen_backend("", dir_.path().string());
    }
    void TearDown() override {
        graphics_window_reset();
        graphics_reset();
    }
    // Hands queued events to the shell as the layer's pump does.
    static void pump() {
        int x = 0, y = 0, window = 0, value = 0;
        traw_win_events(x, y, window, 0, value);
    }
    static void press(const TextWindow& w, int button) {
        WindowEventRecord e;
        e.kind = EventKind::kTextButton;
        e.window = w.number;
        e.value = button;
        offscreen_push(e);
        pump();
    }

    brx::test::TempDir dir_;
};

TEST_F(ShellTest, InteractiveStartMakesMessageAndPrintWindows) {
    EXPECT_EQ(shell_start("BRENDAX", "1.4", false), 0);
    int flag = -1;
    EXPECT_EQ(shell_has_msgwin(flag), 1);
    EXPECT_EQ(flag, 1);
    ASSERT_NE(shell_message_window(), nullptr);
    ASSERT_NE(shell_print_window(), nullptr);
    EXPECT_EQ(shell_message_window()->title, "BRENDAX  1.4    Message");
    EXPECT_EQ(shell_print_window()->title, "BRENDAX  1.4    Print");
    EXPECT_EQ(shell_message_window()->limit, 30000);
    EXPECT_EQ(shell_message_window()->rows, 8);
    ASSERT_EQ(shell_print_window()->buttons.size(), 4u);
    const char* labels[] = {" Clear ", " Stop ", " Print All ", " Print Selected "};
    const char* tips[] = {"Remove all text from window", "Stop adding text to window", "Hardcopy of all text",
                          "Hardcopy of selected text"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shell_print_window()->buttons[i].label, labels[i]);
        EXPECT_EQ(shell_print_window()->buttons[i].tooltip, tips[i]);
    }
    EXPECT_NE(shell_window_handles().hwnd, 0);
    EXPECT_NE(shell_window_handles().hinst, 0);
    // The main window is a helper: made, never shown.
    const OffscreenTextWindow* main = offscreen_text_window(kMainWindowNumber);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title, "BRENDAX: System window");
    EXPECT_FALSE(main->shown);
    // A second call only retitles.
    shell_msgwin("OTHER  2");
    EXPECT_EQ(shell_message_window()->title, "OTHER  2    Message");
    EXPECT_EQ(shell_message_window()->number, 1);
}

TEST_F(ShellTest, MessageWindowKeepsThirtyThousandCharacters) {
    (void)shell_start("BRENDAX", "1.4", false);
    TextWindow* w = shell_message_window();
    ASSERT_NE(w, nullptr);
    for (int n = 0; n < 1000; ++n) ASSERT_EQ(shell_msgwin_put(numbered_line(n, 50).substr(0, 49)), 1);
    const std::string& text = witextw_text(*w);
    EXPECT_LE(text.size(), 30000u);
    EXPECT_EQ(text.substr(0, 5), "line ");
    EXPECT_EQ(text.substr(text.size() - 50), numbered_line(999, 50));
    EXPECT_TRUE(w->shown);
    // The window shows what the record holds, and was handed each line
    // alone: what it took grows with the lines put (49,000 characters and
    // their line ends), not with what it held at each line (some 20 MB
    // when each line replaced the whole text).
    const OffscreenTextWindow* shown = offscreen_text_window(w->number);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->contents, text);
    EXPECT_LE(shown->given, 50000u);
    // No text at all: done, nothing added.
    const std::string before = text;
    EXPECT_EQ(shell_msgwin_put(std::string_view()), 1);
    EXPECT_EQ(witextw_text(*w), before);
}

TEST_F(ShellTest, PrintWindowButtonsWorkThroughEvents) {
    (void)shell_start("BRENDAX", "1.4", false);
    TextWindow* w = shell_print_window();
    ASSERT_NE(w, nullptr);
    witextw_put(*w, "first\nsecond\n");
    press(*w, 1);  // Stop
    EXPECT_TRUE(shell_print_stop_requested());
    EXPECT_FALSE(shell_print_stop_requested());  // taken
    EXPECT_EQ(witextw_text(*w), "first\nsecond\n");
    // Print All reaches the printer: the run's print file gets the text's
    // page; the window keeps its text.
    brx::test::TempDir dir;
    const std::string pdf = dir.file("print.pdf");
    set_print_file(pdf);
    press(*w, 2);
    const std::string printed = brx::test::read_file(pdf);
    EXPECT_TRUE(printed.starts_with("%PDF")) << print_notice_text();
    EXPECT_NE(printed.find("/Type /Page"), std::string::npos);
    press(*w, 3);  // Print Selected without a selection: nothing more
    EXPECT_EQ(brx::test::read_file(pdf), printed);
    set_print_file("");
    EXPECT_EQ(witextw_text(*w), "first\nsecond\n");
    press(*w, 0);  // Clear
    EXPECT_EQ(witextw_text(*w), "");
    press(*w, 9);  // no such button: nothing
    EXPECT_FALSE(shell_print_stop_requested());
}

// A print that is not printed (no lp here) is kept and named; a user of
// the window reads that in the message window, not on standard error,
// which a session started from a desktop menu shows nobody (the message
// library not being set up, the notice goes to both).
TEST_F(ShellTest, PrintNoticeReachesTheMessageWindow) {
    (void)shell_start("BRENDAX", "1.4", false);
    TextWindow* print = shell_print_window();
    TextWindow* message = shell_message_window();
    ASSERT_NE(print, nullptr);
    ASSERT_NE(message, nullptr);
    const char* old_path = std::getenv("PATH");
    const std::string path = old_path != nullptr ? old_path : "";
    const char* old_tmp = std::getenv("TMPDIR");
    const std::string tmp = old_tmp != nullptr ? old_tmp : "";
    ::setenv("PATH", dir_.path().c_str(), 1);  // no lp in it
    ::setenv("TMPDIR", dir_.path().c_str(), 1);
    witextw_put(*print, "to paper\n");
    ::testing::internal::CaptureStderr();
    press(*print, 2);  // Print All
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::setenv("PATH", path.c_str(), 1);
    if (old_tmp != nullptr) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    const std::string notice = print_notice_text();
    ASSERT_NE(notice.find("Hardcopy of the Print window not printed, kept in " + dir_.path().string() +
                          "/brendax-print-"),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("no lp on PATH"), std::string::npos) << notice;
    EXPECT_NE(witextw_text(*message).find(notice), std::string::npos) << witextw_text(*message);
    EXPECT_NE(said.find(notice), std::string::npos) << said;
}

TEST_F(ShellTest, BatchRunOpensNoWindow) {
    EXPECT_EQ(shell_start("BRENDAX", "1.4", true), 0);
    int flag = -1;
    EXPECT_EQ(shell_has_msgwin(flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(shell_msgwin_put("nowhere"), 0);
    EXPECT_EQ(shell_window_handles().hwnd, 0);
    EXPECT_EQ(window_backend(), nullptr);
    ::testing::internal::CaptureStderr();
    shell_msgbox(101, "Careful   ");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Careful\n");
}

// A display that refuses the run's first connection (a server not yet
// taking connections, or resetting as its last client left) and takes the
// graphic dialogue's: the shell's windows come with the graphics window, and
// the message window shows the lines written while it waited.
TEST_F(ShellTest, WindowsComeWithTheFirstOpenThatSucceeds) {
    struct Case {
        const char* what;
        bool second_open_succeeds;
    };
    for (const Case c : {Case{"the dialogue's open succeeds", true}, Case{"it fails as well", false}}) {
        SCOPED_TRACE(c.what);
        graphics_window_reset();
        const brx::test::EnvVar no_x("DISPLAY", nullptr), no_wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_EQ(shell_start("BRENDAX", "1.4", false), 0);
        EXPECT_EQ(window_backend(), nullptr);
        EXPECT_EQ(shell_message_window(), nullptr);
        // The lines wait for the window, none is lost.
        int flag = -1;
        EXPECT_EQ(shell_has_msgwin(flag), 1);
        EXPECT_EQ(shell_msgwin_put("... PLEASE WAIT"), 1);
        EXPECT_EQ(shell_msgwin_put("NEW JOURNAL FILE OPENED\n"), 1);
        if (c.second_open_succeeds) use_offscreen_backend("", dir_.path().string());
        std::array<int, 5> out{};
        int status = -1;
        traw_win_open(0, 0, out, status);
        ASSERT_EQ(status, c.second_open_succeeds ? 0 : 1);
        if (!c.second_open_succeeds) {
            // No window system: the run goes on as one without a display.
            EXPECT_EQ(shell_has_msgwin(flag), 0);
            EXPECT_EQ(shell_msgwin_put("nowhere"), 0);
            EXPECT_EQ(shell_window_handles().hwnd, 0);
            continue;
        }
        const TextWindow* message = shell_message_window();
        ASSERT_NE(message, nullptr);
        ASSERT_NE(shell_print_window(), nullptr);
        EXPECT_EQ(message->title, "BRENDAX  1.4    Message");
        EXPECT_NE(shell_window_handles().hwnd, 0);
        const OffscreenTextWindow* shown = offscreen_text_window(message->number);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->shown);
        EXPECT_EQ(witextw_text(*message), "... PLEASE WAIT\nNEW JOURNAL FILE OPENED\n");
        EXPECT_EQ(shown->contents, witextw_text(*message));
        // A later open (the window driver's) changes nothing.
        traw_win_open(0, 0, out, status);
        EXPECT_EQ(shell_message_window(), message);
        EXPECT_EQ(shell_msgwin_put("next"), 1);
        EXPECT_EQ(witextw_text(*message), "... PLEASE WAIT\nNEW JOURNAL FILE OPENED\nnext\n");
    }
}

TEST_F(ShellTest, ClosedMessageWindowComesBackAtItsPlace) {
    (void)shell_start("BRENDAX", "1.4", false);
    TextWindow* w = shell_message_window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shell_msgwin_put("before"), 1);
    const std::array<int, 4> stacked = w->placement;
    EXPECT_EQ(stacked[0], 0);  // left edge; its frame's bottom edge at the bottom of the desktop
    EXPECT_EQ(stacked[3] + kFrameRoomHeight, window_backend()->screen().height);
    window_backend()->text_move(w->number, 300, 200, 500, 150);
    WindowEventRecord e;
    e.kind = EventKind::kTextClosed;
    e.window = w->number;
    offscreen_push(e);
    pump();
    EXPECT_FALSE(w->exists);
    EXPECT_EQ(w->placement, (std::array<int, 4>{300, 200, 800, 350}));
    ASSERT_EQ(shell_msgwin_put("after"), 1);
    EXPECT_TRUE(w->exists);
    EXPECT_TRUE(w->shown);
    EXPECT_EQ(witextw_text(*w), "before\nafter\n");
    int left = 0, top = 0, right = 0, bottom = 0;
    window_backend()->text_frame(w->number, left, top, right, bottom);
    EXPECT_EQ((std::array<int, 4>{left, top, right, bottom}), (std::array<int, 4>{300, 200, 800, 350}));
}

// The graphics window of the program (a popup of its own) keeps clear of
// the message window stacked at the bottom left of the work area, frames
// included: beside it when the screen is wide enough, else above it, made
// lower only when moving up is not enough. The message window's client
// area is 576 x 136 (cells of 7 x 15), its frame's room 10 x 49 more.
TEST_F(ShellTest, TopLevelWindowsKeepClearOfTheStackedTextWindows) {
    struct Case {
        const char* what;
        ScreenInfo screen;
        std::array<int, 4> asked, placed;  // x, y, width, height
    };
    ScreenInfo panel{1280, 1024, 339, 24, 1};
    panel.work_y = 30;
    panel.work_width = 1280;
    panel.work_height = 994;
    const Case cases[] = {
        // Asked at 102 the frame would pass the right edge by 10 pixels.
        {"1280 x 1024: moved up and lower", {1280, 1024, 339, 24, 1}, {102, 204, 1178, 820}, {92, 0, 1178, 790}},
        {"1366 x 768: moved up and lower", {1366, 768, 361, 24, 1}, {77, 154, 883, 614}, {77, 0, 883, 534}},
        {"2560 x 1024: beside it", {2560, 1024, 677, 24, 1}, {102, 204, 1178, 820}, {586, 155, 1178, 820}},
        {"a panel at the top: below the panel", panel, {102, 204, 1178, 820}, {92, 30, 1178, 760}},
        {"clear already: left as it is", {1280, 1024, 339, 24, 1}, {700, 100, 300, 200}, {700, 100, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics_window_reset();
        graphics_reset();
        use_offscreen_backend("", dir_.path().string());
        offscreen_set_screen(c.screen);
        (void)shell_start("BRENDAX", "1.4", false);
        std::array<int, 4> r = c.asked;
        keep_clear_of_text_windows(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(r, c.placed);
    }
}

TEST_F(ShellTest, TextWindowsAndButtonsAreBounded) {
    for (int i = 1; i < kMaxShellTextWindows; ++i) ASSERT_NE(witextw_new("T", "t", "", 80, 24, 0), nullptr);
    for (int i = 0; i < 12; ++i) witextw_add_button("b", "", [](TextWindow&) {});
    witextw_add_button("", "no label", [](TextWindow&) {});
    witextw_add_button("no callback", "", nullptr);
    TextWindow* last = witextw_new("T", "t", "", 80, 24, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->buttons.size(), 10u);
    EXPECT_EQ(last->limit, 10000);
    witextw_add_button("b", "", [](TextWindow&) {});
    EXPECT_EQ(witextw_new("T", "t", "", 80, 24, 0), nullptr);
    EXPECT_TRUE(window_side_state().shell.pending.empty());
}

}  // namespace
}  // namespace brx::graphics
