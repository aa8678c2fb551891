// READ PATRAN and WRITE PATRAN through the program binary in batch: a
// neutral file read, written, read back and written again gives the same
// cards; bad neutral files are reported, the batch run exits with 1 and the
// session goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// Material packet 1: steel, its 96 reals on 20 cards (density value 2,
// Young's modulus value 27, Poisson's ratio value 30).
std::string steel() {
    std::string m = " 3       1       1      20       0       0       0       0       0\n";
    const std::string zero = " 0.000000000E+00";
    for (int card = 0; card < 20; ++card) {
        for (int k = 5 * card + 1; k <= std::min(96, 5 * card + 5); ++k)
            m += k == 2 ? " 0.785000000E+04" : k == 27 ? " 0.210000000E+12" : k == 30 ? " 0.300000000E+00" : zero;
        m += "\n";
    }
    return m;
}

// Nodes 1-3, a triangle of property 1 (a thickness) and a beam of property
// 2 (a general beam), both of material 1.
const std::string kModel =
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
    "       2       3       0       0\n" +
    steel() +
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
        // The failed READ left the data read before: the WRITE after it
        // writes the same file as after the good READ again.
        EXPECT_EQ(r.out.find("No input data read"), std::string::npos) << c.what << r.out;
        ASSERT_TRUE(std::filesystem::exists(dir.file("again.OUT"))) << c.what << r.out;
        EXPECT_EQ(without_date_line(read_file(dir.file("after.OUT"))),
                  without_date_line(read_file(dir.file("again.OUT"))))
            << c.what;
    }
}

