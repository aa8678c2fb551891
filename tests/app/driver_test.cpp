// The program binary driven through a pipe: a session typed with
// abbreviations writes a journal, and that journal replayed with forced exit
// runs the same commands and writes the same command lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/test_support.h"

namespace brx {
namespace {

// The exit code stays -1 when the shell cannot be started or does not exit normally, so such a run
// never passes for one that ended with 0.
struct ProgramRun {
    int exit_code = -1;
    std::string screen;
};

// Run the program in DIR with ARGS, typing INPUT into its standard input.
ProgramRun run_program(const test::TempDir& dir, const std::string& args, const std::string& input) {
    const std::string bin = (test::bin_dir() / "app" / "brendax").string();
    // ARGS stands unquoted, so the shell splits it into several arguments, while the two paths are
    // in single quotes and must not contain one themselves. The redirection is opened after the
    // cd, so screen.txt lands in DIR, standard error with it.
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + bin + "' " + args + " > screen.txt 2>&1";
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "w");
    if (!p) return r;
    std::fwrite(input.data(), 1, input.size(), p);
    // Closing the pipe gives the program its end of input, and pclose then waits for the end of
    // the run; only after that is screen.txt complete enough to read.
    const int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = test::read_file(dir.file("screen.txt"));
    return r;
}

// The journal's command and comment lines: everything but the "%%" lines.
std::vector<std::string> command_lines(const std::string& path) {
    std::vector<std::string> out;
    // Only a "%%" in the first column drops a line: " % A NOTE" starts with a blank and stays.
    for (const std::string& line : test::read_lines(path))
        if (line.rfind("%%", 0) != 0) out.push_back(line);
    return out;
}

TEST(Program, TypedSessionReplaysFromItsJournal) {
    test::TempDir dir;
    const ProgramRun first = run_program(dir, "/NAME=first",
                                  "te b-g 7\n;\n"
                                  "fi MyDir/Model.kif\n"
                                  "te co-i 3 4 'two words'\n"
                                  "% a note\n"
                                  "te\n?\nbeta\nb-d\n..\n"
                                  "EXI\nEXIT\n");
    ASSERT_EQ(first.exit_code, 0) << first.screen;
    EXPECT_NE(first.screen.find("NOT UNIQUE ALTERNATIVE"), std::string::npos) << first.screen;
    EXPECT_NE(first.screen.find("EXIT command may not be abbreviated"), std::string::npos);
    // Names come out in full and values left open are filled in: "te b-g 7" with ";" gives 7 2.5
    // HELLO. The file name keeps its case, the quoted text does not. The TEST-COMMAND left with
    // ".." and the EXIT lines have no entry.
    const std::vector<std::string> expected = {
        " TEST-COMMAND BETA-GAMMA 7 2.5 HELLO",
        " FILE-NAME MyDir/Model.kif",
        " TEST-COMMAND COMMAND-INPUT-FILE 3 4.0 'TWO WORDS'",
        " % A NOTE",
    };
    EXPECT_EQ(command_lines(dir.file("first.JNL")), expected);

    const ProgramRun replay = run_program(dir, "/NAME=second /FORCED-EXIT first.JNL", "");
    ASSERT_EQ(replay.exit_code, 0) << replay.screen;
    EXPECT_NE(replay.screen.find(" TEST-COMMAND BETA-GAMMA 7 2.5 HELLO\n"), std::string::npos) << replay.screen;
    // End of input can also end a run with code 0, so this text is what shows that /FORCED-EXIT
    // ended the replay.
    EXPECT_NE(replay.screen.find("PROGRAM EXIT REQUESTED FROM COMMAND LINE"), std::string::npos);
    EXPECT_EQ(command_lines(dir.file("second.JNL")), expected);
}

TEST(Program, WithoutForcedExitTheTerminalTakesOverAfterTheFile) {
    test::TempDir dir;
    test::write_file(dir.file("cmds.txt"), " TEST-COMMAND ALPHA 1 1.0 FROM-FILE\n");
    const ProgramRun r = run_program(dir, "/NAME=third cmds.txt", "te;\nEXIT\n");
    ASSERT_EQ(r.exit_code, 0) << r.screen;
    EXPECT_NE(r.screen.find("END OF COMMAND INPUT FILE"), std::string::npos) << r.screen;
    // The typed "te;" gets 10 2.5 HELLO, not the values 1 1.0 FROM-FILE of the command before it.
    const std::vector<std::string> expected = {" TEST-COMMAND ALPHA 1 1.0 FROM-FILE",
                                               " TEST-COMMAND ALPHA 10 2.5 HELLO"};
    EXPECT_EQ(command_lines(dir.file("third.JNL")), expected);
}

TEST(Program, EndOfInputEndsTheRunInOrder) {
    test::TempDir dir;
    // Only two of the command's values are typed, so the input ends in the middle of it.
    const ProgramRun r = run_program(dir, "/NAME=fourth", "te a 5\n");  // then Ctrl-D
    EXPECT_EQ(r.exit_code, 0) << r.screen;
    EXPECT_NE(r.screen.find("* TERMINATED BY END-OF-FILE OR CONTROL-Z"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("* FORCED EXIT FROM PROGRAM"), std::string::npos);
    const std::string journal = test::read_file(dir.file("fourth.JNL"));
    EXPECT_NE(journal.find("%% CLOSED DATE:"), std::string::npos);  // closed in order
    EXPECT_EQ(journal.find("TEST-COMMAND"), std::string::npos);     // the unfinished command is not journaled
}

}  // namespace
}  // namespace brx
