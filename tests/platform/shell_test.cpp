#include "platform/shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace brx {
namespace {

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
    std::raise(SIGINT);  // would end the process without the handler
    traw_win_abort(answer);
    EXPECT_GT(answer, 0);
    traw_win_abort(answer);  // the request was cleared
    EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace brx
