// A command whose outputs have taken their names is done: a stop that
// comes after that, and that an abort test of the command takes (its own
// test at its end, or the window's abort key, which TRMNAT answers), never
// makes it an aborted command in the journal. In one process, through the
// same start and end of a command as the main loop's, with a stand-in
// command that puts an output in place, meets Ctrl-C and then tests for
// an abort.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/internal/changes.h"
#include "cmdinput/cmdinput.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "services/services.h"
#include "tests/support/test_support.h"
#include "tests/support/working_file.h"

namespace brx::app {
namespace {

class OutputsStood : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        session = std::make_unique<test::CommandSession>("WRITE out\n");
        ASSERT_NO_FATAL_FAILURE(test::start_data_store());
        ASSERT_NO_FATAL_FAILURE(test::open_new_working_file(dir, "W1"));
        CommandLoopState& s = command_loop_state();
        s = CommandLoopState{};
        s.mode = 1;
        s.data_read = 1;
    }
    void TearDown() override {
        reset_all();
        session.reset();
    }
    static void reset_all() {
        reset_services();
        reset_resultdata();
        reset_datastore();
    }
    test::TempDir dir;
    std::unique_ptr<test::CommandSession> session;
};

TEST_F(OutputsStood, AStopAnAbortTestTakesAfterTheOutputStoodLeavesTheCommandDone) {
    const std::string out = dir.file("out.txt");
    test::write_file(out, "old\n");
    bool aborted = false;
    register_command("WRITE", [&](CommandLoopState&) {
        FixedText name(80);
        int n = 0;
        NXTFIL(name, n, "", "FILE NAME");
        recio::OpenSpec spec;
        spec.file = out;
        spec.status = recio::OpenStatus::New;
        spec.replace_when_complete = true;
        spec.keep_backup = true;
        ASSERT_EQ(recio::open(40, spec), 0);
        ASSERT_EQ(recio::write_line(40, "new"), 0);
        ASSERT_EQ(recio::close(40), 0);  // the output takes its name
        request_abort();                 // Ctrl-C right after
        aborted = TRMNAT();              // the command's abort test takes it
    });
    CommandLoopState& s = command_loop_state();
    static constexpr std::array<std::string_view, 2> kMenu = {"WRITE", "EXIT"};
    int command = 0;
    NXTCOM(command, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    ASSERT_EQ(command, 1);
    run_as_one(s, "WRITE");
    PUTLOG();
    ASSERT_TRUE(aborted) << "the abort test did not take the stop";
    const std::string screen = session->screen();
    EXPECT_EQ(test::read_file(out), "new\n");
    EXPECT_EQ(test::read_file(out + ".bak"), "old\n");
    EXPECT_NE(screen.find("CONTROL-C CAME AS THE COMMAND WAS PUT ON THE DISK: IT IS DONE."), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("THE COMMAND WAS STOPPED"), std::string::npos) << screen;
    EXPECT_EQ(s.stops_in_done_commands, 1);  // a batch run ends with 4
    // The journal holds the command as done, as it was given.
    bool journaled = false;
    for (const std::string& line : session->journal()) {
        EXPECT_EQ(line.find("ABORTED"), std::string::npos) << line;
        journaled = journaled || line.rfind(" WRITE out", 0) == 0;
    }
    EXPECT_TRUE(journaled);
}

}  // namespace
}  // namespace brx::app
