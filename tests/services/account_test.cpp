// The account of a conversion: how counts balance, which verdict follows
// from them, the lines it prints and the run's failure mark it sets.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

// Fills conversion accounts by hand with counts per kind and label, then checks the verdict, the
// number lost and the printed lines. Most tests use an account of their own, which needs no
// running command. The tests that call open_account and close_account work on the shared current
// account, and closing it prints the account and updates the counters and failure mark in the
// command loop state. The services are therefore reset before and after each test.
class Account : public ::testing::Test {
protected:
    void SetUp() override { reset_services(); }
    void TearDown() override { reset_services(); }
};

// Ends each line with a newline, so one search can match a text that runs over several printed
// lines.
std::string joined(const std::vector<std::string>& ls) {
    std::string s;
    for (const std::string& l : ls) s += l + "\n";
    return s;
}

// The written list of what the conversions of these tests leave out
// harmlessly.
constexpr std::array<HarmlessItem, 1> kList = {{{"used by no element", "nothing refers to it"}}};

TEST_F(Account, VerdictFollowsTheCounts) {
    using K = AccountKind;
    // The verdict and the number lost are checked apart, since an account can be lost with no item
    // counted as lost. The fill functions capture nothing, which lets them be stored as plain
    // function pointers.
    struct Row {
        const char* what;
        void (*fill)(ConversionAccount&);
        AccountVerdict verdict;
        long long lost;
    };
    const Row rows[] = {
        {"all carried",
         [](ConversionAccount& a) {
             a.read(K::kNodes, "", 4);
             a.carried(K::kNodes, "", 4);
         },
         AccountVerdict::kClean, 0},
        {"harmless left out",
         [](ConversionAccount& a) {
             // Four read are balanced by three carried and one left out for a reason on the list,
             // so nothing is lost, yet the verdict still differs from a clean one.
             a.read(K::kNodes, "", 4);
             a.carried(K::kNodes, "", 3);
             a.left_out(K::kNodes, "", "used by no element", 1, Harm::kHarmless);
         },
         AccountVerdict::kHarmlessLeftOut, 0},
        {"lost",
         [](ConversionAccount& a) {
             a.read(K::kElements, "SOLID185", 2);
             a.left_out(K::kElements, "SOLID185", "not translated", 2);
         },
         AccountVerdict::kLost, 2},
        {"read and dropped without a word",
         [](ConversionAccount& a) {
             // Three read less one carried leaves two without any entry; they count as lost just
             // like items left out with a reason.
             a.read(K::kElements, "BEAM188", 3);
             a.carried(K::kElements, "BEAM188", 1);
         },
         AccountVerdict::kLost, 2},
        {"more carried than read",
         [](ConversionAccount& a) {
             // One read against two carried does not balance, so the verdict is lost, but the
             // surplus does not turn into a negative number of lost items.
             a.read(K::kLoads, "F", 1);
             a.carried(K::kLoads, "F", 2);
         },
         AccountVerdict::kLost, 0},
        {"carried without a read count", [](ConversionAccount& a) { a.carried(K::kCards, "title", 1); },
         AccountVerdict::kClean, 0},
        {"stopped early",
         [](ConversionAccount& a) {
             // The counts balance at one each; the early stop alone makes the verdict lost,
             // because what came after it was never counted.
             a.read(K::kNodes, "", 1);
             a.carried(K::kNodes, "", 1);
             a.stopped("line 7: a row that does not read");
         },
         AccountVerdict::kLost, 0},
    };
    for (const Row& r : rows) {
        ConversionAccount a("READ TEST", kList);
        r.fill(a);
        EXPECT_EQ(a.verdict(), r.verdict) << r.what;
        EXPECT_EQ(a.lost(), r.lost) << r.what;
    }
}

