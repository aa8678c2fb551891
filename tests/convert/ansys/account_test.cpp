// The account of READ ANSYS and WRITE ANSYS through the program binary in
// batch: what a file holds is carried, or counted as left out and the run
// failed; a reader that cannot read on fails and writes nothing. Each case
// is a small file of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/ansys/internal/state.h"
#include "convert/ansys/layout.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

fs::path repository() { return data_dir().parent_path().parent_path(); }

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// An entry line of an account: its name in 42 columns, then read, carried
// and left out in 10 columns each.
std::string entry(std::string name, const std::string& read, long long carried, long long left) {
    name.resize(42, ' ');
    const auto col = [](const std::string& v) { return std::string(10 - v.size(), ' ') + v; };
    return name + col(read) + col(std::to_string(carried)) + col(std::to_string(left));
}
std::string entry(const std::string& name, long long read, long long carried, long long left) {
    return entry(name, std::to_string(read), carried, left);
}

// READ ANSYS of NAME.cdb in DIR (no loadstep files, superelement type 1),
// then WRITE KIF-FORMATTED out.
RunResult read_ansys(const TempDir& dir, const std::string& name) {
    return batch_run(dir, " READ ANSYS ' ' " + name + " 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n");
}

RunResult read_text(const TempDir& dir, const std::string& text) {
    write_file(dir.file("model.cdb"), text);
    return read_ansys(dir, "model");
}

std::vector<ReadRec> records(const TempDir& dir, const std::string& name) {
    return records_named(read_kif(dir.file("out.KIF")), name);
}

// The portal frame of the examples: three beams, node 5 orienting them,
// the feet fixed, two forces.
std::string frame() { return read_file((repository() / "examples" / "frame.cdb").string()); }

// An element row whose first field does not read is a bad row: the READ
// fails, names the line and writes nothing; it never ends the block as if
// the block were whole.
TEST(AnsysAccount, ElementRowWhoseFirstFieldDoesNotReadFailsTheRead) {
    std::string text = frame();
    const std::string row2 = "       1       1       0       1       0       0       0       0       3       0       2";
    const std::size_t at = text.find(row2);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "      X1");
    TempDir dir;
    const RunResult r = read_text(dir, text);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR in internal file READ")) << r.out;
    EXPECT_TRUE(has(r.out, "Stopped early: line 21 does not read: X1")) << r.out;
    EXPECT_TRUE(has(r.out, "READ ANSYS stopped early: the conversion failed.")) << r.out;
    EXPECT_TRUE(has(r.out, "conversion completed with error status")) << r.out;
    EXPECT_FALSE(has(r.out, "conversion successfully completed")) << r.out;
    EXPECT_TRUE(has(r.out, "ONE CONVERSION DID NOT CARRY ALL IT READ: SEE THE ACCOUNT AT ITS END.")) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("out.KIF")));
    // Two such READs: the run's last message counts them.
    const RunResult twice = batch_run(dir, " READ ANSYS ' ' model 0 1\n READ ANSYS ' ' model 0 1\n");
    EXPECT_EQ(twice.exit_code, 1) << twice.out;
    EXPECT_TRUE(has(twice.out, "2 CONVERSIONS DID NOT CARRY ALL THEY READ: SEE THE ACCOUNTS AT THEIR END."))
        << twice.out;

    // The whole frame reads as README's example of an account shows it:
    // the whole account, line for line.
    TempDir whole;
    const RunResult w = read_text(whole, frame());
    ASSERT_EQ(w.exit_code, 0) << w.out;
    EXPECT_EQ(records(whole, "GELMNT1").size(), 3u);
    const std::string readme = read_file((repository() / "README.md").string());
    const std::string last = "     What READ ANSYS left out is harmless (README lists it).\n";
    const std::size_t from = w.out.find("     Account of READ ANSYS:\n");
    ASSERT_NE(from, std::string::npos) << w.out;
    const std::string account = w.out.substr(from, w.out.find(last, from) + last.size() - from);
    EXPECT_TRUE(has(readme, account)) << account;
    for (const std::string& line :
         {entry("  nodes", 5, 4, 1), entry("  elements, ANSYS type 188", 3, 3, 0), entry("  loads, D", 12, 12, 0),
          entry("  loads, F", 2, 2, 0), entry("  materials", 1, 1, 0), entry("  sets", 0, 0, 0)})
        EXPECT_TRUE(has(account, line)) << line << account;
}

// A beam section whose properties cannot be computed (a QUAD of no area,
// whose corners may lie anywhere) is said and counted once, however many
// elements use it; its elements refer to no section (0), never to a list
// of references per node (-1) that does not follow.
TEST(AnsysAccount, SectionWithoutPropertiesIsSaidOnceAndReferredToByNone) {
    std::string text = frame();
    const std::string section = "SECTYPE,1,BEAM,I,hea200\nSECDATA,0.2,0.2,0.19,0.01,0.01,0.0065\n";
    const std::size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, section.size(), "SECTYPE,1,BEAM,QUAD,flat\nSECDATA,0,0,0,0,0,0,0,0\n");
    TempDir dir;
    const RunResult r = read_text(dir, text);
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_EQ(times_in(r.out, "Not able to compute derived properties for GBARM    section."), 1u) << r.out;
    EXPECT_EQ(times_in(r.out, "Beam section        1 is not converted."), 1u) << r.out;
    // Every property set read has its line: this one read and lost.
    EXPECT_TRUE(has(r.out, entry("  properties, beam sections", 1, 0, 1))) << r.out;
    const auto refs = records(dir, "GELREF1");
    ASSERT_EQ(refs.size(), 3u) << r.out;
    for (const ReadRec& ref : refs) {
        ASSERT_GE(ref.v.size(), 9u);
        EXPECT_EQ(ref.v[8], 0.0) << "element " << ref.v[0];
    }
}

