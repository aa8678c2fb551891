// READ ANSYS through the program binary in batch: files made here and the
// real archives of other programs, read into the working file and written
// out as a formatted interface file whose records are checked; and bad
// input that must fail the READ without writing anything.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <iterator>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

struct Rec {
    std::string name;
    std::vector<double> v;  // the values after the name (word 1 on)
    std::string text;       // the text lines of a text record
};

// The records of a formatted interface file.
std::vector<Rec> read_kif(const std::string& path) {
    std::vector<Rec> recs;
    for (const std::string& line : read_lines(path)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            Rec r;
            r.name = line.substr(0, std::min<std::size_t>(8, line.size()));
            while (!r.name.empty() && r.name.back() == ' ') r.name.pop_back();
            std::istringstream in(line.size() > 8 ? line.substr(8) : "");
            double x = 0;
            while (in >> x) r.v.push_back(x);
            recs.push_back(r);
            continue;
        }
        if (recs.empty()) continue;
        std::istringstream in(line);
        std::vector<double> more;
        double x = 0;
        bool numbers = true;
        std::string tok;
        while (in >> tok) {
            try {
                std::size_t used = 0;
                x = std::stod(tok, &used);
                if (used != tok.size()) numbers = false;
                more.push_back(x);
            } catch (...) {
                numbers = false;
            }
        }
        if (numbers)
            recs.back().v.insert(recs.back().v.end(), more.begin(), more.end());
        else
            recs.back().text += line.substr(8);
    }
    return recs;
}

std::vector<Rec> named(const std::vector<Rec>& recs, const std::string& name) {
    std::vector<Rec> out;
    for (const Rec& r : recs)
        if (r.name == name) out.push_back(r);
    return out;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

// READ ANSYS of NAME.cdb, then WRITE KIF-FORMATTED out.
RunResult read_ansys(const TempDir& dir, const std::string& name, const std::string& answers = "0 1") {
    return batch(dir, " READ ANSYS ' ' " + name + " " + answers + "\n WRITE KIF-FORMATTED ' ' out ALL\n");
}

// A model of each translated kind: a BEAM188 with an orientation node and
// an I section, a BEAM4 from real constants, a BEAM189 of three nodes, a
// SHELL63 triangle and quadrilateral with a thickness, a SHELL93 quadrilateral, a
// mass and a truss, with constraints, forces, a pressure and gravity.
const char* kModel =
    "/COM, made by hand\n"
    "/PREP7\n"
    "et,1,188\n"
    "ET,2,4\n"
    "ET,3,63\n"
    "ET,4,93\n"
    "ET,5,21\n"
    "ET,6,189\n"
    "ET,7,8\n"
    "R,2,0.01,1.0E-4,2.0E-4,0.1,0.2,3.0E-4\n"
    "R,3,0.02\n"
    "R,5,100,100,100\n"
    "R,7,0.005\n"
    "SECTYPE,1,BEAM,I,girder\n"
    "SECDATA,0.2,0.2,0.3,0.01,0.01,0.02\n"
    "MP,EX,1,2.1E11\n"
    "MP,PRXY,1,0.3\n"
    "MP,DENS,1,7850\n"
    "NBLOCK,6,SOLID,         8,         8\n"
    "(3i8,6e16.9)\n"
    "       1       0       0 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
    "       2       0       0 1.000000000E+00\n"
    "       3       0       0 0.000000000E+00 0.000000000E+00 1.000000000E+00\n"
    "       4       0       0 2.000000000E+00\n"
    "       5       0       0 2.000000000E+00 1.000000000E+00\n"
    "       6       0       0 1.000000000E+00 1.000000000E+00\n"
    "       7       0       0 3.000000000E+00\n"
    "       8       0       0 0.000000000E+00 5.000000000E+00\n"
    "N,R5.3,LOC,      -1,\n"
    "EBLOCK,19,SOLID,       6,       6\n"
    "(19i8)\n"
    "       1       1       0       1       0       0       0       0       3       0       1       1       2       3\n"
    "       1       2       2       0       0       0       0       0       2       0       2       2       4\n"
    "       1       3       3       0       0       0       0       0       4       0       3       2       4       5  "
    "     6\n"
    "       1       3       3       0       0       0       0       0       4       0       4       4       7       5  "
    "     5\n"
    "       0       5       5       0       0       0       0       0       1       0       5       7\n"
    "       1       7       7       0       0       0       0       0       2       0       6       1       2\n"
    "      -1\n"
    "D,1,UX,0\n"
    "D,1,UY,0\n"
    "D,1,ROTZ,0\n"
    "D,4,UZ,0.01\n"
    "F,7,FZ,-1000\n"
    "F,7,MX,50\n"
    "SFBEAM,2,1,PRES,10,20\n"
    "SFE,3,1,PRES,0,5\n"
    "SFE,3,2,PRES,0,2\n"
    "ACEL,0,0,9.81\n"
    "CMBLOCK,ENDS,NODE,        3\n"
    "(8i10)\n"
    "         1         4        -5\n"
    "FINISH\n";

TEST(ReadAnsys, ModelOfEveryTranslatedKind) {
    TempDir dir;
    write_file(dir.file("model.cdb"), kModel);
    const RunResult r = read_ansys(dir, "model");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "conversion successfully completed")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    ASSERT_EQ(named(recs, "IDENT").size(), 1u);
    EXPECT_EQ(named(recs, "IDENT")[0].v, (std::vector<double>{1, 1, 0, 0}));
    // Nodes 1, 2, 4, 5, 6, 7 (3 orients the beam, 8 is unused).
    const auto nodes = named(recs, "GNODE");
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[2].v, (std::vector<double>{4, 3, 6, 123456}));
    const auto coords = named(recs, "GCOORD");
    EXPECT_EQ(coords[3].v, (std::vector<double>{4, 2, 1, 0}));
    const auto el = named(recs, "GELMNT1");
    ASSERT_EQ(el.size(), 6u);
    EXPECT_EQ(el[0].v, (std::vector<double>{1, 1, 15, 0, 1, 2}));
    EXPECT_EQ(el[1].v, (std::vector<double>{2, 2, 15, 0, 2, 3}));
    EXPECT_EQ(el[2].v, (std::vector<double>{3, 3, 24, 0, 2, 3, 4, 5}));
    EXPECT_EQ(el[3].v, (std::vector<double>{4, 4, 25, 0, 3, 6, 4}));
    EXPECT_EQ(el[4].v, (std::vector<double>{5, 5, 11, 0, 6}));
    EXPECT_EQ(el[5].v, (std::vector<double>{6, 6, 10, 0, 1, 2}));
    // The BEAM188 points towards its orientation node.
    const auto uv = named(recs, "GUNIVEC");
    ASSERT_GE(uv.size(), 2u);
    EXPECT_EQ(uv[0].v, (std::vector<double>{1, 0, 0, 1}));
    // One thickness for both shells, written once.
    const auto th = named(recs, "GELTH");
    ASSERT_EQ(th.size(), 1u);
    EXPECT_NEAR(th[0].v[1], 0.02, 1e-7);
    const auto refs = named(recs, "GELREF1");
    ASSERT_EQ(refs.size(), 6u);
    EXPECT_EQ(refs[2].v[8], th[0].v[0]);
    EXPECT_EQ(refs[3].v[8], th[0].v[0]);
    // The BEAM4 set: area, torsion, inertias.
    bool found = false;
    for (const Rec& g : named(recs, "GBEAMG"))
        if (std::fabs(g.v[2] - 0.01) < 1e-9) {
            found = true;
            EXPECT_NEAR(g.v[4], 2.0e-4, 1e-10);
            EXPECT_NEAR(g.v[5], 1.0e-4, 1e-10);
        }
    EXPECT_TRUE(found);
    ASSERT_EQ(named(recs, "GIORH").size(), 1u);
    // The I section's properties: flanges 0.2 x 0.01, web 0.28 x 0.02.
    bool section = false;
    for (const Rec& g : named(recs, "GBEAMG"))
        if (g.v[0] == named(recs, "GIORH")[0].v[0]) {
            section = true;
            EXPECT_NEAR(g.v[2], 0.0096, 1e-8);
        }
    EXPECT_TRUE(section);
    EXPECT_TRUE(has(named(recs, "TDSECT")[0].text, "GIRDER"));
    ASSERT_EQ(named(recs, "MGMASS").size(), 1u);
    EXPECT_EQ(named(recs, "MGMASS")[0].v[2], 100);
    const auto mat = named(recs, "MISOSEL");
    ASSERT_EQ(mat.size(), 1u);
    EXPECT_NEAR(mat[0].v[2], 0.3, 1e-7);
    // Loads.
    const auto bcd = named(recs, "BNBCD");
    ASSERT_EQ(bcd.size(), 2u);
    EXPECT_EQ(bcd[0].v, (std::vector<double>{1, 6, 1, 1, 0, 0, 0, 1}));
    const auto disp = named(recs, "BNDISPL");
    ASSERT_EQ(disp.size(), 1u);
    EXPECT_EQ(disp[0].v[1], 1);
    EXPECT_EQ(disp[0].v[2], 0);
    EXPECT_NEAR(disp[0].v[8], 0.01, 1e-8);
    const auto f = named(recs, "BNLOAD");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].v[6 + 2], -1000);
    EXPECT_EQ(f[0].v[6 + 3], 50);
    const auto p = named(recs, "BEUSLO");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].v[8], 3);
    // SFBEAM on face 1 of the BEAM4 along x with z up: a load of -10 and -20
    // in global z at its ends.
    const auto bl = named(recs, "BELOAD1");
    ASSERT_EQ(bl.size(), 1u);
    EXPECT_NEAR(bl[0].v[11], -10.0, 1e-5);
    EXPECT_NEAR(bl[0].v[14], -20.0, 1e-5);
    const auto g = named(recs, "BRIGAC");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_NEAR(g[0].v[10], 9.81, 1e-6);
    const auto set = named(recs, "GSETMEMB");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].v, (std::vector<double>{8, 1, 1, 1, 0, 1, 3, 4}));
}