// Loads are entered first but listed last, because entries are ordered by kind. Within a kind the
// labels keep the order in which they were first met: SHELL181 stays before BEAM188.
TEST_F(Account, EntriesKeepKindOrderAndSumReasons) {
    ConversionAccount a("WRITE TEST");
    a.read(AccountKind::kLoads, "F", 2);
    a.read(AccountKind::kNodes, "", 5);
    a.read(AccountKind::kElements, "SHELL181", 1);
    a.read(AccountKind::kElements, "BEAM188", 1);
    a.left_out(AccountKind::kLoads, "F", "a second value", 1);
    // The same reason given again adds to the existing item, so one reason with a count of 2
    // remains instead of two reasons.
    a.left_out(AccountKind::kLoads, "F", "a second value", 1);
    a.left_out(AccountKind::kLoads, "F", "no count", 0);  // nothing left out: no reason kept
    std::vector<std::string> order;
    for (const AccountEntry& e : a.entries()) order.push_back(std::string(account_kind_name(e.kind)) + e.label);
    EXPECT_EQ(order, (std::vector<std::string>{"nodes", "elementsSHELL181", "elementsBEAM188", "loadsF"}));
    const AccountEntry* f = a.entry(AccountKind::kLoads, "F");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->left.size(), 1u);
    EXPECT_EQ(f->left[0].count, 2);
    EXPECT_EQ(f->unaccounted(), 0);
    // The count for a kind is the sum over its labels, here one SHELL181 and one BEAM188.
    EXPECT_EQ(a.read_count(AccountKind::kElements), 2);
    EXPECT_EQ(a.left_out_count(AccountKind::kLoads), 2);
    // Asking for an entry that was never made gives a null pointer, so callers must test the
    // result before using it.
    EXPECT_EQ(a.entry(AccountKind::kSets, ""), nullptr);
}

TEST_F(Account, LinesNameEveryCountAndReason) {
    ConversionAccount a("READ ANSYS", kList);
    // Seven read, two carried and four left out leave one item, which must show on a line of its
    // own as not accounted for.
    a.read(AccountKind::kElements, "ANSYS type 185", 7);
    a.carried(AccountKind::kElements, "ANSYS type 185", 2);
    a.left_out(AccountKind::kElements, "ANSYS type 185",
               "not translated: the type has no KARVO element, and this reason is long enough to wrap onto a "
               "second line",
               4);
    // Nodes have no read count here, so their read column must show a dash and not a zero.
    a.left_out(AccountKind::kNodes, "", "used by no element", 3, Harm::kHarmless);
    a.carried(AccountKind::kCards, "$$ title", 1);  // a label from a file: no field
    a.stopped("line 12: an EBLOCK row whose first field does not read");
    const std::vector<std::string> ls = a.lines();
    const std::string text = joined(ls);
    // No line may be longer than 74 characters; the long reason above has to be wrapped to keep
    // within this.
    for (const std::string& l : ls) EXPECT_LE(l.size(), 74u) << l;
    EXPECT_NE(text.find("Account of READ ANSYS:"), std::string::npos) << text;
    EXPECT_NE(text.find("  elements, ANSYS type 185                         7         2         4"), std::string::npos)
        << text;
    EXPECT_NE(text.find("      4 left out: not translated: the type has no KARVO element"), std::string::npos) << text;
    EXPECT_NE(text.find("      1 not accounted for"), std::string::npos) << text;
    EXPECT_NE(text.find("  nodes                                            -         0         3"), std::string::npos)
        << text;
    EXPECT_NE(text.find("      3 left out (harmless): used by no element"), std::string::npos) << text;
    EXPECT_NE(text.find("  cards, $$ title"), std::string::npos) << text;
    EXPECT_NE(text.find("  Stopped early: line 12: an EBLOCK row"), std::string::npos) << text;
}

// Harmless only by the written list; a value of nothing to carry is
// neither lost nor harmless.
TEST_F(Account, HarmlessOnlyByTheListAndNothingToCarryApart) {
    ConversionAccount a("READ TEST", kList);
    // Three read are one carried and two with nothing to carry, which balances: the verdict stays
    // clean although only one item reached the output.
    a.read(AccountKind::kLoads, "F", 3);
    a.carried(AccountKind::kLoads, "F", 1);
    a.nothing_to_carry(AccountKind::kLoads, "F", "zero", 2);
    EXPECT_EQ(a.verdict(), AccountVerdict::kClean);
    EXPECT_EQ(a.nothing_carried(), 2);
    EXPECT_EQ(a.lost(), 0);
    a.read(AccountKind::kNodes, "", 1);
    a.left_out(AccountKind::kNodes, "", "used by no element", 1, Harm::kHarmless);
    EXPECT_EQ(a.verdict(), AccountVerdict::kHarmlessLeftOut);
    a.read(AccountKind::kNodes, "", 1);
    // The caller says harmless, but this reason is not on the list, so the item counts as lost and
    // is printed without the harmless mark. The listed reason before it keeps its mark.
    a.left_out(AccountKind::kNodes, "", "not wanted, the path thinks", 1, Harm::kHarmless);
    EXPECT_EQ(a.verdict(), AccountVerdict::kLost);
    EXPECT_EQ(a.lost(), 1);
    const std::string text = joined(a.lines());
    EXPECT_NE(text.find("      2 nothing to carry: zero"), std::string::npos) << text;
    EXPECT_NE(text.find("      1 left out (harmless): used by no element"), std::string::npos) << text;
    EXPECT_NE(text.find("      1 left out: not wanted, the path thinks"), std::string::npos) << text;
    // An account without a list has nothing harmless.
    ConversionAccount bare("READ TEST");
    bare.read(AccountKind::kNodes, "", 1);
    bare.left_out(AccountKind::kNodes, "", "used by no element", 1, Harm::kHarmless);
    EXPECT_EQ(bare.verdict(), AccountVerdict::kLost);
}