// Nodes and MASS21 point masses (by E commands, as vm52.dat gives them)
// are a model: one BNMASS each.
TEST(AnsysAccount, NodesAndPointMassesAreAModel) {
    TempDir dir;
    const RunResult r = read_text(dir,
                                  "/PREP7\nET,1,MASS21\nR,1,10,20,30\nTYPE,1\nREAL,1\n"
                                  "N,1,0,0,0\nN,2,1,0,0\nE,1\nE,2\nFINISH\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "No element was found")) << r.out;
    EXPECT_TRUE(has(r.out, entry("  elements, ANSYS type 21", 2, 2, 0))) << r.out;
    const auto masses = records(dir, "BNMASS");
    ASSERT_EQ(masses.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        ASSERT_GE(masses[k].v.size(), 5u);
        EXPECT_EQ(masses[k].v[0], double(k + 1));  // internal node number
        EXPECT_EQ(masses[k].v[1], 6.0);
        EXPECT_EQ(masses[k].v[2], 10.0);
        EXPECT_EQ(masses[k].v[4], 30.0);
    }
    EXPECT_EQ(records(dir, "GNODE").size(), 2u);
}

// Only *IF ... THEN opens a block. A *IF that jumps, and *GO, cannot be
// followed: the READ fails naming the line, and writes nothing. The
// commands of a block passed over are counted as left out (the run fails
// when any of them is not harmless); blocks nest.
TEST(AnsysAccount, JumpsFailTheReadAndBlocksAreCounted) {
    const std::string model = frame().substr(0, frame().find("D,1,UX,0"));
    struct Jump {
        const char* line;
        int number;  // its line in the file
    };
    const int first = static_cast<int>(std::count(model.begin(), model.end(), '\n')) + 1;
    for (const Jump& j : {Jump{"*IF,A,EQ,1,:SKIP", first}, Jump{"*if,a,gt,0,and,b,lt,1,:skip", first},
                          Jump{"*GO,:SKIP", first}, Jump{"*IF,A,EQ,1,STOP", first}}) {
        TempDir dir;
        const RunResult r = read_text(dir, model + j.line + "\nD,1,UX,0\nF,2,FX,100\n:SKIP\nFINISH\n");
        EXPECT_EQ(r.exit_code, 1) << j.line << r.out;
        EXPECT_TRUE(has(r.out, "Line " + std::to_string(j.number) + " jumps")) << j.line << r.out;
        EXPECT_TRUE(has(r.out, "Stopped early: line " + std::to_string(j.number) + ": a jump")) << j.line << r.out;
        EXPECT_FALSE(fs::exists(dir.file("out.KIF"))) << j.line;
    }
    // A block of a control and of a constraint: the constraint is lost, the
    // model is written; the F after the nested blocks is read.
    TempDir dir;
    const RunResult r = read_text(dir, model +
                                           "*IF,A,EQ,1,THEN\nNUMOFF,NODE,8\n*DO,I,1,3\nD,4,UX,0\n*ENDDO\nD,1,UX,0\n"
                                           "*ELSE\nD,1,UY,0\n*ENDIF\nF,2,FX,100\nFINISH\n");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "2 left out: D: inside a *IF block, whose condition this reader does")) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out: D: inside a *DO loop, which this reader does not run")) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out (harmless): solution, output and numbering controls")) << r.out;
    EXPECT_TRUE(has(r.out, "READ ANSYS did not carry all it read: 3 items left out are not harmless.")) << r.out;
    EXPECT_EQ(records(dir, "BNLOAD").size(), 1u);
    EXPECT_TRUE(records(dir, "BNBCD").empty());
}