TEST(ReadAnsys, LoadstepFilesCarryTheNextLoadCases) {
    TempDir dir;
    write_file(dir.file("model.cdb"), kModel);
    write_file(dir.file("job.s01"), "F,7,FX,1\n");
    write_file(dir.file("job.s02"), "f,7,fy,2\nACEL,0,0,1\n");
    const RunResult r = read_ansys(dir, "model", "1 2 ' ' job 1");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Number of loadstep files read:        2")) << r.out;
    const auto f = named(read_kif(dir.file("out.KIF")), "BNLOAD");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].v[0], 1);
    EXPECT_EQ(f[0].v[6], 1);  // FX of load case 1 with the main file's FZ
    EXPECT_EQ(f[0].v[8], -1000);
    EXPECT_EQ(f[1].v[0], 2);
    EXPECT_EQ(f[1].v[7], 2);
}

// kModel with point masses: MASS21 elements of the E command, by node
// number and by location, two of them with the same masses.
std::string with_point_masses() {
    std::string m = kModel;
    const std::string masses =
        "R,8,1,2,3,0.5,0.25,0.125\n"
        "R,9,10,10,10,0,0,0\n"
        "TYPE,5\n"
        "REAL,8\n"
        "E,6\n"
        "e, node( 3.000000000E+00, 0.0 , 0.0 )\n"
        "REAL,9\n"
        "E,4\n"
        "TYPE,1\n"
        "E,1,2\n";
    m.insert(m.find("FINISH\n"), masses);
    return m;
}

TEST(ReadAnsys, PointMassesOfTheECommand) {
    TempDir dir;
    write_file(dir.file("model.cdb"), with_point_masses());
    const RunResult r = read_ansys(dir, "model");
    // The E command of a beam is lost: the run fails, the masses are read.
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: E commands of an element type other than MASS21")) << r.out;
    EXPECT_TRUE(has(r.out, "E command for element type        1 is not translated")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const auto m = named(recs, "BNMASS");
    ASSERT_EQ(m.size(), 3u);
    // By internal node: 4 is the 3rd node, 6 the 5th, 7 the 6th; the
    // inertias a set leaves out are 0.
    EXPECT_EQ(m[0].v, (std::vector<double>{3, 6, 10, 10, 10, 0, 0, 0}));
    EXPECT_EQ(m[1].v, (std::vector<double>{5, 6, 1, 2, 3, 0.5, 0.25, 0.125}));
    EXPECT_EQ(m[2].v, (std::vector<double>{6, 6, 1, 2, 3, 0.5, 0.25, 0.125}));
}

TEST(WriteAnsys, PointMassesBecomeMassElementsOfSharedSets) {
    TempDir dir;
    write_file(dir.file("model.cdb"), with_point_masses());
    const RunResult w = batch(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' Back 1 1\n");
    // The READ leaves out an E command of a beam (the run fails); the WRITE
    // carries all it reads.
    ASSERT_EQ(w.exit_code, 3) << w.out;
    EXPECT_TRUE(has(w.out, "What WRITE ANSYS left out is harmless") || has(w.out, "Everything WRITE ANSYS read was carried"))
        << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    const auto at = main.find("/com, Reading Point mass data\nallsel\ntype,5\nreal,");
    ASSERT_NE(at, std::string::npos) << main;
    // Two sets, the first used by two masses: two "real" lines, three elements.
    const std::string tail = main.substr(at);
    std::size_t reals = 0, elems = 0;
    for (std::size_t k = tail.find("\nreal,"); k != std::string::npos; k = tail.find("\nreal,", k + 1)) ++reals;
    for (std::size_t k = tail.find("\ne, node("); k != std::string::npos; k = tail.find("\ne, node(", k + 1)) ++elems;
    EXPECT_EQ(reals, 2u) << tail;
    EXPECT_EQ(elems, 3u) << tail;
    EXPECT_TRUE(has(tail, "e, node(3.0000000000000E+00,0.0000000000000E+00,0.0000000000000E+00)\n")) << tail;
    EXPECT_FALSE(has(main, "acel,0,0,9810")) << main;
}

// Working file -> ANSYS files -> working file: every record the converter
// translates comes back as it was (the loads through a loadstep file).
TEST(WriteAnsys, RoundTripKeepsEveryTranslatedRecord) {
    // The blocked form (output 1) and the command form (output 2).
    for (const char* output : {"1", "2"}) {
        TempDir dir;
        write_file(dir.file("model.cdb"), with_point_masses());
        const RunResult w = batch(dir, std::string(" READ ANSYS ' ' model 0 1\n WRITE KIF-FORMATTED ' ' a ALL\n"
                                                   " WRITE ANSYS ' ' Back 1 0 1 ") +
                                           output + " 1 ' ' 0 1 ' ' ls\n");
        // The READ leaves out the E command of a beam: the run fails.
        ASSERT_EQ(w.exit_code, 3) << w.out;
        EXPECT_FALSE(has(w.out, "WRITE ANSYS did not carry all it read")) << w.out;
        ASSERT_TRUE(std::filesystem::exists(dir.file("back.cdb"))) << w.out;
        ASSERT_TRUE(std::filesystem::exists(dir.file("back.inp"))) << w.out;
        ASSERT_TRUE(std::filesystem::exists(dir.file("ls.s01"))) << w.out;
        EXPECT_EQ(has(read_file(dir.file("back.cdb")), "nblock"), std::string(output) == "1") << output;
        const RunResult r = batch(dir, " READ ANSYS ' ' back 1 1 ' ' ls 1\n WRITE KIF-FORMATTED ' ' b ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const auto a = read_kif(dir.file("a.KIF"));
        const auto b = read_kif(dir.file("b.KIF"));
        ASSERT_EQ(a.size(), b.size()) << output;
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].name, b[k].name) << k;
            if (a[k].name == "DATE") continue;
            EXPECT_EQ(a[k].v, b[k].v) << output << " " << a[k].name << " record " << k;
            EXPECT_EQ(a[k].text, b[k].text) << a[k].name << " record " << k;
        }
    }
}

