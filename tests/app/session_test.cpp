// The program binary driven as a user drives it: typed sessions with their
// journal, replays of the journal with forced exit, refused commands and the
// commands that later builds fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cmdinput/session.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// The journal's command and comment lines: everything but the "%%" lines.
// Blanks at a line's end are nothing to a command read back: a command
// journaled ahead of its commit has room there for the mark that a later
// open writes over it when it puts the command's files back.
std::vector<std::string> command_lines(const std::string& path) {
    std::vector<std::string> out;
    for (std::string line : read_lines(path))
        if (line.rfind("%%", 0) != 0) out.push_back(line.erase(line.find_last_not_of(' ') + 1));
    return out;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(Session, TypedSessionReplaysFromItsJournal) {
    TempDir dir;
    const RunResult first = run_brendax({"-L", "/NAME=first"}, dir.path(),
                                        "op kin ' ' work new\n"
                                        "cop\n"
                                        "% a note\n"
                                        "cre\n"
                                        "op kin ' ' other\n..\n"
                                        "EXI\nEXIT\n",
                                        at_a_terminal());
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_TRUE(has(first.out, "EXIT command may not be abbreviated")) << first.out;
    EXPECT_TRUE(has(first.out, "ERROR: COPY source file is undefined.")) << first.out;
    const std::vector<std::string> expected = {
        " OPEN KIN-DIRECT-ACCESS ' ' work NEW",
        " COPY",
        " % A NOTE",
    };
    const std::vector<std::string> got = command_lines(dir.file("first.JNL"));
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_TRUE(std::filesystem::exists(dir.file("work.KIN")));

    // The replay runs the same commands; the refused COPY marks the batch run.
    std::filesystem::rename(dir.file("work.KIN"), dir.file("work-first.KIN"));
    const RunResult replay = run_brendax({"/NAME=second", "/FORCED-EXIT", "first.JNL"}, dir.path());
    EXPECT_EQ(replay.exit_code, 1) << replay.out;
    EXPECT_TRUE(has(replay.out, "PROGRAM EXIT REQUESTED FROM COMMAND LINE")) << replay.out;
    EXPECT_EQ(command_lines(dir.file("second.JNL")), got);
    EXPECT_TRUE(std::filesystem::exists(dir.file("work.KIN")));
}

TEST(Session, DefaultJournalIsCreatedThenAppended) {
    TempDir dir;
    const RunResult first = run_brendax({}, dir.path(), "EXIT\n");
    ASSERT_EQ(first.exit_code, 0);
    EXPECT_TRUE(has(first.out, "ERROR OPENING OLD JOURNAL FILE")) << first.out;
    EXPECT_TRUE(has(first.out, "NEW JOURNAL FILE OPENED"));
    const RunResult second = run_brendax({}, dir.path(), "EXIT\n");
    EXPECT_FALSE(has(second.out, "ERROR OPENING OLD JOURNAL FILE"));
    EXPECT_FALSE(has(second.out, "NEW JOURNAL FILE OPENED"));
    const std::string journal = read_file(dir.file("BRENDAX.JNL"));
    EXPECT_EQ(count(journal, "%% OPENED DATE:"), 2) << journal;
}

// A journal the command line names in a folder that does not exist: the
// old one and the new one tried once each, then the run ends without a
// session, with exit code 1 and a last message that says why.
TEST(Session, JournalThatCannotBeOpenedEndsTheRun) {
    TempDir dir;
    const RunResult r = run_brendax({"/PREFIX=no/such/"}, dir.path(), "OPEN KIN ' ' w NEW\nEXIT\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(count(r.out, "ERROR OPENING OLD JOURNAL FILE"), 1) << r.out;
    EXPECT_EQ(count(r.out, "ERROR OPENING NEW JOURNAL FILE"), 1) << r.out;
    EXPECT_TRUE(has(r.out, "RUN ENDED BEFORE ITS FIRST COMMAND: THE JOURNAL FILE WAS NOT OPENED.")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("w.KIN")));
}

TEST(Session, PrefixNoneRunsWithoutJournal) {
    TempDir dir;
    const RunResult r = run_brendax({"/PREFIX=NONE"}, dir.path(), "EXIT\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("BRENDAX.JNL")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("NONEBRENDAX.JNL")));
}

struct Refusal {
    const char* typed;
    const char* message;
};

TEST(Session, RefusedCommandsLeaveTheSessionGoingOn) {
    const Refusal cases[] = {
        {"WRITE\n", "ERROR: No input data read, use READ command."},
        {"CHANGE\n", "ERROR: No input data read, use READ command."},
        {"CREATE\n", "ERROR: No input data read, use READ command."},
        {"MERGE\n", "ERROR: USE READ-COMMAND FOR FIRST FILE."},
        {"#\n", "NO COMMAND-FILE OPEN,"},
        {"SET COPY RESULTCASES END\n", "Copy source file must be defined."},
        {"PRINT RESULTCASES\n", "ERROR: NO INPUT DATA READ."},
        {"TRANSFORM\n", "ERROR: No input data read, use READ command."},
        {"CONVERT STRUCAD nosuch MILLIMETER NEWTON ' ' 1\n", "StruCAD*3D input file does not exist."},
        {"READ RES-F ' ' missing\n", "FILE NOT FOUND"},
        {"OPEN KIN ' ' missing OLD READ\n", "FILE NOT OPENED, STATUS= NOT FOUND"},
    };
    for (const Refusal& c : cases) {
        TempDir dir;
        const RunResult r = run_brendax({"-L", "/PREFIX=NONE"}, dir.path(),
                                        std::string(c.typed) + "OPEN KIN ' ' w NEW\nEXIT\n", at_a_terminal());
        EXPECT_EQ(r.exit_code, 0) << c.typed;
        EXPECT_TRUE(has(r.out, c.message)) << c.typed << r.out;
        // The session went on to the next command.
        EXPECT_TRUE(std::filesystem::exists(dir.file("w.KIN"))) << c.typed;
    }
}

TEST(Session, BatchRunWithFailingCommandEndsWithExitCode1) {
    TempDir dir;
    write_file(dir.file("run.JNL"), " OPEN KIN ' ' a NEW\n WRITE KIU ' ' out\n");
    const RunResult failing = run_brendax({"/FORCED-EXIT", "run"}, dir.path());
    EXPECT_EQ(failing.exit_code, 1) << failing.out;
    write_file(dir.file("ok.JNL"), " OPEN KIN ' ' b NEW\n");
    const RunResult good = run_brendax({"/FORCED-EXIT", "ok"}, dir.path());
    EXPECT_EQ(good.exit_code, 0) << good.out;
    const RunResult missing = run_brendax({"/FORCED-EXIT", "absent"}, dir.path());
    EXPECT_TRUE(has(missing.out, "COMMAND INPUT FILE NOT FOUND :\n     absent.JNL\n")) << missing.out;
}

// Commands a script pipes in, or a file redirected to standard input, have
// nobody to see their messages: the run ends as a batch run does, with 1 and
// a last message naming the first failure and its line of the standard
// input. A session at a terminal given the same lines ends with 0.
TEST(Session, CommandsPipedInEndAsABatchRun) {
    struct Case {
        const char* what;
        const char* input;
        int code;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"a failed READ", "READ KIF-FORMATTED ' ' nosuch ALL\nOPEN KIN ' ' w NEW\nEXIT\n", 1,
         {"RUN ENDED WITH A FAILED OR REFUSED COMMAND.", "FIRST FAILED COMMAND, AT LINE 1 OF THE STANDARD INPUT:",
          "READ KIF-FORMATTED ' ' nosuch ALL\n     EXIT CODE   1"}},
        {"an illegal command word", "OPEN KIN ' ' w NEW\nREED\nEXIT\n", 1,
         {"?REED?  ILLEGAL COMMAND", "FIRST FAILED COMMAND, AT LINE 2 OF THE STANDARD INPUT:"}},
        {"an illegal menu answer", "OPEN KIN ' ' w NEW\nREAD KIX ' ' model\n..\nEXIT\n", 1,
         {"?KIX?  ILLEGAL ALTERNATIVE", "FIRST FAILED COMMAND, AT LINE 2 OF THE STANDARD INPUT:"}},
        {"the abort key", "OPEN KIN ' ' w NEW\nOPEN KIN ' ' ..\nEXIT\n", 1,
         {"COMMAND OPEN WAS ABORTED BY THE STANDARD INPUT: IT IS NOT DONE."}},
        {"the end of the input inside a command", "OPEN KIN ' ' w NEW\nOPEN KIN ' '\n", 1,
         {"THE INPUT ENDED INSIDE A COMMAND: THE COMMAND IS NOT DONE.",
          "COMMAND OPEN WAS ABORTED BY THE STANDARD INPUT: IT IS NOT DONE."}},
        {"every command done", "OPEN KIN ' ' w NEW\nEXIT\n", 0, {}},
        {"every command done, no EXIT", "OPEN KIN ' ' w NEW\n", 0, {}},
    };
    const std::string exe = (bin_dir() / "app" / "brendax").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file on standard input.
        TempDir dir;
        const RunResult r = run_brendax({"-L"}, dir.path(), c.input);
        EXPECT_EQ(r.exit_code, c.code) << r.out;
        for (const char* s : c.said) EXPECT_TRUE(has(r.out, s)) << s << "\n" << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.file("w.KIN"))) << r.out;
        if (c.code == 0) {
            EXPECT_FALSE(has(r.out, "EXIT CODE")) << r.out;
        }
        // A pipe, as a shell makes it.
        TempDir piped;
        write_file(piped.file("in.txt"), c.input);
        const int status = std::system(
            time_limited("cd '" + piped.path().string() + "' && cat in.txt | '" + exe + "' -L > out.txt 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << read_file(piped.file("out.txt"));
        // The same lines typed at a terminal: every message was seen.
        TempDir typed;
        const RunResult t = run_brendax({"-L"}, typed.path(), c.input, at_a_terminal());
        EXPECT_EQ(t.exit_code, 0) << t.out;
        EXPECT_FALSE(has(t.out, "EXIT CODE")) << t.out;
    }
}

