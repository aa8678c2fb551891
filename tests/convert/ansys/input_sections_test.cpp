// READ ANSYS through the program binary in batch: what a file gives
// outside its model block is read or counted. A shell section that names
// no layer material leaves its shells their own material; the commands of
// a /SOLU section are read (a material changed for the solution, a
// component) or counted; /INPUT reads the file it names; the solution
// controls of the written list are harmless wherever they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

std::string frame() { return read_file((data_dir().parent_path().parent_path() / "examples" / "frame.cdb").string()); }

// READ ANSYS of model.cdb in DIR, then WRITE KIF-FORMATTED out.
RunResult read_model(const TempDir& dir) {
    return batch_run(dir, " READ ANSYS ' ' model 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n");
}

std::vector<ReadRec> records(const TempDir& dir, const std::string& name) {
    return records_named(read_kif(dir.file("out.KIF")), name);
}

// A square of four SHELL181 elements (nodes 1 to 9) whose element rows
// give material MAT and section 1, after the section lines SECTION.
std::string shells(int mat, const std::string& section) {
    std::string m = "/PREP7\nET,1,181\nMP,EX,2,2.1E11\nMP,PRXY,2,0.3\nMP,EX,3,7.0E10\nMP,PRXY,3,0.33\n" + section +
                    "NBLOCK,6,SOLID\n(3i8,6e16.9)\n";
    char row[200];
    for (int k = 0; k < 9; ++k) {
        std::snprintf(row, sizeof row, "%8d%8d%8d%16.9E%16.9E%16.9E\n", k + 1, 0, 0, 1.0 * (k % 3), 1.0 * (k / 3), 0.0);
        m += row;
    }
    m += "N,R5.3,LOC,-1\nEBLOCK,19,SOLID\n(19i8)\n";
    const int corner[4] = {1, 2, 4, 5};
    for (int e = 0; e < 4; ++e) {
        const int c = corner[e];
        std::snprintf(row, sizeof row, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d\n", mat, 1, 0, 1, 0, 0, 0, 0, 4,
                      0, e + 1, c, c + 1, c + 4, c + 3);
        m += row;
    }
    return m + "      -1\nD,1,ALL,0\nF,9,FZ,-100\nFINISH\n";
}

// A shell section's layer that names no material is of the shell's own
// material; one that names a material is of that one. Before, a section
// of SECDATA,0.01 gave its shells material 0, and the run ended with 0.
TEST(ShellSections, ALayerWithoutItsMaterialTakesTheShells) {
    struct Case {
        const char* what;
        int mat;  // the elements' MAT
        std::string section;
        int expect;  // GELREF1's material
    };
    const Case cases[] = {
        {"thickness only", 2, "SECTYPE,1,SHELL\nSECDATA,0.01\nSECOFFSET,MID\n", 2},
        {"thickness only, material 3", 3, "SECTYPE,1,SHELL\nSECDATA,0.01\n", 3},
        {"a layer of material 3", 2, "SECTYPE,1,SHELL\nSECDATA,0.01,3\n", 3},
        {"two layers, the second of no material", 2, "SECTYPE,1,SHELL\nSECDATA,0.004,2\nSECDATA,0.006\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.cdb"), shells(c.mat, c.section));
        const RunResult r = read_model(dir);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const auto refs = records(dir, "GELREF1");
        ASSERT_EQ(refs.size(), 4u) << r.out;
        for (const ReadRec& ref : refs) EXPECT_EQ(ref.v[1], c.expect);
        const auto th = records(dir, "GELTH");
        ASSERT_EQ(th.size(), 1u);
        EXPECT_NEAR(th[0].v[1], 0.01, 1e-7);
        const auto mats = records(dir, "MISOSEL");
        EXPECT_TRUE(std::any_of(mats.begin(), mats.end(), [&](const ReadRec& m) { return m.v[0] == c.expect; }));
    }
}