// A model with constraints and no loads: the constraints, which are written
// with the load cases, get a load case of their own and come back.
TEST(WriteAnsys, ConstraintsWithoutLoadsAreKept) {
    std::string model;
    std::istringstream in(kModel);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("F,", 0) != 0 && l.rfind("SF", 0) != 0 && l.rfind("ACEL", 0) != 0 && l.rfind("D,4,", 0) != 0)
            model += l + "\n";
    TempDir dir;
    write_file(dir.file("model.cdb"), model);
    const RunResult w = batch(dir,
                              " READ ANSYS ' ' model 0 1\n WRITE KIF-FORMATTED ' ' a ALL\n"
                              " WRITE ANSYS ' ' Back 1 0 1 1 1 ' ' 0 1 ' ' ls\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const auto a = named(read_kif(dir.file("a.KIF")), "BNBCD");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(named(read_kif(dir.file("a.KIF")), "BNLOAD").empty());
    ASSERT_TRUE(std::filesystem::exists(dir.file("ls.s01"))) << w.out;
    EXPECT_TRUE(has(read_file(dir.file("ls.s01")), "d,     1,UX\n")) << read_file(dir.file("ls.s01"));
    const RunResult r = batch(dir, " READ ANSYS ' ' back 1 1 ' ' ls 1\n WRITE KIF-FORMATTED ' ' b ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto b = named(read_kif(dir.file("b.KIF")), "BNBCD");
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].v, b[k].v) << k;
}

TEST(WriteAnsys, NameModelGivesLowerCaseMainAndLoadcaseFiles) {
    TempDir dir;
    write_file(dir.file("model.cdb"), kModel);
    const RunResult w = batch(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' Model 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("model.cdb"));
    EXPECT_TRUE(has(main, "eblock, 19,solid\n(19i7)\n")) << main;
    EXPECT_TRUE(has(main, "/go\nfinish\n")) << main;
    const std::string inp = read_file(dir.file("model.inp"));
    EXPECT_TRUE(has(inp, "     !Loadcase number   1\n")) << inp;
    EXPECT_TRUE(has(inp, "d,     4,UZ, 9.999999776E-03\n")) << inp;
    EXPECT_TRUE(has(inp, "lswrite,  1\nlsclear, all\n")) << inp;
}

// Numbers too wide for the usual fields keep their value (up to the
// largest number the interface file holds exactly).
TEST(WriteAnsys, WideNumbersKeepTheirValue) {
    TempDir dir;
    write_file(dir.file("model.cdb"),
               "ET,1,8\nR,1,0.005\nMP,EX,1,2.1E11\n"
               "NBLOCK,6,SOLID\n(3i11,6e16.9)\n"
               "          1          0          0 0.000000000E+00\n"
               "   16777216          0          0 1.000000000E+00\n"
               "N,R5.3,LOC,-1\n"
               "EBLOCK,19,SOLID\n(19i11)\n"
               "          1          1          1          0          0          0          0          0          2"
               "          0   10000000          1   16777216\n"
               "         -1\n"
               "D,1,UX,0\nF,16777216,FZ,-123456789.5\nFINISH\n");
    const RunResult w = batch(dir,
                              " READ ANSYS ' ' model 0 1\n WRITE KIF-FORMATTED ' ' a ALL\n"
                              " WRITE ANSYS ' ' back 1 0 1 1 1 ' ' 0 1 ' ' wide\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    EXPECT_FALSE(has(main, "*****")) << main;
    EXPECT_TRUE(has(main, "16777216")) << main;
    EXPECT_TRUE(has(main, "(19i9)")) << main;
    const RunResult r = batch(dir, " READ ANSYS ' ' back 1 1 ' ' wide 1\n WRITE KIF-FORMATTED ' ' b ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto a = read_kif(dir.file("a.KIF"));
    const auto b = read_kif(dir.file("b.KIF"));
    const auto f = named(b, "BNLOAD");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(f[0].v[8]), -123456789.5f);
    for (const char* name : {"GNODE", "GCOORD", "GELMNT1", "BNLOAD", "BNBCD", "GBEAMG"})
        EXPECT_EQ(named(a, name).size(), named(b, name).size()) << name;
    EXPECT_EQ(named(b, "GELMNT1")[0].v[0], 10000000);
    EXPECT_EQ(named(b, "GNODE")[1].v[0], 16777216);
}

// Shells whose thickness changes from element to element and back: each
// element keeps its own thickness through WRITE ANSYS (a run of elements
// sharing a thickness record is got once, a change gets the next one).
TEST(WriteAnsys, ShellsOfAlternatingThicknessKeepTheirOwn) {
    TempDir dir;
    write_file(dir.file("model.cdb"),
               "ET,1,63\nR,1,0.01\nR,2,0.02\nR,3,0.03\nMP,EX,1,2.1E11\n"
               "NBLOCK,6,SOLID\n(3i8,6e16.9)\n"
               "       1       0       0 0.000000000E+00\n"
               "       2       0       0 1.000000000E+00\n"
               "       3       0       0 1.000000000E+00 1.000000000E+00\n"
               "       4       0       0 0.000000000E+00 1.000000000E+00\n"
               "       5       0       0 2.000000000E+00\n"
               "N,R5.3,LOC,-1\n"
               "EBLOCK,19,SOLID\n(19i8)\n"
               "       1       1       1       0       0       0       0       0       4       0       1       1"
               "       2       3       4\n"
               "       1       1       2       0       0       0       0       0       4       0       2       2"
               "       5       3       4\n"
               "       1       1       2       0       0       0       0       0       4       0       3       1"
               "       2       3       4\n"
               "       1       1       1       0       0       0       0       0       4       0       4       2"
               "       5       3       1\n"
               "       1       1       3       0       0       0       0       0       4       0       5       1"
               "       5       3       4\n"
               "      -1\n"
               "D,2,UX,0\nFINISH\n");
    const RunResult w = batch(dir,
                              " READ ANSYS ' ' model 0 1\n WRITE KIF-FORMATTED ' ' a ALL\n"
                              " WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    // The sets in order of first use: 0.01, 0.02, 0.03; the elements' real
    // column (the third) names them.
    EXPECT_TRUE(has(main, "\n       1       6   0.00999999978               0")) << main;
    EXPECT_TRUE(has(main, "\n       2       6    0.0199999996               0")) << main;
    EXPECT_TRUE(has(main, "\n       3       6    0.0299999993               0")) << main;
    std::vector<int> reals;
    std::istringstream in(main.substr(main.find("(19i7)\n") + 7));
    std::string row;
    while (std::getline(in, row) && row.size() > 21) reals.push_back(std::stoi(row.substr(14, 7)));
    EXPECT_EQ(reals, (std::vector<int>{1, 2, 2, 1, 3})) << main;
    // The model and its loads, read back from the two files together.
    write_file(dir.file("both.cdb"), "/INPUT,back,cdb\n/INPUT,back,inp\n");
    const RunResult r = batch(dir, " READ ANSYS ' ' both.cdb 0 1\n WRITE KIF-FORMATTED ' ' b ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto a = read_kif(dir.file("a.KIF"));
    const auto b = read_kif(dir.file("b.KIF"));
    EXPECT_EQ(named(a, "GELTH").size(), 3u);
    for (const char* name : {"GELTH", "GELREF1", "GELMNT1", "GNODE", "GCOORD"}) {
        ASSERT_EQ(named(a, name).size(), named(b, name).size()) << name;
        for (std::size_t k = 0; k < named(a, name).size(); ++k)
            EXPECT_EQ(named(a, name)[k].v, named(b, name)[k].v) << name << " " << k;
    }
}

// A model of some thousands of nodes and shells: the node and element
// blocks span many runs of records got at once and many chunks of rows
// written at once; every node row is the one printf makes of the values
// the working file holds, every element row names its own nodes.
TEST(WriteAnsys, LargeBlocksAreThoseOfPrintf) {
    TempDir dir;
    constexpr int n = 3000;
    std::string cdb = "ET,1,63\nR,1,0.01\nMP,EX,1,2.1E11\nNBLOCK,6,SOLID\n(3i9,6e21.13e3)\n";
    char buf[256];
    std::vector<std::array<double, 3>> xyz;
    for (int i = 1; i <= n; ++i) {
        const std::array<double, 3> x = {i * 0.001, -i * 0.5, 1.0 / i};
        std::array<double, 3> held{};
        for (std::size_t k = 0; k < 3; ++k) {
            std::snprintf(buf, sizeof buf, "%21.13E", x[k]);
            held[k] = static_cast<double>(static_cast<float>(std::strtod(buf, nullptr)));
        }
        xyz.push_back(held);
        std::snprintf(buf, sizeof buf, "%9d%9d%9d%21.13E%21.13E%21.13E\n", i, 0, 0, x[0], x[1], x[2]);
        cdb += buf;
    }
    cdb += "N,R5.3,LOC,-1\nEBLOCK,19,SOLID\n(19i10)\n";
    const auto node_of = [&](int e, int k) { return (e + k - 1) % n + 1; };
    for (int e = 1; e <= n; ++e) {
        std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 1, 1, 0, 0,
                      0, 0, 0, 4, 0, e, node_of(e, 0), node_of(e, 1), node_of(e, 2), node_of(e, 3));
        cdb += buf;
    }
    cdb += "        -1\nD,1,UX,0\nFINISH\n";
    write_file(dir.file("model.cdb"), cdb);
    const RunResult w = batch(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    std::size_t at = main.find("(3i8,6e21.13e3)\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream nodes(main.substr(at + 16));
    std::string row;
    for (int i = 1; i <= n; ++i) {
        ASSERT_TRUE(std::getline(nodes, row));
        const auto& x = xyz[static_cast<std::size_t>(i - 1)];
        std::snprintf(buf, sizeof buf, "%8d%8d%8d%21.13E%21.13E%21.13E%21.13E%21.13E%21.13E", i, 0, 0, x[0], x[1], x[2],
                      0.0, 0.0, 0.0);
        ASSERT_EQ(row, buf) << "node " << i;
    }
    ASSERT_TRUE(std::getline(nodes, row));
    EXPECT_EQ(row, "n,r5.3,loc,     -1");
    at = main.find("(19i7)\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream elements(main.substr(at + 7));
    for (int e = 1; e <= n; ++e) {
        ASSERT_TRUE(std::getline(elements, row));
        ASSERT_EQ(row.size(), 15u * 7u) << row;
        EXPECT_EQ(std::stoi(row.substr(10 * 7, 7)), e) << row;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(std::stoi(row.substr(static_cast<std::size_t>(11 + k) * 7, 7)), node_of(e, k)) << row;
    }
    ASSERT_TRUE(std::getline(elements, row));
    EXPECT_EQ(row, "     -1");
}

struct Bad {
    const char* what;
    const char* text;
};

TEST(ReadAnsys, BadInputWritesNothingAndFailsTheRun) {
    const Bad cases[] = {
        {"truncated block", "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 1.0\n"},
        {"format line not fitting", "NBLOCK,6,SOLID\n(3i8,6e16.9)\n   1.5   2.5\nN,R5.3,LOC,-1\n"},
        {"count above the rows",
         "EBLOCK,19,SOLID,4,4\n(19i8)\n       1       1       1       1       0       0"
         "       0       0       2       0       1       1       2\n      -1\nFINISH\n"},
        {"header error", "NBLOCK\n(3i8,6e16.9)\nFINISH\n"},
    };
    for (const Bad& c : cases) {
        TempDir dir;
        write_file(dir.file("bad.cdb"), c.text);
        const RunResult r = read_ansys(dir, "bad");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, "conversion completed with error status")) << c.what << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.KIF"))) << c.what;
    }
    TempDir dir;
    write_file(dir.file("model.cdb"), kModel);
    const RunResult r = read_ansys(dir, "model", "1 1 ' ' missing 1");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "Loadstep file    1 cannot be read:")) << r.out;
}

// What READ ANSYS refuses, with the message that says why: nothing is
// written into the working file and the run fails.
TEST(ReadAnsys, FilesThatAreNoModelAreRefusedWithTheirReason) {
    // Two lines of text, then bytes of every value (NUL included).
    std::string binary = "N,1,0,0,0\n/COM,x\n";
    for (int k = 0; k < 4000; ++k) binary += static_cast<char>((k * 7919 + 13) % 256);
    struct Refused {
        const char* what;
        std::string text;
    };
    const Refused cases[] = {
        {"No ANSYS command was found in the file", "This is a README.\nIt holds no model.\n"},
        {"No element of the file is translated",
         "ET,1,185\nNBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 0.0\n       2       0       0 1.0\n"
         "N,R5.3,LOC,-1\nEBLOCK,19,SOLID\n(19i8)\n       1       1       0       0       0       0       0"
         "       0       2       0       1       1       2\n      -1\nFINISH\n"},
        // Four nodes that the interface file would hold as three.
        {"number   16777217 is above   16777216",
         "NBLOCK,6,SOLID\n(3i9,6e16.9)\n 16777215        0        0 1.0\n 16777216        0        0 2.0\n"
         " 16777217        0        0 3.0\n 16777218        0        0 4.0\nN,R5.3,LOC,-1\nFINISH\n"},
        // The first of those bytes is a CR: it ends line 3, an empty one.
        {"Line        4 of the file holds bytes that are not text", binary},
    };
    for (const Refused& c : cases) {
        TempDir dir;
        write_file(dir.file("bad.cdb"), c.text);
        write_file(dir.file("model.cdb"), kModel);
        const RunResult r = batch(dir, " READ ANSYS ' ' model 0 1\n READ ANSYS ' ' bad 0 1\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.what)) << c.what << r.out;
        EXPECT_TRUE(has(r.out, "Nothing of the file is written to the working file.")) << c.what << r.out;
        EXPECT_TRUE(has(r.out, "conversion completed with error status")) << c.what;
        // No byte of the file that is not text reaches the journal or the log.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string ext = entry.path().extension().string();
            if ((ext != ".JNL" && ext != ".MLG") || entry.path().filename() == "cmds.JNL") continue;
            const std::string text = read_file(entry.path().string());
            for (const char ch : text) {
                const auto b = static_cast<unsigned char>(ch);
                ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7f)) << c.what << " " << entry.path() << " " << int(b);
            }
        }
    }
}

