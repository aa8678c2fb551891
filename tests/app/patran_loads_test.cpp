// READ PATRAN of distributed loads through the program binary in batch: the
// load-case dialogue, the element loads written out as a formatted
// interface file and compared record by record; loads that cannot be
// converted and bad load packets end the batch run with exit code 1 while
// the session goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// A shell (element 1) and a hexahedron (element 2) on eight nodes of a
// unit cube, with a face pressure on each and an edge load on the shell.
std::string model(const std::string& loads) {
    std::string m =
        "25       0       0       1       0       0       0       0       0\n"
        "LOADS\n"
        "26       0       0       1       8       2       0       0       0\n"
        "18-Oct-01   17:44:54         3.0\n";
    const char* xyz[8] = {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"};
    for (int k = 0; k < 8; ++k) {
        char h[80];
        std::snprintf(h, sizeof h, " 1%8d       0       2       0       0       0       0       0\n", k + 1);
        m += h;
        // Three fields of 16 columns.
        std::string f;
        for (char ch : std::string(xyz[k]))
            if (ch != ' ') f += ch == '0' ? "             0.0" : "             1.0";
        m += f + "\n1G       6       0       0  000000\n";
    }
    m += " 2       1       4       2       0       0       0       0       0\n"
         "       4       1       0       0\n"
         "       1       2       3       4\n"
         " 2       2       8       2       0       0       0       0       0\n"
         "       8       1       0       0\n"
         "       1       2       3       4       5       6       7       8\n";
    return m + loads + "99       0       0       1       0       0       0       0       0\n";
}

const std::string kLoads =
    // A nodewise pressure on the shell, component 3, face number 0.
    " 6       1       1       2       0       0       0       0       0\n"
    "10100100011110000 0\n"
    " 0.100000000E+01 0.200000000E+01 0.300000000E+01 0.400000000E+01\n"
    // A uniform pressure on face 1-2-6-5 of the hexahedron, face number 2.
    " 6       2       1       2       0       0       0       0       0\n"
    "11010000011001100 2\n"
    " 0.500000000E+01\n"
    // An edge load on shell edge 2-3 in load case 2.
    " 6       1       2       2       0       0       0       0       0\n"
    "00111000001100000 0\n"
    " 0.100000000E+01 0.200000000E+01 0.300000000E+01 0.400000000E+01\n";

constexpr const char* kRead =
    " READ PATRAN ' ' model 1 SUPER SPEC\n"
    " 1\n NORMAL\n OUTSIDE\n"
    " 2\n COMPONENT\n GLOBAL\n 1\n 1\n 1\n MID\n"
    " END\n";

TEST(PatranLoads, FacePressuresAndEdgeLoadsReachTheWorkingFile) {
    TempDir dir;
    write_file(dir.file("model.OUT"), model(kLoads));
    const RunResult r = batch_run(dir, std::string(kRead) + " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = by_type(read_kif(dir.file("out.KIF")));
    ASSERT_TRUE(recs.count("BEUSLO")) << r.out;
    const auto& s = recs.at("BEUSLO");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(same_values(s[0], {1, 1, 0, 0, 1, 4, 0, 3, 1, 2, 3, 4}));
    EXPECT_TRUE(same_values(s[1], {1, 1, 0, 0, 2, 4, 0, 10000, -5, -5, -5, -5}));
    ASSERT_TRUE(recs.count("BELLO2")) << r.out;
    EXPECT_TRUE(same_values(recs.at("BELLO2")[0], {2, 0, 0, 0, 1, 6, 0, 2, 0, 1, 2, 0, 3, 4, 0}));
    // The load-case table counts them.
    EXPECT_TRUE(contains(r.out, "   1    1     0    0    2    0    0    0  NORM")) << r.out;
    EXPECT_TRUE(contains(r.out, "   2    2     0    1    0    0    0    0  COMP GLOBA")) << r.out;
}

TEST(PatranLoads, LoadsNotConvertedAndBadPacketsEndTheBatchNonZero) {
    struct Case {
        const char* what;
        std::string loads;
        const char* message;
        bool model_read;
    };
    const Case cases[] = {
        {"face number out of range", " 6       2       1       2\n11010000011001100 9\n 0.500000000E+01\n",
         "Illegal face number      9 ( must be in range 1 to 6)", true},
        {"element not in the model", " 6      77       1       2\n11010000011001100 2\n 0.500000000E+01\n",
         "External element number       77 not found", false},
        {"huge element group count",
         "45       199999999       4\n       3       1       4       1       1       1\n"
         "       5       4       4       0       3       1       0       0\n"
         "       1       2       3       4      -1\n",
         "Wrong number of data cards in packet 45", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.OUT"), model(c.loads));
        std::string read = kRead;
        if (std::string(c.what) == "huge element group count")
            read = " READ PATRAN ' ' model 1 SUPER SPEC\n 1\n COMPONENT\n HYPERPATCH\n 1\n 1\n 1\n MID\n END\n";
        const RunResult r = batch_run(dir, read + " WRITE KIF-FORMATTED ' ' out ALL\n PRINT ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_EQ(contains(r.out, "ERROR: No input data read, use READ command."), !c.model_read) << r.out;
        if (c.model_read) {
            const auto recs = by_type(read_kif(dir.file("out.KIF")));
            ASSERT_TRUE(recs.count("GELMNT1")) << r.out;
            EXPECT_EQ(recs.at("GELMNT1").size(), 2u);
            EXPECT_EQ(recs.count("BEUSLO"), 0u);
        }
    }
}

}  // namespace
}  // namespace brx::test

namespace brx::test {
namespace {

// ALL selects a thousand PATRAN load cases: the table after the READ lists
// those the file gives loads for and names the rest in one line, so the
// log and the journal hold a few lines. Before, a row for every one of the
// thousand: 82 KB of empty rows in the journal.
TEST(PatranLoads, AllLoadCasesListOnlyThoseWithLoads) {
    TempDir dir;
    // The two face pressures of load case 1; none in any other.
    write_file(dir.file("model.OUT"), model(kLoads.substr(0, kLoads.find(" 6       1       2"))));
    const RunResult r =
        batch_run(dir, " READ PATRAN ' ' model 1 SUPER SPEC ALL NORMAL MID END\n WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "   1    1     0    0    2    0    0    0  NORM")) << r.out;
    EXPECT_TRUE(contains(r.out, "999 load cases selected hold no load in the file:")) << r.out;
    EXPECT_TRUE(contains(r.out, "PATRAN 2-1000")) << r.out;
    EXPECT_FALSE(contains(r.out, "   2    2     0    0    0    0    0    0  NORM")) << r.out;
    for (const char* file : {"BRENDAX.MLG", "session.JNL"}) EXPECT_LT(read_file(dir.file(file)).size(), 12000u) << file;
}

}  // namespace
}  // namespace brx::test
