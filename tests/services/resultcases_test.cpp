// Result-case selection on a small working file made here: the attribute
// prompt, the selection dialogue with its ranges and refusals, the resolution
// against RDRESREF records with a gap and repeated occurrences, the query and
// the record counts.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "datastore/datastore.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/resultcases.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/support/working_file.h"

namespace brx {
namespace {

struct Attr {
    int kind, number;
    float value;
};

// RDRESREF of internal number K: run, external number, attribute triples.
std::vector<float> rdresref(int k, int run, int ext, std::vector<Attr> attrs = {}, int atype = 0) {
    std::vector<float> v = {
        0, static_cast<float>(k),           static_cast<float>(run), static_cast<float>(ext), static_cast<float>(atype),
        0, static_cast<float>(attrs.size())};
    for (const Attr& a : attrs) {
        v.push_back(static_cast<float>(a.kind));
        v.push_back(static_cast<float>(a.number));
        v.push_back(a.value);
    }
    v[0] = static_cast<float>(v.size());
    return v;
}

class ResultCases : public ::testing::Test {
protected:
    // A session typing TYPED, a fresh working file and the list.
    void begin(const std::string& typed) {
        reset_services();
        reset_resultdata();
        reset_datastore();
        session.reset();
        session = std::make_unique<test::CommandSession>(typed, false);
        ASSERT_NO_FATAL_FAILURE(test::start_data_store());
        set_dhs_print_unit(6);
        ASSERT_NO_FATAL_FAILURE(test::open_new_working_file(dir, "R1"));
        int istat = -99;
        ASCR73("KIFMEN", "SELECTED RESULTCASES", list, istat);
        ASSERT_EQ(istat, 0);
        int ip = 1;
        const std::array<std::int32_t, 1> none{-1};
        NCDW73(list, ip, 1, none);
    }
    void TearDown() override {
        reset_services();
        reset_resultdata();
        reset_datastore();
        session.reset();
    }
    void put(const std::vector<float>& v) {
        int maxnw = static_cast<int>(v.size()), ierr = -99;
        PRES73("RDRESREF", static_cast<int>(v.size()), v, maxnw, ierr);
        ASSERT_EQ(ierr, 0);
    }
    // Internal numbers 1..6 with number 4 missing.
    void model() {
        put(rdresref(1, 1, 10));
        put(rdresref(2, 1, 20, {{5, 1, 0.5f}, {1, 7, 2.5f}}));
        put(rdresref(3, 1, 20, {{5, 2, 1.5f}}));
        put(rdresref(5, 2, 10));
        put(rdresref(6, 1, 30, {{5, 3, 3.5f}}));
    }
    int found(int ires) {
        int f = -99;
        STOINT(list, ires, f);
        return f;
    }
    std::string screen() { return session->screen(); }