// Unknown command words are named for the first ten and then counted.
TEST(ReadAnsys, UnknownCommandsAreNamedTenTimesThenCounted) {
    std::string m = kModel;
    std::string unknown;
    for (int k = 0; k < 30; ++k) unknown += "GEOM" + std::to_string(k) + ",1,2\n";
    m.insert(0, unknown);
    TempDir dir;
    write_file(dir.file("model.cdb"), m);
    const RunResult r = read_ansys(dir, "model");
    // Unknown commands are lost, each counted in the account: the run fails.
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: GEOM29: not a command this reader knows")) << r.out;
    std::size_t named = 0;
    for (std::size_t at = r.out.find("Unknown command"); at != std::string::npos;
         at = r.out.find("Unknown command", at + 1))
        ++named;
    EXPECT_EQ(named, 10u) << r.out;
    EXPECT_TRUE(has(r.out, "      20 further unknown commands were found (not listed).")) << r.out;
}

// What a READ leaves out is counted in its account by kind and reason, and
// the READ ends with the error line: the run fails.
TEST(ReadAnsys, WhatIsNotTranslatedIsSummedUp) {
    std::string m = kModel;
    m.insert(m.find("FINISH\n"),
             "ET,8,185\nEBLOCK,19,SOLID\n(19i8)\n"
             "       1       8       0       0       0       0       0       0       8       0       7       1"
             "       2       3       4       5       6       7       8\n"
             "       1       8       0       0       0       0       0       0       8       0       8       1"
             "       2       3       4       5       6       7       8\n      -1\n"
             "D,1,TEMP,20\nD,2,TEMP,20\nSFE,3,1,CONV,0,5\nBFE,3,TEMP,1,100\n");
    TempDir dir;
    write_file(dir.file("model.cdb"), m);
    const RunResult r = read_ansys(dir, "model");
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "Account of READ ANSYS:")) << r.out;
    for (const char* line :
         {"  elements, ANSYS type 185                         2         0         2",
          "      2 left out: not translated: the element type has no KARVO element",
          "  loads, D                                         6         4         2",
          "      2 left out: label TEMP is not translated", "      1 left out: label CONV is not translated",
          "  loads, body loads (BFE)                          1         0         1",
          "READ ANSYS did not carry all it read: 6 items left out are not harmless."})
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    EXPECT_TRUE(has(r.out, "conversion completed with error status")) << r.out;
    EXPECT_FALSE(has(r.out, "conversion successfully completed")) << r.out;
    // The translated part is whole.
    EXPECT_EQ(named(read_kif(dir.file("out.KIF")), "GELMNT1").size(), 6u);
}

// The real archives (../shared/data/peers/ansys): every file of the folder
// reads with the exit code stated here, the lines of its account that say
// what was left out (each with its entry) exactly as stated, and the nodes
// and elements of the translated types in the working file. A file whose
// elements are all of translated types ends with 0 unless something in it
// is truly not carried. A file in the folder that is not stated here fails
// the test: its account has to be looked at.
struct RealFile {
    const char* name;
    int exit_code;  // 0, 3 with losses its account lists, 1 refused
    int nodes;     // GNODE records; -1: the file is refused (nothing written)
    int elements;  // GELMNT1 records
    std::vector<std::string> left_out;
};

