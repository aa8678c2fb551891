/*
 * Drives the shell calls the libraries make, first over the plain line interface and then with a
 * Frontend object installed in its place. The installed front end and the pending abort request
 * outlive a single call, so each test that installs a front end also removes it or resets the
 * platform before it ends. Results are read from standard error, from the output arguments, or
 * from a log the front end appends to. The last test opens record units as well, because
 * reset_platform has to restore those along with the shell.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

// Trailing blanks and line ends are cut before one newline is added, so "Careful  \r\n" comes out
// as "Warning: Careful\n". Kind 7 has no caption and prints the text alone.
TEST(Shell, MessageBoxGoesToStandardErrorWithCaption) {
    struct Case { int kind; const char* text; const char* out; };
    const Case cases[] = {
        {100, "Done.", "Information: Done.\n"},
        {101, "Careful  \r\n", "Warning: Careful\n"},
        {102, "Error opening X.MLG   ", "Error: Error opening X.MLG\n"},
        {110, "Some help", "Help: Some help\n"},
        {7, "No caption", "No caption\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        shell_msgbox(c.kind, c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.out) << c.kind;
    }
}

TEST(Shell, NoMessageWindowNoGraphics) {
    EXPECT_EQ(shell_has_msgwin(), 0);
    std::string line = "KEPT";
    // Starts at a value other than the expected 0, so the check proves PICINP wrote it; the line
    // must keep its text when the status is 0.
    int status = 7;
    PICINP(5, line, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(line, "KEPT");
    bool flag = true;
    PICACT(flag);
    EXPECT_FALSE(flag);
}

TEST(Shell, CtrlCIsAnAbortRequestNotTheEnd) {
    install_abort_handler();
    int answer = -1;
    traw_win_abort(answer);
    EXPECT_EQ(answer, 0);
    // raise returns only after the handler has run, so the next call already finds the request.
    std::raise(SIGINT);  // would end the process without the handler
    traw_win_abort(answer);
    EXPECT_GT(answer, 0);
    traw_win_abort(answer);  // the request was cleared
    EXPECT_EQ(answer, 0);
}

// A window front end installed over the line interface takes every call
// the libraries make; taking it away brings back the line interface.
TEST(Shell, InstalledFrontendTakesTheCallsUntilRemoved) {
    struct Window : Frontend {
        // Points at the test's own string, since the window itself is handed over to
        // install_frontend.
        std::string* log;
        explicit Window(std::string* l) : log(l) {}
        void start_shell(bool batch, bool) override { *log += batch ? "start(batch);" : "start;"; }
        void start_graphics() override { *log += "graphics;"; }
        void dialogue_on() override { *log += "dialogue;"; }
        void message_box(int kind, std::string_view text) override {
            *log += "box " + std::to_string(kind) + " " + std::string(text) + ";";
        }
        bool has_message_window() override { return true; }
        void message_window_line(std::string_view text) override { *log += "line " + std::string(text) + ";"; }
        bool take_abort_request() override { return true; }
        int read_graphic_line(int unit, std::string& line) override {
            // The unit goes into the text, so "PICKED 5" shows that PICINP passed its unit down
            // and the line back up.
            line = "PICKED " + std::to_string(unit);
            return 1;
        }
        bool graphics_window_in_use() override { return true; }
    };
    std::string log;
    install_frontend(std::make_unique<Window>(&log));
    frontend().start_shell(false, false);
    frontend().start_graphics();
    frontend().dialogue_on();
    ::testing::internal::CaptureStderr();
    shell_msgbox(102, "Bad");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shell_has_msgwin(), 1);
    PutTextLine("hello");
    int answer = 0;
    traw_win_abort(answer);
    EXPECT_GT(answer, 0);
    std::string line;
    int status = 0;
    PICINP(5, line, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(line, "PICKED 5");
    bool flag = false;
    PICACT(flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(log, "start;graphics;dialogue;box 102 Bad;line hello;");

    // A null pointer removes the window, while the log it points at still exists.
    install_frontend(nullptr);
    EXPECT_EQ(shell_has_msgwin(), 0);
    PICACT(flag);
    EXPECT_FALSE(flag);
}

// The library's reset leaves nothing of a run behind: the units are closed
// (what they held written out) and 5 and 6 are the standard streams again,
// an installed front end is gone and a pending Ctrl-C is forgotten.
TEST(Shell, PlatformResetBringsBackTheStateAtLoad) {
    struct Window : Frontend {
        bool has_message_window() override { return true; }
    };
    test::TempDir dir;
    install_abort_handler();
    install_frontend(std::make_unique<Window>());
    // Left unread on purpose, so that a request is pending when the reset comes.
    std::raise(SIGINT);
    ASSERT_EQ(recio::open(6, {.file = dir.file("log.txt"), .status = recio::OpenStatus::Replace}), 0);
    ASSERT_EQ(recio::open(12, {.file = dir.file("data.txt"), .status = recio::OpenStatus::Replace}), 0);
    // Unit 12 is not closed here; the reset must write this line out.
    ASSERT_EQ(recio::write_line(12, "KEPT"), 0);

    reset_platform();

    EXPECT_EQ(shell_has_msgwin(), 0);
    int answer = -1;
    traw_win_abort(answer);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(recio::is_open(12));
    EXPECT_EQ(test::read_file(dir.file("data.txt")), "KEPT\n");
    recio::UnitInfo info;
    ASSERT_TRUE(recio::inquire(6, info));
    EXPECT_TRUE(info.standard_stream);
    ASSERT_TRUE(recio::inquire(5, info));
    EXPECT_TRUE(info.standard_stream);
    EXPECT_TRUE(info.read_only);
}

}  // namespace
}  // namespace brx
