// The program binary started and stopped as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

TEST(ProgramStart, BannerAndMessageLogKeptAsBackup) {
    TempDir dir;
    const RunResult first = run_brendax({}, dir.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string log1 = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_NE(log1.find("B R E N D A X"), std::string::npos);
    EXPECT_NE(log1.find("Utility program for KARVO postprocessing"), std::string::npos);
    EXPECT_NE(log1.find("Program id   : 8.2-04"), std::string::npos);
    // Everything written to the log also reaches the terminal.
    EXPECT_NE(first.out.find("B R E N D A X"), std::string::npos);

    const RunResult second = run_brendax({"/HEADER=NONE"}, dir.path());
    ASSERT_EQ(second.exit_code, 0);
    EXPECT_EQ(read_file(dir.file("BRENDAX.MLG.bak")), log1);
    EXPECT_EQ(read_file(dir.file("BRENDAX.MLG")).find("B R E N D A X"), std::string::npos);
}

TEST(ProgramStart, ArgumentsEchoedAndErrorsReported) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub" / "dir");  // where the journal goes
    const RunResult r = run_brendax({"/ARGINFO=ALL", "/PREFIX=sub/dir/", "../run/job.jnl", "/HEADER"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("/PREFIX = sub/dir/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/ARG1 = ../run/job.jnl"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Cmd.Line: /HEADER must have a value."), std::string::npos) << r.out;
}

TEST(ProgramStart, AbsolutePrefixBecomesWorkingFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "run1");
    const RunResult r = run_brendax({"/PREFIX=" + (dir.path() / "run1").string() + "/"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "run1" / "BRENDAX.MLG"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "BRENDAX.MLG"));
}

// PREFIX names the working folder when it is absolute; ARG1 only when no
// PREFIX was given. The message log shows where the run went.
TEST(ProgramStart, WorkingFolderFromPrefixBeforeArg1) {
    struct Case {
        bool prefix;
        const char* arg1;      // below the test folder
        const char* log_in;    // folder that gets the message log
    };
    const Case cases[] = {{true, "other/", "work"}, {false, "other/job", "other"}, {false, "other", ""}};
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "work");
        std::filesystem::create_directory(dir.path() / "other");
        std::vector<std::string> args;
        if (c.prefix) args.push_back("/PREFIX=" + (dir.path() / "work").string() + "/");
        args.push_back((dir.path() / c.arg1).string());
        const RunResult r = run_brendax(args, dir.path());
        EXPECT_TRUE(std::filesystem::exists(dir.path() / c.log_in / "BRENDAX.MLG")) << c.arg1 << r.out;
        for (const char* other : {"", "work", "other"})
            if (std::string(other) != c.log_in) {
                EXPECT_FALSE(std::filesystem::exists(dir.path() / other / "BRENDAX.MLG")) << c.arg1 << other;
            }
    }
}

}  // namespace
}  // namespace brx::test
