// The census of WRITE ANSYS's files: a main file and a loadcase file in
// every form the writer has, counted by kind in the units of the WRITE's
// account, apart from the writer.
#include <gtest/gtest.h>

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
    EXPECT_EQ(c.total(AccountKind::kSets), 2);  // the CM of the load file's selection is none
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

}  // namespace
}  // namespace brx::ansys