// What the file declares and the reader did not meet is lost: a file cut
// between two blocks shows its loss.
TEST_F(Account, ItemsDeclaredAndNotReadAreLost) {
    ConversionAccount a("READ TEST", kList);
    a.declared(AccountKind::kNodes, "", 100);
    // Repeated declarations add up: 105 nodes declared and 100 read lose 5, and the 7 elements
    // never met bring the total to 12.
    a.declared(AccountKind::kNodes, "", 5);
    a.read(AccountKind::kNodes, "", 100);
    a.carried(AccountKind::kNodes, "", 100);
    a.declared(AccountKind::kElements, "", 7);  // none met: the block is missing
    EXPECT_EQ(a.lost(), 12);
    EXPECT_EQ(a.verdict(), AccountVerdict::kLost);
    const std::string text = joined(a.lines());
    EXPECT_NE(text.find("      5 declared by the file (105 in all) and not read"), std::string::npos) << text;
    EXPECT_NE(text.find("      7 declared by the file (7 in all) and not read"), std::string::npos) << text;
    // More read than declared (items outside the declared blocks) loses nothing.
    ConversionAccount b("READ TEST");
    b.declared(AccountKind::kNodes, "", 2);
    b.read(AccountKind::kNodes, "", 3);
    b.carried(AccountKind::kNodes, "", 3);
    EXPECT_EQ(b.verdict(), AccountVerdict::kClean);
}

