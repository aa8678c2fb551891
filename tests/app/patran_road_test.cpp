// READ PATRAN and WRITE PATRAN through the program binary in batch: a
// neutral file read, written, read back and written again gives the same
// cards; bad neutral files are reported, the batch run exits with 1 and the
// session goes on.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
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

// A pipe of zero wall has no derived properties: the section is named and
// left out, the rest of the model is read, and the batch run ends with 1.
TEST(PatranRoad, ZeroWallPipeIsReportedAndTheRunFails) {
    TempDir dir;
    std::string bad = kModel;
    const std::string pipe =
        " 4       3       1       2       2       2       1       7       0\n"
        " 0.000000000E+00 0.100000000E+01 0.000000000E+00 0.500000000E+00 0.000000000E+00\n"
        " 0.100000000E+01 0.100000000E+01\n";
    bad.insert(bad.find("99       0"), pipe);
    write_file(dir.file("model.OUT"), bad);
    const RunResult r = batch(dir, std::string(kRead) + " WRITE PATRAN ' ' after 1 10000\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("Not able to compute derived properties for GPIPE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Property record id         3 not generated"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Translation to PATRAN     completed"), std::string::npos) << r.out;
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

// A beam section of the unsymmetric I shape goes out as a general beam from
// its derived properties: read back, the beams' GBEAMG holds its area and
// its moment of inertia about z worked out by hand.
TEST(PatranRoad, UnsymmetricISectionWrittenAsGeneralBeam) {
    TempDir dir;
    const auto line = [](std::string_view name, std::vector<double> v) {
        std::string out;
        for (std::size_t at = 0; at < v.size(); at += 4) {
            std::string l = at == 0 ? std::string(name) : std::string();
            l.resize(8, ' ');
            for (std::size_t k = at; k < std::min(v.size(), at + 4); ++k) {
                std::array<char, 32> b{};
                std::snprintf(b.data(), b.size(), "%16.8E", v[k]);
                l += b.data();
            }
            out += l + "\n";
        }
        return out;
    };
    std::string kif = line("IDENT", {1, 1, 3, 0});
    for (int n = 1; n <= 3; ++n) kif += line("GNODE", {static_cast<double>(n), static_cast<double>(n), 6, 0});
    for (int n = 1; n <= 3; ++n) kif += line("GCOORD", {static_cast<double>(n), (n - 1) * 1.0, 0, 0});
    for (int e = 1; e <= 2; ++e) {
        const double de = e;
        kif += line("GELMNT1", {de, de, 15, 0, de, de + 1});
        kif += line("GELREF1", {de, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    }
    // H 0.5, web 0.01, top flange 0.2 x 0.02 from -0.1 to 0.1, bottom
    // flange 0.3 x 0.03 from -0.15 to 0.15: the centroid on the web axis.
    kif += line("GUSYI", {1, 0.5, 0.01, 0.2, 0.1, 0.02, 0.3, 0.15, 0.03, 1, 1});
    kif += line("MISOSEL", {1, 2.1e5, 0.3, 7850});
    write_file(dir.file("model.KIF"),
               kif + "IEND                1.00            0.00            0.00            0.00\n");
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE PATRAN ' ' beams 1 10000\n"
                              " SET PERMANENT-WORKING-FILE ' ' back END\n"
                              " READ PATRAN ' ' beams 1 SUPER SPEC\n END\n"
                              " WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    bool found = false;
    for (const std::string& l : lines_of(read_file(dir.file("back.KIF")))) {
        if (l.rfind("GBEAMG", 0) != 0) continue;
        found = true;
        std::istringstream in(l.substr(8));
        double number = 0, zero = 0, area = 0, torsion = 0;
        in >> number >> zero >> area >> torsion;
        EXPECT_NEAR(area, 0.0175, 1e-7) << l;
    }
    EXPECT_TRUE(found) << r.out;
    const std::string back = read_file(dir.file("back.KIF"));
    const std::size_t at = back.find("GBEAMG");
    ASSERT_NE(at, std::string::npos);
    // Iz = (0.2^3 x 0.02 + 0.01^3 x 0.45 + 0.3^3 x 0.03) / 12 is GBEAMG word 6,
    // the second number of the record's second line.
    std::istringstream second(back.substr(back.find('\n', at) + 1 + 8));
    double iy = 0, iz = 0;
    second >> iy >> iz;
    EXPECT_NEAR(iz, 0.00097045 / 12, 1e-9) << back;
}

}  // namespace
}  // namespace brx::test
