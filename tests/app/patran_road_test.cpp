// READ PATRAN and WRITE PATRAN through the program binary in batch: a
// neutral file read, written, read back and written again gives the same
// cards; bad neutral files are reported, the batch run exits with 1 and the
// session goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

const char* const kModel =
    "25       0       0       1       0       0       0       0       0\n"
    "ROAD MODEL\n"
    "26       0       0       1       3       2       0       0       0\n"
    "18-Oct-01   17:44:54         3.0\n"
    " 1       1       0       2       0       0       0       0       0\n"
    "  0.000000000E+0  0.000000000E+0  0.000000000E+0\n"
    "1G       6       0       0  111111\n"
    " 1       2       0       2       0       0       0       0       0\n"
    "  1.000000000E+0  .000000000E+00  0.000000000E+0\n"
    "1G       6       0       0  000000\n"
    " 1       3       0       2       0       0       0       0       0\n"
    "  1.000000000E+0  1.000000000E+0  0.000000000E+0\n"
    "1G       6       0       0  000000\n"
    " 2       1       3       2       0       0       0       0       0\n"
    "       3       0       1       0 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
    "       1       2       3\n"
    " 2       2       2       2       0       0       0       0       0\n"
    "       2       0       2       0 0.000000000E+00 0.000000000E+00 0.100000000E+01\n"
    "       2       3       0       0\n"
    " 4       1       1       1       3       3       0       2       0\n"
    " 0.000000000E+00 0.250000000E-01\n"
    " 4       2       1       1       2       2       0       4       0\n"
    " 0.000000000E+00 0.100000000E-01 0.200000000E-04 0.300000000E-04\n"
    "99       0       0       1       0       0       0       0       0\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t e = text.find('\n', at);
        out.push_back(text.substr(at, e == std::string::npos ? std::string::npos : e - at));
        if (e == std::string::npos) break;
        at = e + 1;
    }
    return out;
}

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

constexpr const char* kRead = " READ PATRAN ' ' model 1 SUPER SPEC\n END\n";

TEST(PatranRoad, ReadWriteReadWriteGivesTheSameCards) {
    TempDir dir;
    write_file(dir.file("model.OUT"), kModel);
    const RunResult r = batch(dir, std::string(kRead) +
                                       " WRITE PATRAN ' ' one 1 10000\n"
                                       " READ PATRAN ' ' one 1 SUPER SPEC\n END\n"
                                       " WRITE PATRAN ' ' two 1 10000\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Translation to PATRAN     completed"), std::string::npos) << r.out;
    auto one = lines_of(read_file(dir.file("one.OUT")));
    auto two = lines_of(read_file(dir.file("two.OUT")));
    ASSERT_GE(one.size(), 20u);
    // The summary card carries the time of writing.
    ASSERT_EQ(one.size(), two.size());
    one[3].clear();
    two[3].clear();
    EXPECT_EQ(one, two);
    EXPECT_EQ(one[1], "ROAD MODEL");
}

TEST(PatranRoad, BadNeutralFilesAreReportedAndTheSessionGoesOn) {
    const std::string good = kModel;
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.find("       1       2       3")),
         "End of file detected on PATRAN Neutral File"},
        {"node beyond the summary",
         good.substr(0, good.find(" 2       1")) + " 1       4       0       2\n" +
             "  1.000000000E+0  1.000000000E+0  0.000000000E+0\n1G       6       0       0  000000\n",
         "is less than number of nodes found"},
        {"no packet", "\n  \n", "The neutral file holds no packet"},
        {"corner node blank",
         std::string(good).replace(good.find("       1       2       3\n"), 24, "       1       2\n"),
         "has no node at corner  3"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("model.OUT"), good);
        write_file(dir.file("bad.OUT"), c.file);
        const RunResult r = batch(dir, std::string(kRead) +
                                           " READ PATRAN ' ' bad 1 SUPER SPEC\n END\n"
                                           " WRITE PATRAN ' ' after 1 10000\n" +
                                           kRead + " WRITE PATRAN ' ' again 1 10000\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << r.out;
        EXPECT_NE(r.out.find("ERROR: No input data read, use READ command."), std::string::npos) << c.what;
        EXPECT_TRUE(std::filesystem::exists(dir.file("again.OUT"))) << c.what << r.out;
    }
}

// An element of a shape no KARVO type has is named and left out: the rest
// of the model is read and written, the batch run ends with 1.
TEST(PatranRoad, ElementOfUnknownShapeIsLeftOutAndTheModelKept) {
    TempDir dir;
    std::string bad = kModel;
    bad.replace(bad.find(" 2       1       3"), 18, " 2       1       6");
    write_file(dir.file("model.OUT"), bad);
    const RunResult r = batch(dir, std::string(kRead) + " WRITE PATRAN ' ' after 1 10000\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("Element number        1 ignored"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Translation to PATRAN     completed"), std::string::npos) << r.out;
    const std::string after = read_file(dir.file("after.OUT"));
    EXPECT_EQ(after.find("\n 2       1       "), std::string::npos) << after;
    EXPECT_NE(after.find("\n 2       2       2"), std::string::npos) << after;
}

// A WRITE left in its dialogue (an answer refused in batch) puts out
// nothing: the file of that name stays as it was, no .bak is made.
TEST(PatranRoad, AbandonedWriteKeepsTheOldFile) {
    struct Case {
        const char* what;
        const char* command;
        const char* file;
    };
    const Case cases[] = {
        {"PATRAN", " WRITE PATRAN ' ' out 1 TEN\n", "out.OUT"},
        {"INTERGRAPH", " WRITE INTERGRAPH ' ' out ' ' lib WRITE METRES 0.01 0.01 1 NONE\n", "out.IRM"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("model.OUT"), kModel);
        write_file(dir.file(c.file), "the old file\n");
        const RunResult r = batch(dir, std::string(kRead) + c.command);
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_EQ(read_file(dir.file(c.file)), "the old file\n") << c.what << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(c.file) + ".bak"))) << c.what;
    }
}

}  // namespace
}  // namespace brx::test