std::filesystem::path peers() {
    const std::filesystem::path src = data_dir().parent_path().parent_path();
    for (const auto& p : {src / "../shared/data/peers/ansys", src / "../../shared/data/peers/ansys"})
        if (std::filesystem::is_directory(p)) return p;
    return {};
}

// The reason lines of the account of READ ANSYS in OUT, each with its
// entry and joined over its wrapped lines: "loads, SFE: 3 left out: ...".
std::vector<std::string> left_out_lines(const std::string& out) {
    std::vector<std::string> found;
    std::size_t at = out.find("Account of READ ANSYS:");
    if (at == std::string::npos) return found;
    std::istringstream in(out.substr(at));
    std::string raw, entry;
    bool in_reason = false;
    std::getline(in, raw);
    std::getline(in, raw);  // the heading of the columns
    const auto numbers_at_end = [](const std::string& l) {
        std::istringstream w(l);
        std::vector<std::string> words{std::istream_iterator<std::string>(w), {}};
        return words.size() >= 3 && (std::isdigit(static_cast<unsigned char>(words.back()[0])) != 0) &&
               std::isdigit(static_cast<unsigned char>(words[words.size() - 2][0])) != 0;
    };
    while (std::getline(in, raw)) {
        if (raw.size() < 6 || raw.substr(0, 6) != "      ") break;  // the message margin and the entry's
        const std::string l = raw.substr(5);
        const std::size_t text = l.find_first_not_of(' ');
        if (text == 2) {  // an entry (its name, and its numbers unless they follow)
            entry = numbers_at_end(l) ? l.substr(2, 40) : l.substr(2);
            entry.erase(entry.find_last_not_of(' ') + 1);
            in_reason = false;
        } else if (text == 6 && std::isdigit(static_cast<unsigned char>(l[6])) != 0) {
            found.push_back(entry + ": " + l.substr(6));
            in_reason = true;
        } else if (in_reason && !numbers_at_end(l)) {
            found.back() += " " + l.substr(text);
        } else if (numbers_at_end(l)) {
            in_reason = false;  // the numbers of an entry whose name stood alone
        }
    }
    return found;
}

TEST(ReadAnsys, EveryRealArchiveWithItsExitCodeAndWhatItLeftOut) {
    const std::filesystem::path folder = peers();
    if (folder.empty()) GTEST_SKIP() << "no peer files (../shared/data/peers/ansys)";
    const std::string kZero = ": 1 nothing to carry: zero";
    const std::vector<std::string> zero_loads = {
        "loads, ACEL" + kZero,  "loads, DOMEGA" + kZero,  "loads, CGLOC" + kZero, "loads, BFUNIF" + kZero,
        "loads, OMEGA" + kZero, "loads, CGOMEGA" + kZero, "loads, DCGOMG" + kZero};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b, std::size_t at) {
        a.insert(a.begin() + static_cast<long>(at), b.begin(), b.end());
        return a;
    };
    const std::string kNot = "not translated: the element type has no KARVO element";
    const std::string kRefused = "the READ is refused: nothing of the file is written";
    const std::vector<RealFile> files = {
        // The beams' orthotropic material: its own shear modulus is lost (a
        // property; the material is carried, as WRITE ANSYS counts it).
        {"class40.cdb", 3, 4059, 4083,
         with({"nodes: 88 left out (harmless): beam orientation node only (carried as the unit vector)",
               "materials, properties: 1 left out: GXY of an orthotropic material of a beam: not carried (the "
               "isotropic material made for it takes EX and NUXY)",
               "cards, commands: 34 left out (harmless): solution, output and numbering controls",
               "cards, commands: 33 left out (harmless): failure criteria (FC, TB,FCLI)",
               "cards, local coordinate systems: 8 left out (harmless): used by no element",
               "cards, element key options: 2 left out (harmless): a key option of the solution or output only"},
              zero_loads, 2)},
        {"hypermesh.cdb",
         0,
         105,
         80,
         {"cards, commands: 11 left out (harmless): solution, output and numbering controls"}},
        // Contact elements, and shells whose section the file does not give.
        {"minimal_plate.cdb", 3, 18, 9,
         with({"elements, ANSYS type 175: 16 left out: " + kNot, "elements, ANSYS type 170: 2 left out: " + kNot,
               "properties, references: 9 left out: an element refers to a real constant set or section that is "
               "not defined",
               "properties, real constant sets: 2 left out (harmless): used by no element",
               "properties, shell sections: 1 left out (harmless): used by no element",
               "materials, properties: 76 left out (harmless): not structural (heat, fluids, fields, contact, "
               "identifiers)",
               "materials: 3 left out (harmless): used by no element",
               "cards, commands: 48 left out (harmless): solution, output and numbering controls",
               "cards, commands: 76 left out (harmless): failure criteria (FC, TB,FCLI)",
               "cards, local coordinate systems: 1 left out (harmless): used by no element",
               "cards, element key options: 2 left out (harmless): a key option of the solution or output only"},
              zero_loads, 7)},
        // SOLID185 bricks only: refused, and each line of its account adds
        // up (what was read is left out with the file).
        {"hex.cdb",
         1,
         -1,
         0,
         {"nodes: 343 left out: " + kRefused, "elements, ANSYS type 185: 216 left out: " + kRefused,
          "materials, properties: 4 left out (harmless): not structural (heat, fluids, fields, contact, "
          "identifiers)"}},
        // SOLID186 bricks only: refused.
        {"turek_hron_solid_model.cdb", 1, -1, 0,
         with({"nodes: 1673 left out: " + kRefused, "elements, ANSYS type 186: 200 left out: " + kRefused,
               "loads, D: 1469 left out: " + kRefused, "loads, SFE: 104 left out: label FSIN is not translated",
               "loads, SFE: 104 nothing to carry: zero",
               "cards, commands: 3 left out (harmless): solution, output and numbering controls"},
              zero_loads, 5)},
        // SURF156 elements and the pressures of a selection by type. Its
        // shells are of their own material (the section names none).
        {"flat_plate_input.dat",
         3,
         81,
         64,
         {"elements, ANSYS type 156: 8 left out: " + kNot,
          "materials, properties: 6 left out (harmless): not structural (heat, fluids, fields, contact, "
          "identifiers)",
          "loads, SFE: 3 left out: on element ALL: not an element this reader follows",
          "cards, commands: 28 left out (harmless): solution, output and numbering controls",
          "cards, commands: 2 left out (harmless): outside /PREP7 and /SOLU, where ANSYS takes none",
          "cards, local coordinate systems: 1 left out (harmless): used by no element",
          "cards, element key options: 1 left out (harmless): a key option of the solution or output only"}},
    };
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        const std::string name = f.path().filename().string();
        const auto it = std::find_if(files.begin(), files.end(), [&](const RealFile& r) { return name == r.name; });
        EXPECT_NE(it, files.end()) << name << ": a file of the folder without its account stated here";
    }
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.name);
        if (!std::filesystem::exists(folder / f.name)) {
            ADD_FAILURE() << "not in the folder";
            continue;
        }
        TempDir dir;
        std::filesystem::copy_file(folder / f.name, dir.file("model.cdb"));
        const RunResult r = read_ansys(dir, "model");
        EXPECT_EQ(r.exit_code, f.exit_code) << r.out;
        EXPECT_EQ(left_out_lines(r.out), f.left_out) << r.out;
        EXPECT_FALSE(has(r.out, "The account does not match what was written")) << r.out;
        if (f.nodes < 0) {
            EXPECT_TRUE(has(r.out, "No element of the file is translated")) << r.out;
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.KIF")));
            continue;
        }
        EXPECT_TRUE(has(r.out, f.exit_code == 0 ? "conversion successfully completed"
                                                : "conversion completed with error status"))
            << r.out;
        const auto recs = read_kif(dir.file("out.KIF"));
        EXPECT_EQ(static_cast<int>(named(recs, "GNODE").size()), f.nodes);
        EXPECT_EQ(static_cast<int>(named(recs, "GELMNT1").size()), f.elements);
    }
}

