// The account of READ and WRITE PATRAN and INTERGRAPH: what a conversion
// read, carried and left out, printed at its end; a record left out that is
// not harmless fails the run (and is said with two stars), and so do a
// frame a node loses, a node number no node can have and a packet whose
// header promises more than its cards give. Messages said once per load are
// said for the first few and then counted.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "convert/patran/internal/census.h"
#include "convert/patran/internal/reader.h"
#include "resultdata/records.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

class PatranAccount : public PatranAccountedTest {
protected:
    // TEXT read with its account opened before and closed after, as the
    // READ command does; the verdict.
    AccountVerdict read_counted(const std::string& text, const ReadSettings& s, int& status) {
        open_account(s.kind == kPatranKind ? "READ PATRAN" : "READ INTERGRAPH", kHarmless);
        status = read_text(text, s);
        return close_account(status == 0);
    }
};

// Two nodes and a beam between them; CARDS added before the end packet.
std::string beam_model(const std::string& more = "", int nodes = 2) {
    Neutral n;
    n.title("beam").summary(nodes, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
    n.header(2, 1, 2, 2).card(element_card(2, 1, 0, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
    return n.text() + more + "99       0       0       1\n";
}

ReadSettings normal_case_1() {
    ReadSettings s;
    s.mapping.entry[1] = {1, interp::kNormal, 0, 2, {1, 1, 1}, 0};
    s.mapping.highest = 1;
    return s;
}

TEST_F(PatranAccount, ACleanReadBalancesAndLeavesTheRunAlone) {
    std::string f;
    layout::put_int(f, 0);
    Neutral loads;
    loads.header(7, 2, 1, 2).card(f + "100000").reals({5});
    int st = -1;
    EXPECT_EQ(read_counted(beam_model(loads.text()), normal_case_1(), st), AccountVerdict::kClean) << messages();
    EXPECT_EQ(st, 0);
    EXPECT_FALSE(command_loop_state().failed);
    const ConversionAccount& a = current_account();
    EXPECT_EQ(a.read_count(AccountKind::kNodes), 2);
    EXPECT_EQ(a.carried_count(AccountKind::kNodes), 2);
    ASSERT_NE(a.entry(AccountKind::kElements, "BAR"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kElements, "BAR")->carried, 1);
    ASSERT_NE(a.entry(AccountKind::kLoads, "node forces"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kLoads, "node forces")->carried, 1);
    EXPECT_TRUE(said("Account of READ PATRAN:")) << messages();
    EXPECT_TRUE(said("Everything READ PATRAN read was carried.")) << messages();
}

// The members of a named component are counted as read, carried (the
// nodes and elements its member records hold, which the census counts too)
// and left out (geometry, harmless); a WRITE counts the members of the
// named components it writes the same way, by the entities of packet 21.
// Before, the account said "members 0 carried" beside the member records
// written.
TEST_F(PatranAccount, MembersOfNamedComponentsAreCountedAsCarried) {
    Neutral set;
    set.header(21, 4, 8, 2).card("ENDS").ints({3, 9, 5, 1, 5, 2, 6, 1});
    int st = -1;
    EXPECT_EQ(read_counted(beam_model(set.text()), {}, st), AccountVerdict::kHarmlessLeftOut) << messages();
    EXPECT_EQ(st, 0);
    const AccountEntry* m = current_account().entry(AccountKind::kSets, "members");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->read, 4);
    EXPECT_EQ(m->carried, 3);
    EXPECT_EQ(m->left_out(), 1);
    EXPECT_TRUE(current_account().mismatches().empty());
    open_account("WRITE PATRAN", kHarmless);
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    const AccountEntry* w = current_account().entry(AccountKind::kSets, "members");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->read, 3);
    EXPECT_EQ(w->carried, 3);
    EXPECT_TRUE(current_account().mismatches().empty());  // the census rides the write
    EXPECT_EQ(close_account(true), AccountVerdict::kClean) << messages();
}

// Face loads on a beam cannot be carried: each is left out, the first few
// said in full, the rest counted; the account's last line says it with two
// stars and the run is marked failed. Before, each said one star and the
// run ended with 0 for some such loads, 1 for others.
TEST_F(PatranAccount, NeglectedLoadsFailTheRunWithTwoStarsAndAreSaidAFewTimes) {
    Neutral loads;
    for (int k = 0; k < 8; ++k) loads.header(6, 1, 1, 2).card(load_card(1, 1, 0, "001000", "11000000", 0)).reals({1});
    int st = -1;
    EXPECT_EQ(read_counted(beam_model(loads.text()), normal_case_1(), st), AccountVerdict::kLost) << messages();
    EXPECT_EQ(st, 0);  // the model is read; what it could not carry is counted
    EXPECT_TRUE(losses_listed());
    const std::string m = messages();
    EXPECT_EQ(brx::test::count(m, "element number        1 loadcase        1"), FewOfAKind::kSaid) << m;
    EXPECT_TRUE(said("more messages not shown, of the kind:")) << m;
    const AccountEntry* e = current_account().entry(AccountKind::kLoads, "surface loads");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->read, 8);
    EXPECT_EQ(e->left_out(), 8);
    EXPECT_TRUE(said("** READ PATRAN did not carry all it read")) << m;
}