// D and F on node ranges, D with further labels, and imaginary parts: all
// carried; a value that does not read refuses the READ.
TEST(AnsysAccount, RangesLabelsAndImaginaryPartsOfLoadsAreCarried) {
    const std::string model = frame().substr(0, frame().find("D,1,UX,0"));
    TempDir dir;
    const RunResult r = read_text(dir, model + "D,1,UX,0,,4,1,UY\nF,3,FX,1,2\nF,2,FY,3,,4,1\nFINISH\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "This is not handled.")) << r.out;
    EXPECT_TRUE(has(r.out, entry("  loads, D", 8, 8, 0))) << r.out;
    // Forces by their vector on a node in a load case: FY on nodes 2 to 4,
    // FX with it on node 3.
    EXPECT_TRUE(has(r.out, entry("  loads, F", 3, 3, 0))) << r.out;
    // Nodes 1 to 4 fixed in UX and UY (internal numbers 1 to 4).
    const auto bcd = records(dir, "BNBCD");
    ASSERT_EQ(bcd.size(), 4u);
    for (const ReadRec& b : bcd) {
        ASSERT_EQ(b.v.size(), 8u);
        EXPECT_EQ(b.v[2], 1.0);
        EXPECT_EQ(b.v[3], 1.0);
        EXPECT_EQ(b.v[4], 0.0);
    }
    // FY 3 on nodes 2 to 4; FX 1 + 2i on node 3: a complex record.
    const auto loads = records(dir, "BNLOAD");
    ASSERT_EQ(loads.size(), 3u);
    int complex = 0;
    for (const ReadRec& l : loads) {
        ASSERT_GE(l.v.size(), 12u);
        EXPECT_EQ(l.v[7], 3.0);  // FY
        if (l.v[2] == 1.0) {
            ++complex;
            ASSERT_EQ(l.v.size(), 18u);
            EXPECT_EQ(l.v[4], 3.0);   // node 3
            EXPECT_EQ(l.v[6], 1.0);   // FX, real part
            EXPECT_EQ(l.v[12], 2.0);  // FX, imaginary part
        }
    }
    EXPECT_EQ(complex, 1);

    // The complex load round-trips: WRITE ANSYS writes both parts and READ
    // ANSYS reads them back.
    const RunResult w = batch_run(dir, " READ KIF-FORMATTED ' ' out ALL\n WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string inp = read_file(dir.file("back.inp"));
    EXPECT_TRUE(has(inp, ",FX, 1.000000000E+00, 2.000000000E+00")) << inp;
    // The main file and the F lines of load case 1.
    std::string text = read_file(dir.file("back.cdb"));
    text.insert(text.rfind("/go"), inp.substr(inp.find("f,"), inp.find("lswrite") - inp.find("f,")));
    write_file(dir.file("again.cdb"), text);
    const RunResult again = batch_run(dir, " READ ANSYS ' ' again 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    int back = 0;
    for (const ReadRec& l : records(dir, "BNLOAD"))
        if (l.v.size() == 18u && l.v[2] == 1.0 && l.v[6] == 1.0 && l.v[12] == 2.0) ++back;
    EXPECT_EQ(back, 1);

    for (const char* bad : {"F,2,FX,1.0.0\n", "F,2,FX,1,2i\n", "MP,EX,1,2.1EE11\n", "D,1,UX,zero\n"}) {
        TempDir d;
        const RunResult b = read_text(d, model + bad + "FINISH\n");
        EXPECT_EQ(b.exit_code, 1) << bad << b.out;
        EXPECT_TRUE(has(b.out, "of the command is no number")) << bad << b.out;
        EXPECT_FALSE(fs::exists(d.file("out.KIF"))) << bad;
    }
}

// Two element rows of one number: the later one is the element, as for
// nodes, with a message; one element is read and written back.
TEST(AnsysAccount, ElementGivenAgainIsDefinedByItsLaterRow) {
    std::string text = frame();
    const std::string row2 = "       1       1       0       1       0       0       0       0       3       0       2";
    const std::size_t at = text.find(row2);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, row2.size(),
                 "       1       1       0       1       0       0       0       0       3       0       1");
    TempDir dir;
    const RunResult r = read_text(dir, text);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Element        1 is given again: its later row is used")) << r.out;
    EXPECT_TRUE(has(r.out, "1 left out (harmless): given again: the later one is used")) << r.out;
    const auto elements = records(dir, "GELMNT1");
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].v[0], 1.0);
    EXPECT_EQ(elements[1].v[0], 3.0);
    // Element 1 runs from node 2 to node 3, as the later row says.
    EXPECT_EQ(elements[0].v[4], 2.0);
    EXPECT_EQ(elements[0].v[5], 3.0);
    const RunResult w = batch_run(dir, " READ KIF-FORMATTED ' ' out ALL\n WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    EXPECT_EQ(times_in(main, "\n      1      1      0      1      1"), 0u);
    EXPECT_TRUE(has(w.out, "Packet   2 : number of elements             written        2")) << w.out;
}

// Sets whose names begin alike stay apart through READ and WRITE ANSYS;
// two sets of one name are written under two names, and the WRITE says so.
TEST(AnsysAccount, SetNamesStayDistinct) {
    std::string text = frame();
    text.insert(text.find("FINISH"),
                "CMBLOCK,KEELTOWER1,NODE,        1\n(8i10)\n         1\n"
                "CMBLOCK,KEELTOWER2,NODE,        1\n(8i10)\n         2\n"
                "CMBLOCK,KEELTOWER2,ELEM,        1\n(8i10)\n         3\n");
    TempDir dir;
    const RunResult r = read_text(dir, text);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, entry("  sets", 3, 3, 0))) << r.out;
    const RunResult w = batch_run(dir, " READ KIF-FORMATTED ' ' out ALL\n WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    EXPECT_EQ(times_in(main, "cmblock,KEELTOWER1,node,"), 1u) << main;
    EXPECT_EQ(times_in(main, "cmblock,KEELTOWER2,node,"), 1u) << main;
    EXPECT_EQ(times_in(main, "cmblock,KEELTOWER2_2,elem,"), 1u) << main;
    EXPECT_TRUE(has(w.out, "Set KEELTOWER2 (elements):")) << w.out;
    EXPECT_TRUE(has(w.out, "written as ANSYS component KEELTOWER2_2, as its name")) << w.out;
    EXPECT_TRUE(has(w.out, "is taken by another set.")) << w.out;
}

// WRITE ANSYS of elements it cannot translate, and of a beam without its
// geometry: the files are written, the account names them, the run fails.
TEST(AnsysAccount, ElementsWriteAnsysLeavesOutFailTheRun) {
    TempDir dir;
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= 9; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= 9; ++k) m.push_back({"GCOORD", {float(k), float((k - 1) % 3), float((k - 1) / 3), 0}});
    // A 9-node shell (SHELL-9NODES) and a beam of nodes 1 and 2 whose
    // geometry and material references are 0: the census finds the beam
    // of the file naming no material.
    m.push_back({"GELMNT1", {1, 1, 61, 0, 1, 3, 9, 7, 2, 6, 8, 4, 5}});
    m.push_back({"GELMNT1", {2, 2, 15, 0, 1, 2}});
    m.push_back({"GELREF1", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' back 1 1\n");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(has(r.out, "Account of WRITE ANSYS:")) << r.out;
    EXPECT_TRUE(has(r.out, entry("  elements, element type 61 (SHELL-9NODES)", 1, 0, 1))) << r.out;
    EXPECT_TRUE(has(r.out, "      1 left out: not translated")) << r.out;
    EXPECT_TRUE(has(r.out, "  properties, element type 15 (BEAM-2NODES)\n     " + entry(std::string(), "-", 0, 1)))
        << r.out;
    EXPECT_TRUE(has(r.out, "written without real constants, no geometry reference")) << r.out;
    EXPECT_TRUE(has(r.out,
                    "1 left out: names a material that was not written\n"
                    "             the first: element 2 names material 0"))
        << r.out;
    EXPECT_TRUE(has(r.out, "WRITE ANSYS did not carry all it read: 3 items left out are not harmless.")) << r.out;
    EXPECT_TRUE(has(r.out, "ONE CONVERSION DID NOT CARRY ALL IT READ")) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("back.cdb")));
}