// WRITE ANSYS of a PATRAN model whose 9-node quadrilaterals have no ANSYS
// element and whose beams have no properties: a few of each named, then
// the summary of what was written and the account of what was left out;
// the run fails.
TEST(WriteAnsys, WhatIsLeftOutIsSummedUp) {
    const std::filesystem::path ansys_peers = peers();
    if (ansys_peers.empty()) GTEST_SKIP() << "no peer files";
    TempDir dir;
    std::filesystem::copy_file(ansys_peers.parent_path() / "patran" / "cyl_cyl.out", dir.file("cyl.OUT"));
    const RunResult r =
        batch(dir, " READ PATRAN ' ' cyl 1 SUPER SPEC\n END\n WRITE ANSYS ' ' back 1 1\n PRINT SET-NAMES ALL\n");
    ASSERT_EQ(r.exit_code, 3) << r.out;
    // Each set's name is listed once (its description line, which READ
    // PATRAN gives the whole name, repeats it). Before, twice.
    const std::string names = r.out.substr(r.out.find("PRINT SET-NAMES ALL"));
    for (const char* name : {"ZONE1", "BOUNDARY", "XYBOTTOM"})
        EXPECT_EQ(times_in(names, "\n     " + std::string(name) + "\n"), 1u) << name << names;
    const auto count = [&](const std::string& what) { return times_in(r.out, what); };
    EXPECT_EQ(count("of type   61 is not translated"), 5u) << r.out;
    EXPECT_EQ(count("Missing geometry reference"), 5u) << r.out;
    for (const char* line : {"  elements, element type 61 (SHELL-9NODES)       272         0       272",
                             "      272 left out: not translated", "  properties, element type 15 (BEAM-2NODES)",
                             "      1280 left out: written without real constants, no geometry reference",
                             "1280 left out: names a material that was not written",
                             "WRITE ANSYS did not carry all it read: 2832 items left out are not"})
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    EXPECT_TRUE(has(r.out, "ONE CONVERSION DID NOT CARRY ALL IT READ")) << r.out;
    // The nodes of the model and an orientation node for each beam, which
    // the account names beside the nodes read; the files hold what it says.
    EXPECT_TRUE(has(r.out, "Packet   1 : number of nodes                written     3689")) << r.out;
    EXPECT_TRUE(has(r.out, "Packet   2 : number of elements             written     1280")) << r.out;
    EXPECT_TRUE(has(r.out, "  nodes                                         2409      2409         0")) << r.out;
    EXPECT_TRUE(has(r.out, "  nodes, orientation nodes made for beams          -      1280         0")) << r.out;
    EXPECT_FALSE(has(r.out, "The account does not match what was written")) << r.out;
    // The members of its sets: those of the quadrilaterals are not written;
    // the components hold the rest. A set is counted once, as READ PATRAN
    // counts it: each of the seven has a component of its nodes written
    // (the components on their own line: four sets hold elements that are
    // written too). Before, a set of nodes and elements was counted twice.
    for (const char* line : {"  sets                                             7         7         0",
                             "  sets, ANSYS components (one of nodes, one of elements)\n"
                             "                                                        -         9         0",
                             "  sets, members                                 5383      4839       544",
                             "      544 left out (harmless): its element is not written (counted with",
                             "Packet  13 : number of components           written        9"})
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    // The files are whole: the translation is completed, with what it left
    // out named.
    EXPECT_TRUE(
        has(r.out, "Translation to ANSYS      completed\n     with items left out: its account below lists them."))
        << r.out;
    EXPECT_FALSE(has(r.out, "is not completed")) << r.out;
}

// A WRITE ANSYS whose dialogue is abandoned (an answer refused in batch)
// is no completed command: the files keep what they held.
TEST(WriteAnsys, AbandonedDialogueWritesNothing) {
    TempDir dir;
    write_file(dir.file("model.cdb"), kModel);
    const RunResult first = batch(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(first.exit_code, 0) << first.out;
    const std::string main = read_file(dir.file("back.cdb"));
    const std::string inp = read_file(dir.file("back.inp"));
    ASSERT_TRUE(has(main, "/go\nfinish\n"));
    const RunResult r = batch(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' back 1 X\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "WRITE ANSYS abandoned: no file written.")) << r.out;
    EXPECT_EQ(read_file(dir.file("back.cdb")), main);
    EXPECT_EQ(read_file(dir.file("back.inp")), inp);
    EXPECT_FALSE(std::filesystem::exists(dir.file("back.cdb.bak")));
}

// ---- Working files a READ replaces the model of ------------------------------

// A truss of two nodes, one constraint.
const char* kTruss =
    "ET,1,8\nR,1,0.005\nMP,EX,1,2.1E11\n"
    "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 0.0\n       2       0       0 1.0\nN,R5.3,LOC,-1\n"
    "EBLOCK,19,SOLID\n(19i8)\n"
    "       1       1       1       0       0       0       0       0       2       0       1       1       2\n"
    "      -1\nD,1,UX,0\nFINISH\n";

// The model of an interface file: one IDENT and one DATE, and the truss's
// two nodes and one element.
void expect_truss_alone(const std::string& kif, const std::string& what) {
    const auto recs = read_kif(kif);
    EXPECT_EQ(named(recs, "IDENT").size(), 1u) << what;
    EXPECT_EQ(named(recs, "DATE").size(), 1u) << what;
    EXPECT_EQ(named(recs, "GNODE").size(), 2u) << what;
    ASSERT_EQ(named(recs, "GELMNT1").size(), 1u) << what;
    EXPECT_EQ(named(recs, "GELMNT1")[0].v, (std::vector<double>{1, 1, 10, 0, 1, 2})) << what;
    EXPECT_TRUE(named(recs, "GBEAMG").size() == 1 && named(recs, "BNLOAD").empty()) << what;
}

// READ ANSYS into a working file that holds a model this session did not
// read (a permanent one of an earlier run, a scratch one after READ
// KIF-FORMATTED) replaces that model.
TEST(ReadAnsys, ReplacesTheModelOfAWorkingFileItDidNotRead) {
    TempDir dir;
    write_file(dir.file("model.cdb"), kModel);
    write_file(dir.file("truss.cdb"), kTruss);
    const RunResult first =
        batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ ANSYS ' ' model 0 1\n WRITE KIF-FORMATTED ' ' a ALL\n");
    ASSERT_EQ(first.exit_code, 0) << first.out;
    const RunResult old = batch(dir,
                                " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n READ ANSYS ' ' truss 0 1\n"
                                " WRITE KIF-FORMATTED ' ' b ALL\n");
    ASSERT_EQ(old.exit_code, 0) << old.out;
    EXPECT_FALSE(has(old.out, "Record is already established")) << old.out;
    expect_truss_alone(dir.file("b.KIF"), "old working file");
    // Taken up once more: the truss stays.
    const RunResult again =
        batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' c ALL\n");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    expect_truss_alone(dir.file("c.KIF"), "old working file taken up again");
    const RunResult scratch = batch(dir,
                                    " READ KIF-FORMATTED ' ' a ALL\n READ ANSYS ' ' truss 0 1\n"
                                    " WRITE KIF-FORMATTED ' ' d ALL\n WRITE KIN-DIRECT-ACCESS ' ' top ALL\n");
    ASSERT_EQ(scratch.exit_code, 0) << scratch.out;
    expect_truss_alone(dir.file("d.KIF"), "scratch working file");
    // A direct-access file written from that model holds it as its top
    // level (reference 0), which a READ would not replace: refused, the
    // model kept.
    write_file(dir.file("truss.cdb"), std::string(kModel));
    const RunResult top =
        batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' top OLD WRITE-PERMITTED\n READ ANSYS ' ' truss 0 1\n");
    EXPECT_EQ(top.exit_code, 1) << top.out;
    EXPECT_TRUE(has(top.out, "A READ INTO IT WOULD NOT REPLACE THAT MODEL.")) << top.out;
    const RunResult kept =
        batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' top OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' e ALL\n");
    ASSERT_EQ(kept.exit_code, 0) << kept.out;
    expect_truss_alone(dir.file("e.KIF"), "direct-access file of a model without hierarchy");
}

// A READ whose records cannot all be written (here a file-size limit of
// 8 MB stops the working file from growing to the 10 MB they need; the
// data store's scratch files stay far below it) leaves the working file
// byte for byte as it was, and the model in it readable.
TEST(ReadAnsys, ReadThatFailsWhileWritingPutsTheWorkingFileBack) {
    TempDir dir;
    write_file(dir.file("truss.cdb"), kTruss);
    // A chain of 60000 trusses.
    std::string big = "ET,1,8\nR,1,0.005\nMP,EX,1,2.1E11\nNBLOCK,6,SOLID\n(3i8,6e16.9)\n";
    char buf[200];
    constexpr int n = 60000;
    for (int i = 1; i <= n; ++i) {
        std::snprintf(buf, sizeof buf, "%8d%8d%8d%16.9E\n", i, 0, 0, 0.5 * i);
        big += buf;
    }
    big += "N,R5.3,LOC,-1\nEBLOCK,19,SOLID\n(19i8)\n";
    for (int e = 1; e < n; ++e) {
        std::snprintf(buf, sizeof buf, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d\n", 1, 1, 1, 0, 0, 0, 0, 0, 2, 0, e, e,
                      e + 1);
        big += buf;
    }
    big += "      -1\nD,1,UX,0\nFINISH\n";
    write_file(dir.file("big.cdb"), big);
    const RunResult made = batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ ANSYS ' ' truss 0 1\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const std::string before = read_file(dir.file("work.KIN"));
    constexpr rlim_t limit = 8 << 20;
    const int code = exit_code_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
        return batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n READ ANSYS ' ' big 0 1\n").exit_code;
    });
    const std::string log = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_EQ(code, 1) << log;
    EXPECT_TRUE(has(log, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND: work.KIN")) << log;
    EXPECT_EQ(read_file(dir.file("work.KIN")), before) << log;
    EXPECT_FALSE(std::filesystem::exists(dir.file(".work.KIN.brx-undo")));
    const RunResult after =
        batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' c ALL\n");
    ASSERT_EQ(after.exit_code, 0) << after.out;
    expect_truss_alone(dir.file("c.KIF"), "after the failed READ");
}

// ---- Line ends and files without a model -------------------------------------

// A file whose lines end in a CR alone reads as the same file with LF ends;
// one that holds no element is refused, and the model the working file held
// stays.
TEST(ReadAnsys, CrLineEndsReadAndFilesWithoutElementsAreRefused) {
    TempDir dir;
    std::string cr = kModel;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    write_file(dir.file("model.cdb"), kModel);
    write_file(dir.file("crmodel.cdb"), cr);
    const RunResult lf = read_ansys(dir, "model");
    ASSERT_EQ(lf.exit_code, 0) << lf.out;
    std::filesystem::rename(dir.file("out.KIF"), dir.file("lf.KIF"));
    const RunResult r = read_ansys(dir, "crmodel");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "conversion successfully completed")) << r.out;
    const auto a = read_kif(dir.file("lf.KIF"));
    const auto b = read_kif(dir.file("out.KIF"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].name != "DATE") {
            EXPECT_EQ(a[k].v, b[k].v) << a[k].name << " record " << k;
        }
    }

    const struct {
        const char* what;
        const char* text;
    } empty[] = {{"comments and slash commands", "/COM, no model\r/PREP7\r! nothing\r/COM, at all\r"},
                 {"nodes only", "/PREP7\nN,1,0,0,0\nN,2,1,0,0\nFINISH\n"},
                 {"a FINISH only", "FINISH\n"}};
    ASSERT_EQ(batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ ANSYS ' ' model 0 1\n").exit_code, 0);
    for (const auto& c : empty) {
        write_file(dir.file("empty.cdb"), c.text);
        const RunResult e =
            batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n READ ANSYS ' ' empty 0 1\n");
        EXPECT_EQ(e.exit_code, 1) << c.what << e.out;
        EXPECT_TRUE(has(e.out, "No element was found in the file")) << c.what << e.out;
        EXPECT_FALSE(has(e.out, "conversion successfully completed")) << c.what << e.out;
        const RunResult kept =
            batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' kept ALL\n");
        ASSERT_EQ(kept.exit_code, 0) << c.what << kept.out;
        EXPECT_EQ(named(read_kif(dir.file("kept.KIF")), "GELMNT1").size(), 6u) << c.what;
    }
}