// A load case the READ command OMITs is left out harmlessly: the run is not
// failed for it.
TEST_F(PatranAccount, OmittedLoadCasesAreHarmless) {
    std::string f;
    layout::put_int(f, 0);
    Neutral loads;
    loads.header(7, 2, 3, 2).card(f + "100000").reals({5});
    ReadSettings s = normal_case_1();
    s.mapping.entry[3] = {2, interp::kOmitted, 0, 0, {}, 0};
    s.mapping.highest = 3;
    int st = -1;
    EXPECT_EQ(read_counted(beam_model(loads.text()), s, st), AccountVerdict::kHarmlessLeftOut) << messages();
    EXPECT_FALSE(command_loop_state().failed);
}

// A node whose frame is of a type not translated keeps the global
// directions: its frame is lost, which fails the run (it ended with 0).
TEST_F(PatranAccount, ANodeThatLosesItsFrameFailsTheRun) {
    Neutral n;
    n.title("framed").summary(1, 0).node(1, 0, 0, 0, "000000", 6, 9);
    n.header(5, 9, 7, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    int st = -1;
    EXPECT_EQ(read_counted(n.end().text(), ReadSettings{}, st), AccountVerdict::kLost) << messages();
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(losses_listed());
    const AccountEntry* e = current_account().entry(AccountKind::kNodes, "frame references");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->left_out(), 1);
}

