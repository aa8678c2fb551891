// Every command the main loop runs reaches the check of what it wrote: a
// stand-in for each command word writes a record that names what the
// working file does not hold, and the command's end finds it, says so and
// puts the working file back, byte for byte; a stand-in that writes a
// record whose references resolve stands. In one process, through the same
// start and end of a command as the main loop's.
#include <gtest/gtest.h>

#include <string>

#include "app/internal/changes.h"
#include "resultdata/resfile.h"
#include "services/services.h"
#include "tests/support/test_support.h"
#include "tests/support/working_file.h"

namespace brx::app {
namespace {

class CommandCheck : public test::WorkingFileTest {
protected:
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

}  // namespace
}  // namespace brx::app
