// The program binary started and stopped as a user would.
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace brx::test
