// CONVERT as this build has it: the menu, its last choice as the next
// default, then not in this build.
#include <gtest/gtest.h>

#include <string>

#include "convert/sacs/sacs.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx::sacs {
namespace {

TEST(Convert, ChoiceIsTheNextDefault) {
    reset_services();
    register_commands();
    test::CommandSession s("STRUCAD\n;\n");
    CommandLoopState& st = command_loop_state();
    run_command("CONVERT", st);
    EXPECT_EQ(st.convert_choice, 2);
    run_command("CONVERT", st);  // the default: the last choice
    EXPECT_EQ(st.convert_choice, 2);
    EXPECT_TRUE(st.failed);
    EXPECT_EQ(test::count(s.screen(), "ERROR: CONVERT STRUCAD-TO-FEM is not available in this build."), 2)
        << s.screen();
    reset_services();
}

}  // namespace
}  // namespace brx::sacs
