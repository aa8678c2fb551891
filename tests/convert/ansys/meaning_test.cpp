// READ and WRITE ANSYS take each value by its meaning: one table of small
// files through the program binary in batch, a line each: the edit of the
// portal frame of the examples (or a model of its own), the job, the exit
// code, and the lines of the output (its messages and its account) or of
// a file written that show what became of the value. Each line ended with
// 0, or carried nothing of what it shows, before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

std::string frame() { return read_file((data_dir().parent_path().parent_path() / "examples" / "frame.cdb").string()); }

// MODEL (the frame when not given) with FROM replaced by TO (FROM must be
// there).
std::string edited(const std::string& from, const std::string& to, std::string m = frame()) {
    const std::size_t at = m.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) m.replace(at, from.size(), to);
    return m;
}
// The frame with TEXT before its FINISH.
std::string before_finish(const std::string& text) { return edited("FINISH", text + "FINISH"); }

// Two shells of a shell section, their pressures in an SFEBLOCK of the
// header HEADER and the row ROW.
std::string shells(const std::string& header, const std::string& row) {
    return "/PREP7\nET,1,181\nSECTYPE,1,SHELL\nSECDATA,0.01\nMP,EX,1,2.1E11\nMP,PRXY,1,0.3\n"
           "N,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\nN,5,2,0,0\nN,6,2,1,0\n"
           "EBLOCK,19,SOLID,       2,       2\n(19i8)\n"
           "       1       1       1       1       0       0       0       0       4       0       1       1       2"
           "       3       4\n"
           "       1       1       1       1       0       0       0       0       4       0       2       2       5"
           "       6       3\n"
           "      -1\nD,1,ALL,0\n" +
           header + "\n(i9,i4,i4,6(pg20.9))\n" + row + "\nSFE,end,LOC,       -1,\nFINISH\n";
}
const std::string kPressures =
    "        2   1   1      5.00000000          6.00000000          7.00000000          8.00000000";

// Two 3-node beams in a component of elements, written by the older
// release, which splits each in two.
const std::string kBeams3 =
    "/PREP7\nET,1,189\nSECTYPE,1,BEAM,I,hea200\nSECDATA,0.2,0.2,0.19,0.01,0.01,0.0065\nMP,EX,1,2.1E11\n"
    "MP,PRXY,1,0.3\nN,1,0,0,0\nN,2,0,0,2\nN,3,0,0,4\nN,4,3,0,4\nN,5,6,0,4\nN,9,3,5,2\n"
    "EBLOCK,19,SOLID,       2,       2\n(19i8)\n"
    "       1       1       0       1       0       0       0       0       4       0       1       1       3"
    "       2       9\n"
    "       1       1       0       1       0       0       0       0       4       0       2       3       5"
    "       4       9\n"
    "      -1\nCMBLOCK,BEAMS,ELEM,       2\n(8i10)\n         1        -2\nD,1,ALL,0\nF,5,FX,100\nFINISH\n";

const std::string kRead = " READ ANSYS ' ' model.cdb 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n";

struct Row {
    const char* what;
    std::string model;                                        // model.cdb
    std::vector<std::pair<std::string, std::string>> beside;  // further files: name, text
    std::string job;
    int exit_code;
    std::vector<std::string> out;  // lines of the output, each in it
    std::string file, in_file;     // a file written and a text in it (none when FILE is empty)
};

