// Every command the main loop runs reaches the check of what it wrote: a
// stand-in for each command word writes a record that names what the
// working file does not hold, and the command's end finds it, says so and
// puts the working file back, byte for byte; a stand-in that writes a
// record whose references resolve stands. A command whose outputs took
// their names stands in the journal whatever abort test takes a stop after
// that. In one process, through the same start and end of a command as the
// main loop's.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/internal/changes.h"
#include "cmdinput/cmdinput.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/resfile.h"
#include "services/services.h"
#include "tests/support/test_support.h"
#include "tests/support/working_file.h"

namespace brx::app {
namespace {

class CommandCheck : public test::WorkingFileTest {
protected:
    explicit CommandCheck(std::string terminal = "", bool journal = false)
        : test::WorkingFileTest(std::move(terminal), journal) {}
    void SetUp() override {
        test::WorkingFileTest::SetUp();
        CommandLoopState& s = command_loop_state();
        s = CommandLoopState{};
        s.mode = 1;
        s.data_read = 1;
    }
};

// The working file's superelement 1 selected, as a command that writes
// into it selects it first.
void select() {
    int in = 1, out = 1, ierr = -99;
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    ASSERT_GE(ierr, 0);
    int ref = 1;
    CSEL73(ref, ierr);
    ASSERT_GE(ierr, 0);
}

// A shell element ELEMENT naming material MATERIAL, written into
// superelement 1 as a command writes it.
CommandRoutine shell_of(float element, float material) {
    return [element, material](CommandLoopState&) {
        select();
        test::put_record("GELMNT1", {9, element, element, 24, 0, 1, 2, 3, 4});
        test::put_record("GELREF1", {13, element, material, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
        test::save_superelement();
    };
}

TEST_F(CommandCheck, EveryCommandThatWritesTheWorkingFileReachesTheCheck) {
    CommandLoopState& s = command_loop_state();
    // The model, as a READ writes it: four nodes, a material, a thickness
    // and a shell.
    register_command("READ", [](CommandLoopState&) {
        test::put_record("IDENT", {5, 1, 1, 3, 0});
        for (float n = 1; n <= 4; ++n) test::put_record("GNODE", {5, n, n, 6, 0});
        test::put_record("MISOSEL", {5, 1, 2.1e11f, 0.3f, 7850});
        test::put_record("GELTH", {3, 1, 0.02f});
        test::put_record("GELMNT1", {9, 1, 1, 24, 0, 1, 2, 3, 4});
        test::put_record("GELREF1", {13, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
        test::save_superelement();
    });
    run_as_one(s, "READ");
    ASSERT_FALSE(s.failed) << session->screen();
    struct Case {
        const char* word;
        int input_type;  // as the command leaves it
        float material;  // the shell's: 1 is there, 9 is not
        bool stands;
    };
    const Case cases[] = {
        {"READ", kKifFormatted, 9, false},
        {"MERGE", kKifFormatted, 9, false},
        {"COPY", kKifFormatted, 9, false},
        {"CHANGE", kKifFormatted, 9, false},
        {"CREATE", kKifFormatted, 9, false},
        {"TRANSFORM", kKifFormatted, 9, false},
        {"SET", kKifFormatted, 9, false},
        // A converter's READ: its census checks what it wrote and lists it
        // in its account instead.
        {"READ", kAnsys, 9, true},
        // What resolves stands.
        {"MERGE", kKifFormatted, 1, true},
    };
    const std::string file = dir.file("W1.KIN");
    float element = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " writing a shell of material " + std::to_string(int(c.material)));
        ++element;
        const std::string before = test::read_file(file);
        const std::size_t seen = session->screen().size();
        register_command(c.word, shell_of(element, c.material));
        s.failed = false;
        s.input_type = c.input_type;
        run_as_one(s, c.word);
        const std::string said = session->screen().substr(seen);
        EXPECT_EQ(s.failed, !c.stands) << said;
        EXPECT_EQ(test::read_file(file) == before, !c.stands) << said;
        const std::string problem = "GELREF1 " + std::to_string(int(element)) + " names material 9";
        EXPECT_EQ(said.find(problem) != std::string::npos, !c.stands) << said;
    }
}

// A command whose outputs have taken their names is done: a stop that
// comes after that, and that an abort test of the command takes (its own
// test at its end, or the window's abort key, which TRMNAT answers), never
// makes it an aborted command in the journal. A stand-in command puts an
// output in place, meets Ctrl-C and then tests for an abort; the command
// read is "WRITE out".
class OutputsStood : public CommandCheck {
protected:
    OutputsStood() : CommandCheck("WRITE out\n", true) {}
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