// The messages of WRITE ANSYS that the account prints with: a constrained
// node in a frame of its own (BNDOF), more than 99 load cases, and node
// forces and displacements counted by line, as the account counts them.
TEST(AnsysAccount, WriteAnsysMessagesAndCountsOfLines) {
    TempDir dir;
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= 2; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= 2; ++k) m.push_back({"GCOORD", {float(k), float(k), 0, 0}});
    m.push_back({"GELMNT1", {1, 1, 10, 0, 1, 2}});
    m.push_back({"BNBCD", {1, 6, 1, 1, 1, 0, 0, 0}});
    m.push_back({"BNDOF", {1, 3, 3, 0}});
    m.push_back({"BNLOAD", {100, 0, 0, 0, 2, 6, 1, 2, 0, 0, 0, 0}});
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' back 1 1\n");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_EQ(times_in(r.out, "Node with internal number        1 has reference"), 100u) << r.out;
    EXPECT_TRUE(has(r.out, "to card of type BNDOF      Currently not handled!!")) << r.out;
    EXPECT_TRUE(has(r.out, "Number of loadcases     100 exceeds max allowed      99")) << r.out;
    EXPECT_TRUE(has(r.out, "in a nodal frame (BNDOF), written in global directions")) << r.out;
    // One node with forces (two lines), one with displacements (three), in
    // one of the 100 load cases and in all of them.
    EXPECT_TRUE(has(r.out, "Packet   7 : number of node forces          written        2")) << r.out;
    EXPECT_TRUE(has(r.out, "Packet   8 : number of node displacements   written      300")) << r.out;
    EXPECT_TRUE(has(r.out, entry("  loads, forces (BNLOAD)", 2, 2, 0))) << r.out;
    EXPECT_TRUE(has(r.out, entry("  loads, constraints (BNBCD, BNDISPL)", 400, 300, 100))) << r.out;
}

// Memory that runs out while a file is read: ANAMSG's report, the account
// says where the READ stopped, nothing is written, the run fails; no stop
// through the program's last handler. The limit is found by trying: the
// header asks room for two million nodes at once.
TEST(AnsysAccount, AllocationFailureIsReportedAndFailsTheRead) {
    if (kSanitizerBuild) GTEST_SKIP() << "an address space limit and the sanitizers do not go together";
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is not installed";
    TempDir dir;
    write_file(dir.file("big.cdb"),
               "/PREP7\nET,1,188\nNBLOCK,6,SOLID,2000000,2000000\n(3i9,6e21.13e3)\n"
               "        1        0        0 1.0\nN,R5.3,LOC,-1,\nFINISH\n");
    write_file(dir.file("cmds.JNL"), " READ ANSYS ' ' big 0 1\n");
    bool reported = false;
    for (const int mb : {400, 300, 250, 200, 170, 150, 130, 110}) {
        const RunResult r =
            run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path(), {},
                        through({"/usr/bin/prlimit", "--as=" + std::to_string(static_cast<long long>(mb) << 20)}));
        EXPECT_FALSE(has(r.out, "SYSTEM ERROR")) << mb << r.out;
        if (!has(r.out, "MEMORY ALLOCATION OF ARRAY MODEL STORE")) continue;
        reported = true;
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE ANPARS")) << r.out;
        EXPECT_TRUE(has(r.out, "Stopped early: the memory ran out in ANPARS")) << r.out;
        EXPECT_TRUE(has(r.out, "Nothing of the file is written to the working file.")) << r.out;
        break;
    }
    EXPECT_TRUE(reported);
}

// The control commands and material labels the ANSYS converter passes
// over as harmless are named, each as a word of its own, in the items of
// its written list that give them (README prints the list; HarmlessLists
// holds the two equal).
TEST(AnsysAccount, HarmlessWordsAreNamedInTheWrittenList) {
    const auto word_in = [](std::string_view text, std::string_view w) {
        const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        for (std::size_t at = text.find(w); at != std::string_view::npos; at = text.find(w, at + 1))
            if ((at == 0 || !letter(text[at - 1])) && (at + w.size() == text.size() || !letter(text[at + w.size()])))
                return true;
        return false;
    };
    const auto item = [](std::string_view what) {
        for (const HarmlessItem& h : ansys::kHarmless)
            if (h.what == what) return h.why;
        return std::string_view();
    };
    for (const std::string_view w : ansys::kNonStructuralLabels)
        EXPECT_TRUE(word_in(item(ansys::kNotStructural), w)) << w;
    for (const std::string_view w : ansys::kControlWords) EXPECT_TRUE(word_in(item(ansys::kControlCommand), w)) << w;
    // The key options of the solution or output only, type by type in the
    // order of the table: "SHELL181 (3, 5, 8)".
    std::string options;
    int type = 0;
    for (const ansys::KeyoptRule& r : ansys::kKeyoptions) {
        if (r.effect != ansys::KeyoptEffect::kControl) continue;
        if (r.ansys_type != type) {
            if (type != 0) options += "), ";
            type = r.ansys_type;
            options += (type == 181 || type == 281 || type == 63 || type == 93 ? "SHELL" : "BEAM") +
                       std::to_string(type) + " (";
        } else {
            options += ", ";
        }
        options += std::to_string(r.number);
    }
    options += ")";
    EXPECT_TRUE(std::string_view(item(ansys::kKeyoptControl)).ends_with("KEYOPT " + options))
        << item(ansys::kKeyoptControl) << "\n"
        << options;
}

