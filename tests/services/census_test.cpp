// The census of an output: the records put on a working file (counted as
// they are put) and those of a formatted interface file counted by the
// same rules give the same figures, by record, by distinct word and by a
// counting function.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/census.h"
#include "services/references.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/support/kif_records.h"
#include "tests/support/working_file.h"

namespace brx {
namespace {

// Nodes (records), forces (non-zero components of words 7 to 12), sets
// (distinct set numbers), beam loads (none: covered with 0).
constexpr std::array<CensusRule, 4> kRules = {{
    {"GNODE", AccountKind::kNodes, ""},
    {"BNLOAD", AccountKind::kLoads, "F", nonzero_words<7, 12>},
    {"GSETMEMB", AccountKind::kSets, "", nullptr, 1},
    {"BELOAD1", AccountKind::kLoads, "SFBEAM"},
}};

// The records of the model, word 0 their count.
std::vector<test::KifRec> model() {
    const auto rec = [](std::string name, std::vector<float> v) {
        v.insert(v.begin(), static_cast<float>(v.size() + 1));
        return test::KifRec{std::move(name), std::move(v)};
    };
    return {
        rec("GNODE", {1, 1, 6, 123456}),
        rec("GNODE", {2, 2, 6, 123456}),
        rec("GNODE", {7, 3, 6, 123456}),
        rec("BNLOAD", {1, 0, 0, 0, 1, 6, 100, 0, -5, 0, 0, 0}),
        rec("BNLOAD", {2, 0, 0, 0, 1, 6, 0, 0, 0, 0, 0, 0}),
        rec("BNLOAD", {1, 0, 0, 0, 3, 6, 0, 0, 0, 0, 0, 2}),
        rec("GSETMEMB", {1, 1, 1, 0, 1, 2}),
        rec("GSETMEMB", {1, 2, 1, 0, 3}),
        rec("GSETMEMB", {2, 1, 1, 0, 3}),
    };
}

void expect_figures(const OutputCensus& c) {
    EXPECT_EQ(c.count(AccountKind::kNodes, ""), 3);
    EXPECT_EQ(c.count(AccountKind::kLoads, "F"), 3);
    EXPECT_EQ(c.count(AccountKind::kSets, ""), 2);
    EXPECT_TRUE(c.covers(AccountKind::kLoads));
    EXPECT_EQ(c.count(AccountKind::kLoads, "SFBEAM"), 0);
    EXPECT_FALSE(c.covers(AccountKind::kMaterials));
}

class Census : public test::WorkingFileTest {};

TEST_F(Census, WorkingFileByRecordWordAndFunction) {
    begin_checked_command();
    count_working_file_by(kRules);
    for (const test::KifRec& r : model()) {
        int maxnw = static_cast<int>(r.v.size()), ierr = -99;
        PRES73(r.name, static_cast<int>(r.v.size()), r.v, maxnw, ierr);
        ASSERT_TRUE(ierr == 0 || ierr == rc::kOutsideTable) << r.name << " " << ierr;
    }
    // The superelement saved, as a READ saves it before its census.
    const int ps = PSEL73(1);
    ASSERT_TRUE(ps == 0 || ps == rc::kReferenceExists) << ps;
    int status = -99;
    const OutputCensus c = working_file_census(kRules, status, CensusReferences::kNotChecked);
    EXPECT_EQ(status, 0);
    expect_figures(c);
    // A record written over counts as it is after, once; one removed no more
    // (and what it defined is no longer there: the set names node 2).
    const std::vector<float> force = {13, 2, 0, 0, 0, 1, 6, 5, 5, 0, 0, 0, 0};
    const std::array<int, 2> key{2, 1};
    int maxnw = static_cast<int>(force.size()), ierr = -99;
    PREM73("BNLOAD", static_cast<int>(force.size()), key, 2, 1, force, maxnw, ierr);
    ASSERT_EQ(ierr, 0);
    int nw = 0;
    const std::array<int, 1> node{2};
    DREC73("GNODE", nw, node, 1, ierr);
    ASSERT_EQ(ierr, 0);
    const OutputCensus after = working_file_census(kRules, status, CensusReferences::kNotChecked);
    EXPECT_EQ(after.count(AccountKind::kNodes, ""), 2);
    EXPECT_EQ(after.count(AccountKind::kLoads, "F"), 5);
    // Rules that were not named before the records were put count nothing.
    constexpr std::array<CensusRule, 1> kOther = {{{"GNODE", AccountKind::kNodes, ""}}};
    EXPECT_EQ(working_file_census(kOther, status).count(AccountKind::kNodes, ""), 0);
    EXPECT_EQ(status, kNotCounted);
    std::vector<std::string> problems;
    for (const ReferenceProblem& p : check_written_references()) problems.push_back(p.what);
    EXPECT_EQ(problems, std::vector<std::string>{"GSETMEMB 1 names node 2"});
}

TEST_F(Census, FormattedFileCountsAsTheWorkingFile) {
    // The file holds the records without their count word, as a formatted
    // interface file does.
    std::vector<test::KifRec> recs = {{"IDENT", {1, 1, 0, 0}}};
    for (test::KifRec r : model()) {
        r.v.erase(r.v.begin());
        recs.push_back(std::move(r));
    }
    const std::string path = dir.file("out.FEM");
    test::write_kif(path, recs);
    int status = -99;
    expect_figures(formatted_file_census(path, kRules, status));
    EXPECT_EQ(status, 0);
    // A file that is not there: its status, and the rules' kinds covered
    // with 0.
    const OutputCensus none = formatted_file_census(dir.file("none.FEM"), kRules, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(none.total(AccountKind::kNodes), 0);
    EXPECT_TRUE(none.covers(AccountKind::kNodes));
}

}  // namespace
}  // namespace brx
