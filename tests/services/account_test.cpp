// The account of a conversion: how counts balance, which verdict follows
// from them, the lines it prints and the run's failure mark it sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

class Account : public ::testing::Test {
protected:
    void SetUp() override { reset_services(); }
    void TearDown() override { reset_services(); }
};

std::string joined(const std::vector<std::string>& ls) {
    std::string s;
    for (const std::string& l : ls) s += l + "\n";
    return s;
}

TEST_F(Account, VerdictFollowsTheCounts) {
    using K = AccountKind;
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
             a.read(K::kElements, "BEAM188", 3);
             a.carried(K::kElements, "BEAM188", 1);
         },
         AccountVerdict::kLost, 2},
        {"more carried than read",
         [](ConversionAccount& a) {
             a.read(K::kLoads, "F", 1);
             a.carried(K::kLoads, "F", 2);
         },
         AccountVerdict::kLost, 0},
        {"carried without a read count",
         [](ConversionAccount& a) { a.carried(K::kCards, "title", 1); }, AccountVerdict::kClean, 0},
        {"stopped early",
         [](ConversionAccount& a) {
             a.read(K::kNodes, "", 1);
             a.carried(K::kNodes, "", 1);
             a.stopped("line 7: a row that does not read");
         },
         AccountVerdict::kLost, 0},
    };
    for (const Row& r : rows) {
        ConversionAccount a("READ TEST");
        r.fill(a);
        EXPECT_EQ(a.verdict(), r.verdict) << r.what;
        EXPECT_EQ(a.lost(), r.lost) << r.what;
    }
}

TEST_F(Account, EntriesKeepKindOrderAndSumReasons) {
    ConversionAccount a("WRITE TEST");
    a.read(AccountKind::kLoads, "F", 2);
    a.read(AccountKind::kNodes, "", 5);
    a.read(AccountKind::kElements, "SHELL181", 1);
    a.read(AccountKind::kElements, "BEAM188", 1);
    a.left_out(AccountKind::kLoads, "F", "a second value", 1);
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
    EXPECT_EQ(a.read_count(AccountKind::kElements), 2);
    EXPECT_EQ(a.left_out_count(AccountKind::kLoads), 2);
    EXPECT_EQ(a.entry(AccountKind::kSets, ""), nullptr);
}

TEST_F(Account, LinesNameEveryCountAndReason) {
    ConversionAccount a("READ ANSYS");
    a.read(AccountKind::kElements, "ANSYS type 185", 7);
    a.carried(AccountKind::kElements, "ANSYS type 185", 2);
    a.left_out(AccountKind::kElements, "ANSYS type 185",
               "not translated: the type has no KARVO element, and this reason is long enough to wrap onto a "
               "second line",
               4);
    a.left_out(AccountKind::kNodes, "", "used by no element", 3, Harm::kHarmless);
    a.carried(AccountKind::kCards, "$$ title", 1);  // a label from a file: no field
    a.stopped("line 12: an EBLOCK row whose first field does not read");
    const std::vector<std::string> ls = a.lines();
    const std::string text = joined(ls);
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

TEST_F(Account, CloseMarksTheRunByTheVerdict) {
    struct Row {
        bool completed;
        bool lose;
        bool failed;
        const char* line;
    };
    const Row rows[] = {
        {true, false, false, "Everything READ X read was carried."},
        {true, true, true, "** READ X did not carry all it read: 1 item left out is not harmless."},
        {false, false, true, "** READ X did not complete"},
    };
    for (const Row& r : rows) {
        test::CommandSession s("");
        reset_services();
        ConversionAccount& a = open_account("READ X");
        a.read(AccountKind::kNodes, "", 2);
        a.carried(AccountKind::kNodes, "", r.lose ? 1 : 2);
        if (r.lose) a.left_out(AccountKind::kNodes, "", "a bad coordinate");
        const AccountVerdict v = close_account(r.completed);
        EXPECT_EQ(v == AccountVerdict::kLost, r.failed) << r.line;
        EXPECT_EQ(command_loop_state().failed, r.failed) << r.line;
        EXPECT_EQ(command_loop_state().conversions_failed, r.failed ? 1 : 0) << r.line;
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
