// WRITE ANSYS of 3-node beams for both releases (the older one has no
// 3-node beam: each becomes two 2-node beams), and the beam line load and
// shell pressure lines of the loadcase file in each of their forms, driven
// through the program binary in batch; the files written are read back with
// READ ANSYS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

std::vector<ReadRec> named(const std::vector<ReadRec>& recs, const std::string& name) {
    std::vector<ReadRec> out;
    for (const ReadRec& r : recs)
        if (r.name == name) out.push_back(r);
    return out;
}

// The lines of TEXT from the first line that starts with FROM up to the
// line before the first later line that starts with TO.
std::vector<std::string> lines_between(const std::string& text, const std::string& from, const std::string& to) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    bool on = false;
    while (std::getline(in, l)) {
        if (!on && l.rfind(from, 0) == 0)
            on = true;
        else if (on && l.rfind(to, 0) == 0)
            break;
        if (on) out.push_back(l);
    }
    return out;
}

// The lines of TEXT that start with PREFIX, in order.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// A BEAM189 from node 1 over its middle node 3 to node 2 along x, oriented
// by node 4 above node 1; a BEAM4 from 2 to 5 and a SHELL63 on 2, 5, 6, 7.
// Line loads on both beams, a pressure on the shell.
const char* kBeams =
    "/PREP7\n"
    "ET,1,189\n"
    "ET,2,4\n"
    "ET,3,63\n"
    "R,2,0.01,1.0E-4,2.0E-4,0.1,0.2,3.0E-4\n"
    "R,3,0.02\n"
    "SECTYPE,1,BEAM,I,girder\n"
    "SECDATA,0.2,0.2,0.3,0.01,0.01,0.02\n"
    "MP,EX,1,2.1E11\n"
    "MP,PRXY,1,0.3\n"
    "NBLOCK,6,SOLID\n"
    "(3i8,6e16.9)\n"
    "       1       0       0 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
    "       2       0       0 2.000000000E+00\n"
    "       3       0       0 1.000000000E+00\n"
    "       4       0       0 0.000000000E+00 0.000000000E+00 1.000000000E+00\n"
    "       5       0       0 3.000000000E+00\n"
    "       6       0       0 3.000000000E+00 1.000000000E+00\n"
    "       7       0       0 2.000000000E+00 1.000000000E+00\n"
    "N,R5.3,LOC,-1\n"
    "EBLOCK,19,SOLID\n"
    "(19i8)\n"
    "       1       1       0       1       0       0       0       0       4       0       1       1       2       3"
    "       4\n"
    "       1       2       2       0       0       0       0       0       2       0       2       2       5\n"
    "       1       3       3       0       0       0       0       0       4       0       3       2       5       6"
    "       7\n"
    "      -1\n"
    "D,1,UX,0\n"
    "D,2,UZ,0.5\n"
    "F,5,FZ,-100\n"
    "SFBEAM,1,1,PRES,10,20\n"
    "SFBEAM,2,2,PRES,5\n"
    "SFE,3,1,PRES,0,4\n"
    "FINISH\n";