// ---- Local systems of current archives -----------------------------------------

// An orthotropic shell material in the element system 5 that LOCAL,UNBL
// turns by 30 degrees about z: its x direction is (cos 30, sin 30, 0).
// Elements of one attribute set, one after another, get the same property
// and material references as each would alone; a change of any attribute,
// a beam or an element whose property is missing between them does not
// carry them over, and every element without its property is counted.
struct RefCase {
    int mat, type, real, esys;
    int expect_mat, expect_geo;  // GELREF1 words 2 and 9
};

TEST(ReadAnsys, ElementsOfOneAttributeSetShareTheirReferences) {
    // Materials 1 isotropic, 2 orthotropic in systems 5 and 6 (made 25 and
    // 26); thicknesses 1 and 2 (property records 1 and 2), the BEAM4's set 4
    // (3), set 9 missing (no property record: 0; -1 would say that a list of
    // references per node follows).
    const RefCase cases[] = {
        {1, 1, 1, 0, 1, 1},   {1, 1, 1, 0, 1, 1},   {1, 1, 2, 0, 1, 2},   {1, 1, 1, 0, 1, 1},
        {2, 1, 1, 5, 25, 1},  {2, 1, 1, 5, 25, 1},  {2, 1, 1, 5, 25, 1},  {2, 1, 1, 6, 26, 1},
        {2, 1, 1, 5, 25, 1},  {1, 1, 9, 0, 1, 0},   {1, 1, 9, 0, 1, 0},   {1, 1, 9, 0, 1, 0},
        {1, 2, 4, 0, 1, 3},   {1, 1, 1, 0, 1, 1},   {1, 1, 1, 0, 1, 1},   {1, 1, 2, 0, 1, 2},
    };
    constexpr int kRow = 20;  // nodes 1 .. 20 at y = 0, 21 .. 40 at y = 1
    std::string m =
        "/PREP7\nET,1,63\nET,2,4\nR,1,0.01\nR,2,0.02\nR,4,0.01,1.0E-4,2.0E-4,0.1,0.2,3.0E-4\n"
        "MP,EX,1,2.1E11\nMP,PRXY,1,0.3\n"
        "MPTEMP,UNBL, 1, 1,  0.00000000    ,\n"
        "MPDATA,UNBL, 2,EX  ,       2, 1,  2.00000000E+11,\n"
        "MPDATA,UNBL, 2,EY  ,       2, 1,  1.00000000E+11,\n"
        "MPDATA,UNBL, 2,EZ  ,       2, 1,  1.00000000E+11,\n"
        "MPDATA,UNBL, 2,PRXY,       2, 1, 0.300000000    ,\n"
        "MPDATA,UNBL, 2,GXY ,       2, 1,  5.00000000E+10,\n"
        "LOCAL,UNBL,LOC,       5, 0,  0.00000000    ,  0.00000000    ,  0.00000000\n"
        "LOCAL,UNBL,ANG,       5, 0,  30.0000000    ,  0.00000000    ,  0.00000000\n"
        "LOCAL,UNBL,LOC,       6, 0,  0.00000000    ,  0.00000000    ,  0.00000000\n"
        "LOCAL,UNBL,ANG,       6, 0,  60.0000000    ,  0.00000000    ,  0.00000000\n"
        "NBLOCK,6,SOLID\n(3i8,6e16.9)\n";
    char row[200];
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x <= kRow; ++x) {
            std::snprintf(row, sizeof row, "%8d%8d%8d%16.9E%16.9E%16.9E\n", y * kRow + x, 0, 0, 1.0 * x, 1.0 * y, 0.0);
            m += row;
        }
    m += "N,UNBL,LOC,-1\nEBLOCK,19,SOLID\n(19i8)\n";
    int number = 0;
    for (const RefCase& c : cases) {
        ++number;
        const bool beam = c.type == 2;
        std::snprintf(row, sizeof row, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", c.mat, c.type, c.real, 0, c.esys, 0, 0, 0,
                      beam ? 2 : 4, 0, number);
        m += row;
        std::snprintf(row, sizeof row, beam ? "%8d%8d\n" : "%8d%8d%8d%8d\n", number, number + 1, number + 1 + kRow,
                      number + kRow);
        m += row;
    }
    m += "      -1\nFINISH\n";
    TempDir dir;
    write_file(dir.file("model.cdb"), m);
    const RunResult r = read_ansys(dir, "model");
    // The three shells without their thickness are written, and counted as
    // a loss: the run fails.
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "3 left out: an element refers to a real constant set or section that")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const auto refs = named(recs, "GELREF1");
    ASSERT_EQ(refs.size(), std::size(cases)) << r.out;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        ASSERT_GE(refs[i].v.size(), 12u);
        EXPECT_EQ(refs[i].v[0], static_cast<double>(i + 1));
        EXPECT_EQ(refs[i].v[1], cases[i].expect_mat) << "element " << i + 1;
        EXPECT_EQ(refs[i].v[8], cases[i].expect_geo) << "element " << i + 1;
        EXPECT_EQ(refs[i].v[10], 0) << "element " << i + 1;
        EXPECT_EQ(refs[i].v[11], cases[i].type == 2 ? static_cast<double>(i + 1) : 0.0) << "element " << i + 1;
    }
    EXPECT_EQ(named(recs, "GELTH").size(), 2u);
    EXPECT_EQ(named(recs, "GBEAMG").size(), 1u);
    EXPECT_EQ(named(recs, "MORSMEL").size(), 2u);
    // Each of the three elements of the missing set is named.
    for (const char* line : {"Element       10 has no property record.", "Element       11 has no property record.",
                             "Element       12 has no property record."})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
}

