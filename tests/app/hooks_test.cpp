// The main program's hooks: the journal copy of message lines and the picked
// words of the graphic dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/internal/hooks.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "tests/cmdinput/session.h"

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

}  // namespace
}  // namespace brx::app