// The older release writes a beam section as real constants, which hold
// neither its torsional section modulus nor its product of inertia and
// static moments: the WRITE counts them as left out, and fails the run.
::testing::AssertionResult section_values_lost(const RunResult& w) {
    if (w.exit_code == 1 && has(w.out, "1 left out: product of inertia, torsional section modulus or static"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "exit code " << w.exit_code << "\n" << w.out;
}

// READ ANSYS of the beams, then WRITE ANSYS as NAME with ANSWERS after the
// superelement key (release, output form, naming, title, ID-independent,
// loadstep files).
RunResult write_beams(const TempDir& dir, const std::string& answers) {
    write_file(dir.file("beams.cdb"), kBeams);
    return batch(dir, " READ ANSYS ' ' beams 0 1\n WRITE ANSYS ' ' out 1 0 " + answers + "\n");
}

TEST(WriteAnsysBeams, OlderReleaseSplitsTheThreeNodeBeam) {
    TempDir dir;
    const RunResult r = write_beams(dir, "2 2 1 ' ' 0 0");
    ASSERT_TRUE(section_values_lost(r));
    const std::string main = read_file(dir.file("out.cdb"));
    // The orientation nodes above the first node of each beam and above the
    // middle node: 5 length units along the unit vector (global z).
    EXPECT_EQ(
        lines_with(main, "n,r5.3,loc,    8"),
        std::vector<std::string>{"n,r5.3,loc,    8,    0,    0, 0.000000000E+00, 0.000000000E+00, 5.000000000E+00"});
    EXPECT_EQ(
        lines_with(main, "n,r5.3,loc,    9"),
        std::vector<std::string>{"n,r5.3,loc,    9,    0,    0, 1.000000000E+00, 0.000000000E+00, 5.000000000E+00"});
    EXPECT_EQ(
        lines_with(main, "n,r5.3,loc,   10"),
        std::vector<std::string>{"n,r5.3,loc,   10,    0,    0, 2.000000000E+00, 0.000000000E+00, 5.000000000E+00"});
    // Element 1 runs from node 1 to the middle node 3; its second half from
    // 3 to node 2 is numbered above the highest element number (3) and
    // comes after the others, with the same material, type and set (a
    // BEAM44: the set of the I section holds its shear centre).
    const std::vector<std::string> want = {
        "/com, Reading Element data",           "en,r5.1,attr,    3,    1,    3,    1,    1,    0,    0,    0,    0",
        "en,r5.1,node,    1,    3,    8",       "en,r5.1,attr,    3,    1,    2,    2,    2,    0,    0,    0,    0",
        "en,r5.1,node,    2,    5,   10",       "en,r5.1,attr,    4,    1,    1,    3,    3,    0,    0,    0,    0",
        "en,r5.1,node,    2,    5,    6,    7", "en,r5.1,attr,    3,    1,    3,    1,    4,    0,    0,    0,    0",
        "en,r5.1,node,    3,    2,    9",
    };
    EXPECT_EQ(lines_between(main, "/com, Reading Element data", "/go"), want) << main;
    EXPECT_EQ(lines_with(main, "NUMOFF,ELEM,"), std::vector<std::string>{"NUMOFF,ELEM,         4"});
    // The load from 10 to 20 over the beam: 10 to 15 on the first half, 15
    // to 20 on the second.
    const std::string inp = read_file(dir.file("out.inp"));
    EXPECT_EQ(lines_with(inp, "sfbeam"),
              (std::vector<std::string>{
                  "sfbeam,     2, 2,PRES, 5.000000000E+00, 5.000000000E+00,,, 0.000000000E+00, 0.000000000E+00",
                  "sfbeam,     1, 1,PRES, 1.000000000E+01, 1.500000000E+01,,, 0.000000000E+00, 0.000000000E+00",
                  "sfbeam,     4, 1,PRES, 1.500000000E+01, 2.000000000E+01,,, 0.000000000E+00, 0.000000000E+00",
              }))
        << inp;
    EXPECT_EQ(lines_with(inp, "sfe"), std::vector<std::string>{"sfe,     3, 1,PRES,0, 4.000000000E+00"});
    // Forces after a selection of every node.
    EXPECT_TRUE(has(inp, "\nallsel,,node\nf,     5,FZ,-1.000000000E+02\n")) << inp;
}

TEST(WriteAnsysBeams, CurrentReleaseKeepsTheThreeNodeBeam) {
    TempDir dir;
    const RunResult r = write_beams(dir, "1 2 1 ' ' 0 0");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string main = read_file(dir.file("out.cdb"));
    // BEAM189 (type 6) with its section: nodes I, J, middle, orientation.
    const auto el = lines_between(main, "/com, Reading Element data", "/go");
    ASSERT_EQ(el.size(), 7u) << main;
    EXPECT_EQ(el[1], "en,r5.5,attr,    4,    1,    6,    0,    1,    0,    1,    0,    0,    0");
    EXPECT_EQ(el[2], "en,r5.5,node,    1,    2,    3,    8");
    EXPECT_EQ(lines_with(main, "n,r5.3,loc,    9").size(), 1u);
    EXPECT_TRUE(lines_with(main, "n,r5.3,loc,   10").empty()) << main;
    EXPECT_EQ(lines_with(main, "NUMOFF,ELEM,"), std::vector<std::string>{"NUMOFF,ELEM,         3"});
    const std::string inp = read_file(dir.file("out.inp"));
    EXPECT_EQ(lines_with(inp, "sfbeam,     1"),
              std::vector<std::string>{
                  "sfbeam,     1, 1,PRES, 1.000000000E+01, 2.000000000E+01,,, 0.000000000E+00, 0.000000000E+00"})
        << inp;
}

// The split beam read back: four 2-node beams, the two halves with the
// material and properties of the beam, and the load on each half.
TEST(WriteAnsysBeams, SplitBeamReadsBackWithItsLoads) {
    TempDir dir;
    const RunResult w = write_beams(dir, "2 1 1 ' ' 0 1 ' ' ls");
    ASSERT_TRUE(section_values_lost(w));
    const RunResult r = batch(dir, " READ ANSYS ' ' out 1 1 ' ' ls 1\n WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("back.KIF"));
    const auto el = named(recs, "GELMNT1");
    ASSERT_EQ(el.size(), 4u);
    // Internal nodes in the order of the file's nodes: 1, 2, 3 for nodes 1,
    // 2, 3; the first half from node 1 to 3, the second from 3 to 2.
    EXPECT_EQ(el[0].v, (std::vector<double>{1, 1, 15, 0, 1, 3}));
    EXPECT_EQ(el[3].v, (std::vector<double>{4, 4, 15, 0, 3, 2}));
    const auto refs = named(recs, "GELREF1");
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[0].v[1], refs[3].v[1]);
    EXPECT_EQ(refs[0].v[8], refs[3].v[8]);
    // Both halves keep the unit vector of the beam.
    for (const ReadRec& u : named(recs, "GUNIVEC")) {
        EXPECT_EQ(std::vector<double>(u.v.begin() + 1, u.v.end()), (std::vector<double>{0, 0, 1}));
    }
    const auto loads = named(recs, "BELOAD1");
    ASSERT_EQ(loads.size(), 3u);
    // Global z at the ends of the first half (element 1) and the second (4).
    EXPECT_EQ(loads[0].v[4], 1);
    EXPECT_NEAR(loads[0].v[11], -10.0, 1e-5);
    EXPECT_NEAR(loads[0].v[14], -15.0, 1e-5);
    EXPECT_EQ(loads[2].v[4], 4);
    EXPECT_NEAR(loads[2].v[11], -15.0, 1e-5);
    EXPECT_NEAR(loads[2].v[14], -20.0, 1e-5);
    EXPECT_TRUE(named(recs, "BELLO2").empty());
}

// The 3-node beam written whole reads back as one, with its load.
TEST(WriteAnsysBeams, WholeBeamReadsBackWithItsLoad) {
    TempDir dir;
    const RunResult w = write_beams(dir, "1 1 1 ' ' 0 1 ' ' ls");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const RunResult ra = batch(dir, " READ ANSYS ' ' beams 0 1\n WRITE KIF-FORMATTED ' ' a ALL\n");
    ASSERT_EQ(ra.exit_code, 0) << ra.out;
    const RunResult r = batch(dir, " READ ANSYS ' ' out 1 1 ' ' ls 1\n WRITE KIF-FORMATTED ' ' b ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto a = read_kif(dir.file("a.KIF"));
    const auto b = read_kif(dir.file("b.KIF"));
    for (const char* name : {"GELMNT1", "GUNIVEC", "BELOAD1", "BELLO2", "BEUSLO", "GIORH"}) {
        const auto xa = named(a, name), xb = named(b, name);
        ASSERT_EQ(xa.size(), xb.size()) << name;
        for (std::size_t k = 0; k < xa.size(); ++k) EXPECT_EQ(xa[k].v, xb[k].v) << name << " " << k;
    }
    ASSERT_EQ(named(b, "BELLO2").size(), 1u);
}

// Loads by location read back: the same load records as loads by number,
// for both releases.
TEST(WriteAnsysBeams, LoadsByLocationReadBackAsByNumber) {
    for (const char* release : {"1", "2"}) {
        TempDir dir;
        write_file(dir.file("beams.cdb"), kBeams);
        const RunResult w = batch(dir, std::string(" READ ANSYS ' ' beams 0 1\n"
                                                   " WRITE ANSYS ' ' num 1 0 ") +
                                           release + " 1 1 ' ' 0 1 ' ' num\n WRITE ANSYS ' ' loc 1 0 " + release +
                                           " 1 1 ' ' 1 1 ' ' loc\n");
        if (release[0] == '2') {
            // Both WRITEs count the section's values the real constants lose.
            EXPECT_EQ(times_in(w.out, "1 left out: product of inertia, torsional section modulus or static"), 2u);
            ASSERT_EQ(w.exit_code, 1) << w.out;
        } else {
            ASSERT_EQ(w.exit_code, 0) << w.out;
        }
        const std::string loc = read_file(dir.file("loc.s01"));
        ASSERT_TRUE(has(loc, "sfbeam,all,")) << release;
        EXPECT_TRUE(has(loc, "\nallsel,,node\nd, node(")) << loc;
        std::vector<ReadRec> got[2];
        for (int k = 0; k < 2; ++k) {
            const std::string name = k == 0 ? "num" : "loc";
            const RunResult r = batch(dir, " READ ANSYS ' ' " + name + " 1 1 ' ' " + name +
                                               " 1\n WRITE KIF-FORMATTED ' ' " + name + " ALL\n");
            // The selections of the location form (by element name, of the
            // nodes of elements) are not followed: their components are
            // counted as lost, and a shell pressure on all elements of the
            // selection made from the shell's nodes reaches the beam too,
            // which takes none: the read back fails, its records are those
            // of the form by number.
            ASSERT_EQ(r.exit_code, k == 0 ? 0 : 1) << r.out;
            if (k == 1) {
                EXPECT_TRUE(has(r.out, "left out: made from a selection this converter does not follow"));
            }
            EXPECT_FALSE(has(r.out, "is not handled")) << r.out;
            got[k] = read_kif(dir.file(name + ".KIF"));
        }
        for (const char* name : {"BNBCD", "BNDISPL", "BNLOAD", "BELOAD1", "BELLO2", "BEUSLO"}) {
            const auto a = named(got[0], name), b = named(got[1], name);
            ASSERT_EQ(a.size(), b.size()) << release << " " << name;
            for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].v, b[k].v) << release << " " << name << " " << k;
        }
        EXPECT_EQ(named(got[1], "BELOAD1").size() + named(got[1], "BELLO2").size(), release[0] == '1' ? 2u : 3u);
        EXPECT_EQ(named(got[1], "BNLOAD").size(), 1u);
        EXPECT_EQ(named(got[1], "BEUSLO").size(), 1u);
    }
}

// Loads by location that cannot be placed are reported and passed over;
// the others are read.
TEST(ReadAnsysLoads, LocationFormsThatDoNotReadAreReported) {
    TempDir dir;
    std::string m = kBeams;
    m.insert(m.find("FINISH\n"),
             "F, node(1.0,abc,0.0),FX,5\n"
             "esel,s,type,,1\n"
             "SFBEAM,ALL,1,PRES,5\n"
             "D, node( 0.01, 0.0, 0.0),UY,0\n"
             "nsel,s,node,,nowhere\n"
             "esln,s,1,corner\n"
             "sfe,all,1,PRES,0,9\n");
    write_file(dir.file("beams.cdb"), m);
    const RunResult r = batch(dir, " READ ANSYS ' ' beams 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n");
    // The force and the beam load that cannot be placed are lost: the run
    // fails, the others are read.
    ASSERT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: an F command that does not read")) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: on element ALL: not an element this reader follows")) << r.out;
    EXPECT_TRUE(has(r.out, "F command is illegal")) << r.out;
    EXPECT_TRUE(has(r.out, "SFBEAM command for element ALL")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    // Node 1, the nearest to (0.01, 0, 0), fixed in UX and UY.
    const auto bcd = named(recs, "BNBCD");
    ASSERT_GE(bcd.size(), 1u);
    EXPECT_EQ(bcd[0].v, (std::vector<double>{1, 6, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(named(recs, "BNLOAD").size(), 1u);
    // The empty selection loads no element: only the SFE by number.
    const auto p = named(recs, "BEUSLO");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].v[8], 4);
}

// ---- The load lines of each form, from a working file made here -------------

// Internal nodes 1 to 6 (external 11 to 16); element 1 (external 101) a
// BEAM-3NODES of an I section from node 1 over node 3 to node 2 along x (a
// BEAM189 of the current release), element 2 (102) a
// BEAM-2NODES from 2 to 4, element 3 (103) a SHELL-4NODES on 2, 4, 5, 6; the
// beams' unit vector is global z.
std::vector<KifRec> load_model(const std::vector<KifRec>& loads) {
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    const float xyz[6][3] = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {4, 0, 0}, {4, 1, 0}, {2, 1, 0}};
    for (int n = 1; n <= 6; ++n) m.push_back({"GNODE", {static_cast<float>(10 + n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= 6; ++n)
        m.push_back({"GCOORD", {static_cast<float>(n), xyz[n - 1][0], xyz[n - 1][1], xyz[n - 1][2]}});
    m.push_back({"GELMNT1", {101, 1, 23, 0, 1, 3, 2}});
    m.push_back({"GELMNT1", {102, 2, 15, 0, 2, 4}});
    m.push_back({"GELMNT1", {103, 3, 24, 0, 2, 4, 5, 6}});
    m.push_back({"GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1}});
    m.push_back({"GELREF1", {2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2}});
    m.push_back({"GELREF1", {3, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
    m.push_back({"GUNIVEC", {1, 0, 0, 1}});
    m.push_back({"GUNIVEC", {2, 0, 0, 1}});
    m.push_back({"GBEAMG", {1, 0, 0.01f, 1e-4f, 2e-4f, 3e-4f, 0, 0, 0.005f, 0.005f, 0, 0, 0, 0, 0, 0}});
    m.push_back({"GBEAMG", {2, 0, 0.02f, 1e-4f, 2e-4f, 3e-4f, 0, 0, 0.005f, 0.005f, 0, 0, 0, 0, 0, 0}});
    m.push_back({"GIORH", {2, 0.3f, 0.01f, 0.2f, 0.02f, 0.2f, 0.02f, 1, 1}});
    m.push_back({"GELTH", {1, 0.02f}});
    m.push_back({"MISOSEL", {1, 2.1e11f, 0.3f, 7850, 0, 0}});
    for (const KifRec& l : loads) m.push_back(l);
    return m;
}

// Load records of load case 1: a line load on a 2-node beam (BELOAD1) with
// KIND, the flexible-ends flag and the global intensities at both ends; one
// on the 3-node beam (BELLO2) with the intensities at its three nodes; a
// pressure on the shell (BEUSLO) of TYPE on SIDE.
KifRec beload1(int element, int kind, int flex, std::vector<float> ij, float off1 = 0, float off2 = 0) {
    std::vector<float> v = {
        1, static_cast<float>(kind), 0, static_cast<float>(flex), static_cast<float>(element), off1, off2, 6, 0};
    v.insert(v.end(), ij.begin(), ij.end());
    v.push_back(0);
    return {"BELOAD1", v};
}
KifRec bello2(int element, std::vector<float> three) {
    std::vector<float> v = {1, 0, 0, 0, static_cast<float>(element), 9, 0, 0, 0};
    v.insert(v.end(), three.begin(), three.end());
    v.insert(v.end(), {0, 0, 0, 0});
    return {"BELLO2", v};
}
KifRec beuslo(int type, int side, std::vector<float> p) {
    std::vector<float> v = {1, static_cast<float>(type),     0, 0,
                            3, static_cast<float>(p.size()), 0, static_cast<float>(side)};
    v.insert(v.end(), p.begin(), p.end());
    return {"BEUSLO", v};
}

struct LoadForm {
    const char* what;
    std::vector<KifRec> loads;
    bool by_location;
    std::vector<std::string> lines;  // the load lines after the forces, in order
    const char* message;             // a message the run must give, or ""
    const char* left_out = "";       // the account's line of a load left out: the run fails
};

TEST(WriteAnsysLoads, EachFormOfTheLineLoadsAndPressures) {
    const std::string zero = " 0.000000000E+00";
    const std::string offsets = ",,," + zero + "," + zero;
    const LoadForm forms[] = {
        {"uniform load in global z on a beam along x: face 1, minus the load",
         {beload1(2, 0, 0, {0, 0, 7, 0, 0, 7})},
         false,
         {"sfbeam,   102, 1,PRES,-7.000000000E+00,-7.000000000E+00" + offsets},
         ""},
        {"two records of one element are summed; y and x components on faces 2 and 3",
         {beload1(2, 0, 0, {0, 1, 0, 0, 1, 0}), beload1(2, 0, 0, {3, 1, 0, 4, 2, 0})},
         false,
         {"sfbeam,   102, 2,PRES,-2.000000000E+00,-3.000000000E+00" + offsets,
          "sfbeam,   102, 3,PRES, 3.000000000E+00, 4.000000000E+00" + offsets},
         ""},
        {"offsets in the fields after two empty ones",
         {beload1(2, 0, 0, {0, 0, -2, 0, 0, -2}, 0.25f, 0.5f)},
         false,
         {"sfbeam,   102, 1,PRES, 2.000000000E+00, 2.000000000E+00,,, 2.500000000E-01, 5.000000000E-01"},
         ""},
        {"flexible ends: a warning and the line",
         {beload1(2, 0, 1, {0, 0, -2, 0, 0, -2})},
         false,
         {"sfbeam,   102, 1,PRES, 2.000000000E+00, 2.000000000E+00" + offsets},
         "Load on element      102 is not measured between flex. ends"},
        {"point load: no line",
         {beload1(2, 2, 0, {0, 0, 1, 0, 0, 1})},
         false,
         {},
         "Cannot translate point load",
         "1 left out: point loads on beams"},
        {"moment: no line",
         {beload1(2, 3, 1, {0, 0, 1, 0, 0, 1})},
         false,
         {},
         "Cannot translate moment",
         "1 left out: moments on beams"},
        {"line load on a shell: no line",
         {beload1(3, 0, 0, {0, 0, 1, 0, 0, 1})},
         false,
         {},
         "Element      103 is not a beam,",
         "1 left out: line loads on elements that are not beams"},
        {"complex line load: its real part, the imaginary part left out",
         {{"BELOAD1", {1, 0, 1, 0, 2, 0, 0, 6, 0, 0, 0, 7, 0, 0, 7, 0, 0, 1, 0, 0, 1, 0}}},
         false,
         {"sfbeam,   102, 1,PRES,-7.000000000E+00,-7.000000000E+00" + offsets},
         "Imaginary part of the line load on element      102 is not translated",
         "1 left out: imaginary parts of complex line loads on beams"},
        {"3-node beam, middle intensity the mean of the ends: K = 0",
         {bello2(1, {0, 0, -10, 0, 0, -15, 0, 0, -20})},
         false,
         {"sfbeam,   101, 1,PRES, 1.000000000E+01, 2.000000000E+01" + offsets},
         ""},
        {"3-node beam, middle intensity off the mean: K at both ends",
         {bello2(1, {0, 0, -10, 0, 0, -20, 0, 0, -10})},
         false,
         {"sfbeam,   101, 1,PRES, 1.500000000E+01, 1.500000000E+01" + offsets},
         ""},
        {"beam load by location",
         {beload1(2, 0, 0, {0, 0, 7, 0, 0, 7})},
         true,
         {"esel,s,ename,,beam4", "esel,a,ename,,beam44", "esel,a,ename,,beam188", "esel,a,ename,,beam189", "nsle,s",
          "cm,N_SEL,node", " ", "cmsel,s,N_SEL", "n1 = node(    2.000000E+00,    0.000000E+00,    0.000000E+00)",
          "n2 = node(    4.000000E+00,    0.000000E+00,    0.000000E+00)", "nsel,s,node,,n1", "nsel,a,node,,n2",
          "esln,s,1,corner", "sfbeam,all, 1,PRES,-7.000000000E+00,-7.000000000E+00" + offsets, " ", "allsel,,elem"},
         ""},
        {"uniform pressure on side 3 only: face 2, negated",
         {beuslo(1, 3, {5, 5, 5, 5})},
         false,
         {"sfe,   103, 2,PRES,0,-5.000000000E+00"},
         ""},
        {"sides 1 and 2 summed on face 1; face 1 of sum 0 keeps face 2",
         {beuslo(1, 1, {2, 2, 2, 2}), beuslo(1, 2, {-2, -2, -2, -2}), beuslo(1, 3, {1, 1, 1, 1})},
         false,
         {"sfe,   103, 2,PRES,0,-1.000000000E+00"},
         ""},
        {"one value for every node", {beuslo(1, 1, {6})}, false, {"sfe,   103, 1,PRES,0, 6.000000000E+00"}, ""},
        {"varying pressure: the values at the four nodes",
         {beuslo(1, 1, {1, 2, 3, 4})},
         false,
         {"sfe,   103, 1,PRES,0, 1.000000000E+00, 2.000000000E+00, 3.000000000E+00, 4.000000000E+00"},
         ""},
        {"pressure on side 4: reported, no line",
         {beuslo(1, 4, {1, 1, 1, 1})},
         false,
         {},
         "Pressure on side    4 of element      103 is not translated",
         "1 left out: pressures on sides other than 1 to 3"},
        {"pressure in component form: no line",
         {beuslo(2, 1, {1, 1, 1, 1})},
         false,
         {},
         "Cannot translate load given in component form in ANPP14",
         "1 left out: pressures given in component form"},
        {"pressure on a beam: no line",
         {{"BEUSLO", {1, 1, 0, 0, 2, 2, 0, 1, 3, 3}}},
         false,
         {},
         "Element      102 is not a shell,",
         "1 left out: pressures on elements that are not shells"},
        {"complex pressure: its real part, the imaginary part left out",
         {{"BEUSLO", {1, 1, 1, 0, 3, 4, 0, 1, 5, 5, 5, 5, 0, 0, 2, 0}}},
         false,
         {"sfe,   103, 1,PRES,0, 5.000000000E+00"},
         "Imaginary part of the pressure on element      103 is not translated",
         "1 left out: imaginary parts of complex pressures"},
        {"pressure by location",
         {beuslo(1, 1, {1, 2, 3, 4})},
         true,
         {"esel,s,ename,,shell63", "esel,a,ename,,shell93", "nsle,s", "cm,N_SEL,node", " ", "cmsel,s,N_SEL",
          "n1 = node(    2.000000E+00,    0.000000E+00,    0.000000E+00)",
          "n2 = node(    4.000000E+00,    0.000000E+00,    0.000000E+00)",
          "n3 = node(    4.000000E+00,    1.000000E+00,    0.000000E+00)",
          "n4 = node(    2.000000E+00,    1.000000E+00,    0.000000E+00)", "nsel,s,node,,n1", "nsel,a,node,,n2",
          "nsel,a,node,,n3", "nsel,a,node,,n4", "esln,s,1,corner",
          "sfe,all, 1,PRES,0, 1.000000000E+00, 2.000000000E+00, 3.000000000E+00, 4.000000000E+00", " ", "allsel,,elem"},
         ""},
    };
    for (const LoadForm& f : forms) {
        TempDir dir;
        write_kif(dir.file("model.KIF"), load_model(f.loads));
        const RunResult r = batch(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n"
                                                   " WRITE ANSYS ' ' out 1 0 1 1 1 ' ' ") +
                                           (f.by_location ? "1" : "0") + " 0\n");
        // A load left out is named in the account and fails the run; the
        // files are written all the same.
        ASSERT_EQ(r.exit_code, *f.left_out ? 1 : 0) << f.what << r.out;
        EXPECT_TRUE(has(r.out, "Account of WRITE ANSYS:")) << f.what << r.out;
        EXPECT_EQ(has(r.out, "WRITE ANSYS did not carry all it read: 1 item left out is not harmless."),
                  *f.left_out != 0)
            << f.what << r.out;
        if (*f.left_out) {
            EXPECT_TRUE(has(r.out, f.left_out)) << f.what << r.out;
        }
        const std::string inp = read_file(dir.file("out.inp"));
        // The lines after the nodal forces' blank line, without the blank
        // lines that frame each writer and the load case's closing lines.
        std::vector<std::string> got = lines_between(inp, "     !Loadcase number   1", "lswrite");
        ASSERT_GE(got.size(), 5u) << f.what << inp;
        got.erase(got.begin(), got.begin() + 5);
        // Drop the frame lines (" " between the writers and at the end)
        // but keep those inside a location-addressed block.
        std::vector<std::string> body;
        for (std::size_t k = 0; k < got.size(); ++k) {
            const bool frame = got[k] == " " && (k + 1 == got.size() || got[k + 1].rfind("allsel", 0) != 0) &&
                               (k == 0 || got[k - 1].rfind("cm,N_SEL", 0) != 0);
            if (!frame) body.push_back(got[k]);
        }
        EXPECT_EQ(body, f.lines) << f.what << "\n" << inp;
        if (*f.message) {
            EXPECT_TRUE(has(r.out, f.message)) << f.what << r.out;
        }
    }
}

// The 3-node beam of the same working file for the older release: the
// load at its three nodes on the two halves, by number and by location.
TEST(WriteAnsysLoads, SplitBeamCarriesItsLoadOnBothHalves) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), load_model({bello2(1, {0, 0, -10, 0, 0, -30, 0, 0, -20})}));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE ANSYS ' ' num 1 0 2 2 1 ' ' 0 0\n"
                              " WRITE ANSYS ' ' loc 1 0 2 2 1 ' ' 1 0\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string offsets = ",,, 0.000000000E+00, 0.000000000E+00";
    // The second half is 103 + 1.
    EXPECT_EQ(lines_with(read_file(dir.file("num.inp")), "sfbeam"),
              (std::vector<std::string>{"sfbeam,   101, 1,PRES, 1.000000000E+01, 3.000000000E+01" + offsets,
                                        "sfbeam,   104, 1,PRES, 3.000000000E+01, 2.000000000E+01" + offsets}));
    EXPECT_TRUE(has(read_file(dir.file("num.cdb")), "en,r5.1,node,   13,   12,")) << read_file(dir.file("num.cdb"));
    const std::string loc = read_file(dir.file("loc.inp"));
    EXPECT_EQ(lines_with(loc, "n1 = "),
              (std::vector<std::string>{"n1 = node(    0.000000E+00,    0.000000E+00,    0.000000E+00)",
                                        "n1 = node(    1.000000E+00,    0.000000E+00,    0.000000E+00)"}));
    EXPECT_EQ(lines_with(loc, "n2 = "),
              (std::vector<std::string>{"n2 = node(    1.000000E+00,    0.000000E+00,    0.000000E+00)",
                                        "n2 = node(    2.000000E+00,    0.000000E+00,    0.000000E+00)"}));
    EXPECT_EQ(lines_with(loc, "sfbeam,all"),
              (std::vector<std::string>{"sfbeam,all, 1,PRES, 1.000000000E+01, 3.000000000E+01" + offsets,
                                        "sfbeam,all, 1,PRES, 3.000000000E+01, 2.000000000E+01" + offsets}));
}

// Twelve shells with a dummy hydrostatic pressure: eleven warnings, no line,
// all twelve in the account.
TEST(WriteAnsysLoads, RepeatedWarningsStopAfterEleven) {
    TempDir dir;
    std::vector<KifRec> m = load_model({});
    for (int k = 1; k <= 12; ++k) {
        const float e = static_cast<float>(3 + k);
        m.push_back({"GELMNT1", {200 + e, e, 24, 0, 2, 4, 5, 6}});
        m.push_back({"GELREF1", {e, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
        m.push_back({"BEUSLO", {1, 3, 0, 0, e, 4, 0, 1, 1, 1, 1, 1}});
    }
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
    ASSERT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "12 left out: dummy hydrostatic pressures")) << r.out;
    std::size_t warnings = 0;
    const std::string w = "Cannot translate dummy hydro pressure in ANPP14";
    for (std::size_t at = r.out.find(w); at != std::string::npos; at = r.out.find(w, at + 1)) ++warnings;
    EXPECT_EQ(warnings, 11u) << r.out;
    EXPECT_TRUE(lines_with(read_file(dir.file("out.inp")), "sfe").empty());
}

// An eccentric beam becomes a BEAM44 whose set holds the eccentricities of
// its ends in element axes; read back, it has the same eccentricity and
// section properties. The same for a 3-node beam split for the older release.
TEST(WriteAnsysBeams, EccentricBeamKeepsItsEccentricity) {
    for (const char* release : {"1", "2"}) {
        TempDir dir;
        std::vector<KifRec> m = load_model({});
        // Both beams of the plain beam set, eccentricity reference 1: the
        // 3-node beam is split in two in both releases.
        for (KifRec& r : m)
            if (r.name == "GELREF1" && r.v[0] <= 2) {
                r.v[8] = 1;
                r.v[10] = 1;
            }
        m.push_back({"GECCEN", {1, 0, 0.05f, 0.1f}});
        write_kif(dir.file("model.KIF"), m);
        const RunResult w = batch(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 0 ") +
                                           release + " 1 1 ' ' 0 0\n");
        ASSERT_EQ(w.exit_code, 0) << w.out;
        const std::string main = read_file(dir.file("out.cdb"));
        // Type 3 (BEAM44), set of 18 values: 13 to 15 and 16 to 18 the end
        // eccentricities (x along the beam, y = z x x, z up).
        const auto rl = lines_with(main, "       1      18");
        ASSERT_EQ(rl.size(), 1u) << main;
        EXPECT_TRUE(has(main, "\n    0.0500000007     0.100000001               0    0.0500000007     0.100000001\n"))
            << main;
        const RunResult r = batch(dir, " READ ANSYS ' ' out 0 1\n WRITE KIF-FORMATTED ' ' back ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const auto recs = read_kif(dir.file("back.KIF"));
        const auto ecc = named(recs, "GECCEN");
        ASSERT_EQ(ecc.size(), 3u) << release;
        for (const ReadRec& e : ecc) {
            EXPECT_NEAR(e.v[1], 0.0, 1e-7);
            EXPECT_NEAR(e.v[2], 0.05, 1e-7);
            EXPECT_NEAR(e.v[3], 0.1, 1e-7);
        }
        const auto g = named(recs, "GBEAMG");
        ASSERT_FALSE(g.empty());
        EXPECT_NEAR(g[0].v[2], 0.01, 1e-9);   // area
        EXPECT_NEAR(g[0].v[3], 1e-4, 1e-10);  // torsion
        EXPECT_NEAR(g[0].v[4], 2e-4, 1e-10);
        EXPECT_NEAR(g[0].v[5], 3e-4, 1e-10);
        EXPECT_NEAR(g[0].v[8], 0.005, 1e-9);  // section moduli
        EXPECT_NEAR(g[0].v[9], 0.005, 1e-9);
    }
}

// An eccentric beam of a section (current release): the section gets the
// offsets of the eccentricity from the centroid of its shape, and the beam
// read back has the eccentricity it had.
TEST(WriteAnsysBeams, EccentricSectionBeamKeepsItsEccentricity) {
    TempDir dir;
    std::vector<KifRec> m = load_model({});
    for (KifRec& r : m)
        if (r.name == "GELREF1" && r.v[0] <= 2) {
            r.v[8] = 2;
            r.v[10] = 1;
        }
    m.push_back({"GECCEN", {1, 0, 0.05f, 0.1f}});
    write_kif(dir.file("model.KIF"), m);
    const RunResult w = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("out.cdb"));
    // A section per beam kind, each with the offsets from the centroid of
    // the I section, half its height (0.15) above its bottom: 0.05, 0.15 - 0.1.
    const auto off = lines_with(main, "secoffset,user,");
    ASSERT_EQ(off.size(), 2u) << main;
    for (const std::string& l : off) {
        double y = 0, z = 0;
        ASSERT_EQ(std::sscanf(l.c_str(), "secoffset,user,%lf,%lf", &y, &z), 2) << l;
        EXPECT_NEAR(y, 0.05, 1e-7) << l;
        EXPECT_NEAR(z, 0.05, 1e-7) << l;
    }
    const RunResult r = batch(dir, " READ ANSYS ' ' out 0 1\n WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("back.KIF"));
    const auto ecc = named(recs, "GECCEN");
    ASSERT_EQ(ecc.size(), 2u);
    for (const ReadRec& e : ecc) {
        EXPECT_NEAR(e.v[1], 0.0, 1e-6);
        EXPECT_NEAR(e.v[2], 0.05, 1e-6);
        EXPECT_NEAR(e.v[3], 0.1, 1e-6);
    }
}

// A 3-node beam with eccentricities given per node, split in two: each
// half gets a set with the eccentricities of its own ends.
TEST(WriteAnsysBeams, SplitBeamHalvesKeepTheirOwnEccentricities) {
    TempDir dir;
    std::vector<KifRec> m = load_model({});
    for (KifRec& r : m)
        if (r.name == "GELREF1" && r.v[0] == 1) r.v = {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, -1, 1, 1, 2, 2};
    m.push_back({"GECCEN", {1, 0, 0, 0.1f}});
    m.push_back({"GECCEN", {2, 0, 0, 0.2f}});
    write_kif(dir.file("model.KIF"), m);
    const RunResult w = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 0 2 1 1 ' ' 0 0\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const RunResult r = batch(dir, " READ ANSYS ' ' out 0 1\n WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("back.KIF"));
    // By internal element number: 1 the first half, 3 the second (104).
    const auto el = named(recs, "GELMNT1");
    ASSERT_EQ(el.size(), 4u);
    EXPECT_EQ(el[3].v[0], 104);
    const auto refs = named(recs, "GELREF1");
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_NE(refs[0].v[8], refs[3].v[8]);
    std::map<double, double> ecc;  // element -> eccentricity in z
    for (const ReadRec& e : named(recs, "GECCEN")) ecc[e.v[0]] = e.v[3];
    ASSERT_TRUE(ecc.count(1) && ecc.count(4)) << r.out;
    EXPECT_NEAR(ecc[1], 0.1, 1e-7);
    EXPECT_NEAR(ecc[4], 0.2, 1e-7);
}

// A loaded beam whose element references cannot be read ends the WRITE
// with the writer's error return; the batch run fails.
TEST(WriteAnsysLoads, BeamLoadWithoutElementReferencesFailsTheWrite) {
    TempDir dir;
    std::vector<KifRec> m = load_model({beload1(2, 0, 0, {0, 0, 7, 0, 0, 7})});
    m.erase(std::remove_if(m.begin(), m.end(), [](const KifRec& k) { return k.name == "GELREF1" && k.v[0] == 2; }),
            m.end());
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Error return from ANPP06")) << r.out;
    EXPECT_TRUE(has(r.out, "Translation to ANSYS      is not completed")) << r.out;
}

// ---- Nodal loads and prescribed values the ANSYS files cannot carry --------------

// A prescribed acceleration (a BNDISPL record of type 3) has no D line: it
// is named, counted in the account and fails the run, while the other
// constraints are written. A complex nodal load and a complex prescribed
// displacement keep their imaginary parts as the second value of F and D.
TEST(WriteAnsysLoads, AccelerationsAreLeftOutAndComplexValuesKept) {
    TempDir dir;
    std::vector<KifRec> m = load_model({
        {"BNBCD", {1, 6, 2, 1, 0, 0, 0, 0}},
        {"BNBCD", {2, 6, 0, 0, 2, 0, 0, 0}},
        {"BNDISPL", {1, 3, 0, 0, 1, 6, 0.5f, 0, 0, 0, 0, 0}},
        {"BNDISPL", {1, 1, 1, 0, 2, 6, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0}},
        {"BNLOAD", {1, 0, 1, 0, 4, 6, 10, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, -2}},
    });
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "Node with internal number        1 has reference")) << r.out;
    EXPECT_TRUE(has(r.out, "to card of type BNDISPL with specified acceleration.")) << r.out;
    EXPECT_TRUE(has(r.out, "Account of WRITE ANSYS:")) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: prescribed accelerations (BNDISPL type other than 1)")) << r.out;
    // The files are written whole: the translation is completed, with what
    // they cannot carry named.
    EXPECT_TRUE(
        has(r.out, "Translation to ANSYS      completed\n     with items left out: its account below lists them."))
        << r.out;
    EXPECT_FALSE(has(r.out, "is not completed")) << r.out;
    const std::string inp = read_file(dir.file("out.inp"));
    EXPECT_EQ(lines_with(inp, "d,"),
              (std::vector<std::string>{"d,    11,UY", "d,    12,UZ, 2.500000000E-01, 5.000000000E-01"}))
        << inp;
    EXPECT_EQ(lines_with(inp, "f,"), (std::vector<std::string>{"f,    14,FX, 1.000000000E+01, 3.000000000E+00",
                                                               "f,    14,MZ, 0.000000000E+00,-2.000000000E+00"}))
        << inp;
}

// ---- Numbers the interface file holds exactly ------------------------------------

// A model whose highest node and element numbers are the largest a 4-byte
// real holds exactly: the orientation nodes and the second halves of split
// beams that WRITE ANSYS makes are numbered below them, so that READ ANSYS
// takes the files back.
TEST(WriteAnsysBeams, NewNumbersStayWithinWhatReadAnsysTakes) {
    for (const char* release : {"1", "2"}) {
        TempDir dir;
        std::vector<KifRec> m = load_model({});
        for (KifRec& r : m) {
            if (r.name == "GNODE" && r.v[1] == 6) r.v[0] = 16777216;
            if (r.name == "GELMNT1" && r.v[1] == 3) r.v[0] = 16777216;
        }
        write_kif(dir.file("model.KIF"), m);
        const RunResult w = batch(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 0 ") +
                                           release + " 1 1 ' ' 0 0\n");
        ASSERT_EQ(w.exit_code, 0) << release << w.out;
        const std::string main = read_file(dir.file("out.cdb"));
        EXPECT_TRUE(has(main, "16777216")) << main;
        EXPECT_FALSE(has(main, "16777217")) << main;
        EXPECT_FALSE(has(main, "16777218")) << main;
        const RunResult r = batch(dir, " READ ANSYS ' ' out 0 1\n WRITE KIF-FORMATTED ' ' back ALL\n");
        ASSERT_EQ(r.exit_code, 0) << release << r.out;
        const auto recs = read_kif(dir.file("back.KIF"));
        // The older release splits the 3-node beam: one element more.
        EXPECT_EQ(named(recs, "GELMNT1").size(), std::string(release) == "2" ? 4u : 3u) << release;
        EXPECT_EQ(named(recs, "GUNIVEC").size(), named(recs, "GELMNT1").size() - 1) << release;
    }
}

// A displacement value on a dof that is not prescribed cannot be written
// (a D line of a fixed dof is 0, a free dof has none): counted as left out,
// the run fails. One of 0 on a fixed dof loses nothing. Before, the value
// was dropped with exit 0.
TEST(WriteAnsysLoads, DisplacementValuesOnDofsNotPrescribedAreCounted) {
    struct Case {
        const char* what;
        float fixed_value;
        int exit_code;
    };
    for (const Case& c : {Case{"0.25 on a fixed dof", 0.25f, 1}, Case{"0 on a fixed dof", 0.0f, 0}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<KifRec> m = load_model({
            {"BNBCD", {1, 6, 2, 1, 0, 0, 0, 0}},
            {"BNDISPL", {1, 1, 0, 0, 1, 6, 0.5f, c.fixed_value, 0, 0, 0, 0}},
        });
        write_kif(dir.file("model.KIF"), m);
        const RunResult r = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        EXPECT_EQ(has(r.out, "1 left out: a value on a degree of freedom that is not prescribed"), c.exit_code == 1)
            << r.out;
        EXPECT_EQ(lines_with(read_file(dir.file("out.inp")), "d,"),
                  (std::vector<std::string>{"d,    11,UX, 5.000000000E-01", "d,    11,UY"}));
    }
}

// An 8-node shell whose pressure varies: SFE takes the corners', so a middle
// node off the line between its corners is counted as left out (the run
// fails); a pressure that varies linearly loses nothing.
TEST(WriteAnsysLoads, MiddleNodePressuresOffTheCornersLineAreCounted) {
    struct Case {
        const char* what;
        std::vector<float> p;  // KARVO order: corner, middle, corner, ...
        int exit_code;
    };
    const Case cases[] = {
        {"linear", {1, 1, 1, 2, 3, 3, 3, 2}, 0},
        {"a bulge at node 2", {1, 5, 1, 2, 3, 3, 3, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
        const float xy[8][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
        for (int n = 1; n <= 8; ++n) {
            m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 0}});
            m.push_back({"GCOORD", {static_cast<float>(n), xy[n - 1][0], xy[n - 1][1], 0}});
        }
        m.push_back({"GELMNT1", {1, 1, 28, 0, 1, 2, 3, 4, 5, 6, 7, 8}});
        m.push_back({"GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
        m.push_back({"GELTH", {1, 0.02f}});
        m.push_back({"MISOSEL", {1, 2.1e11f, 0.3f, 7850, 0, 0}});
        std::vector<float> load = {1, 1, 0, 0, 1, 8, 0, 1};
        load.insert(load.end(), c.p.begin(), c.p.end());
        m.push_back({"BEUSLO", load});
        write_kif(dir.file("model.KIF"), m);
        const RunResult r = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        EXPECT_EQ(has(r.out, "pressures at the middle nodes of 6- and 8-node shells"),
                  c.exit_code == 1)
            << r.out;
        EXPECT_EQ(lines_with(read_file(dir.file("out.inp")), "sfe,").size(), 1u);
    }
}

// A section beam whose two ends have eccentricities that differ: SECOFFSET
// holds one, so the first end's is counted as left out and the run fails.
// Before, it was dropped with exit 0.
TEST(WriteAnsysBeams, SectionBeamWithEndsThatDifferIsCounted) {
    TempDir dir;
    std::vector<KifRec> m = load_model({});
    for (KifRec& r : m)
        if (r.name == "GELREF1" && r.v[0] == 2) r.v = {2, 1, 0, 0, 0, 0, 0, 0, 2, 0, -1, 2, 1, 2};
    m.push_back({"GECCEN", {1, 0, 0, 0.1f}});
    m.push_back({"GECCEN", {2, 0, 0, 0.2f}});
    write_kif(dir.file("model.KIF"), m);
    const RunResult w = batch(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' out 1 1\n");
    EXPECT_EQ(w.exit_code, 1) << w.out;
    EXPECT_TRUE(has(w.out, "two ends of a section beam that differ")) << w.out;
}

}  // namespace
}  // namespace brx::test