// An element of a shape no KARVO type has is named and left out: the rest
// of the model is read and written, the batch run ends with 3 (losses
// listed).
TEST(PatranRoad, ElementOfUnknownShapeIsLeftOutAndTheModelKept) {
    TempDir dir;
    std::string bad = kModel;
    bad.replace(bad.find(" 2       1       3"), 18, " 2       1       6");
    write_file(dir.file("model.OUT"), bad);
    const RunResult r = batch(dir, std::string(kRead) + " WRITE PATRAN ' ' after 1 10000\n");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_NE(r.out.find("Element number        1 ignored"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Translation to PATRAN     completed"), std::string::npos) << r.out;
    const std::string after = read_file(dir.file("after.OUT"));
    EXPECT_EQ(after.find("\n 2       1       "), std::string::npos) << after;
    EXPECT_NE(after.find("\n 2       2       2"), std::string::npos) << after;
}

// A pipe of zero wall is no pipe: the READ is refused at its card, naming
// the value, and the batch run ends with 1. (Before, the section was left
// out as one without derived properties, its elements without a section.)
TEST(PatranRoad, ZeroWallPipeIsReportedAndTheRunFails) {
    TempDir dir;
    std::string bad = kModel;
    const std::string pipe =
        " 4       3       1       2       2       2       1       7       0\n"
        " 0.000000000E+00 0.100000000E+01 0.000000000E+00 0.500000000E+00 0.000000000E+00\n"
        " 0.100000000E+01 0.100000000E+01\n";
    bad.insert(bad.find("99       0"), pipe);
    write_file(dir.file("model.OUT"), bad);
    const RunResult r = batch(dir, kRead);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("Property        3 (packet 4, line 46):"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GPIPE wall (value 5) 0 must be above 0"), std::string::npos) << r.out;
}

// The material of the example frame's beams is a material, not a
// property of solids: WRITE PATRAN and WRITE INTERGRAPH count it once, as
// the material they write. Before, each also counted it as a property
// "used by no element" (harmless).
TEST(PatranRoad, TheMaterialEveryBeamUsesIsNotAPropertyLeftOut) {
    TempDir dir;
    std::filesystem::copy_file(data_dir().parent_path().parent_path() / "examples" / "frame.neu",
                               dir.file("frame.neu"));
    const RunResult r = batch(dir,
                              " READ PATRAN ' ' frame.neu 1 SUPER SPEC 1 NORMAL MID END\n"
                              " WRITE PATRAN ' ' out 1 10000\n"
                              " WRITE INTERGRAPH ' ' out ' ' lib WRITE METRES 0.01 0.01 1 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out.find("used by no element"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("properties, MISOSEL"), std::string::npos) << r.out;
    for (const char* conversion : {"WRITE PATRAN", "WRITE INTERGRAPH"})
        EXPECT_NE(r.out.find(std::string("Everything ") + conversion + " read was carried"), std::string::npos)
            << conversion << r.out;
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

// A READ refused half way (a file cut inside a packet, one of headers only,
// a line longer than a card, a real beyond a 4-byte real) leaves the
// permanent working file as it was before it, byte for byte, however often
// it is tried: nothing it wrote stays behind as dead space.
TEST(PatranRoad, ARefusedReadLeavesTheWorkingFileByteForByte) {
    TempDir dir;
    const std::string good = kModel;
    write_file(dir.file("model.OUT"), good);
    const RunResult made = batch(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work NEW\n") + kRead);
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const std::string before = read_file(dir.file("work.KIN"));
    ASSERT_FALSE(before.empty());
    struct Bad {
        const char* name;
        std::string text;
        const char* message;
    };
    const Bad bad[] = {
        {"cut", good.substr(0, good.find("       1       2       3")), "End of file detected on PATRAN Neutral File"},
        {"heads", good.substr(0, good.find(" 1       1")) + good.substr(good.find("99       0")),
         "The neutral file holds no node and no element"},
        {"long", std::string(good).insert(good.find("ROAD MODEL") + 10, std::string(100, ' ')),
         "Line          2 of the neutral file is longer than 80 columns"},
        {"huge", std::string(good).replace(good.find("  1.000000000E+0  1.000000000E+0"), 16, " 0.100000000E+40"),
         "The value 0.100000000E+40 is beyond the range of a 4-byte real"},
    };
    std::string job = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";
    for (const Bad& b : bad) {
        write_file(dir.file(std::string(b.name) + ".OUT"), b.text);
        for (int k = 0; k < 3; ++k) job += std::string(" READ PATRAN ' ' ") + b.name + " 1 SUPER SPEC\n END\n";
    }
    const RunResult r = batch(dir, job);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    for (const Bad& b : bad) EXPECT_NE(r.out.find(b.message), std::string::npos) << b.name << r.out;
    const std::string after = read_file(dir.file("work.KIN"));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the working file changed";
    EXPECT_FALSE(std::filesystem::exists(dir.file(".work.KIN.brx-undo")));
}

// The example model gives no GELREF1: written as PATRAN, each element is
// named as having no references (not an end of file of a neutral file
// being written), the file is complete and reads back.
TEST(PatranRoad, TheExampleModelSaysWhatIsMissing) {
    TempDir dir;
    const auto example = data_dir().parent_path().parent_path() / "examples" / "model.KIF";
    ASSERT_TRUE(std::filesystem::exists(example)) << example;
    std::filesystem::copy_file(example, dir.file("model.KIF"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE PATRAN ' ' beams 1 10000\n"
                              " READ PATRAN ' ' beams 1 SUPER SPEC\n END\n");
    // The output holds the model as it is: elements without properties.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Element        1 has no GELREF1 record: no material or property"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("End of file detected on PATRAN Neutral File"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Translation to PATRAN     completed"), std::string::npos) << r.out;
    const std::string beams = read_file(dir.file("beams.OUT"));
    EXPECT_NE(beams.find("\n99       0       0       1"), std::string::npos) << beams;
    EXPECT_EQ(beams.find('*'), std::string::npos) << beams;
    EXPECT_EQ(r.out.find("Read error on PATRAN Neutral File"), std::string::npos) << r.out;
}

// WRITE PATRAN of a model whose thousands of elements all lack a property:
// the log and the journal hold a few of those messages and one count, not a
// line per element.
TEST(PatranRoad, AMessagePerElementIsCutToAFewAndACount) {
    constexpr int kQuads = 3000;
    std::string t = "25       0       0       1\nMANY\n26       0       0       1";
    const auto i8 = [](long long v) {
        std::string s = std::to_string(v);
        return std::string(8 - s.size(), ' ') + s;
    };
    t += i8(2 * (kQuads + 1)) + i8(kQuads) + "\n18-Oct-01   17:44:54         3.0\n";
    for (int k = 0; k <= kQuads; ++k)
        for (int j = 0; j < 2; ++j) {
            t += " 1" + i8(2 * k + 1 + j) + "       0       2\n";
            t += " 0.100000000E+01 0.000000000E+00 0.000000000E+00\n1G       6       0       0  000000\n";
        }
    for (int k = 0; k < kQuads; ++k) {
        t += " 2" + i8(k + 1) + "       4       2\n       4       1       0       0\n";
        t += i8(2 * k + 1) + i8(2 * k + 3) + i8(2 * k + 4) + i8(2 * k + 2) + "\n";
    }
    t += "99       0       0       1\n";
    TempDir dir;
    write_file(dir.file("model.OUT"), t);
    const RunResult r = batch(dir, std::string(kRead) + " WRITE PATRAN ' ' out 1 10000\n");
    ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 4000);
    const std::string needle = "Missing geometric property for element no.";
    for (const char* file : {"BRENDAX.MLG", "session.JNL"}) {
        const std::string text = read_file(dir.file(file));
        std::size_t count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
        EXPECT_LE(count, 6u) << file;
        EXPECT_GE(count, 1u) << file;
        EXPECT_NE(text.find("2995 more messages not shown, of the kind:"), std::string::npos) << file;
        EXPECT_LT(text.size(), 200000u) << file;
    }
}

}  // namespace
}  // namespace brx::test