// The commands of a /SOLU section: a material changed before the first
// load step is the material of every load case, after it one the working
// file cannot hold (lost); a component block is read; controls of the
// written list are harmless; model input and words this reader does not
// know are lost. Before, all of them passed with exit 0 and nothing read.
TEST(SolutionSections, EveryCommandIsReadOrCounted) {
    struct Case {
        const char* what;
        std::string solution;  // the lines after /SOLU
        int exit_code;
        std::string said;      // a line of the output
        float ex = 2.1e11f;    // the material's EX in the working file
        std::size_t sets = 0;  // GSETMEMB records
    };
    const Case cases[] = {
        {"a material changed for the solution", "MP,EX,1,7E10\nSOLVE\n", 0, "", 7.0e10f},
        {"a material changed after a load step", "SOLVE\nMP,EX,1,7E10\nSOLVE\n", 1,
         "1 left out: changed after a load step: the working file holds one"},
        {"a word this reader does not know", "FROBNICATE,1\nSOLVE\n", 1, "FROBNICATE: not a command this reader knows"},
        {"a component", "CMBLOCK,FEET,NODE,       2\n(8i10)\n         1         4\nSOLVE\n", 0, "", 2.1e11f, 1},
        {"model input", "N,10,1,1,1\nSOLVE\n", 1, "N: model input in a solution section: not read"},
        {"a block of model input", "NBLOCK,6,SOLID\n(3i8,6e16.9)\n      10       0       0 1.0\nN,R5.3,LOC,-1\nSOLVE\n",
         1, "NBLOCK: model input in a solution section: not read"},
        {"controls", "AUTOTS,ON\nNSUBST,10\nOUTRES,ALL,ALL\nSOLVE\n", 0,
         "3 left out (harmless): solution, output and numbering controls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.cdb"), frame() + "\n/SOLU\n" + c.solution + "FINISH\n");
        const RunResult r = read_model(dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        if (!c.said.empty()) {
            EXPECT_TRUE(has(r.out, c.said)) << r.out;
        }
        ASSERT_TRUE(fs::exists(dir.file("out.KIF"))) << r.out;
        const auto mats = records(dir, "MISOSEL");
        ASSERT_EQ(mats.size(), 1u) << r.out;
        // EX as the solution has it (the one after a load step is lost).
        EXPECT_FLOAT_EQ(static_cast<float>(mats[0].v[1]), c.ex);
        EXPECT_EQ(records(dir, "GSETMEMB").size(), c.sets);
    }
}

// /INPUT reads the commands of the file it names at its place, named from
// the folder of the main file (with its extension and folder fields); a
// file that is not there, one that names a file being read and a nesting
// too deep are counted as lost and said. Before, /INPUT was passed over
// in silence.
TEST(InputFiles, AreReadAtTheirPlaceOrCounted) {
    const std::string model = frame();
    // The frame without its loads, which the files read by /INPUT give.
    const std::string bare = model.substr(0, model.find("D,1,UX,0"));
    const std::string loads = model.substr(model.find("D,1,UX,0"), model.find("FINISH") - model.find("D,1,UX,0"));
    struct Case {
        const char* what;
        std::string main;                                        // after the model
        std::vector<std::pair<std::string, std::string>> files;  // name, text
        int exit_code;
        std::string said;
    };
    std::vector<std::pair<std::string, std::string>> chain;
    for (int k = 1; k <= 9; ++k)
        chain.emplace_back("c" + std::to_string(k) + ".inp",
                           k < 9 ? "/INPUT,c" + std::to_string(k + 1) + ",inp\n" : loads);
    const Case cases[] = {
        {"the loads in a file beside it", "/INPUT,Loads,inp\n", {{"Loads.inp", loads}}, 0, ""},
        {"in a folder, lower case", "/input,part,dat,sub\n", {{"sub/part.dat", loads}}, 0, ""},
        {"a file named whole, read in two steps",
         "/INP,one.inp\n",
         {{"one.inp", "/INPUT,two.inp\n"}, {"two.inp", loads}},
         0,
         ""},
        {"a file that is not there", "/INPUT,missing,inp\n" + loads, {}, 1, "/INPUT: the file is not there"},
        {"a loop",
         "/INPUT,self,inp\n",
         {{"self.inp", loads + "/INPUT,self,inp\n"}},
         1,
         "/INPUT: it names a file that is being read (a loop)"},
        {"the main file itself",
         "/INPUT,model,cdb\n" + loads,
         {},
         1,
         "/INPUT: it names a file that is being read (a loop)"},
        {"nested too deep", "/INPUT,c1,inp\n" + loads, chain, 1, "/INPUT: files read by /INPUT nest deeper than 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.cdb"), bare + c.main + "FINISH\n");
        for (const auto& [name, text] : c.files) {
            fs::create_directories(fs::path(dir.file(name)).parent_path());
            write_file(dir.file(name), text);
        }
        const RunResult r = read_model(dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        if (!c.said.empty()) {
            EXPECT_TRUE(has(r.out, c.said)) << r.out;
        }
        // The loads are read once, from wherever they stand.
        ASSERT_TRUE(fs::exists(dir.file("out.KIF"))) << r.out;
        EXPECT_EQ(records(dir, "BNLOAD").size(), 2u) << r.out;
        EXPECT_EQ(records(dir, "BNBCD").size(), 2u) << r.out;
    }
}

// The solution controls CDWRITE writes into /PREP7 are harmless there as
// in /SOLU. Before, each was "not a command this reader knows" and failed
// a good file.
TEST(SolutionControls, AreHarmlessInThePreprocessor) {
    std::string m = frame();
    m.insert(m.find("D,1,UX,0"),
             "AUTOTS,ON\nCNVTOL,F,,0.005\nTIMINT,OFF\nTINTP,0.005\nTHOPT,FULL\nTRNOPT,FULL\nMODCONTROL,ON\n"
             "QRDOPT,ON\nEMUNIT,MKS\nSTEF,5.67E-8\n");
    TempDir dir;
    write_file(dir.file("model.cdb"), m);
    const RunResult r = read_model(dir);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "10 left out (harmless): solution, output and numbering controls")) << r.out;
    EXPECT_FALSE(has(r.out, "not a command this reader knows")) << r.out;
}

}  // namespace
}  // namespace brx::test
