// The command table and the file-type entries: what a registered routine
// receives, what a word or type without one answers, and that the reset
// empties both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

class CommandTable : public ::testing::Test {
protected:
    // The command table, the file-type entries and the loop state outlive a test, and the routines
    // registered below capture a test's locals by reference, so both ends of each test empty them.
    void SetUp() override { reset_services(); }
    void TearDown() override { reset_services(); }
};

TEST_F(CommandTable, WordReachesItsRoutineWithTheSharedState) {
    test::CommandSession s("");
    std::vector<std::string> calls;
    register_command("OPEN", [&](CommandLoopState& st) {
        calls.push_back("open");
        st.mode = 2;
    });
    // Registered in lower case, run as "Read" and asked for as "READ": case is ignored on
    // registering as well as on looking up.
    register_command("read", [&](CommandLoopState&) { calls.push_back("read"); });
    // A reference, not a copy: the mode the OPEN routine sets through its argument is read back
    // through st below.
    CommandLoopState& st = command_loop_state();
    run_command("OPEN", st);
    run_command("Read", st);  // words match without regard to case
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "read"}));
    EXPECT_EQ(st.mode, 2);
    EXPECT_FALSE(st.failed);
    EXPECT_TRUE(has_command("READ"));

    // A later registration replaces the earlier one.
    register_command("OPEN", [&](CommandLoopState&) { calls.push_back("open again"); });
    run_command("OPEN", st);
    EXPECT_EQ(calls.back(), "open again");
    EXPECT_EQ(s.screen().find("not available"), std::string::npos) << s.screen();
}

TEST_F(CommandTable, WordWithoutRoutineIsNotInThisBuild) {
    test::CommandSession s("");
    // A routine that is empty counts as none: the word must get the same answer as SET, which was
    // not registered at all.
    register_command("EMPTY", CommandRoutine{});
    for (const char* word : {"SET", "EMPTY"}) {
        CommandLoopState& st = command_loop_state();
        // The first word leaves failed set; without clearing it the check for the second word
        // would pass whatever run_command did.
        st.failed = false;
        const int mode_before = st.mode;
        EXPECT_FALSE(has_command(word));
        run_command(word, st);
        EXPECT_TRUE(st.failed) << word;
        EXPECT_EQ(st.mode, mode_before);
        EXPECT_NE(s.screen().find(std::string("** ERROR: ") + word + " is not available in this build."),
                  std::string::npos)
            << s.screen();
    }
}

TEST_F(CommandTable, FileTypeEntries) {
    int reads = 0;
    // The comma expression counts the call and then returns kCommandDone. The count of 1 at the
    // end shows that can_read, can_write and the entry lookup do not run the routine.
    register_file_type(kPatran, {.read = [&](CommandLoopState&) { return ++reads, kCommandDone; }});
    register_file_type(kAnsys, {.write = [](CommandLoopState&) { return kCommandFailed; }});
    register_file_type(0, {.read = [](CommandLoopState&) { return kCommandDone; }});   // no such type
    register_file_type(15, {.read = [](CommandLoopState&) { return kCommandDone; }});  // no such type

    struct Row {
        int type;
        bool read, write;
    };
    // An entry exists as soon as one direction is registered. kIntergraph, with neither, gives a
    // null entry, as do 0 and 15 although a reader was offered for them.
    const Row rows[] = {{kPatran, true, false}, {kAnsys, false, true}, {kIntergraph, false, false},
                        {0, false, false},      {15, false, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(can_read(r.type), r.read) << r.type;
        EXPECT_EQ(can_write(r.type), r.write) << r.type;
        EXPECT_EQ(file_type_entry(r.type) != nullptr, r.read || r.write) << r.type;
    }
    EXPECT_EQ(file_type_entry(kPatran)->read(command_loop_state()), kCommandDone);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(file_type_entry(kAnsys)->write(command_loop_state()), kCommandFailed);
}

TEST_F(CommandTable, ResetEmptiesTheTablesAndTheSharedState) {
    register_command("COPY", [](CommandLoopState&) {});
    register_file_type(kKifFormatted, {.read = [](CommandLoopState&) { return kCommandDone; }});
    // Set to something other than the expected 0, so that the check after the reset can tell a
    // cleared state from an untouched one.
    command_loop_state().data_read = 1;
    set_program_identity({"X", "1", "D"});
    reset_services();
    EXPECT_FALSE(has_command("COPY"));
    EXPECT_FALSE(can_read(kKifFormatted));
    EXPECT_EQ(command_loop_state().data_read, 0);
    EXPECT_EQ(program_identity().name, "");
}

}  // namespace
}  // namespace brx
