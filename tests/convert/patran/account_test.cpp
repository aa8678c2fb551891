// The account of READ and WRITE PATRAN and INTERGRAPH: what a conversion
// read, carried and left out, printed at its end; a record left out that is
// not harmless fails the run (and is said with two stars), and so do a
// frame a node loses, a node number no node can have and a packet whose
// header promises more than its cards give. Messages said once per load are
// said for the first few and then counted.
#include <gtest/gtest.h>

#include <string>

#include "convert/patran/internal/reader.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

class PatranAccount : public PatranTest {
protected:
    void SetUp() override {
        PatranTest::SetUp();
        command_loop_state().failed = false;
    }
    void TearDown() override {
        command_loop_state().failed = false;
        command_loop_state().conversions_failed = 0;
        PatranTest::TearDown();
    }
    // TEXT read with its account opened before and closed after, as the
    // READ command does; the verdict.
    AccountVerdict read_counted(const std::string& text, const ReadSettings& s, int& status) {
        open_account(s.kind == kPatranKind ? "READ PATRAN" : "READ INTERGRAPH");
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
    EXPECT_TRUE(command_loop_state().failed);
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
    EXPECT_TRUE(command_loop_state().failed);
    const AccountEntry* e = current_account().entry(AccountKind::kNodes, "frame references");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->left_out(), 1);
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
    open_account("WRITE PATRAN");
    std::string text;
    const int st = write_text(text);
    EXPECT_EQ(close_account(st == 0), AccountVerdict::kLost) << messages();
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(command_loop_state().failed);
    const ConversionAccount& a = current_account();
    EXPECT_EQ(a.carried_count(AccountKind::kNodes), 2);
    ASSERT_NE(a.entry(AccountKind::kElements, "BEAS"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kElements, "BEAS")->carried, 1);
    ASSERT_NE(a.entry(AccountKind::kLoads, "gravity loads (BGRAV)"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kLoads, "gravity loads (BGRAV)")->left_out(), 1);
    EXPECT_EQ(a.unbalanced(), 0) << messages();
}

}  // namespace
}  // namespace brx::patran::test