TEST(ReadAnsys, LocalSystemOfTheUnblockedFormOrientsShellMaterials) {
    TempDir dir;
    write_file(dir.file("model.cdb"),
               "ET,1,63\nR,1,0.01\n"
               "MPTEMP,UNBL, 1, 1,  0.00000000    ,\n"
               "MPDATA,UNBL, 1,EX  ,       1, 1,  2.00000000E+11,\n"
               "MPDATA,UNBL, 1,EY  ,       1, 1,  1.00000000E+11,\n"
               "MPDATA,UNBL, 1,EZ  ,       1, 1,  1.00000000E+11,\n"
               "MPDATA,UNBL, 1,PRXY,       1, 1, 0.300000000    ,\n"
               "MPDATA,UNBL, 1,GXY ,       1, 1,  5.00000000E+10,\n"
               "LOCAL,UNBL,LOC,       5, 0,  0.00000000    ,  0.00000000    ,  0.00000000\n"
               "LOCAL,UNBL,ANG,       5, 0,  30.0000000    ,  0.00000000    ,  0.00000000\n"
               "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 0.0\n       2       0       0 1.0\n"
               "       3       0       0 1.000000000E+00 1.000000000E+00\n"
               "       4       0       0 0.000000000E+00 1.000000000E+00\nN,UNBL,LOC,-1\n"
               "EBLOCK,19,SOLID\n(19i8)\n"
               "       1       1       1       0       5       0       0       0       4       0       1       1"
               "       2       3       4\n      -1\nFINISH\n");
    const RunResult r = read_ansys(dir, "model");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "has no local coordinate system")) << r.out;
    const auto m = named(read_kif(dir.file("out.KIF")), "MORSMEL");
    ASSERT_EQ(m.size(), 1u) << r.out;
    EXPECT_EQ(m[0].v[0], 15);
    EXPECT_NEAR(m[0].v[1], std::sqrt(3.0) / 2, 1e-6);
    EXPECT_NEAR(m[0].v[2], 0.5, 1e-6);
    EXPECT_NEAR(m[0].v[3], 0.0, 1e-6);
}

// minimal_plate's shells lie in its LOCAL,UNBL system 13, turned by -90
// degrees three times: the material x direction is -x.
TEST(ReadAnsys, RealArchiveOfLocalSystemsInTheUnblockedForm) {
    const std::filesystem::path dir_of_files = peers();
    if (dir_of_files.empty()) GTEST_SKIP() << "no peer files";
    TempDir dir;
    std::filesystem::copy_file(dir_of_files / "minimal_plate.cdb", dir.file("model.cdb"));
    const RunResult r = read_ansys(dir, "model");
    // Contact elements and temperature tables are lost: the run fails.
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_FALSE(has(r.out, "has no local coordinate system")) << r.out;
    const auto m = named(read_kif(dir.file("out.KIF")), "MORSMEL");
    ASSERT_FALSE(m.empty()) << r.out;
    for (const Rec& x : m) {
        EXPECT_NEAR(x.v[1], -1.0, 1e-6) << x.v[0];
        EXPECT_NEAR(x.v[2], 0.0, 1e-6) << x.v[0];
        EXPECT_NEAR(x.v[3], 0.0, 1e-6) << x.v[0];
    }
}

// ---- Loads after FINISH --------------------------------------------------------

// The loads of a /SOLU section after the model's FINISH reach the working
// file, a load in the postprocessor is counted as left out; flat_plate's
// pressures on a selection of SURF156 elements (which are not translated)
// are counted as left out, not passed over in silence.
TEST(ReadAnsys, LoadsOfASolutionSectionAreRead) {
    std::string m = kModel;
    m += "/SOLU\nANTYPE,0\nF,6,FZ,-5.0\nSFE,4,1,PRES,0,2.5\nSOLVE\nFINISH\n/POST1\nF,5,FX,1\nFINISH\n";
    TempDir dir;
    write_file(dir.file("model.cdb"), m);
    const RunResult r = read_ansys(dir, "model");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const auto f = named(recs, "BNLOAD");
    ASSERT_EQ(f.size(), 2u) << r.out;
    // Node 6 is internal node 5 (node 3 orients the beam).
    const auto six = std::find_if(f.begin(), f.end(), [](const Rec& x) { return x.v[4] == 5; });
    ASSERT_NE(six, f.end());
    EXPECT_EQ(six->v[8], -5);
    EXPECT_EQ(named(recs, "BEUSLO").size(), 2u);
    EXPECT_TRUE(has(r.out, "1 left out (harmless): outside /PREP7 and /SOLU, where ANSYS takes")) << r.out;

    const std::filesystem::path dir_of_files = peers();
    if (dir_of_files.empty()) GTEST_SKIP() << "no peer files";
    TempDir plate;
    std::filesystem::copy_file(dir_of_files / "flat_plate_input.dat", plate.file("model.cdb"));
    const RunResult p = read_ansys(plate, "model");
    // Pressures on a selection the reader does not follow are lost.
    ASSERT_EQ(p.exit_code, 3) << p.out;
    EXPECT_TRUE(has(p.out, "3 left out: on element ALL: not an element this reader follows")) << p.out;
    EXPECT_TRUE(has(p.out, "SFE command for element ALL      is not handled.")) << p.out;
    // Its shell section gives a thickness and no material: the shells keep
    // their own, material 1 (written as MISOSEL 1).
    const auto plate_recs = read_kif(plate.file("out.KIF"));
    const auto refs = named(plate_recs, "GELREF1");
    ASSERT_EQ(refs.size(), 64u);
    for (const Rec& x : refs) EXPECT_EQ(x.v[1], 1.0) << "element " << x.v[0];
    ASSERT_EQ(named(plate_recs, "MISOSEL").size(), 1u);
    EXPECT_EQ(named(plate_recs, "MISOSEL")[0].v[0], 1.0);
}

// ---- Numbers -----------------------------------------------------------------------

// An element whose shape attribute finds no KARVO element names its ANSYS
// type whole; a node a block gives twice is one node, of its later row.
TEST(ReadAnsys, MessagesKeepTheirNumbersAndRepeatedNodesAreOne) {
    std::string m = kModel;
    m.insert(m.find("N,R5.3,LOC,      -1,"), "       2       0       0 1.500000000E+00\n");
    m.insert(m.find("FINISH\n"),
             "EBLOCK,19,SOLID\n(19i8)\n"
             "       1       1       0       1       0       0       0      99       1       0       9       1\n"
             "      -1\n");
    TempDir dir;
    write_file(dir.file("model.cdb"), m);
    const RunResult r = read_ansys(dir, "model");
    // The element is lost: the run fails, the rest is read.
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: not translated: the element type has no KARVO element")) << r.out;
    EXPECT_TRUE(has(r.out, "SHAPE/NODES/TYPE as    99/ 1/188")) << r.out;
    EXPECT_TRUE(has(r.out, "Node        2 is given again: its later row is used")) << r.out;
    EXPECT_FALSE(has(r.out, "Node        2 is inactive")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    ASSERT_EQ(named(recs, "GNODE").size(), 6u);
    EXPECT_EQ(named(recs, "GCOORD")[1].v, (std::vector<double>{2, 1.5, 0, 0}));
}

}  // namespace
}  // namespace brx::test