    test::TempDir dir;
    std::unique_ptr<test::CommandSession> session;
    int list = 0;
};

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST_F(ResultCases, AttributePromptAnswers) {
    struct Case {
        const char* typed;
        int kind_in, number_in;
        int kind, number;
    };
    const Case cases[] = {
        {"WAVE-D 3\n", 0, 0, 5, 3},
        {"EXI 4\n", 0, 0, 7, 4},  // the second spelling of kind 7
        {"EXC 9\n", 0, 0, 7, 9},
        {"ALL\n", 5, 3, 0, 0},
        {"GROUP\n", 0, 0, -2, 0},
        {"7\n", 5, 3, 5, 7},  // a number keeps the entry kind
        {"COMPONENT 2\n", 0, 0, 11, 2},
        {"HEIGHT-EXP 1\n", 0, 0, 15, 1},
        {"TIME-INSTANT-NUMBER\n\n", 2, 6, 2, 6},  // the defaults
    };
    for (const Case& c : cases) {
        begin(c.typed);
        int kind = c.kind_in, number = c.number_in;
        RESATT("OCCURRENCE", kind, number);
        EXPECT_EQ(kind, c.kind) << c.typed;
        EXPECT_EQ(number, c.number) << c.typed;
    }
    // The number of kind 7 is asked under its proper spelling.
    begin("EXI\n4\n");
    int kind = 0, number = 0;
    RESATT("OCCURRENCE", kind, number);
    EXPECT_TRUE(has(screen(), "EXCITATION-FREQUENCY-NUMBER")) << screen();
}

TEST_F(ResultCases, AttributeTexts) {
    ASSERT_EQ(attribute_kinds().size(), 20u);
    EXPECT_EQ(attribute_listing_text(10), "Loadcase value");
    EXPECT_EQ(attribute_selection_text(10), "Loadcase number");
    EXPECT_EQ(attribute_listing_text(20), "Wind length factor");
    EXPECT_EQ(attribute_selection_text(13), "Wind direction");  // no text of its own
    EXPECT_EQ(attribute_listing_text(21), "Attribute kind 21");
    EXPECT_EQ(occurrence_code(5, 3), 5000003);
    EXPECT_EQ(occurrence_code(0, 3), 3);
    for (const AttributeKind& k : attribute_kinds()) {
        EXPECT_LE(k.listing.size(), 25u);
        EXPECT_LE(k.selection.size(), 20u);
        EXPECT_EQ(k.keyword.empty(), k.kind > 15);
    }
}

using Entries = std::vector<std::array<int, 3>>;
Entries stored(int list) {
    Entries out;
    for (const SelectedResultCase& e : selected_result_cases(list)) out.push_back({e.result_case, e.occurrence, e.run});
    return out;
}

TEST_F(ResultCases, SelectionDialogueStoresEntries) {
    struct Case {
        const char* typed;
        Entries entries;
    };
    const Case cases[] = {
        {"5 ALL ALL END\n", {{5, -1, -1}}},
        {"GROUP 5 1 -2 ALL ALL END\n", {{5, -1, -1}, {3, -1, -1}, {1, -1, -1}}},
        {"GROUP 1 5 -1 ALL ALL END\n", {}},
        {"20 WAVE-D 3 ALL END\n", {{20, 5000003, -1}}},
        {"20 3 2 END\n", {{20, 3, 2}}},
        {"20 GROUP 1 5 2 0 END\n", {{20, 1, -1}, {20, 3, -1}, {20, 5, -1}}},
        {"10 ALL ALL 20 ALL 4 END\n", {{10, -1, -1}, {20, -1, 4}}},
        // A zero increment is refused and asked again.
        {"GROUP 1 3 0\n2 ALL ALL END\n", {{1, -1, -1}, {3, -1, -1}}},
        // Non-positive result case and negative run are asked again.
        {"0\n7 ALL -3\n1 END\n", {{7, -1, 1}}},
    };
    for (const Case& c : cases) {
        begin(c.typed);
        int istat = -99;
        SELRES(list, istat);
        EXPECT_EQ(stored(list), c.entries) << c.typed << screen();
    }
    begin("GROUP 1 3 0\n2 ALL ALL END\n");
    int istat = 0;
    SELRES(list, istat);
    EXPECT_TRUE(has(screen(), "ZERO VALUE UNSUITABLE, PLEASE RESPECIFY.")) << screen();
    EXPECT_TRUE(command_loop_state().failed);
    begin("0\n7 ALL -3\n1 END\n");
    SELRES(list, istat);
    EXPECT_EQ(test::count(screen(), "ILLEGAL (NON-POSITIVE) VALUE :"), 2) << screen();
    begin("GROUP 5 6 1 ALL ALL END\n");
    SELRES(list, istat);
    EXPECT_TRUE(has(screen(), "Selection  2 Resultcase    6 Occurrence        0  Run   -1")) << screen();
}

TEST_F(ResultCases, AllStoresNoEntryAndSelectsEverything) {
    begin("5 ALL ALL ALL ALL ALL\n");
    int istat = -99;
    SELRES(list, istat);
    EXPECT_TRUE(stored(list).empty());
    int ip = 1;
    std::array<std::int32_t, 1> w{};
    NCDR73(list, ip, 1, w);
    EXPECT_EQ(w[0], -1);
    for (int ires : {1, 2, 99}) EXPECT_EQ(found(ires), 1);
}

TEST_F(ResultCases, ResolutionAgainstTheWorkingFile) {
    // A typed number keeps the attribute kind of the round before: the bare
    // number comes before the wave direction.
    begin("10 ALL ALL 20 7 ALL 20 WAVE-D 2 ALL 30 ALL 1 END\n");
    model();
    int istat = -99;
    SELRES(list, istat);
    EXPECT_EQ(istat, 0);
    const std::vector<SelectedResultCase> e = selected_result_cases(list);
    ASSERT_EQ(e.size(), 5u) << screen();
    EXPECT_EQ(e[1].occurrence, 7);
    EXPECT_EQ(e[2].occurrence, 5000002);
    EXPECT_EQ(e[0].ires, 1);  // 10, any run: the first record
    EXPECT_EQ(e[1].ires, 2);  // the bare number 7 matches kind 1, number 7
    EXPECT_EQ(e[2].ires, 3);  // 20 through its wave direction 2
    EXPECT_EQ(e[3].ires, 6);  // behind the gap at 4
    // 10 of run 2 is a second record of the first selection: appended, resolved.
    EXPECT_EQ(e[4].result_case, 10);
    EXPECT_EQ(e[4].run, 2);
    EXPECT_EQ(e[4].ires, 5);
    EXPECT_TRUE(has(screen(), "\"SELINT\" ISERES     10 IERES     10 IRES      5")) << screen();
    for (int ires : {1, 2, 3, 5, 6}) EXPECT_EQ(found(ires), 1) << ires;
    EXPECT_EQ(found(4), 0);
    EXPECT_FALSE(command_loop_state().failed);
}

TEST_F(ResultCases, SecondMatchThroughAnAttributeIsReported) {
    begin("20 WAVE-D 1 ALL END\n");
    model();
    put(rdresref(7, 1, 20, {{5, 1, 9.0f}}));
    int istat = -99;
    SELRES(list, istat);
    const std::vector<SelectedResultCase> e = selected_result_cases(list);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].ires, 2);
    EXPECT_EQ(e[1].ires, 7);
    EXPECT_TRUE(has(screen(), "Result Selection is not unique:")) << screen();
    EXPECT_TRUE(has(screen(), "Wave direction no.        1 Run    1 is also selected. (IRES      7)")) << screen();
}