// A line over 512 characters, in a job file or in a script's lines on
// standard input, first, after a command that was done, or where a command
// asks on: it is not run, the rest of the input is not read, and the run
// ends with 1 naming that line (its start and its length) as where it
// failed. The job file had not ended: no end-of-file line.
TEST(Session, ALineOver512CharactersIsNamedAndTheRestOfTheInputIsNotRun) {
    const std::string long_line = "OPEN KIN-DIRECT-ACCESS ' ' " + std::string(600, 'L');  // 627 characters
    const std::string after = "OPEN KIN-DIRECT-ACCESS ' ' after NEW\n";
    struct Case {
        const char* what;
        std::string before;
        int line;  // of the long line
    };
    const Case cases[] = {
        {"the first line", "", 1},
        {"after a command that was done", "OPEN KIN-DIRECT-ACCESS ' ' w NEW\n", 2},
        {"where a command asks on", "OPEN KIN-DIRECT-ACCESS ' '\n", 2},
    };
    for (const Case& c : cases) {
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (piped ? ", on standard input" : ", in a job file"));
            TempDir dir;
            const std::string input = c.before + long_line + "\n" + after;
            write_file(dir.file("job.jnl"), input);
            const RunResult r = piped ? run_brendax({"-L"}, dir.path(), input)
                                      : run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_TRUE(has(r.out, "FIRST FAILED COMMAND, AT LINE " + std::to_string(c.line) + " OF " +
                                       (piped ? "THE STANDARD INPUT" : "job.jnl") +
                                       ":\n        OPEN KIN-DIRECT-ACCESS"))
                << r.out;
            EXPECT_TRUE(has(r.out, "(627 CHARACTERS: NOT RUN)")) << r.out;
            EXPECT_TRUE(has(r.out, "MORE THAN 512: IT IS NOT RUN,")) << r.out;
            EXPECT_FALSE(has(r.out, "TERMINATED BY END-OF-FILE OR CONTROL-Z")) << r.out;
            EXPECT_FALSE(std::filesystem::exists(dir.file("after.KIN"))) << r.out;
        }
    }
}