// Constraint flags are 0 or 1. A node card whose flags hold another digit
// is refused by name: the node is left free and the run fails. Before, the
// digit was stored as a boundary code of its own (9, which a later WRITE
// PATRAN refused; 3, linearly dependent with no dependency), exit 0.
TEST_F(PatranAccount, ConstraintFlagsOtherThanZeroAndOneAreRefused) {
    for (const char* flags : {"911111", "311111", "000020"}) {
        SCOPED_TRACE(flags);
        (void)CLOS73(1);
        open_working_file(std::string("N") + flags);
        Neutral n;
        n.title("t").summary(2, 1).node(1, 0, 0, 0, flags).node(2, 1, 0, 0, "111111");
        n.header(2, 1, 2, 2).card(element_card(2, 1, 0, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
        int st = -1;
        EXPECT_EQ(read_counted(n.end().text(), ReadSettings{}, st), AccountVerdict::kLost) << messages();
        EXPECT_EQ(st, 0);
        const auto bc = records("BNBCD");
        ASSERT_EQ(bc.size(), 2u);
        EXPECT_EQ(bc[0], (Record{9, 1, 6, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(bc[1], (Record{9, 2, 6, 4, 4, 4, 4, 4, 4}));  // a superelement analysis: fixed is 4
        EXPECT_TRUE(
            said(std::string("Constraint flags ") + flags + " of node number        1 are not six digits 0 or 1,"))
            << messages();
        const AccountEntry* e = current_account().entry(AccountKind::kNodes, "constraints");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->left_out(), 1);
        command_loop_state().failed = false;
    }
}

// What cannot be: a node numbered 0 or below, a constraint header whose
// term count is beyond what is taken (named in full, not as stars), a named
// component whose entity count is beyond its cards. Each refuses the file;
// the first and the last passed in silence.
TEST_F(PatranAccount, HeadersThatCannotBeAreRefusedAndNamed) {
    for (const int number : {0, -5}) {
        Neutral n;
        n.title("n").summary(1, 0).node(number, 0, 0, 0);
        EXPECT_EQ(read_text(n.end().text()), status::kInconsistent) << number;
        EXPECT_TRUE(said("cannot be a node number: it must be 1 or more")) << messages();
        EXPECT_TRUE(records("GNODE").empty());
    }
    {
        Neutral n;
        n.title("mpc").summary(2, 0).node(1, 0, 0, 0).node(2, 1, 0, 0);
        n.header(14, 1, 0, 502, 1000, 0).card("a").card("       1       1 0.000000000E+00");
        EXPECT_EQ(read_text(n.end().text()), status::kReadError);
        EXPECT_TRUE(said("Too many dependencies. NT =       1000, is greater than Max. = 100.")) << messages();
        EXPECT_FALSE(said("NT = ***")) << messages();
    }
    {
        // Three entities announced (IV 6), one card of one entity given.
        std::string text = beam_model();
        text.erase(text.rfind("99"));
        Neutral c;
        c.header(21, 1, 6, 2).card("deck").ints({5, 1});
        EXPECT_EQ(read_text(text + c.text() + "99       0       0       1\n"), status::kReadError) << messages();
        EXPECT_TRUE(said("Wrong number of data cards in packet 21")) << messages();
        EXPECT_TRUE(records("GSETMEMB").empty());
    }
}

// WRITE PATRAN of a model with surface loads and gravity, which no PATRAN
// packet carries: counted as left out, the run failed; the nodes, the beam
// and its line load carried.
TEST_F(PatranAccount, AWriteCountsWhatItsPacketsCannotCarry) {
    Neutral loads;
    loads.header(6, 1, 1, 2).card(load_card(0, 1, 0, "001000", "11000000", 0)).reals({3});
    ReadSettings s = normal_case_1();
    s.mapping.entry[2] = {2, interp::kGravity, -1, 0, {0, 0, -9.81f}, 0};
    s.mapping.highest = 2;
    ASSERT_EQ(read_text(beam_model(loads.text()), s), 0) << messages();
    ASSERT_EQ(records("BGRAV").size(), 1u);
    open_account("WRITE PATRAN", kHarmless);
    std::string text;
    const int st = write_text(text);
    EXPECT_EQ(close_account(st == 0), AccountVerdict::kLost) << messages();
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(losses_listed());
    const ConversionAccount& a = current_account();
    EXPECT_EQ(a.carried_count(AccountKind::kNodes), 2);
    ASSERT_NE(a.entry(AccountKind::kElements, "BEAS"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kElements, "BEAS")->carried, 1);
    ASSERT_NE(a.entry(AccountKind::kLoads, "gravity loads (BGRAV)"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kLoads, "gravity loads (BGRAV)")->left_out(), 1);
    EXPECT_EQ(a.unbalanced(), 0) << messages();
}

// Packet 8 holds the values of prescribed dofs only. A displacement value
// on a dof the working file does not prescribe (its boundary code changed
// after the READ, here to free) cannot be written: WRITE PATRAN says so
// and counts it; a value of 0 on a fixed dof loses nothing. Before, the
// value was dropped with exit 0.
TEST_F(PatranAccount, AWriteCountsDisplacementValuesOnDofsNotPrescribed) {
    struct Case {
        const char* what;
        float code;
        double value;
        long long left;
    };
    for (const Case& c : {Case{"free, 0.5", 0, 0.5, 1}, Case{"fixed, 0.5", 1, 0.5, 1}, Case{"fixed, 0", 1, 0, 0},
                          Case{"prescribed", 2, 0.5, 0}}) {
        SCOPED_TRACE(c.what);
        (void)CLOS73(1);
        open_working_file(std::string("D") + std::to_string(c.left) + std::to_string(static_cast<int>(c.code)) +
                          (c.value == 0 ? "z" : "v"));
        std::string f;
        layout::put_int(f, 0);
        Neutral loads;
        loads.header(8, 2, 1, 2).card(f + "110000").reals({c.value, 0.25});
        ASSERT_EQ(read_text(beam_model(loads.text()), normal_case_1()), 0) << messages();
        // Dof 1 of node 2 given another boundary code, as a later change
        // of the working file may give it.
        Record bc;
        for (const Record& r : records("BNBCD"))
            if (std::lround(r[1]) == 2) bc = r;
        ASSERT_GE(bc.size(), 4u);
        bc[3] = c.code;
        int maxnw = static_cast<int>(bc.size()), ierr = 0;
        const std::array<int, 1> ref = {2};
        PREM73("BNBCD", static_cast<int>(bc.size()), ref, 1, 1, bc, maxnw, ierr);
        ASSERT_EQ(ierr, 0);
        const std::size_t said_before = messages().size();
        open_account("WRITE PATRAN", kHarmless);
        std::string text;
        const int st = write_text(text);
        const AccountVerdict v = close_account(st == 0);
        EXPECT_EQ(st, 0);
        const AccountEntry* e =
            current_account().entry(AccountKind::kLoads, "node displacement values (BNDISPL), dofs not prescribed");
        EXPECT_EQ(e == nullptr ? 0 : e->left_out(), c.left) << messages();
        EXPECT_EQ(v == AccountVerdict::kLost, c.left > 0) << messages();
        EXPECT_EQ(losses_listed(), c.left > 0);
        EXPECT_FALSE(command_loop_state().failed);
        command_loop_state().conversions_with_losses = 0;
        command_loop_state().failed = false;
        EXPECT_EQ(messages().find("left out on degrees of freedom that are not prescribed.", said_before) !=
                      std::string::npos,
                  c.left > 0)
            << messages();
    }
}

// A displacement given in another frame than its node's: whole vectors are
// turned into the node's frame (nothing lost); a vector given on only some
// of its three dofs cannot be, and is counted as left out. Before, both
// were taken as in the node's frame with exit 0.
TEST_F(PatranAccount, ADisplacementInAnotherFrameIsTurnedOrCounted) {
    struct Case {
        const char* what;
        const char* flags;
        std::vector<double> values;
        std::vector<float> stored;  // dofs 1 to 3 in the node's frame
        long long left;
    };
    const Case cases[] = {
        {"whole translation", "111000", {1, 2, 3}, {2, -1, 3}, 0},
        {"one dof", "100000", {1}, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)CLOS73(1);
        open_working_file(std::string("F") + std::to_string(c.left));
        // Node 2 in Cartesian frame 3, turned 90 degrees about z: its x
        // along the global y, its y along the global -x.
        Neutral n;
        n.title("framed").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0, "000000", 6, 3);
        n.header(5, 3, 1, 4).reals({0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1});
        n.header(2, 1, 2, 2).card(element_card(2, 1, 0, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
        std::string f;
        layout::put_int(f, 0);
        n.header(8, 2, 1, 2).card(f + c.flags).reals(std::span<const double>(c.values));
        int st = -1;
        const AccountVerdict v = read_counted(n.end().text(), normal_case_1(), st);
        EXPECT_EQ(st, 0) << messages();
        const AccountEntry* e = current_account().entry(AccountKind::kLoads, "node displacements, frames");
        EXPECT_EQ(e == nullptr ? 0 : e->left_out(), c.left) << messages();
        EXPECT_EQ(v == AccountVerdict::kLost, c.left > 0) << messages();
        command_loop_state().failed = false;
        const auto d = records("BNDISPL");
        ASSERT_EQ(d.size(), 1u);
        ASSERT_GE(d[0].size(), 10u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(d[0][7 + k], c.stored[k], 1e-6) << k;
    }
}

// What an element card, a material or a node mass holds and the model
// cannot: each is counted, so that the READ fails for it, unless it loses
// nothing (a congruent element reference: the element's own cards are
// whole). Before, each was said with one or two stars and the run ended
// with 0.
TEST_F(PatranAccount, WhatACardHoldsAndTheModelCannotIsCounted) {
    const auto two_nodes = [] {
        Neutral n;
        n.title("t").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
        return n;
    };
    const auto quad = [](std::initializer_list<double> orient) {
        Neutral n;
        n.title("t").summary(4, 1).node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 1, 1, 0).node(4, 0, 1, 0);
        n.header(2, 7, 4, 2).card(element_card(4, 1, 0, std::span<const double>(orient.begin(), orient.size())));
        return n.ints({1, 2, 3, 4});
    };
    std::string congruent;
    for (int v : {2, 1, 0, 5}) layout::put_int(congruent, v);
    for (double v : {0.0, 1.0, 0.0}) layout::put_real(congruent, v);
    struct Case {
        const char* what;
        std::string text;
        bool intergraph;
        AccountKind kind;
        const char* label;
        AccountVerdict verdict;
    };
    std::vector<Case> cases;
    {
        Neutral n = two_nodes();
        n.header(2, 1, 2, 2).card(element_card(2, 1, 0, std::array<double, 3>{0, 1, 0})).ints({1, 2, 120000, 0});
        cases.push_back({"a pin flag that is not 0 and 1 digits", n.end().text(), false, AccountKind::kElements,
                         "element end releases", AccountVerdict::kLost});
    }
    {
        Neutral n = two_nodes();
        n.header(2, 1, 2, 3, 3).card(element_card(2, 1, 0, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
        n.reals({0.1, 0.2, 0.3});
        cases.push_back({"three offsets of a bar of two nodes", n.end().text(), false, AccountKind::kElements,
                         "element offsets", AccountVerdict::kLost});
    }
    cases.push_back({"an orientation of a shell", quad({0, 0, 1}).end().text(), false, AccountKind::kElements,
                     "element orientations", AccountVerdict::kLost});
    {
        Neutral n = quad({});
        n.material(1, 0, std::vector<double>(96, 0.0));
        cases.push_back({"a material of type 0", n.end().text(), false, AccountKind::kMaterials, "material types",
                         AccountVerdict::kLost});
    }
    {
        Neutral n = two_nodes();
        n.header(2, 1, 2, 2).card(congruent).ints({1, 2, 0, 0});
        cases.push_back({"a congruent element", n.end().text(), false, AccountKind::kElements,
                         "congruent element references", AccountVerdict::kHarmlessLeftOut});
    }
    {
        Neutral n;
        n.title("t").summary(1, 0).node(1, 0, 0, 0);
        n.header(92, 0, 1, 3).reals({5, 5, 5, 0, 0}).reals({0, 0, 0, 0}).reals({0.5, 0, 0});
        cases.push_back({"a node mass with an offset", n.end().text(), true, AccountKind::kProperties,
                         "node mass offsets", AccountVerdict::kLost});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)CLOS73(1);
        open_working_file(std::string("C") + std::to_string(&c - cases.data()));
        ReadSettings s;
        if (c.intergraph) s.kind = kIntergraphKind;
        int st = -1;
        EXPECT_EQ(read_counted(c.text, s, st), c.verdict) << messages();
        EXPECT_EQ(st, 0) << messages();
        const AccountEntry* e = current_account().entry(c.kind, c.label);
        ASSERT_NE(e, nullptr) << messages();
        EXPECT_EQ(e->left_out(), 1);
        EXPECT_EQ(losses_listed(), c.verdict == AccountVerdict::kLost);
        EXPECT_FALSE(command_loop_state().failed);
        command_loop_state().conversions_with_losses = 0;
        command_loop_state().failed = false;
    }
}

}  // namespace
}  // namespace brx::patran::test