// The carried figures against what the output holds: by label where the
// census names one, by kind otherwise; a kind the census covers has its
// line, with zeros when nothing of it was met.
TEST_F(Account, CarriedFiguresAreCheckedAgainstTheOutput) {
    ConversionAccount a("WRITE TEST", kList);
    // Sets get their line here without a count, while materials get theirs only from the census
    // below; both must print as zeros.
    a.line(AccountKind::kSets, "");
    a.read(AccountKind::kElements, "BEAM188", 3);
    a.carried(AccountKind::kElements, "BEAM188", 3);
    a.read(AccountKind::kLoads, "F", 4);
    a.carried(AccountKind::kLoads, "F", 4);
    a.read(AccountKind::kLoads, "D", 2);
    a.carried(AccountKind::kLoads, "D", 2);
    OutputCensus ok;
    // The empty label stands for the whole kind, so this 3 is compared with all elements carried,
    // whatever their label. The loads below are compared label by label.
    ok.add(AccountKind::kElements, "", 3);
    ok.add(AccountKind::kLoads, "F", 4);
    ok.add(AccountKind::kLoads, "D", 2);
    ok.add(AccountKind::kMaterials, "", 0);
    ok.add(AccountKind::kSets, "", 0);
    a.written(ok);
    EXPECT_TRUE(a.mismatches().empty());
    EXPECT_EQ(a.verdict(), AccountVerdict::kClean);
    std::string text = joined(a.lines());
    EXPECT_NE(text.find("  materials                                        0         0         0"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  sets                                             0         0         0"), std::string::npos)
        << text;

    // Elements and F are each one short while D agrees, so exactly two mismatches are expected.
    OutputCensus short_of;
    short_of.add(AccountKind::kElements, "", 2);
    short_of.add(AccountKind::kLoads, "F", 3);
    short_of.add(AccountKind::kLoads, "D", 2);
    // A new census replaces the result of the one before: the account that matched above now has
    // mismatches, and the next call leaves just one.
    a.written(short_of);
    ASSERT_EQ(a.mismatches().size(), 2u);
    EXPECT_EQ(a.verdict(), AccountVerdict::kLost);
    text = joined(a.lines());
    EXPECT_NE(text.find("  The account does not match what was written:\n"
                        "      elements: carried 3, written 2\n"
                        "      loads, F: carried 4, written 3\n"),
              std::string::npos)
        << text;
    // A label the census does not name shows in the kind's total.
    OutputCensus other;
    // Both known loads agree again, and ACEL, written once but never carried, is the one mismatch.
    // Elements are not in this census, so their carried count is not compared.
    other.add(AccountKind::kLoads, "F", 4);
    other.add(AccountKind::kLoads, "D", 2);
    other.add(AccountKind::kLoads, "ACEL", 1);
    a.written(other);
    ASSERT_EQ(a.mismatches().size(), 1u);
    EXPECT_EQ(a.mismatches()[0].label, "ACEL");
    EXPECT_EQ(a.mismatches()[0].written, 1);

    test::CommandSession s("");
    reset_services();
    // The reference is to the current account, the same one that close_account judges and prints
    // below, so the counts entered here decide its result.
    ConversionAccount& c = open_account("WRITE TEST", kList);
    c.read(AccountKind::kNodes, "", 2);
    c.carried(AccountKind::kNodes, "", 2);
    OutputCensus one;
    one.add(AccountKind::kNodes, "", 1);
    c.written(one);
    // The conversion reports that it completed, but two nodes carried against one written still
    // mark the run as failed.
    EXPECT_EQ(close_account(true), AccountVerdict::kLost);
    EXPECT_TRUE(command_loop_state().failed);
    EXPECT_NE(s.screen().find("WRITE TEST failed: its account does not match what it wrote."), std::string::npos)
        << s.screen();
}

// A conversion that completed and lists every item it lost, each with its
// reason, is counted apart (conversions_with_losses) and leaves the run
// unmarked, so that a batch run tells it from a failure; one that did not
// complete, stopped early, or lost items it does not account for marks the
// run failed. Before, each of them marked the run failed alike.
TEST_F(Account, CloseMarksTheRunByTheVerdict) {
    // The ways an account can end: balanced, one item short with a reason, one item short without
    // a reason, and balanced but stopped early.
    enum class Loss { kNone, kListed, kUnaccounted, kStop };
    struct Row {
        bool completed;
        Loss loss;
        bool failed, with_losses;
        const char* line;
    };
    const Row rows[] = {
        {true, Loss::kNone, false, false, "Everything READ X read was carried."},
        {true, Loss::kListed, false, true, "** READ X did not carry all it read: 1 item left out is not harmless."},
        {false, Loss::kNone, true, false, "** READ X did not complete"},
        {false, Loss::kListed, true, false, "** READ X did not complete"},
        {true, Loss::kUnaccounted, true, false, "1 not accounted for: neither carried nor left out"},
        {true, Loss::kStop, true, false, "** READ X stopped early: the conversion failed."},
    };
    for (const Row& r : rows) {
        test::CommandSession s("");
        reset_services();
        ConversionAccount& a = open_account("READ X");
        a.read(AccountKind::kNodes, "", 2);
        // The balanced and the stopped rows carry both nodes; the other two carry one, and only
        // the listed row then gives a reason for the missing node.
        a.carried(AccountKind::kNodes, "", r.loss == Loss::kNone || r.loss == Loss::kStop ? 2 : 1);
        // Called without a count or a harm, this books one item that is not harmless, as the
        // expected message says.
        if (r.loss == Loss::kListed) a.left_out(AccountKind::kNodes, "", "a bad coordinate");
        if (r.loss == Loss::kStop) a.stopped("line 3: a row that does not read");
        const AccountVerdict v = close_account(r.completed);
        // The verdict is lost in both cases, whether the run is marked failed or the losses are
        // only counted apart; only the balanced and completed row is neither.
        const bool lost = r.failed || r.with_losses;
        EXPECT_EQ(v == AccountVerdict::kLost, lost) << r.line;
        EXPECT_EQ(command_loop_state().failed, r.failed) << r.line;
        // This counter goes up for each lost verdict, also where the run stays unmarked, so it
        // cannot be used in place of the failure mark.
        EXPECT_EQ(command_loop_state().conversions_failed, lost ? 1 : 0) << r.line;
        EXPECT_EQ(command_loop_state().conversions_with_losses, r.with_losses ? 1 : 0) << r.line;
        // Whether the losses are listed depends on the account alone: it also holds in the row
        // that did not complete, where the run is marked failed.
        EXPECT_EQ(a.losses_listed(), r.loss == Loss::kListed) << r.line;
        EXPECT_NE(s.screen().find("Account of READ X:"), std::string::npos) << s.screen();
        EXPECT_NE(s.screen().find(r.line), std::string::npos) << s.screen();
    }
    // A new account starts empty; the reset empties it too.
    open_account("WRITE Y").read(AccountKind::kSets, "", 1);
    EXPECT_EQ(current_account().conversion(), "WRITE Y");
    reset_services();
    EXPECT_TRUE(current_account().entries().empty());
}

}  // namespace
}  // namespace brx