// A job file whose lines end with CR alone (an old Mac editor's) runs line
// by line as one whose lines end with LF or CR LF: every command up to an
// illegal word is run, the word is named by its line, and the file is left
// there.
TEST(Session, AJobFileWithCrLineEndsRunsLineByLine) {
    for (const char* end : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(std::string(end) == "\r" ? "CR" : std::string(end) == "\n" ? "LF" : "CR LF");
        TempDir dir;
        const std::string e(end);
        write_file(dir.file("job.jnl"), "OPEN KIN-DIRECT-ACCESS ' ' w NEW" + e + "OPEN KIN-DIRECT-ACCESS ' ' v NEW" +
                                            e + "REED" + e + "OPEN KIN-DIRECT-ACCESS ' ' u NEW" + e);
        const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.file("w.KIN"))) << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.file("v.KIN"))) << r.out;
        EXPECT_TRUE(has(r.out, "?REED?  ILLEGAL COMMAND")) << r.out;
        EXPECT_TRUE(has(r.out, "FIRST FAILED COMMAND, AT LINE 3 OF job.jnl:")) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("u.KIN"))) << r.out;
        const std::vector<std::string> journal = command_lines(dir.file("BRENDAX.JNL"));
        EXPECT_EQ(std::count(journal.begin(), journal.end(), " OPEN KIN-DIRECT-ACCESS ' ' v NEW"), 1) << r.out;
    }
}

