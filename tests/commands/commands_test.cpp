// What the interface-file commands register, and the main-menu entries that
// need no working file: MERGE's refusals and PRINT kept out of the journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "commands/commands.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx::commands {
namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        reset_services();
        reset_commands();
        register_commands();
    }
    void TearDown() override {
        reset_services();
        reset_commands();
    }
};

// READ and WRITE reach exactly the types this library reads and writes; the
// others answer "not in this build" until their library registers them.
TEST_F(Commands, RegistersItsCommandsAndFileTypes) {
    for (const char* word : {"MERGE", "OPEN", "PRINT", "READ", "SET", "WRITE"}) EXPECT_TRUE(has_command(word)) << word;
    for (const char* word : {"SET COPY", "TRANSFORM", "COPY", "CONVERT"}) EXPECT_FALSE(has_command(word)) << word;
    for (int t = 1; t <= kFileTypes; ++t) {
        const bool own = t == kKinDirectAccess || t == kKifFormatted || t == kKiuUnformatted || t == kFemFormatted ||
                         t == kIeeeUnformatted || t == kVaxUnformatted;
        EXPECT_EQ(can_read(t), own) << t;
        EXPECT_EQ(can_write(t), own) << t;
    }
}

TEST_F(Commands, MergeRefusalsThenNotInThisBuild) {
    struct Case {
        int data_read, mode;
        const char* message;
        int input_type;  // after the command
    };
    const Case cases[] = {{0, 0, "ERROR: USE READ-COMMAND FOR FIRST FILE.", kKifFormatted},
                          {1, 2, "       MERGE command cannot be used.", kKifFormatted},
                          {1, 1, "ERROR: MERGE is not available in this build.", kKiuUnformatted}};
    for (const Case& c : cases) {
        test::CommandSession s("");
        CommandLoopState& st = command_loop_state();
        st = CommandLoopState{};
        st.data_read = c.data_read;
        st.mode = c.mode;
        st.input_type = kKifFormatted;
        run_command("MERGE", st);
        EXPECT_TRUE(st.failed);
        EXPECT_EQ(st.input_type, c.input_type) << c.message;
        EXPECT_NE(s.screen().find(c.message), std::string::npos) << s.screen();
    }
}

TEST_F(Commands, PrintNeverReachesTheJournal) {
    test::CommandSession s("PRINT VIMBRAL-SELECTION\nWRITE\n");
    static constexpr std::array<std::string_view, 2> kMenu = {"PRINT", "WRITE"};
    for (int k = 0; k < 2; ++k) {
        LOGON();
        int command = 0;
        NXTCOM(command, "#", kMenu);
        // As the main loop does: the commands read their parameters after it.
        ASSERT_FALSE(TRMNAT());
        run_command(kMenu[static_cast<std::size_t>(command - 1)], command_loop_state());
        PUTLOG();
    }
    std::vector<std::string> commands;
    for (const std::string& line : s.journal())
        if (line.rfind("%", 0) != 0) commands.push_back(line);
    EXPECT_EQ(commands, std::vector<std::string>{" WRITE"});
}

}  // namespace
}  // namespace brx::commands
