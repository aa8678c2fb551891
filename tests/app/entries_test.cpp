// The program run in this process with a file-type entry registered by the
// test, as a converter library registers its reader at start-up: READ
// reaches the reader with the file open on the read unit, its status
// decides the data-read flag and the batch run's exit code, and whatever
// the reader throws ends the run through the system error stop with the
// journal and the message log closed.
//
// The program ends the process it runs in, so each run is a forked child
// working in the test's folder, with the terminal and the screen on files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/message.h"
#include "platform/recio.h"
#include "services/services.h"
#include "tests/support/test_support.h"

namespace brx::app {
namespace {

using test::TempDir;

struct ChildRun {
    int exit_code = -1;
    std::string screen;
};

// Runs the program with ARGS in DIR, TYPED on its terminal, READER as the
// reader of old formatted results files (a type without a reader of its own).
ChildRun run_with_reader(const TempDir& dir, const std::vector<std::string>& args, const std::string& typed,
                    const FileRoutine& reader) {
    test::write_file(dir.file("typed.txt"), typed);
    ChildRun r;
    r.exit_code = test::exit_code_in_child([&]() -> int {
        std::filesystem::current_path(dir.path());
        const int in = ::open("typed.txt", O_RDONLY);
        const int out = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) return 91;
        reset_all();
        pin_file_type(kResFormatted, {.read = reader});
        std::vector<std::string> a = args;
        std::vector<char*> argv;
        for (std::string& s : a) argv.push_back(s.data());
        run_program(argv);
    });
    r.screen = test::read_file(dir.file("screen.txt"));
    return r;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(FileTypeEntries, ReadReachesTheRegisteredReader) {
    struct Case {
        int status;          // the reader's answer
        int exit_code;       // of the batch run
        const char* change;  // what CHANGE answers afterwards
    };
    const Case cases[] = {{kCommandDone, 1, "All selected superelements are empty"},
                          {kCommandFailed, 1, "ERROR: No input data read, use READ command."}};
    for (const Case& c : cases) {
        TempDir dir;
        test::write_file(dir.file("model.RES"), "1234567890 first line of the model file\nsecond\n");
        test::write_file(dir.file("cmds.JNL"), " READ RES-FORMATTED ' ' model\n CHANGE RESULTCASE-NUMBER\n");
        const ChildRun r = run_with_reader(dir, {"/FORCED-EXIT", "/COMMAND=cmds"}, "",
                                      [&c](CommandLoopState& s) {
                                          std::string line;
                                          const int ios = recio::read_line(s.read_unit, line);
                                          MSGPUT("READER GOT:");
                                          MSGATX(1, ios == 0 ? line : std::string("NOTHING"));
                                          MSGUSE(0);
                                          return c.status;
                                      });
        EXPECT_TRUE(has(r.screen, "READER GOT: 1234567890 first line of the model file")) << r.screen;
        EXPECT_TRUE(has(r.screen, c.change)) << r.screen;
        // The reader stored nothing for CHANGE to work on: the batch run
        // fails either way.
        EXPECT_EQ(r.exit_code, c.exit_code) << r.screen;
    }
}

TEST(FileTypeEntries, AReadThatSucceedsLeavesTheBatchRunGood) {
    TempDir dir;
    test::write_file(dir.file("model.RES"), "1234567890\n");
    test::write_file(dir.file("cmds.JNL"), " READ RES-FORMATTED ' ' model\n");
    const ChildRun ok = run_with_reader(dir, {"/FORCED-EXIT", "/COMMAND=cmds"}, "",
                                   [](CommandLoopState&) { return kCommandDone; });
    EXPECT_EQ(ok.exit_code, 0) << ok.screen;
    const ChildRun failed = run_with_reader(dir, {"/FORCED-EXIT", "/COMMAND=cmds"}, "",
                                       [](CommandLoopState&) { return kCommandFailed; });
    EXPECT_EQ(failed.exit_code, 1) << failed.screen;
}

// An exception from a command routine: the report and the walkback on the
// screen and in the message log, the report as the journal's last comment
// before its closing lines, exit code 1; interactive runs too.
TEST(FileTypeEntries, WhatEscapesACommandStopsTheRunInOrder) {
    struct Case {
        const char* name;
        FileRoutine reader;
        const char* report;
    };
    const Case cases[] = {
        {"alloc", [](CommandLoopState&) -> int { throw std::bad_alloc(); }, "OUT OF MEMORY"},
        {"logic", [](CommandLoopState&) -> int { throw std::logic_error("table broken"); }, "table broken"},
        {"other", [](CommandLoopState&) -> int { throw 42; }, "UNKNOWN EXCEPTION"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        test::write_file(dir.file("model.RES"), "1234567890\n");
        const ChildRun r = run_with_reader(dir, {std::string("/NAME=") + c.name}, "READ RES-FORMATTED ' ' model\nEXIT\n", c.reader);
        EXPECT_EQ(r.exit_code, 1) << c.name << r.screen;
        const std::string log = test::read_file(dir.file("BRENDAX.MLG"));
        for (const std::string& text : {r.screen, log}) {
            EXPECT_TRUE(has(text, "  ** UNEXPECTED ERROR, THE RUN IS STOPPED:\n")) << text;
            EXPECT_TRUE(has(text, std::string("\n     ") + c.report + "\n")) << text;
            EXPECT_TRUE(has(text, "*** SYSTEM ERROR IN ROUTINE: AppMain ***")) << text;
            EXPECT_TRUE(has(text, "%PROGRAM WALKBACK")) << text;
        }
        const std::vector<std::string> journal = test::read_lines(dir.file(std::string(c.name) + ".JNL"));
        ASSERT_GE(journal.size(), 3u);
        const std::string all = test::read_file(dir.file(std::string(c.name) + ".JNL"));
        const std::size_t report = all.find(std::string("%%     ") + c.report);
        const std::size_t closed = all.find("%% CLOSED DATE:");
        EXPECT_NE(report, std::string::npos) << all;
        EXPECT_NE(closed, std::string::npos) << all;
        EXPECT_LT(report, closed) << all;
    }
}

}  // namespace
}  // namespace brx::app