// The start command file: ".JNL" is added only to a name without any ".".
TEST(Session, StartCommandFileNameTakesTheJournalExtensionOnlyWithoutADot) {
    struct Case {
        const char* given;
        const char* file;
    };
    const Case cases[] = {{"run", "run.JNL"}, {"run.txt", "run.txt"}, {"dir.x/run", "dir.x/run"}};
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directory(dir.file("dir.x"));
        write_file(dir.file(c.file), " OPEN KIN ' ' made NEW\n");
        const RunResult r = run_brendax({"/FORCED-EXIT", std::string("/COMMAND=") + c.given}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << c.given << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.file("made.KIN"))) << c.given << r.out;
    }
}

// The hints that give a command line to open a working file (the note of
// a READ into a scratch working file, the refusals of a read-only one, the
// READ of a direct-access file, a READ that would not replace the model,
// SET COPY, the notice after a combination), each printed in a folder that
// holds working files: the line, typed as it is printed in a new session
// in a copy of that folder, opens a working file that takes a READ and a
// WRITE. A line that makes a new file replaces none (no file of the folder
// changes, no .bak is made).
TEST(Session, TheLinesTheHintsGiveWorkAsTypedAndReplaceNothing) {
    namespace fs = std::filesystem;
    TempDir base;
    write_kif(base.file("m.KIF"), chain_model(3));
    write_kif(base.file("p.KIF"), stress_plate());
    fs::copy_file(data_dir().parent_path().parent_path() / "examples" / "frame.cdb", base.file("frame.cdb"));
    write_file(base.file("make.JNL"),
               " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' m ALL\n"
               " OPEN KIN-DIRECT-ACCESS ' ' plate NEW\n READ KIF-FORMATTED ' ' p ALL\n"
               " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIN-DIRECT-ACCESS ' ' top ALL\n");
    const RunResult made = run_brendax({"/FORCED-EXIT", "/NAME=made", "/COMMAND=make"}, base.path());
    ASSERT_EQ(made.exit_code, 0) << made.out;
    fs::create_directory(base.file("sub"));
    fs::copy_file(base.file("work.KIN"), base.file("sub/it's.KIN"));
    const std::string combine = " CREATE RESULT-COMBINATION 30 1 REAL 1 1 0 1.5 0 END END\n";
    struct Hint {
        const char* what;
        std::string job;
        const char* after;  // the line before the hint's command line
        bool fresh;         // the line makes a new file
    };
    const Hint hints[] = {
        {"READ into a scratch working file", " READ KIF-FORMATTED ' ' m ALL\n",
         "TO CREATE A PERMANENT WORKING FILE, USE COMMAND", true},
        {"READ into a read-only working file: it",
         " OPEN KIN-DIRECT-ACCESS 'sub/' 'it''s' OLD READ-ONLY\n READ KIF-FORMATTED ' ' m ALL\n",
         "To permit changes to the working file, use command:", false},
        {"READ into a read-only working file: a new one",
         " OPEN KIN-DIRECT-ACCESS 'sub/' 'it''s' OLD READ-ONLY\n READ KIF-FORMATTED ' ' m ALL\n",
         "or, for a new working file:", true},
        {"READ of a direct-access file", " READ KIN-DIRECT-ACCESS ' ' work\n",
         "instead of READ KIN-DIRECT-ACCESS:", false},
        {"READ that would not replace the model",
         " OPEN KIN-DIRECT-ACCESS ' ' top OLD WRITE-PERMITTED\n READ KIF-FORMATTED ' ' m ALL\n",
         "READ INTO A NEW WORKING FILE, OPENED BY", true},
        {"READ ANSYS that would not replace the model",
         " OPEN KIN-DIRECT-ACCESS ' ' top OLD WRITE-PERMITTED\n READ ANSYS ' ' frame.cdb 0 1\n",
         "READ INTO A NEW WORKING FILE, OPENED BY", true},
        {"SET COPY into a scratch working file", " READ KIF-FORMATTED ' ' m ALL\n SET COPY SOURCE-FILE ' ' work END\n",
         "To keep results use", true},
        {"SET COPY into a read-only working file",
         " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n SET COPY SOURCE-FILE ' ' work END\n",
         "to open the file for writing, use", false},
        {"a combination in a scratch working file", " READ KIF-FORMATTED ' ' p ALL\n" + combine,
         "***************************************************\n", true},
        {"a combination in a working file", " OPEN KIN-DIRECT-ACCESS ' ' plate OLD WRITE-PERMITTED\n" + combine,
         "***************************************************\n", false},
    };
    // The files of DIR (its subfolder too) and what they hold.
    const auto files_in = [](const fs::path& dir) {
        std::map<std::string, std::string> out;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_file(e.path().string());
        return out;
    };
    for (const Hint& h : hints) {
        SCOPED_TRACE(h.what);
        TempDir dir;
        fs::copy(base.path(), dir.path(), fs::copy_options::recursive);
        write_file(dir.file("hint.JNL"), h.job);
        const RunResult r = run_brendax({"/FORCED-EXIT", "/NAME=hintrun", "/COMMAND=hint"}, dir.path());
        // The hint's line is the one after the text that leads to it (the
        // last, for the box of stars around the combination's notice).
        const std::size_t lead = std::string_view(h.after).ends_with('\n') ? r.out.rfind(h.after) : r.out.find(h.after);
        ASSERT_NE(lead, std::string::npos) << r.out;
        const std::size_t from = r.out.find_first_not_of(' ', r.out.find('\n', lead + 1) + 1);
        const std::string line = r.out.substr(from, r.out.find('\n', from) - from);
        SCOPED_TRACE(line);
        ASSERT_TRUE(line.starts_with("OPEN KIN-DIRECT-ACCESS ")) << r.out;

        TempDir typed;
        fs::copy(dir.path(), typed.path(), fs::copy_options::recursive);
        const std::map<std::string, std::string> before = files_in(typed.path());
        write_file(typed.file("typed.JNL"),
                   line + "\n READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
        const RunResult t = run_brendax({"/FORCED-EXIT", "/NAME=typedrun", "/COMMAND=typed"}, typed.path());
        EXPECT_EQ(t.exit_code, 0) << t.out;
        EXPECT_FALSE(has(t.out, "SCRATCH WORKING FILE")) << t.out;
        EXPECT_FALSE(has(t.out, "DOES NOT ALLOW")) << t.out;
        EXPECT_TRUE(fs::exists(typed.file("out.KIF"))) << t.out;
        const std::vector<std::string> journal = command_lines(typed.file("typedrun.JNL"));
        ASSERT_FALSE(journal.empty());
        EXPECT_TRUE(journal.front().starts_with(" OPEN KIN-DIRECT-ACCESS")) << journal.front();
        if (!h.fresh) continue;
        // Nothing there before is replaced or changed.
        const std::map<std::string, std::string> after = files_in(typed.path());
        for (const auto& [name, bytes] : before) {
            if (name.starts_with("typed.") || name.starts_with("BRENDAX")) continue;
            ASSERT_TRUE(after.contains(name)) << name;
            EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
        }
        for (const auto& [name, bytes] : after) EXPECT_FALSE(name.ends_with(".KIN.bak")) << name;
    }
}

// An OPEN NEW refused after the working file in use was closed (its name
// in use by another session; the file that would take it not made) leaves
// the session on a scratch working file, as a refused OPEN OLD leaves it on
// the one it had: the READ and the WRITE after it work.
TEST(Session, ARefusedOpenNewLeavesTheSessionOnAScratchWorkingFile) {
    struct Case {
        const char* what;
        bool locked;                      // another session holds work.KIN
        std::vector<std::string> strace;  // else the link that gives the new file its name fails
        const char* message;
    };
    const Case cases[] = {
        {"in use", true, {}, "FILE NOT OPENED, STATUS= IN USE"},
        {"not made",
         false,
         {"-f", "-qq", "-o", "/dev/null", "-P", "work.KIN", "-e", "trace=link", "-e", "inject=link:error=EIO"},
         "A NEW SCRATCH WORKING FILE IS OPEN."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.strace.empty() && strace_binary().empty()) GTEST_SKIP() << "strace is not installed";
        TempDir dir;
        write_kif(dir.file("m.KIF"), chain_model(3));
        write_file(dir.file("job.txt"),
                   " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' m ALL\n"
                   " WRITE KIF-FORMATTED ' ' out ALL\n");
        int fd = -1;
        if (c.locked) {
            write_file(dir.file("work.KIN"), "");
            fd = ::open(dir.file("work.KIN").c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        const std::vector<std::string> args = {"-L", "job.txt", "/FORCED-EXIT"};
        const RunResult r =
            c.strace.empty() ? run_brendax(args, dir.path()) : run_brendax(args, dir.path(), {}, traced(c.strace));
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(r.exit_code, 1) << r.out;  // the OPEN failed
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        EXPECT_FALSE(has(r.out, "CSEL73")) << r.out;
        EXPECT_TRUE(has(r.out, "FIRST FAILED COMMAND, AT LINE 1 OF")) << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.file("out.KIF"))) << r.out;
    }
}

TEST(Session, ProtectedWorkingFileRefusesChanges) {
    TempDir dir;
    const RunResult made = run_brendax({"/PREFIX=NONE"}, dir.path(), "OPEN KIN ' ' base NEW\nEXIT\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const RunResult r = run_brendax({"/PREFIX=NONE"}, dir.path(), "OPEN KIN ' ' base OLD READ-ONLY\nCOPY\nEXIT\n");
    EXPECT_TRUE(has(r.out, "FILE NOT OPENED, STATUS= EMPTY")) << r.out;
}

}  // namespace
}  // namespace brx::test