// Lines READ ANSYS passes over with a message and nothing else: an element
// type numbered beyond 1000, an ET line without its element, an R5.0 line
// of a data type other than LOC, an orthotropic material of a truss (no
// KARVO truss material is orthotropic). Each is counted as left out and the
// run fails; before, each ended with exit 0.
TEST(AnsysAccount, LinesPassedOverWithAMessageAreCounted) {
    const std::string masses = "N,1,0,0,0\nN,2,1,0,0\nE,1\nE,2\nFINISH\n";
    const std::string head = "/PREP7\nET,1,MASS21\nR,1,10,20,30\nTYPE,1\nREAL,1\n";
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"ET beyond 1000", head + "ET,1001,188\n" + masses, "an element type number outside 1 to 1000"},
        {"ET without its element", head + "ET,2\n" + masses, "ET: an element type without its element name"},
        {"R5.0 of another data type", head + "R,R5.0,1,XYZ,1,1,2,3\n" + masses,
         "an R5.0 command of a data type other than LOC"},
        {"an orthotropic truss",
         "/PREP7\nET,1,8\nR,1,0.01\nMP,EX,1,2.1E11\nMP,EY,1,1E11\nMP,PRXY,1,0.3\nN,1,0,0,0\nN,2,1,0,0\n"
         "EBLOCK,19,SOLID,       1,       1\n(19i8)\n"
         "       1       1       1       1       0       0       0       0       2       0       1       1       2\n"
         "      -1\nFINISH\n",
         "of a truss element: no KARVO truss material is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = read_text(dir, c.text);
        EXPECT_EQ(r.exit_code, 3) << r.out;
        EXPECT_TRUE(has(r.out, c.reason)) << r.out;
        EXPECT_TRUE(has(r.out, "READ ANSYS did not carry all it read")) << r.out;
    }
}

// ---- What the account says is what the file meant ---------------------------------

// The frame with TEXT before its FINISH.
std::string frame_with(const std::string& text) {
    std::string m = frame();
    m.insert(m.find("FINISH"), text);
    return m;
}

// One SHELL181 on nodes 1 to 4 (a square of side 2 in the xy plane), of
// element type 1 and real-constant set 1 (thickness 0.01), material 1;
// TEXT before its FINISH.
std::string shell(const std::string& text, const std::string& element_row = "") {
    return "/PREP7\nET,1,181\nR,1,0.01\nMP,EX,1,2.1E11\nMP,PRXY,1,0.3\n"
           "N,1,0,0,0\nN,2,2,0,0\nN,3,2,2,0\nN,4,0,2,0\n"
           "EBLOCK,19,SOLID,       1,       1\n(19i8)\n" +
           (element_row.empty()
                ? std::string("       1       1       1       0       0       0       0       0       4       0"
                              "       1       1       2       3       4\n")
                : element_row) +
           "      -1\n" + text + "FINISH\n";
}

// The lines an account marks as lost ("N left out: ..." without
// "(harmless)"), and those not accounted for.
bool loses(const std::string& out) {
    return has(out, " left out: ") || has(out, "not accounted for") || has(out, "does not match what was written");
}

// What loses nothing is counted so. The line that closes an
// element block, a load given again, comments and controls in their
// abbreviations and the failure criteria leave the run as it was.
TEST(AnsysAccount, WhatLosesNothingDoesNotFailTheRead) {
    std::string m = frame_with(
        "F,3,FZ,-100\nF,3,FZ,-300\nSHPP,OFF\nC*** a comment of its own\nOUTPR,ALL,NONE\n"
        "SECN,1\nDMPSTR,0.02\nFC,1,S,XTEN,100\n");
    m.insert(m.find("      -1\n") + 9, "EN,R5.5,ATTR,-1,\n");
    TempDir dir;
    const RunResult r = read_text(dir, m);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(loses(r.out)) << r.out;
    EXPECT_FALSE(has(r.out, "Unknown command")) << r.out;
    EXPECT_TRUE(has(r.out, "2 left out (harmless): given again: the later one is used")) << r.out;
    const auto f = records(dir, "BNLOAD");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].v[8], -300.0);  // FZ of node 3
    // A pressure given twice on the face of a shell.
    TempDir shells;
    const RunResult s = read_text(shells, shell("SFE,1,2,PRES,,5\nSFE,1,2,PRES,,5\n"));
    EXPECT_EQ(s.exit_code, 0) << s.out;
    EXPECT_FALSE(loses(s.out)) << s.out;
    ASSERT_EQ(records(shells, "BEUSLO").size(), 1u);
    EXPECT_EQ(records(shells, "BEUSLO")[0].v[8], -5.0);
}

// At the start everything is selected, and after NSEL,ALL; what is
// defined meanwhile is selected too. A selection this reader does not
// follow (by location) stays counted as lost.
TEST(AnsysAccount, TheSelectionIsAllUntilOneIsMade) {
    std::string m = frame_with("NSEL,ALL\nD,ALL,UZ,0\n");
    m.insert(m.find("D,1,UX,0"), "CM,BEAMS,ELEM\n");
    TempDir dir;
    const RunResult r = read_text(dir, m);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(loses(r.out)) << r.out;
    const auto set = records(dir, "GSETMEMB");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].v, (std::vector<double>{8, 1, 1, 2, 0, 1, 2, 3}));
    // UZ fixed at every node: nodes 2 and 3 as well as the feet (and the
    // orientation node 5, which the constraint makes a node of the model).
    const auto bcd = records(dir, "BNBCD");
    ASSERT_EQ(bcd.size(), 5u);
    for (const ReadRec& b : bcd) EXPECT_EQ(b.v[4], 1.0);
    // ESEL,ALL after a selection of one element selects all three again.
    TempDir again;
    const RunResult e = read_text(again, frame_with("ESEL,S,ELEM,,1\nESEL,ALL\nCM,ALLE,ELEM\n"));
    EXPECT_EQ(e.exit_code, 0) << e.out;
    EXPECT_FALSE(loses(e.out)) << e.out;
    ASSERT_EQ(records(again, "GSETMEMB").size(), 1u);
    EXPECT_EQ(records(again, "GSETMEMB")[0].v, (std::vector<double>{8, 1, 1, 2, 0, 1, 2, 3}));
    // By location and by attribute: not followed, the component lost.
    struct Unfollowed {
        const char* selection;
        const char* name;
    };
    for (const Unfollowed& c : {Unfollowed{"NSEL,S,LOC,X,0\nCM,LEFT,NODE\n", "LEFT"},
                                Unfollowed{"ESEL,S,TYPE,,1\nCM,BYTYPE,ELEM\n", "BYTYPE"}}) {
        SCOPED_TRACE(c.name);
        TempDir other;
        const RunResult u = read_text(other, frame_with(c.selection));
        EXPECT_EQ(u.exit_code, 3) << u.out;
        EXPECT_TRUE(has(u.out, "1 left out: made from a selection this converter does not follow")) << u.out;
        EXPECT_TRUE(has(u.out, std::string("Component ") + c.name +
                                   " is made from a selection this converter does not follow"))
            << u.out;
    }
}