TEST_F(ResultCases, UnknownResultCaseIsReported) {
    begin("99 ALL ALL 10 ALL 7 END\n");
    model();
    int istat = -99;
    SELRES(list, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_TRUE(has(screen(), "Resultcase     99 Occurrence       -1 Run   -1 not found.")) << screen();
    EXPECT_TRUE(has(screen(), "Resultcase     10 Occurrence       -1 Run    7 not found.")) << screen();
    EXPECT_TRUE(command_loop_state().failed);
    EXPECT_EQ(found(1), 0);
}

TEST_F(ResultCases, NoResultCasesGivesNoOverview) {
    begin("10 ALL ALL END\n");
    // A sequential input file: nothing to count.
    int in = 41, out = 1, ierr = 0;
    SRES73(in, "FORMATTED", out, "KULMEX", 0, ierr);
    int istat = 0;
    SELRES(list, istat);
    EXPECT_NE(istat, 0);
    EXPECT_TRUE(has(screen(), "Results overview not available.")) << screen();
    EXPECT_EQ(selected_result_cases(list).at(0).ires, -1);
}

TEST_F(ResultCases, RecordCountsFollowTheData) {
    begin("");
    model();
    int nrec = -1, highest = -1, istat = -99;
    RECNUM("RDRESREF", nrec, highest, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(nrec, 5);
    EXPECT_EQ(highest, 6);
    // A record added later is counted: the data changed.
    put(rdresref(8, 1, 40));
    RECNUM("RDRESREF", nrec, highest, istat);
    EXPECT_EQ(nrec, 6);
    EXPECT_EQ(highest, 8);
    // A name without records counts none.
    RECNUM("GNODE", nrec, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(nrec, 0);
    RECNUM("RESET", nrec, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(nrec, 0);
    RECNUM("RDRESREF", nrec, istat);
    EXPECT_EQ(nrec, 6);
    // Another input file: its own count, then the first file's again.
    FixedText st(8, "NEW");
    OPEN73(2, dir.path().string() + "/", "R2", ".KIN", st);
    ASSERT_EQ(st.trimmed(), "EMPTY");
    int two = 2, one = 1, ierr = 0;
    SRES73(two, "KULMEX", two, "KULMEX", 0, ierr);
    RECNUM("RDRESREF", nrec, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(nrec, 0);
    SRES73(one, "KULMEX", one, "KULMEX", 0, ierr);
    RECNUM("RDRESREF", nrec, istat);
    EXPECT_EQ(nrec, 6);
}

}  // namespace
}  // namespace brx
