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

// A member load has no place for load values 5 and 6: one given is counted
// as left out and the check file names the line; a joint load carries
// them (its moments) and blank ones lose nothing. Before, they were
// dropped in silence with exit 0.
TEST(Account, MemberLoadValuesFiveAndSixAreCountedWhenGiven) {
    const auto line = [](const std::string& kind, const std::string& v5, const std::string& v6) {
        return card({{1, "LOAD"},
                     {6, "Z"},
                     {8, " 101"},
                     {12, kind == "JOIN" ? "" : " 102"},
                     {17, "   1.00"},
                     {24, "   2.00"},
                     {46, v5},
                     {53, v6},
                     {61, "GLOB"},
                     {66, kind}});
    };
    struct Case {
        const char* what;
        std::string line;
        long long left;
    };
    const Case cases[] = {
        {"UNIF, value 5", line("UNIF", "   4.00", ""), 1},
        {"CONC, values 5 and 6", line("CONC", "   4.00", "   5.00"), 2},
        {"CONC, blank", line("CONC", "", ""), 0},
        {"JOIN, moments", line("JOIN", "   4.00", "   5.00"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counted r = convert(test::small_model({card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}), c.line}));
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        const AccountEntry* e = current_account().entry(AccountKind::kLoads, "member load values 5 and 6");
        EXPECT_EQ(e == nullptr ? 0 : e->left_out(), c.left) << r.screen;
        EXPECT_EQ(r.failed, c.left > 0) << r.screen;
        EXPECT_EQ(current_account().unbalanced(), 0) << r.screen;
    }
}

// A member's own density (columns 65-70 of its card) has no place in the
// interface file, whose materials come from the groups: counted as left
// out in both dialects. Before, SACS dropped it in silence and StruCAD
// wrote a line to the check file only, both with exit 0.
TEST(Account, MemberDensityOverridesAreCounted) {
    std::vector<std::string> model = test::small_model();
    for (std::string& c : model)
        if (c.starts_with("MEMBER") && c.find(" 101 102") != std::string::npos) {
            c.resize(80, ' ');
            c.replace(64, 6, "7.8500");
        }
    const Counted r = convert(model);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const AccountEntry* e = current_account().entry(AccountKind::kProperties, "member density overrides");
    ASSERT_NE(e, nullptr) << r.screen;
    EXPECT_EQ(e->left_out(), 1);
    EXPECT_TRUE(r.failed);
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