// MP and MPDATA without a material number are of the material MAT
// made current.
TEST(AnsysAccount, APropertyWithoutMaterialNumberIsOfTheCurrentMaterial) {
    std::string m = frame();
    m.replace(m.find("MP,PRXY,1,0.3"), 13, "MAT,1\nMP,PRXY,,0.25");
    TempDir dir;
    const RunResult r = read_text(dir, m);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const auto mat = records(dir, "MISOSEL");
    ASSERT_EQ(mat.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(mat[0].v[2]), 0.25f);
}

// Every SOLVE makes a load case of the loads as they stand; FCUM,ADD
// adds to a force; a constraint deleted (DDELE) before a load step used it
// is nothing ANSYS applies, one deleted after is lost (the working file
// constrains every load case alike).
TEST(AnsysAccount, LoadStepsAreLoadCases) {
    TempDir dir;
    const RunResult r =
        read_text(dir, frame_with("/SOLU\nSOLVE\nF,3,FZ,-200\nSOLVE\nFCUM,ADD\nF,3,FZ,-50\nSOLVE\nFINISH\n"));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(loses(r.out)) << r.out;
    // Node 3 (internal 3): FZ -20000, -200, then -250, in load cases 1 to 3;
    // node 2 keeps its FX in every one.
    std::map<std::pair<int, int>, double> fz, fx;
    for (const ReadRec& l : records(dir, "BNLOAD")) {
        fz[{static_cast<int>(l.v[0]), static_cast<int>(l.v[4])}] = l.v[8];
        fx[{static_cast<int>(l.v[0]), static_cast<int>(l.v[4])}] = l.v[6];
    }
    EXPECT_EQ(fz[std::make_pair(1, 3)], -20000.0);
    EXPECT_EQ(fz[std::make_pair(2, 3)], -200.0);
    EXPECT_EQ(fz[std::make_pair(3, 3)], -250.0);
    for (int lc = 1; lc <= 3; ++lc) EXPECT_EQ(fx[std::make_pair(lc, 2)], 10000.0) << lc;
    EXPECT_EQ(records(dir, "BNLOAD").size(), 6u);
    // Deleted before a load step: harmless; after one: lost.
    TempDir before;
    const RunResult b = read_text(before, frame_with("DDELE,4,UX\n"));
    EXPECT_EQ(b.exit_code, 0) << b.out;
    EXPECT_TRUE(has(b.out, "1 left out (harmless): deleted before a load step used it")) << b.out;
    EXPECT_EQ(records(before, "BNBCD")[1].v, (std::vector<double>{4, 6, 0, 1, 1, 1, 1, 1}));
    TempDir after;
    const RunResult a = read_text(after, frame_with("/SOLU\nSOLVE\nDDELE,4,UX\nSOLVE\nFINISH\n"));
    EXPECT_EQ(a.exit_code, 3) << a.out;
    EXPECT_TRUE(has(a.out, "1 left out: constrained in some load cases only: the working file")) << a.out;
    // FDELE takes a force away before it was used: node 2 keeps only its FY.
    TempDir fdele;
    const RunResult d = read_text(fdele, frame_with("F,2,FY,5\nFDELE,2,FX\n"));
    EXPECT_EQ(d.exit_code, 0) << d.out;
    EXPECT_TRUE(has(d.out, "1 left out (harmless): deleted before a load step used it")) << d.out;
    const auto node2 = records(fdele, "BNLOAD");
    ASSERT_EQ(node2.size(), 2u);
    EXPECT_EQ(node2[0].v[6], 0.0);
    EXPECT_EQ(node2[0].v[7], 5.0);
    // LSCLEAR,ALL between two steps: the second has only its own force,
    // and no constraint, which the working file cannot hold: lost.
    TempDir cleared;
    const RunResult c = read_text(cleared, frame_with("/SOLU\nSOLVE\nLSCLEAR,ALL\nF,3,FX,7\nSOLVE\nFINISH\n"));
    EXPECT_EQ(c.exit_code, 3) << c.out;
    EXPECT_TRUE(has(c.out, "12 left out: constrained in some load cases only")) << c.out;
    std::map<int, int> per_case;
    for (const ReadRec& l : records(cleared, "BNLOAD")) ++per_case[static_cast<int>(l.v[0])];
    EXPECT_EQ(per_case, (std::map<int, int>{{1, 2}, {2, 1}}));
}

// The key options the translated types depend on are applied, the
// others that change the element are lost.
TEST(AnsysAccount, KeyOptionsThatChangeTheElement) {
    // MASS21 of KEYOPT(3) = 3: a 2-D mass of 100 and its rotary inertia
    // 1600 about z.
    TempDir mass;
    const RunResult m =
        read_text(mass, "/PREP7\nET,3,MASS21,,,3\nR,2,100,1600\nTYPE,3\nREAL,2\nN,1,0,0,0\nE,1\nFINISH\n");
    EXPECT_EQ(m.exit_code, 0) << m.out;
    const auto bn = records(mass, "BNMASS");
    ASSERT_EQ(bn.size(), 1u);
    EXPECT_EQ(bn[0].v, (std::vector<double>{1, 6, 100, 100, 0, 0, 0, 1600}));
    // SHELL181 of KEYOPT(1) = 1 (membrane stiffness only): a membrane.
    TempDir membrane;
    std::string one = shell("");
    one.replace(one.find("ET,1,181\n"), 9, "ET,1,181,1\n");
    const RunResult s = read_text(membrane, one);
    EXPECT_EQ(s.exit_code, 0) << s.out;
    ASSERT_EQ(records(membrane, "GELMNT1").size(), 1u);
    EXPECT_EQ(records(membrane, "GELMNT1")[0].v[2], 9.0);  // MEMBRANE-4NODES
    // A user thickness (KEYOPT(9)) is not translated: lost.
    TempDir user;
    std::string nine = shell("");
    nine.replace(nine.find("ET,1,181\n"), 9, "ET,1,181\nKEYOPT,1,9,1\n");
    const RunResult k = read_text(user, nine);
    EXPECT_EQ(k.exit_code, 3) << k.out;
    EXPECT_TRUE(has(k.out, "KEYOPT(9) = 1 of ANSYS type 181 changes the element")) << k.out;
}

