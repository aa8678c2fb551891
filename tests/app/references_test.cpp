// What a command writes holds together: a file with one reference that does
// not resolve, read, merged or copied into the working file, fails the
// command (the batch run ends non-zero, the message names the record and
// what it points at) and leaves the working file as it was; and no good file
// fails the check: every example and peer file, and the interface files
// written of each, read through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "resultdata/toolkit.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// Nodes 1 to 4, a beam (element 1) and a shell (element 2) with their
// material, section, thickness, eccentricity and unit vector; a load of
// case 1 on node 2; result case 10 with the shell's stresses at its two
// points under definition 1 (six components); definition 2 (three) names
// no result.
std::vector<KifRec> model() {
    return {
        {"IDENT", {1, 1, 0, 0}},
        {"GNODE", {11, 1, 6, 0}},
        {"GNODE", {12, 2, 6, 0}},
        {"GNODE", {13, 3, 6, 0}},
        {"GNODE", {14, 4, 6, 0}},
        {"GCOORD", {1, 0, 0, 0}},
        {"GCOORD", {2, 1, 0, 0}},
        {"GCOORD", {3, 1, 1, 0}},
        {"GCOORD", {4, 0, 1, 0}},
        {"GELMNT1", {1, 1, 15, 0, 1, 2}},
        {"GELMNT1", {2, 2, 24, 0, 1, 2, 3, 4}},
        {"GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4}},
        {"GELREF1", {2, 1, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}},
        {"MISOSEL", {1, 2.1e11f, 0.3f, 7850}},
        {"GBEAMG", {5, 0, 0.01f, 1e-4f}},
        {"GELTH", {6, 0.02f}},
        {"GECCEN", {3, 0, 0, 0.1f}},
        {"GUNIVEC", {4, 0, 0, 1}},
        {"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}},
        {"RDRESREF", {7, 1, 1, 10, 0, 0, 0}},
        {"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}},
        {"RDSTRESS", {6, 2, 3, 1, 2, 4}},
        {"RDPOINTS", {-4, 2, 1, 2}},  // its table: two reference values
        {"RDPOINTS", {17, 1, 2, 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}},
        {"RVSTRESS", {-4, 2, 1, 2}},
        {"RVSTRESS", {17, 1, 2, 1, 1, 10, 20, 30, 5, 0, 0, 11, 21, 31, 6, 1, 1}},
    };
}

// One reference that does not resolve: record NAME (its words as the model
// gives them) made BAD, and what the message names.
struct Dangling {
    const char* what;
    const char* name;
    std::vector<float> good, bad;
    const char* message;  // the record and what it points at (a merged record: the record's name)
    bool merged;  // MERGE carries the record (results and loads; never the model)
    bool copied_with_results;  // COPY carries it with a result case (else with the model)
};

const Dangling kDangling[] = {
    {"a result naming a definition that is not there", "RVSTRESS",
     {17, 1, 2, 1, 1, 10, 20, 30, 5, 0, 0, 11, 21, 31, 6, 1, 1},
     {17, 1, 2, 1, 96, 10, 20, 30, 5, 0, 0, 11, 21, 31, 6, 1, 1}, "element 2 names result definition 96", true, true},
    {"a value count its definition does not give", "RVSTRESS",
     {17, 1, 2, 1, 1, 10, 20, 30, 5, 0, 0, 11, 21, 31, 6, 1, 1},
     {17, 1, 2, 1, 2, 10, 20, 30, 5, 0, 0, 11, 21, 31, 6, 1, 1}, "holds 12 values where definition 2 gives 6", true,
     true},
    {"an element naming a material that is not there", "GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4},
     {1, 9, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4}, "GELREF1 1 names material 9", false, false},
    {"an element naming a section that is not there", "GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4},
     {1, 1, 0, 0, 0, 0, 0, 0, 8, 0, 3, 4}, "GELREF1 1 names section 8", false, false},
    {"an element naming a thickness that is not there", "GELREF1", {2, 1, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0},
     {2, 1, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}, "GELREF1 2 names section 7", false, false},
    {"an element naming an eccentricity that is not there", "GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4},
     {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 9, 4}, "GELREF1 1 names eccentricity 9", false, false},
    {"an element naming a unit vector that is not there", "GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4},
     {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 9}, "GELREF1 1 names unit vector 9", false, false},
    {"a load naming a node that is not there", "BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}, {1, 0, 0, 0, 9, 6, 100, 0},
     "BNLOAD", true, false},
};

// MODEL with record NAME's words FROM set to TO.
std::vector<KifRec> changed(std::vector<KifRec> m, const std::string& name, const std::vector<float>& from,
                            const std::vector<float>& to) {
    for (KifRec& r : m)
        if (r.name == name && r.v == from) r.v = to;
    return m;
}

std::string bytes(const std::vector<float>& words) {
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(float));
}

// Each file is read, merged and copied into the working file: each fails
// and leaves the working file as it was.
TEST(References, ADanglingReferenceFailsTheCommandAndLeavesTheWorkingFile) {
    constexpr const char* kOpenOld = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";
    for (const Dangling& d : kDangling) {
        SCOPED_TRACE(d.what);
        TempDir dir;
        write_kif(dir.file("good.KIF"), model());
        write_kif(dir.file("bad.KIF"), changed(model(), d.name, d.good, d.bad));
        // The working file holds the good model.
        const RunResult made = batch_run(dir,
                                         " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                         " READ KIF-FORMATTED ' ' good ALL\n"
                                         " WRITE KIF-FORMATTED ' ' before ALL\n");
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const std::string before = read_file(dir.file("before.KIF"));
        const auto expect_refused = [&](const char* how, const std::string& job) {
            SCOPED_TRACE(how);
            const RunResult r = batch_run(dir, kOpenOld + job + " WRITE KIF-FORMATTED ' ' after ALL\n");
            EXPECT_NE(r.exit_code, 0) << r.out;
            EXPECT_TRUE(contains(r.out, "THE RECORDS THE COMMAND WROTE DO NOT HOLD TOGETHER:")) << r.out;
            EXPECT_TRUE(contains(r.out, d.message)) << r.out;
            EXPECT_TRUE(contains(r.out, std::string(d.name) == "BNLOAD" ? " names node 9" : d.message)) << r.out;
            EXPECT_TRUE(contains(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
            EXPECT_EQ(read_file(dir.file("after.KIF")), before) << r.out;
        };
        expect_refused("read", " READ KIF-FORMATTED ' ' bad ALL\n");
        if (d.merged) expect_refused("merged", " MERGE KIF-FORMATTED ' ' bad ALL\n");
        // The copy source: the good model written to a file of its own,
        // its record then made bad there (no command writes it so).
        ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' source NEW\n READ KIF-FORMATTED ' ' good ALL\n").exit_code,
                  0);
        // In the working file a record holds its word 1 (its count), which
        // a formatted file leaves out of the open-ended ones.
        std::vector<float> good = d.good, bad = d.bad;
        if (std::string(d.name) != "RVSTRESS") {
            good.insert(good.begin(), static_cast<float>(good.size() + 1));
            bad.insert(bad.begin(), static_cast<float>(bad.size() + 1));
        }
        std::string source = read_file(dir.file("source.KIN"));
        const std::size_t at = source.find(bytes(good));
        ASSERT_NE(at, std::string::npos);
        source.replace(at, bad.size() * sizeof(float), bytes(bad));
        write_file(dir.file("source.KIN"), source);
        if (d.copied_with_results) {
            expect_refused("copied", " SET COPY SOURCE-FILE ' ' source END\n"
                                     " SET COPY RESULTCASES 10 1 0 25 1 0 END END\n"
                                     " COPY ALL RESULTS\n");
        } else {
            // Into a new working file: the model comes with the copy, and
            // the file holds nothing after it.
            const RunResult r = batch_run(dir,
                                          " OPEN KIN-DIRECT-ACCESS ' ' empty NEW\n"
                                          " SET COPY SOURCE-FILE ' ' source END\n"
                                          " COPY ALL ALL\n");
            EXPECT_NE(r.exit_code, 0) << r.out;
            EXPECT_TRUE(contains(r.out, d.message)) << r.out;
            EXPECT_TRUE(contains(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
            const RunResult after = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' empty OLD READ-ONLY\n");
            EXPECT_TRUE(contains(after.out, "FILE NOT OPENED, STATUS= EMPTY")) << after.out;
        }
    }
}

// A hierarchy entry that no entry above lists is not reached from the top.
TEST(References, AHierarchyEntryOutOfReachFailsTheRead) {
    TempDir dir;
    std::vector<KifRec> m = model();
    m.insert(m.begin() + 1, {{"HIERARCH", {9, 1, 1, 1, 0, 0, 0, 1, 2}},
                             {"HIERARCH", {8, 2, 2, 1, 0, 0, 1, 0}},
                             {"HIERARCH", {8, 3, 3, 1, 0, 0, 1, 0}}});
    write_kif(dir.file("bad.KIF"), m);
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " READ KIF-FORMATTED ' ' bad ALL\n");
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "HIERARCH 3 is not reached from the top of the hierarchy")) << r.out;
}

// No word of the check in a run's output (defined with the good files).
::testing::AssertionResult no_reference_problem(const std::string& out);

// MODEL without the records of NAME.
std::vector<KifRec> without(std::vector<KifRec> m, const std::string& name) {
    std::erase_if(m, [&](const KifRec& r) { return r.name == name; });
    return m;
}

// MODEL with RECS added before its results.
std::vector<KifRec> with_added(std::vector<KifRec> m, const std::vector<KifRec>& recs) {
    const auto at = std::find_if(m.begin(), m.end(), [](const KifRec& r) { return r.name == "RDRESREF"; });
    m.insert(at, recs.begin(), recs.end());
    return m;
}

// A kind the file holds no record of is no excuse: what names it names
// nothing. Each file of the table is read into a working file holding the
// good model (and merged into it, where MERGE carries what dangles): a good
// one with 0, a dangling one failing with the record named and the working
// file as it was.
TEST(References, AKindTheFileHoldsNoneOfIsNamedInVain) {
    // A result file merged: its case 1 basic, its case 2 a combination of
    // case BASIC (5 contributions' worth of words: NCONTR 1).
    const auto combination = [](float basic) {
        return std::vector<KifRec>{{"IDENT", {1, 1, 0, 0}},
                                   {"RDRESREF", {7, 1, 1, 30, 0, 0, 0}},
                                   {"RDRESREF", {7, 2, 1, 31, 100, 0, 0}},
                                   {"RDRESCMB", {7, 2, 0, 1, basic, 1.5f, 0}}};
    };
    struct Case {
        const char* what;
        std::vector<KifRec> file;
        const char* how;      // READ or MERGE
        const char* message;  // null: a good file
    };
    const Case cases[] = {
        {"a material named and no material at all",
         changed(without(model(), "MISOSEL"), "GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4},
                 {1, 9, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4}),
         "READ", "GELREF1 1 names material 9"},
        {"stresses and no stress definition at all", without(model(), "RDSTRESS"), "READ",
         "RVSTRESS 1, element 2 names result definition 1"},
        {"stresses and no result points at all", without(model(), "RDPOINTS"), "READ",
         "RVSTRESS 1, element 2 names result point alternative 1"},
        {"a set of nodes that are there", with_added(model(), {{"GSETMEMB", {7, 1, 1, 1, 0, 1, 4}}}), "READ", nullptr},
        {"a set naming a node that is not there", with_added(model(), {{"GSETMEMB", {7, 1, 1, 1, 0, 1, 9}}}), "READ",
         "GSETMEMB 1 names node 9"},
        {"a set of elements naming one that is not there", with_added(model(), {{"GSETMEMB", {7, 1, 1, 2, 0, 2, 3}}}),
         "READ", "GSETMEMB 1 names element 3"},
        {"a combination of a case its file holds", combination(1), "MERGE", nullptr},
        {"a combination of a case its file lacks", combination(5), "MERGE", "RDRESCMB 3 names result case 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("good.KIF"), model());
        write_kif(dir.file("file.KIF"), c.file);
        const RunResult made = batch_run(dir,
                                         " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                         " READ KIF-FORMATTED ' ' good ALL\n"
                                         " WRITE KIF-FORMATTED ' ' before ALL\n");
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n " +
                                               std::string(c.how) + " KIF-FORMATTED ' ' file ALL\n" +
                                               " WRITE KIF-FORMATTED ' ' after ALL\n");
        if (c.message == nullptr) {
            EXPECT_EQ(r.exit_code, 0) << r.out;
            EXPECT_TRUE(no_reference_problem(r.out)) << r.out;
            continue;
        }
        EXPECT_NE(r.exit_code, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "THE RECORDS THE COMMAND WROTE DO NOT HOLD TOGETHER:")) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_TRUE(contains(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
        EXPECT_EQ(read_file(dir.file("after.KIF")), read_file(dir.file("before.KIF"))) << r.out;
    }
}

// A group of 8-byte reals (a table definition of code 202, its records in
// fields of 24 characters) holding a value no 4-byte real holds: read with
// 0, its digits kept in the file written of it. Nothing of it is read back
// in single precision.
TEST(References, ADoubleGroupBeyondFourBytesKeepsItsDigits) {
    TempDir dir;
    const std::string zeros = "            0.00            0.00            0.00\n";
    std::string kif = number_line("IDENT", {1, 1, 0, 0}, 16);
    kif += number_line("GNODE", {11, 1, 6, 0}, 16) + number_line("GNODE", {12, 2, 6, 0}, 16);
    kif += number_line("RDRESREF", {7, 1, 1, 10}, 16) + number_line("", {0, 0, 0}, 16);
    kif += number_line("RDNODRES", {5, 1, 2, 1}, 16) + number_line("", {2}, 16);
    kif += number_line("RVNODDIS", {-5, 202, 1, 2}, 16) + number_line("", {24.16}, 16);
    kif += "FORMAT24            2.00           24.16\n";
    kif += number_line("RVNODDIS", {7, 1, 1, 1}, 24) + number_line("", {0, -9.9999999999999997e199, 0.25}, 24);
    kif += number_line("RVNODDIS", {7, 1, 2, 1}, 24) + number_line("", {0, 1.0 / 3.0, 0.5}, 24);
    kif += "FORMAT16            2.00           16.80\n";
    kif += "IEND                1.00" + zeros + "IEND                2.00" + zeros;
    write_file(dir.file("dbl.KIF"), kif);
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " READ KIF-FORMATTED ' ' dbl ALL\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(no_reference_problem(r.out)) << r.out;
    const std::string out = read_file(dir.file("out.KIF"));
    EXPECT_TRUE(contains(out, "-9.9999999999999997")) << out;
    EXPECT_TRUE(contains(out, "3.3333333333333331E-01")) << out;
}

// ---- Good files -------------------------------------------------------------

// A good file: where it is (from the source folder's parent: "examples/..."
// in the source folder, "shared/..." beside it or one level further up, for
// a worktree) and the command that reads it.
struct GoodFile {
    const char* path;
    const char* read;  // the READ line, the file's name as copied
    bool refused = false;  // holds nothing the program translates: nothing is written
};

std::filesystem::path good_file(const std::string& path) {
    const std::filesystem::path src = data_dir().parent_path().parent_path();
    if (path.starts_with("examples/")) return src / path;
    for (const auto& p : {src.parent_path() / path, src.parent_path().parent_path() / path})
        if (std::filesystem::exists(p)) return p;
    return {};
}

// What a check of references says when one does not resolve: the command
// end's heading, and the reasons of a converter's account.
constexpr const char* kReferenceWords[] = {
    "DO NOT HOLD TOGETHER",      "that is not there",
    "where its element needs one", "that does not fit its element",
    "do not lie as it says",     "a value count its definition does not give",
    "is not reached from the top",
};

::testing::AssertionResult no_reference_problem(const std::string& out) {
    for (const char* w : kReferenceWords)
        if (contains(out, w)) return ::testing::AssertionFailure() << "says \"" << w << "\"";
    return ::testing::AssertionSuccess();
}

class GoodFiles : public ::testing::TestWithParam<GoodFile> {};

// The file read into a working file, and written as formatted and
// unformatted interface files: nothing it names is missing; each file
// written then reads into a new working file, and the working file copies
// into an empty one, each with 0 and without a word of the check.
TEST_P(GoodFiles, ReadAndWrittenThroughTheCheck) {
    const GoodFile& g = GetParam();
    const std::filesystem::path from = good_file(g.path);
    if (from.empty()) GTEST_SKIP() << "no " << g.path;
    TempDir dir;
    std::filesystem::copy_file(from, dir.file(from.filename().string()));
    const RunResult r = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work NEW\n") + g.read +
                                           "\n WRITE KIF-FORMATTED ' ' out ALL\n WRITE KIU-UNFORMATTED ' ' out ALL\n");
    const std::string tail = r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    EXPECT_TRUE(no_reference_problem(r.out)) << tail;
    if (g.refused) {
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.KIF"))) << tail;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("out.KIF"))) << tail;
    ASSERT_TRUE(std::filesystem::exists(dir.file("out.KIU"))) << tail;
    EXPECT_TRUE(contains(read_file(dir.file("out.KIF")), "GNODE")) << tail;
    const RunResult back = batch_run(dir,
                                     " OPEN KIN-DIRECT-ACCESS ' ' a NEW\n READ KIF-FORMATTED ' ' out ALL\n"
                                     " OPEN KIN-DIRECT-ACCESS ' ' b NEW\n READ KIU-UNFORMATTED ' ' out ALL\n"
                                     " OPEN KIN-DIRECT-ACCESS ' ' c NEW\n SET COPY SOURCE-FILE ' ' work END\n"
                                     " COPY ALL ALL\n");
    const std::string back_tail = back.out.substr(back.out.size() > 4000 ? back.out.size() - 4000 : 0);
    EXPECT_EQ(back.exit_code, 0) << back_tail;
    EXPECT_TRUE(no_reference_problem(back.out)) << back_tail;
}

const GoodFile kGoodFiles[] = {
    {"examples/model.KIF", " READ KIF-FORMATTED ' ' model ALL"},
    {"examples/plate.KIF", " READ KIF-FORMATTED ' ' plate ALL"},
    {"examples/res.KIF", " READ KIF-FORMATTED ' ' res ALL"},
    {"examples/dyn.KIF", " READ KIF-FORMATTED ' ' dyn ALL"},
    {"examples/frame.cdb", " READ ANSYS ' ' frame.cdb 0 1"},
    {"examples/frame.neu", " READ PATRAN ' ' frame.neu 1 SUPERELEMENT SPECIFIED 1 NORMAL MID-SURFACE END"},
    {"examples/jacket.INP", " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n READ FEM-FORMATTED ' ' T3 ALL"},
    {"shared/data/peers/ansys/class40.cdb", " READ ANSYS ' ' class40.cdb 0 1"},
    {"shared/data/peers/ansys/flat_plate_input.dat", " READ ANSYS ' ' flat_plate_input.dat 0 1"},
    {"shared/data/peers/ansys/hex.cdb", " READ ANSYS ' ' hex.cdb 0 1", true},  // solid bricks only
    {"shared/data/peers/ansys/hypermesh.cdb", " READ ANSYS ' ' hypermesh.cdb 0 1"},
    {"shared/data/peers/ansys/minimal_plate.cdb", " READ ANSYS ' ' minimal_plate.cdb 0 1"},
    {"shared/data/peers/ansys/turek_hron_solid_model.cdb", " READ ANSYS ' ' turek_hron_solid_model.cdb 0 1", true},
    {"shared/data/peers/patran/cyl_cyl.out", " READ PATRAN ' ' cyl_cyl.out 1 SUPER SPEC END"},
    {"shared/data/peers/patran/sphere1.neu", " READ PATRAN ' ' sphere1.neu 1 SUPER SPEC END"},
    {"shared/data/peers/patran/square.1.patran.neutral", " READ PATRAN ' ' square.1.patran.neutral 1 SUPER SPEC END"},
    {"shared/data/peers/patran/test_28_patran.out",
     " READ PATRAN ' ' test_28_patran.out 1 SUPER SPEC 1 NORMAL MID-SURFACE END"},
    {"shared/data/peers/patran/test_29_patran.out",
     " READ PATRAN ' ' test_29_patran.out 1 SUPER SPEC 1 NORMAL MID-SURFACE 1 TEMPERATURE END"},
};

std::string good_file_name(const ::testing::TestParamInfo<GoodFile>& info) {
    std::string n = std::filesystem::path(info.param.path).filename().string();
    for (char& c : n)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(References, GoodFiles, ::testing::ValuesIn(kGoodFiles), good_file_name);

}  // namespace
}  // namespace brx::test
