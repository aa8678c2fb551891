// The census of WRITE ANSYS's files: a main file and a loadcase file in
// every form the writer has, counted by kind in the units of the WRITE's
// account, apart from the writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/ansys/internal/loadlines.h"
#include "convert/ansys/internal/records.h"
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::ansys {
namespace {

TEST(WrittenFilesCensus, CountsEveryFormByKind) {
    test::CommandSession session("");
    test::TempDir dir;
    const std::string main = dir.file("model.cdb");
    test::write_file(main,
                     "/com, KARVO to ANSYS data conversion\n/prep7\n"
                     "rlblock,      3,      9,     13,      7\n(2i8,6g16.9)\n(7g16.9)\n"
                     "       1       6  1 2 3 4 5 6\n"
                     "       2      13  1 2 3 4 5 6\n 7 8 9 10 11 12 13\n"
                     "       9       6  0.5 0 0 0 0 0\n"
                     "r,r5.0,     11,loc,      1, 1, 2, 3\nr,r5.0,     11,loc,      4, 4, 0, 0\n"
                     "sectype,     1,beam,I,hea200\nsecdata,0.2,0.2,0.19,0.01,0.01,0.0065,\n"
                     "mp,EX    ,    1, 2.1E+11\nmp,NUXY  ,    1, 0.3\n"
                     "mptemp,r5.0,  1,  1, 0\nmpdata,r5.0,  1,EX    ,    2,  1, 7E+10\n"
                     "nblock, 6,solid\n(3i8,6e21.13e3)\n"
                     "       1       0       0 0 0 0 0 0 0\n       2       0       0 1 0 0 0 0 0\n"
                     "n,r5.3,loc,     -1\n"
                     "n,r5.3,loc,    3,    0,    0, 2.0, 0.0, 0.0\n"
                     "eblock, 19,solid\n(19i7)\n"
                     "      1      1      0      1      0      0      0      0      2      0      1      1      2\n"
                     "     -1\n"
                     "en,r5.5,attr,    2,    1,    1,    0,    1,    0,    2,    0,    0,    0\n"
                     "en,r5.5,node,    2,    3\n"
                     "e, node( 1.0, 0.0, 0.0)\n"
                     "cmblock,TOP,node,     2\n(8i10)\n         2         3\n"
                     "cmblock,ALLN,node,     2\n(8i10)\n         1        -3\n"
                     "esel,s,elem,,       1,       2\ncm,BEAMS,elem\n/go\nfinish\n");
    const std::string loads = dir.file("model.inp");
    test::write_file(loads,
                     "/prep7\n acel, 0, 0, 9.81\ndomega, 0, 0, 0\ncgloc, 0, 0, 0\n"
                     "allsel,,node\nd,     1,UX\nd,     1,UY, 1.0E-03\n"
                     "f,     2,FX, 1.0E+04\nsfbeam,     1, 1,PRES, 1, 1,,, 0, 0\n"
                     "sfe,     2, 1,PRES,0, 5\ncm,N_SEL,node\nlswrite,  1\n");
    int status = -99, cases = -99;
    const OutputCensus c = written_files_census(main, {loads}, status, cases);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cases, 1);
    EXPECT_EQ(c.total(AccountKind::kNodes), 3);     // two rows, one N line
    EXPECT_EQ(c.total(AccountKind::kElements), 3);  // a row, an EN line, a point mass
    EXPECT_EQ(c.count(AccountKind::kElements, kPointMassesWritten), 1);
    EXPECT_EQ(c.total(AccountKind::kProperties), 5);  // three sets of the block, one of R lines, a section
    EXPECT_EQ(c.total(AccountKind::kMaterials), 2);
    EXPECT_EQ(c.count(AccountKind::kSets, ""), 3);  // the CM of the load file's selection is none
    // The members: two entries, a range of three, a selection of two.
    EXPECT_EQ(c.count(AccountKind::kSets, kSetMembers), 7);
    EXPECT_EQ(c.total(AccountKind::kSets), 10);
    EXPECT_EQ(c.count(AccountKind::kLoads, kConstraintsWritten), 2);
    EXPECT_EQ(c.count(AccountKind::kLoads, kForcesWritten), 1);
    EXPECT_EQ(c.count(AccountKind::kLoads, kAccelerationsWritten), 1);
    EXPECT_EQ(c.count(AccountKind::kLoads, kBeamLoadsWritten), 1);
    EXPECT_EQ(c.count(AccountKind::kLoads, kPressuresWritten), 1);
    // A file that is not there: its status; every kind still covered.
    const OutputCensus none = written_files_census(dir.file("none.cdb"), {}, status, cases);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(none.covers(AccountKind::kLoads));
    EXPECT_EQ(none.total(AccountKind::kNodes), 0);
    // Loadstep files, one load case each; their load lines.
    const std::string s1 = dir.file("file.s01"), s2 = dir.file("file.s02");
    test::write_file(s1, "/com, KARVO to ANSYS data conversion\n/nopr\n/title,\n \nf,     2,FX, 1.0\n/gopr\n");
    test::write_file(s2, "/com, KARVO to ANSYS data conversion\n/nopr\n/title,\n \n/gopr\n");
    (void)written_files_census(main, {s1, s2}, status, cases);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cases, 2);
    EXPECT_EQ(load_lines_in(loads), 6);
    EXPECT_EQ(load_lines_in(s2), 0);
    EXPECT_EQ(load_lines_in(dir.file("none.inp")), 0);
}