TEST(AnsysMeaning, EachValueIsTakenByItsMeaning) {
    const std::string sfe_ok = "SFEBLOCK,4,PRES,       2,      16,0";
    // A table: a case a line.
    // clang-format off
    const std::vector<Row> rows = {
        // Materials: a value of a further temperature, the same value again,
        // a temperature coefficient, and values outside their meaning.
        {"MPDATA of two temperatures", edited("MP,EX,1,2.1E11", "MPTEMP,1,0,100\nMPDATA,EX,1,1,3E11,5E10"), {},
         kRead, 3,
         {"       materials, properties                            1         0         1",
          "1 left out: values of further temperatures (MPDATA): the working"},
         "", ""},
        {"MPDATA of one value at two temperatures", edited("MP,EX,1,2.1E11", "MPTEMP,1,0,100\nMPDATA,EX,1,1,3E11,3E11"),
         {}, kRead, 0, {"1 nothing to carry: the same value at a further temperature"}, "", ""},
        {"MP with a temperature coefficient", edited("MP,EX,1,2.1E11", "MP,EX,1,2.1E11,-1E8"), {}, kRead, 3,
         {"1 left out: temperature coefficients of MP (C1 to C4): the working"}, "", ""},
        {"a negative modulus", edited("MP,EX,1,2.1E11", "MP,EX,1,-2.1E11"), {}, kRead, 3,
         {"LINE 7: MP OF MATERIAL 1: EX -2.1E+11, REFUSED:", "A MODULUS OF ELASTICITY IS ABOVE 0.",
          "1 left out: a modulus of elasticity is above 0 (the first: line 7,"},
         "", ""},
        {"a negative density", edited("MP,DENS,1,7850", "MP,DENS,1,-7.85"), {}, kRead, 3,
         {"1 left out: a density is not negative (the first: line 9, MP DENS"}, "", ""},
        {"a Poisson's ratio of -1", edited("MP,PRXY,1,0.3", "MPDATA,PRXY,1,1,-1"), {}, kRead, 3,
         {"1 left out: a Poisson's ratio is above -1 (the first: line 8, MPDATA"}, "", ""},
        // Components: a range that ends before its start, a negative first
        // entry.
        {"a component range that ends before it begins",
         before_finish("CMBLOCK,SET1,NODE,       2\n(8i10)\n         9        -2\n"), {}, kRead, 3,
         {"LINE 40: CMBLOCK OF COMPONENT SET1: 9 -2, REFUSED:",
          "       sets                                             1         0         1",
          "1 left out: a range of a component ends at or after its start (the"},
         "", ""},
        {"a component whose first entry is negative",
         before_finish("CMBLOCK,SET1,NODE,       2\n(8i10)\n        -3         5\n"), {}, kRead, 3,
         {"LINE 40: CMBLOCK OF COMPONENT SET1: ENTRY -3, REFUSED:",
          "1 left out: a component's entry is a node or element number above 0,"},
         "", ""},
        // SFEBLOCK: its counts, the values a row gives.
        {"an SFEBLOCK count beyond its elements", shells("SFEBLOCK,4,PRES,4,2000000000,0", kPressures), {}, kRead, 1,
         {"LINE 20: SFEBLOCK: COUNT 2000000000 OF HIGHEST 4, REFUSED:", "Stopped early: line 20: the count of"},
         "", ""},
        {"an SFEBLOCK row beyond its highest element", shells("SFEBLOCK,4,PRES,       1,      16,0", kPressures),
         {}, kRead, 1, {"LINE 21: SFEBLOCK: ELEMENT 2 OF HIGHEST 1, REFUSED:"}, "", ""},
        {"an SFEBLOCK of one value a row", shells("SFEBLOCK,1,PRES,       2,      16,0", kPressures), {}, kRead, 0,
         {"       loads, SFE                                       1         1         0"}, "out.KIF",
         "          5.00000000E+00  5.00000000E+00  5.00000000E+00  5.00000000E+00"},
        {"an SFEBLOCK of four values a row", shells(sfe_ok, kPressures), {}, kRead, 3,
         {"1 left out: a pressure that varies over the face (its first value is"}, "", ""},
        // Sections: an L section's properties, and dimensions outside their
        // meanings.
        {"an L section",
         edited("SECTYPE,1,BEAM,I,hea200\nSECDATA,0.2,0.2,0.19,0.01,0.01,0.0065",
                "SECTYPE,1,BEAM,L,angle\nSECDATA,0.1,0.15,0.01,0.01"),
         {}, kRead, 0, {"       properties, beam sections                        1         1         0"}, "out.KIF",
         "GBEAMG    1.00000000E+00  0.00000000E+00  2.40000011E-03"},
        {"a tube whose inner radius is its outer",
         edited("SECTYPE,1,BEAM,I,hea200\nSECDATA,0.2,0.2,0.19,0.01,0.01,0.0065",
                "SECTYPE,1,BEAM,CTUBE,tube\nSECDATA,0.1,0.1,8"),
         {}, kRead, 3,
         {"LINE 6: SECDATA OF SECTION 1: RI 0.1 AGAINST RO 0.1, REFUSED:",
          "1 left out: the inner radius is below the outer (Ri below Ro) (the"},
         "", ""},
        {"an I section whose flanges are thicker than its depth",
         edited("SECDATA,0.2,0.2,0.19,0.01,0.01,0.0065", "SECDATA,0.2,0.2,0.19,0.1,0.1,0.0065"), {}, kRead, 3,
         {"1 left out: the flanges are thinner together than the depth (t1 + t2"}, "", ""},
        {"a negative shell layer", edited("SECDATA,0.01\n", "SECDATA,-0.01\n", shells(sfe_ok, kPressures)), {}, kRead, 3,
         {"LINE 4: SECDATA OF SECTION 1: TK -0.01, REFUSED:",
          "1 left out: a layer thickness is not negative (the first: line 4,"},
         "", ""},
        {"a shell of real constants of no thickness",
         "/PREP7\nET,1,63\nR,1,0\nMP,EX,1,2.1E11\nN,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\n"
         "EBLOCK,19,SOLID,       1,       1\n(19i8)\n"
         "       1       1       1       0       0       0       0       0       4       0       1       1       2"
         "       3       4\n      -1\nD,1,ALL,0\nFINISH\n",
         {}, kRead, 3,
         {"R OF REAL CONSTANT SET 1: TK(I) 0, REFUSED:",
          "1 left out: a shell thickness is above 0 (the first: R TK(I) 0)"},
         "", ""},
        // SFBEAM: offsets outside the beam.
        {"a beam load of a negative offset", before_finish("SFBEAM,2,1,PRES,-2,-2,,,-0.5,0\n"), {}, kRead, 3,
         {"LINE 38: SFBEAM OF ELEMENT 2: IOFFST -0.5, REFUSED:", "1 left out: a line load's offset from its end is"},
         "", ""},
        {"a beam load whose offsets pass its length", before_finish("SFBEAM,2,1,PRES,-2,-2,,,4,3\n"), {}, kRead, 3,
         {"SFBEAM OF ELEMENT 2: IOFFST 4 + JOFFST 3 AGAINST THE LENGTH 6,",
          "1 left out: a line load's offsets from the two ends together are"},
         "", ""},
        // The loadcase file beside the main file, and a file refused.
        {"a loadcase file beside the main file", frame(), {{"model.inp", "/prep7\nf,     2,FY, 1.0E+03\nlswrite,  1\n"}},
         kRead, 3,
         {"WARNING: model.inp BESIDE model.cdb HOLDS 1 LOAD LINES, WHICH ARE",
          "       loads, load lines of the loadcase file beside the main file"},
         "", ""},
        {"a file refused", edited("ET,1,188", "ET,1,185"), {}, kRead, 1,
         {"       nodes                                            5         0         5",
          "5 left out: the READ is refused: nothing of the file is written"},
         "", ""},
        // WRITE: the older release splits 3-node beams; each half is in its
        // beam's set. An L section goes to PATRAN with its properties.
        {"split beams in their set", kBeams3, {}, " READ ANSYS ' ' model.cdb 0 1\n WRITE ANSYS ' ' back 1 0 2 1 1 ' ' 0 0\n",
         3,
         {"       sets                                             1         1         0",
          "       sets, members                                    2         2         0",
          "       sets, members, second halves of split 3-node beams\n"
          "                                                        -         2         0"},
         "back.cdb", "cmblock,BEAMS,elem,     4\n(8i10)\n         1         3         2         4\n"},
        {"an L section to PATRAN",
         edited("SECTYPE,1,BEAM,I,hea200\nSECDATA,0.2,0.2,0.19,0.01,0.01,0.0065",
                "SECTYPE,1,BEAM,L,angle\nSECDATA,0.1,0.15,0.01,0.01"),
         {}, " READ ANSYS ' ' model.cdb 0 1\n WRITE PATRAN ' ' back 1 10000\n", 0, {}, "back.OUT",
         " 0.240000011E-02"},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        write_file(dir.file("model.cdb"), r.model);
        for (const auto& [name, text] : r.beside) write_file(dir.file(name), text);
        const RunResult run = batch_run(dir, r.job);
        EXPECT_EQ(run.exit_code, r.exit_code) << run.out;
        for (const std::string& l : r.out) EXPECT_TRUE(contains(run.out, l)) << l << "\n" << run.out;
        EXPECT_FALSE(contains(run.out, "Not able to compute derived properties")) << run.out;
        if (r.file.empty()) continue;
        ASSERT_TRUE(fs::exists(dir.file(r.file))) << r.file << "\n" << run.out;
        EXPECT_TRUE(contains(read_file(dir.file(r.file)), r.in_file)) << r.in_file << "\n"
                                                                      << read_file(dir.file(r.file));
    }
}

}  // namespace
}  // namespace brx::test
