// What a command writes holds together: a file with one reference that does
// not resolve, read, merged or copied into the working file, fails the
// command (the batch run ends non-zero, the message names the record and
// what it points at) and leaves the working file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace brx::test