// The loads of a node in a frame of its own are turned into global
// directions; a constraint along a turned axis that is no global one is
// lost.
TEST(AnsysAccount, LoadsOfRotatedNodesActInTheNodesFrame) {
    std::string m = frame_with("F,2,FY,50\n");
    // Node 2 turned by 90 degrees about z: its x is the global y.
    const std::string row2 = "       2       0       0 0.000000000E+00 0.000000000E+00 4.000000000E+00";
    m.replace(m.find(row2), row2.size(), row2 + " 9.000000000E+01");
    TempDir dir;
    const RunResult r = read_text(dir, m);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "1 nothing to carry: its loads and constraints are written in global")) << r.out;
    const auto f = records(dir, "BNLOAD");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_NEAR(f[0].v[6], -50.0, 1e-3);    // global x: the node's y turned
    EXPECT_NEAR(f[0].v[7], 10000.0, 1e-3);  // global y: the node's x
    // Turned by 30 degrees: UX along no global axis.
    std::string t = frame_with("D,2,UX,0\n");
    t.replace(t.find(row2), row2.size(), row2 + " 3.000000000E+01");
    TempDir turned;
    const RunResult u = read_text(turned, t);
    EXPECT_EQ(u.exit_code, 3) << u.out;
    EXPECT_TRUE(has(u.out, "1 left out: on a node in a frame whose constrained directions are")) << u.out;
}

// A shell section gives the shell its material and, on its bottom
// or top, the offset of its middle surface; layers of several materials
// are lost, as a part of the one section the file holds.
TEST(AnsysAccount, ShellSectionsGiveMaterialThicknessAndOffset) {
    const std::string row =
        "       0       1       1       1       0       0       0       0       4       0"
        "       1       1       2       3       4\n";
    TempDir dir;
    const RunResult r = read_text(
        dir, shell("", row).replace(0, 7, "/PREP7\nMP,EX,2,7E10\nSECTYPE,1,SHELL\nSECDATA,0.01,2,0\nSECOFFSET,BOT\n"));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const auto ref = records(dir, "GELREF1");
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_EQ(ref[0].v[1], 2.0);  // the section's material
    const auto th = records(dir, "GELTH");
    ASSERT_EQ(th.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(th[0].v[1]), 0.01f);
    const auto ecc = records(dir, "GECCEN");
    ASSERT_EQ(ecc.size(), 1u);
    EXPECT_EQ(ref[0].v[10], 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(ecc[0].v[3]), 0.005f);  // half the thickness up the normal (z)
    TempDir layers;
    const RunResult l = read_text(
        layers, shell("", row).replace(0, 7, "/PREP7\nSECTYPE,1,SHELL\nSECDATA,0.01,1,0\nSECDATA,0.02,2,45\n"));
    EXPECT_EQ(l.exit_code, 3) << l.out;
    EXPECT_TRUE(has(l.out, "1 left out: layers of several materials: the total thickness is")) << l.out;
    // The file holds one section, written; what of it is lost is a part of
    // it, not one more section read.
    EXPECT_TRUE(has(l.out, entry("  properties, shell sections", 1, 1, 0))) << l.out;
    EXPECT_TRUE(has(l.out, entry("  properties, parts of shell sections", "-", 0, 1))) << l.out;
    // Two layers of one isotropic material on its top: their total
    // thickness, half of it down the normal.
    TempDir top;
    const RunResult t = read_text(
        top, shell("", row).replace(
                 0, 7, "/PREP7\nSECTYPE,1,SHELL\nSECDATA,0.01,1,45\nSECDATA,0.01,1,0\nSECOFFSET,TOP\n"));
    EXPECT_EQ(t.exit_code, 0) << t.out;
    ASSERT_EQ(records(top, "GELTH").size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(records(top, "GELTH")[0].v[1]), 0.02f);
    ASSERT_EQ(records(top, "GECCEN").size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(records(top, "GECCEN")[0].v[3]), -0.01f);
    // A layer turned on an orthotropic material: its directions are lost.
    TempDir turned;
    const RunResult o = read_text(
        turned, shell("", row).replace(0, 7,
                                       "/PREP7\nMP,EX,1,2E11\nMP,EY,1,1E11\nMP,EZ,1,1E11\nMP,PRXY,1,0.3\n"
                                       "MP,GXY,1,5E10\nSECTYPE,1,SHELL\nSECDATA,0.01,1,45\n"));
    EXPECT_EQ(o.exit_code, 3) << o.out;
    EXPECT_TRUE(has(o.out, "1 left out: a layer angle of an orthotropic material is not carried")) << o.out;
    EXPECT_TRUE(has(o.out, entry("  properties, shell sections", 1, 1, 0))) << o.out;
}

// A node only a set holds is kept with its set; a CMBLOCK
// after FINISH is read.
TEST(AnsysAccount, SetsKeepTheirNodesWhereverTheyStand) {
    TempDir dir;
    const RunResult r = read_text(dir, frame_with("N,10,1,1,1\nCMBLOCK,FREE,NODE,       1\n(8i10)\n        10\n") +
                                           "CMBLOCK,TOP,NODE,       2\n(8i10)\n         2         3\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(loses(r.out)) << r.out;
    EXPECT_EQ(records(dir, "GNODE").size(), 5u);
    const auto sets = records(dir, "GSETMEMB");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].v, (std::vector<double>{6, 1, 1, 1, 0, 5}));  // node 10: internal 5
    EXPECT_EQ(sets[1].v, (std::vector<double>{7, 2, 1, 1, 0, 2, 3}));
    EXPECT_TRUE(has(r.out, entry("  sets", 2, 2, 0))) << r.out;
}