// What the files WRITE ANSYS wrote name, checked by the census: each
// reference of an element (material, element type, real constant set,
// section, nodes) and of a load (node, element) that names nothing
// written, and each element or node number written twice or beyond what
// a 4-byte real holds, is one unresolved line, the first of its kind
// named; a point mass needs no material and is numbered above the highest
// element. One small pair of files a case.
TEST(WrittenFilesCensus, ChecksWhatTheFilesName) {
    test::CommandSession session("");
    test::TempDir dir;
    const auto row = [](int mat, int type, int real, int sec, int number, int last_node) {
        char r[200];
        std::snprintf(r, sizeof r, "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d\n", mat, type, real, sec, 0, 0, 0, 0,
                      4, 0, number, 1, 2, 3, last_node);
        return std::string(r);
    };
    const std::string good = row(1, 1, 1, -1, 1, 4);
    const std::string head =
        "/prep7\net,  1,  63\net,  5,  21\net,  7, 188\n"
        "rlblock,      2,      3,      6,      7\n(2i8,6g16.9)\n(7g16.9)\n"
        "       1       6  0.01 0 0 0 0 0\n       3       6  5 5 5 0 0 0\n"
        "sectype,     1,beam,I,hea200\nsecdata,0.2,0.2,0.19,0.01,0.01,0.0065,\n"
        "mptemp,r5.0,  1,  1, 0\nmpdata,r5.0,  1,EX    ,    1,  1, 2.1E+11\n"
        "nblock, 6,solid\n(3i8,6e16.9)\n";
    const std::string nodes =
        "       1       0       0 0 0 0\n       2       0       0 1 0 0\n"
        "       3       0       0 1 1 0\n       4       0       0 0 1 0\n";
    const std::string masses = "type,5\nreal,      3\ne, node( 0, 0, 0)\n";
    const std::string loads = "/prep7\nf,     1,FX, 1.0\nsfe,     1, 1,PRES,0, 5\nlswrite,  1\n";
    struct Case {
        const char* what;
        std::string nodes, elements, after, loads;
        std::string problem;  // the first unresolved item; empty: none
    };
    const Case cases[] = {
        {"everything named is written", nodes, good, masses, loads, ""},
        {"a material not written", nodes, row(9, 1, 1, -1, 1, 4), masses, loads, "element 1 names material 9"},
        {"material 0", nodes, row(0, 1, 1, -1, 1, 4), masses, loads, "element 1 names material 0"},
        {"a real constant set not written", nodes, row(1, 1, 7, -1, 1, 4), masses, loads,
         "element 1 names real constant set 7"},
        {"a section not written", nodes, row(1, 7, -1, 4, 1, 4), masses, loads, "element 1 names section 4"},
        {"an element type without ET", nodes, row(1, 9, 1, -1, 1, 4), masses, loads, "element 1 names element type 9"},
        {"a node not written", nodes, row(1, 1, 1, -1, 1, 99), masses, loads, "element 1 names node 99"},
        {"an element written twice", nodes, good + good, masses, loads, "element 1 is written twice"},
        {"an element number beyond 2^24", nodes, row(1, 1, 1, -1, 16777217, 4), "",
         "/prep7\nf,     1,FX, 1.0\nlswrite,  1\n", "element 16777217 lies outside 1 to 16777216"},
        {"a node written twice", nodes + "       2       0       0 1 0 0\n", good, masses, loads,
         "node 2 is written twice"},
        {"a force on a node not written", nodes, good, masses, "/prep7\nf,    99,FX, 1.0\nlswrite,  1\n",
         "load 1 names node 99"},
        {"a pressure on an element not written", nodes, good, masses,
         "/prep7\nd,     1,UX\nsfe,    99, 1,PRES,0, 5\nlswrite,  1\n", "load 2 names element 99"},
        {"an EN element on a node not written", nodes, good,
         "en,r5.5,attr,    4,    1,    1,    1,   -1,    0,    2,    0,    0,    0\n"
         "en,r5.5,node,    1,    2,    3,   98\n",
         loads, "element 2 names node 98"},
        {"a point mass of a set not written", nodes, good, "type,5\nreal,      8\ne, node( 0, 0, 0)\n", loads,
         "element 2 names real constant set 8"},
        {"set members all written", nodes, good,
         masses + "cmblock,N,node,     2\n(8i10)\n         1        -4\n"
                  "esel,s,elem,,       1,       2\ncm,E,elem\n",
         loads, ""},
        {"a set member not written", nodes, good, masses + "cmblock,N,node,     2\n(8i10)\n         2        99\n",
         loads, "set 1 names node 99"},
        {"a range of members beyond what was written", nodes, good,
         masses + "cmblock,E,elem,     2\n(8i10)\n         1        -3\n", loads, "set 1 names element 3"},
        {"a selection of members not written", nodes, good,
         masses + "cmblock,N,node,     1\n(8i10)\n         4\n"
                  "nsel,s,node,,       1,       4\nnsel,a,node,,      97,      97\ncm,M,node\n",
         loads, "set 2 names node 97"},
        {"loads by location name no number", nodes, good, masses,
         "/prep7\nf, node( 0, 0, 0),FX, 1.0\nsfe,all, 1,PRES,0, 5\nlswrite,  1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string main = dir.file("model.cdb"), inp = dir.file("model.inp");
        test::write_file(main, head + c.nodes + "n,r5.3,loc,     -1\neblock, 19,solid\n(19i9)\n" + c.elements +
                                   "     -1\n" + c.after + "/go\nfinish\n");
        test::write_file(inp, c.loads);
        int status = -99, cases_written = -99;
        const OutputCensus census = written_files_census(main, {inp}, status, cases_written);
        EXPECT_EQ(status, 0);
        const auto& unresolved = census.unresolved_references();
        if (c.problem.empty()) {
            EXPECT_TRUE(unresolved.empty()) << unresolved.front().first;
            continue;
        }
        ASSERT_EQ(unresolved.size(), 1u);
        EXPECT_EQ(unresolved[0].count, 1);
        EXPECT_EQ(unresolved[0].first, c.problem);
    }
}

}  // namespace
}  // namespace brx::ansys
