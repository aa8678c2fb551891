// The main program's hooks: the journal copy of message lines, the picked
// words of the graphic dialogue, and the orderly stop after a fatal error of
// the graphics package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/internal/hooks.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "graphics/driver.h"
#include "graphics/graphics.h"
#include "platform/shell.h"
#include "tests/cmdinput/session.h"
#include "tests/graphics/recorder.h"

namespace brx::app {
namespace {

TEST(ApplicationHooks, MessagesReachTheJournalBehindTheCommand) {
    test::CommandSession s("");
    install_application_hooks();
    MSGPUT("SOMETHING WENT WRONG");
    MSGUSE(2);
    PUTLOG();
    const std::vector<std::string> j = s.journal();
    ASSERT_FALSE(j.empty());
    EXPECT_NE(j.back().find("%% "), std::string::npos) << j.back();
    EXPECT_NE(j.back().find("SOMETHING WENT WRONG"), std::string::npos);
}

TEST(ApplicationHooks, PickedWordJoinsTheCommand) {
    test::CommandSession s("");
    PUTWRD("  NODE 12");
    PUTWRD("   ");
    PUTLOG();
    const std::vector<std::string> j = s.journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0], "  NODE");  // the journal line's own blank, then the appended one
}

// An error of each severity met by the graphics package, with the main
// program's hooks installed: a device whose opening answers the code (a
// driver's answer passes to the error handler unchanged). Severities 0 to
// 2 are reported and the session goes on; 3 and 4 shut the package down,
// and the hook says so in the log, the journal and on standard error and
// ends the session's input, so that the command loop stops in order and
// the run ends with exit code 1.
TEST(ApplicationHooks, AFatalGraphicsErrorEndsTheSessionInOrder) {
    struct Case {
        int code;
        bool fatal;
    };
    for (const Case c : {Case{230, false}, Case{231, false}, Case{232, false}, Case{233, true}, Case{234, true}}) {
        SCOPED_TRACE(c.code);
        test::CommandSession s("");
        graphics::graphics_reset();
        ASSERT_EQ(graphics::register_driver(4, &graphics::test::recorder_entry), graphics::kRegistered);
        install_application_hooks();
        graphics::test::recorded() = graphics::test::Recorded{};
        graphics::test::recorded().status_answer = c.code;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        graphics::NITDEV(4);
        PUTLOG();
        static_cast<void>(testing::internal::GetCapturedStdout());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(graphics::graphics_failure(), c.fatal ? c.code : 0);
        const std::string& why = frontend().input_end_reason();
        std::string journal;
        for (const std::string& line : s.journal()) journal += line + "\n";
        if (c.fatal) {
            EXPECT_NE(why.find("FATAL ERROR (CODE " + std::to_string(c.code) + ")"), std::string::npos) << why;
            EXPECT_NE(journal.find("%%  ** THE GRAPHICS PACKAGE MET A FATAL ERROR (CODE " + std::to_string(c.code)),
                      std::string::npos)
                << journal;
            EXPECT_NE(err.find("fatal error (code " + std::to_string(c.code) + ")"), std::string::npos) << err;
        } else {
            EXPECT_TRUE(why.empty()) << why;
            EXPECT_EQ(journal.find("FATAL"), std::string::npos) << journal;
            EXPECT_EQ(err, "");
        }
        graphics::graphics_reset();
    }
}

}  // namespace
}  // namespace brx::app