// The names in messages are shown whole.
TEST(AnsysAccount, MessagesShowWhatTheyName) {
    TempDir dir;
    const RunResult r = read_text(dir,
                                  "/PREP7\nET,1,185\nN,1\nN,2,1\nN,3,1,1\nN,4,0,1\nN,5,0,0,1\nN,6,1,0,1\n"
                                  "N,7,1,1,1\nN,8,0,1,1\nEN,1,1,2,3,4,5,6,7,8\nEN,2,1,2,3,4,5,6,7,8\nFINISH\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out,
                    "  ** 2 elements of ANSYS type 185:\n"
                    "       not translated: the element type has no KARVO element\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "$$")) << r.out;
    TempDir names;
    const RunResult c = read_text(names, frame_with("NSEL,S,LOC,X,0\nCM,A_RATHER_LONG_COMPONENT_NAME,NODE\n"));
    EXPECT_TRUE(has(c.out, "Component A_RATHER_LONG_COMPONENT_NAME is made from a selection")) << c.out;
}

// The head of a working file of four nodes of six degrees of freedom, at
// the corners of a square.
std::vector<KifRec> four_nodes() {
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= 4; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= 4; ++k) m.push_back({"GCOORD", {float(k), float(k % 2), float(k / 3), 0}});
    return m;
}

// What WRITE ANSYS cannot write is counted lost: an orthotropic
// material of a shell (its elements get material 0), node temperatures,
// the end releases of a beam. The files are whole: the translation is
// completed, with those items left out. The orientation nodes it makes
// have their line, and the account agrees with the files.
TEST(AnsysAccount, WriteAnsysCountsWhatItCannotWrite) {
    TempDir dir;
    std::vector<KifRec> m = four_nodes();
    m.push_back({"GELMNT1", {1, 1, 24, 0, 1, 2, 3, 4}});
    m.push_back({"GELREF1", {1, 7, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
    m.push_back({"GELTH", {1, 0.01f}});
    m.push_back({"MORSMEL", {7, 1, 0, 0, 7850, 2e11, 6e10, 1e11, 0, 0, 3e10, 0, 0, 0, 0, 1e-5, 1e-5}});
    m.push_back({"GELMNT1", {2, 2, 15, 0, 1, 2}});
    m.push_back({"GELREF1", {2, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1}});
    m.push_back({"GUNIVEC", {1, 0, 0, 1}});
    m.push_back({"BNTEMP", {1, 0, 0, 0, 1, 20}});
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' back 1 1\n");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    for (const std::string& line : std::vector<std::string>{
             "1 left out: no ANSYS line of this converter holds them", "anisotropic membrane materials (MORSMEL)",
             "node temperatures (BNTEMP)",
             "2 left out: names a material that was not written\n             the first: element 1 names material 0",
             "1 left out: the fixations of an element's ends are not translated",
             entry("  nodes, orientation nodes made for beams", "-", 1, 0),
             "Translation to ANSYS      completed\n     with items left out: its account below lists them."})
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    EXPECT_FALSE(has(r.out, "is not completed")) << r.out;
    EXPECT_FALSE(has(r.out, "does not match what was written")) << r.out;
}

// The members of the sets WRITE ANSYS writes as components are counted
// against the components of its file: every member read, those written
// carried. A member whose element has no ANSYS element is not written and
// is counted where that element is (harmless), and a set of such elements
// alone is not written. Before, the account counted sets only, and a
// component named elements its file did not hold.
TEST(AnsysAccount, WriteAnsysCountsTheMembersOfItsSets) {
    TempDir dir;
    std::vector<KifRec> m = four_nodes();
    // A shell (written) and a membrane (no ANSYS element) on the same nodes.
    m.push_back({"GELMNT1", {1, 1, 24, 0, 1, 2, 3, 4}});
    m.push_back({"GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
    m.push_back({"GELMNT1", {2, 2, 9, 0, 1, 2, 3, 4}});
    m.push_back({"GELREF1", {2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
    m.push_back({"GELTH", {1, 0.01f}});
    m.push_back({"MISOSEL", {1, 2.1e11f, 0.3f, 7850, 0, 1.2e-5f}});
    // Its word count, set, record of the set, of nodes (1) or elements (2),
    // 0, the members.
    m.push_back({"GSETMEMB", {7, 1, 1, 2, 0, 1, 2}});     // both elements
    m.push_back({"GSETMEMB", {6, 2, 1, 2, 0, 2}});        // the membrane alone
    m.push_back({"GSETMEMB", {8, 3, 1, 1, 0, 1, 2, 3}});  // three nodes
    write_kif(dir.file("model.KIF"), m);
    const RunResult r = batch_run(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE ANSYS ' ' back 1 1\n");
    EXPECT_NE(r.exit_code, 0) << r.out;  // the membrane is lost
    for (const std::string& line : std::vector<std::string>{
             entry("  sets", 3, 2, 1), "1 left out (harmless): none of its elements is written",
             entry("  sets, members", 6, 4, 2), "2 left out (harmless): its element is not written (counted with it)",
             "Packet  13 : number of components           written        2"})
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    EXPECT_FALSE(has(r.out, "does not match what was written")) << r.out;
    EXPECT_FALSE(has(r.out, "sets, element references")) << r.out;
    const std::string cdb = read_file(dir.file("back.cdb"));
    EXPECT_TRUE(has(cdb, "cmblock,SET3,node,     2\n(8i10)\n         1        -3\n")) << cdb;
    EXPECT_TRUE(has(cdb, "cmblock,SET1,elem,     1\n(8i10)\n         1\n")) << cdb;
    EXPECT_FALSE(has(cdb, "SET2")) << cdb;
}

}  // namespace
}  // namespace brx::test
