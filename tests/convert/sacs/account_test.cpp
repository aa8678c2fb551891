// The account of CONVERT SACS-TO-FEM and STRUCAD-TO-FEM: what the cards
// gave, what the tables took and what was left out, printed as the
// conversion's last lines; header cards and cards that are not the model's
// are harmless, a load line or a combination term left out fails the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/sacs/sacs.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;

struct Counted {
    int status = -99;
    std::string screen;
    AccountVerdict verdict = AccountVerdict::kClean;
    bool failed = false;
};

Counted convert(const std::vector<std::string>& model) {
    brx::test::TempDir dir(true);
    command_loop_state().failed = false;
    const test::Conversion c = test::convert_model_in(dir, model, ConvertRequest{});
    Counted r{c.status, c.screen, current_account().verdict(), command_loop_state().failed};
    command_loop_state().failed = false;
    command_loop_state().conversions_failed = 0;
    return r;
}

TEST(Account, HeadersAndOtherCardsAreHarmless) {
    const Counted r = convert(test::small_model({card({{1, "LCSEL"}, {7, "ST"}, {11, "1"}})}));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_EQ(r.verdict, AccountVerdict::kHarmlessLeftOut) << r.screen;
    EXPECT_FALSE(r.failed);
    const ConversionAccount& a = current_account();
    EXPECT_EQ(a.conversion(), "CONVERT SACS");
    EXPECT_EQ(a.carried_count(AccountKind::kNodes), 2);
    EXPECT_EQ(a.carried_count(AccountKind::kElements), 1);
    ASSERT_NE(a.entry(AccountKind::kCards, "other cards"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kCards, "other cards")->left_out(), 1);
    EXPECT_EQ(a.unbalanced(), 0) << r.screen;
    // The account follows the driver's last line.
    const auto finished = r.screen.find(" Conversion Finished !");
    const auto account = r.screen.find("Account of CONVERT SACS:");
    ASSERT_NE(account, std::string::npos) << r.screen;
    EXPECT_LT(finished, account);
    EXPECT_NE(r.screen.find("What CONVERT SACS left out is harmless", account), std::string::npos) << r.screen;
}

// A load line in a system other than GLOB and a combination term that names
// no load case are counted as left out: the conversion completes, its
// account says what it lost with two stars, and the run is marked failed
// (it ended with 0).
TEST(Account, LoadLinesAndTermsLeftOutFailTheRun) {
    const Counted r = convert(test::small_model({
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "MEMB"}, {66, "JOIN"}}),
        card({{1, "LDCOMB"}}),
        card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 1"}, {21, "  90.00"}, {29, " 7"}}),
    }));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_EQ(r.verdict, AccountVerdict::kLost) << r.screen;
    EXPECT_TRUE(r.failed);
    const ConversionAccount& a = current_account();
    const AccountEntry* lines = a.entry(AccountKind::kLoads, "load lines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->read, 2);
    EXPECT_EQ(lines->carried, 1);
    EXPECT_EQ(lines->left_out(), 1);
    const AccountEntry* terms = a.entry(AccountKind::kLoads, "combination terms");
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->carried, 1);
    EXPECT_EQ(terms->left_out(), 1);
    EXPECT_EQ(a.unbalanced(), 0) << r.screen;
    EXPECT_NE(r.screen.find("** CONVERT SACS did not carry all it read"), std::string::npos) << r.screen;
}

// A conversion that fails prints its account too, as not completed.
TEST(Account, AFailedConversionSaysItDidNotComplete) {
    const Counted r = convert(test::small_model({card({{1, "MEMBER"}, {8, " 101"}, {12, " 999"}, {17, "BM1"}})}));
    EXPECT_EQ(r.status, kConversionFailed) << r.screen;
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.screen.find("CONVERT SACS did not complete"), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace brx::sacs
