// The account of CONVERT SACS-TO-FEM and STRUCAD-TO-FEM: what the cards
// gave, what the tables took and what was left out, printed as the
// conversion's last lines; header cards and cards that are not the model's
// are harmless, a load line or a combination term left out fails the run.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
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
    bool failed = false;  // the run marked failed (a batch run: exit code 1)
    bool lossy = false;   // a conversion that completed with its losses listed (exit code 3)
};

Counted convert(const std::vector<std::string>& model, Dialect d = Dialect::kSacs, std::string* chk = nullptr) {
    brx::test::TempDir dir(true);
    command_loop_state().failed = false;
    ConvertRequest rq;
    rq.dialect = d;
    const test::Conversion c = test::convert_model_in(dir, model, rq);
    if (chk != nullptr) *chk = brx::test::read_file(dir.file("m.CHK"));
    Counted r{c.status, c.screen, current_account().verdict(), command_loop_state().failed,
              command_loop_state().conversions_with_losses > 0};
    command_loop_state().failed = false;
    command_loop_state().conversions_failed = 0;
    command_loop_state().conversions_with_losses = 0;
    return r;
}

TEST(Account, HeadersAndOtherCardsAreHarmless) {
    const Counted r = convert(test::small_model({card({{1, "LCSEL"}, {7, "ST"}, {11, "1"}})}));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_EQ(r.verdict, AccountVerdict::kHarmlessLeftOut) << r.screen;
    EXPECT_FALSE(r.failed);
    EXPECT_FALSE(r.lossy);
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
// account says what it lost with two stars, and the run is counted as one
// with listed losses (it ended with 0).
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
    EXPECT_TRUE(r.lossy);
    EXPECT_FALSE(r.failed);
    const ConversionAccount& a = current_account();
    const AccountEntry* lines = a.entry(AccountKind::kLoads, "joint loads");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->read, 2);
    EXPECT_EQ(lines->carried, 1);
    EXPECT_EQ(lines->left_out(), 1);
    const AccountEntry* terms = a.entry(AccountKind::kCards, "combination terms");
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
        EXPECT_EQ(r.lossy, c.left > 0) << r.screen;
        EXPECT_FALSE(r.failed) << r.screen;
        EXPECT_EQ(current_account().unbalanced(), 0) << r.screen;
    }
}

// The small model with its first card beginning with PREFIX replaced by
// WITH.
std::vector<std::string> replaced(const std::string& prefix, const std::string& with) {
    std::vector<std::string> m = test::small_model();
    for (std::string& c : m)
        if (c.starts_with(prefix)) {
            c = with;
            break;
        }
    return m;
}

std::vector<std::string> with_loads(const std::vector<std::string>& cards) {
    std::vector<std::string> all = {card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}})};
    all.insert(all.end(), cards.begin(), cards.end());
    return test::small_model(all);
}

std::string wave(const std::string& height) {
    return card({{1, "WAVE"},
                 {5, " 1.0"},
                 {9, "STOK"},
                 {13, height},
                 {25, " 10.00"},
                 {51, "D"},
                 {52, "  30.00"},
                 {59, "  0.00"},
                 {65, " 10."},
                 {69, "MM"}});
}

// What the conversion wrote loses something the model gives: each such
// item is counted as left out, not harmless, the check file says which,
// and the run is marked failed though the conversion completes. Before,
// each passed with exit 0 (at most a warning in the check file): a
// member written with section 0, a BGRAV of zeros counted carried, a
// member's releases neglected, the first of two waves of a case dropped,
// a combination factor without its load case, a LOAD card of no effect
// counted carried, a support digit 2 written as free, a GRUP card of a
// group whose cards ended earlier (used by no member).
TEST(Account, LossesOfTheOutputsAreCountedAndFailTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> model;
        Dialect dialect;
        AccountKind kind;
        const char* label;
        long long read, carried, left;
        const char* chk;  // the line of the check file
    };
    // A second group, then a tube line of the first group again.
    const std::string again_bm2 =
        card({{1, "GRUP"}, {6, "BM2"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}});
    const std::string again_bm1 =
        card({{1, "GRUP"}, {6, "BM1"}, {18, " 50.00"}, {24, " 2.000"}, {31, "21.00"}, {41, "35.50"}, {71, "  7.85"}});
    const Case cases[] = {
        {"a section the library lacks",
         replaced("GRUP BM1", card({{1, "GRUP"}, {6, "BM1"}, {10, "W36X280"}, {31, "21.00"}, {41, "35.50"}})),
         Dialect::kSacs, AccountKind::kProperties, "member sections", 1, 0, 1,
         "Warning: Section not found or not supported, beam    1 ,section W36X280"},
        {"a dead load without its direction in columns 11-12",
         with_loads({card({{1, "DEAD"}}), card({{1, "DEAD"}, {7, "-Z"}})}), Dialect::kSacs, AccountKind::kLoads,
         "dead loads", 1, 0, 1, "Warning: Dead load not transferred, direction in columns 11-12 not X, Y or Z"},
        {"a member with all twelve releases",
         replaced("MEMBER  101", card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}, {23, "111111111111"}})),
         Dialect::kSacs, AccountKind::kElements, "member end releases", 1, 0, 1, nullptr},
        {"two waves in a load case", with_loads({wave("  5.00"), wave("  7.00")}), Dialect::kStrucad,
         AccountKind::kLoads, "waves", 2, 1, 1, "Warning: Wave load not transferred, replaced by a later WAVE card"},
        {"a combination factor without its load case",
         with_loads({card({{1, "LOADCN"}, {7, "2"}}), card({{1, "LDCOMB"}}), "LDCOMB   1  135.0  1   90.0  2   50.0"}),
         Dialect::kSacs, AccountKind::kCards, "combination terms", 3, 2, 1,
         "Warning: a factor without its load case in combination 1   , term 3 not included:"},
        {"a LOAD card of no known kind", with_loads({card({{1, "LOADXX"}, {7, "  1"}})}), Dialect::kSacs,
         AccountKind::kCards, "model cards", -1, -1, 1,
         "Warning: LOAD card of no kind the converter knows (columns 5-6), not converted:"},
        {"a group's GRUP card after another group's",
         test::small_model({again_bm2, again_bm1}), Dialect::kSacs, AccountKind::kSets, "groups", 3, 2, 1,
         "Warning: GRUP card of grup BM1 not next to its earlier GRUP cards, card ignored:"},
        {"two such cards, the second next to the first",
         test::small_model({again_bm2, again_bm1, again_bm1}), Dialect::kSacs, AccountKind::kSets, "groups", 4, 2, 2,
         "Warning: GRUP card of grup BM1 not next to its earlier GRUP cards, card ignored:"},
        {"support digit 2", replaced("JOINT  101", card({{1, "JOINT"}, {7, " 101"}, {55, "112111"}})), Dialect::kSacs,
         AccountKind::kLoads, "support codes", 1, 0, 1,
         "Warning: support code digit other than 0 and 1 taken as free, joint 101: 112111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string chk;
        const Counted r = convert(c.model, c.dialect, &chk);
        EXPECT_EQ(r.status, kConversionDone) << r.screen;
        EXPECT_EQ(r.verdict, AccountVerdict::kLost) << r.screen;
        EXPECT_TRUE(r.lossy);
        EXPECT_FALSE(r.failed);
        const ConversionAccount& a = current_account();
        const AccountEntry* e = a.entry(c.kind, c.label);
        if (e == nullptr) {
            ADD_FAILURE() << "no entry " << c.label << "\n" << r.screen;
            continue;
        }
        if (c.read >= 0) {
            EXPECT_EQ(e->read, c.read) << r.screen;
        }
        if (c.carried >= 0) {
            EXPECT_EQ(e->carried, c.carried) << r.screen;
        }
        long long lost = 0;
        for (const AccountReason& why : e->left)
            if (why.harm == Harm::kLost) lost += why.count;
        EXPECT_EQ(lost, c.left) << r.screen;
        EXPECT_EQ(a.unbalanced(), 0) << r.screen;
        if (c.chk != nullptr) {
            EXPECT_NE(chk.find(c.chk), std::string::npos) << chk;
        }
    }
}

// A chord angle of a fraction of a degree turns the member's axes as any
// other does. Before, an angle below one degree was ignored in silence.
TEST(Account, AChordAngleBelowOneDegreeTurnsTheAxes) {
    brx::test::TempDir dir(true);
    command_loop_state().failed = false;
    const test::Conversion r = test::convert_model_in(
        dir, replaced("MEMBER  101", card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}, {36, "  0.50"}})),
        ConvertRequest{});
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_FALSE(command_loop_state().failed) << r.screen;
    // The member lies along X: z (0, 0, 1) turned by 0.5 degrees about X.
    const double t = 0.5 * 3.1415927 / 180.0;
    const auto univec = test::named(test::records(dir.file("T1.FEM")), "GUNIVEC");
    ASSERT_EQ(univec.size(), 1u);
    test::expect_values(univec[0], {1, 0, -std::sin(t), std::cos(t)}, "GUNIVEC", 1.0e-6);
    command_loop_state().failed = false;
    command_loop_state().conversions_failed = 0;
}

// The small model with the member card of 101-102 given DENSITY in
// columns 65-70.
std::vector<std::string> member_density(const std::string& density) {
    std::vector<std::string> model = test::small_model();
    for (std::string& c : model)
        if (c.starts_with("MEMBER  101")) {
            c.resize(80, ' ');
            c.replace(64, 6, density);
        }
    return model;
}

long long of_harm(const AccountEntry& e, Harm harm) {
    long long n = 0;
    for (const AccountReason& why : e.left)
        if (why.harm == harm) n += why.count;
    return n;
}

// A value that is blank, zero or the same as what is kept has nothing to
// carry and fails nothing; the same item with a value to carry is lost,
// under a label and reason of its own. Before, each of the first kind
// failed the run: a PERSET or ELASTI card of six blank values, a SECT card
// of a type not supported that no group names, a member density equal to
// its group's, a joint given again at the same place; a PERSET card was
// counted as an elastic support, and StruCAD's ELASTC had no reason of its
// own.
TEST(Account, ValuesWithNothingToCarryFailNothingAndTheOthersAreLost) {
    const std::string tee = card({{1, "SECT"}, {6, "T1"}, {16, "TEE"}, {50, "  30.0"}, {56, " 2.00"}});
    const auto with = [](const std::vector<std::string>& cards) { return test::small_model(cards); };
    struct Case {
        const char* what;
        std::vector<std::string> model;
        Dialect dialect;
        AccountKind kind;
        const char* label;
        bool lost;           // else nothing to carry
        const char* reason;  // of the loss: a part of it
    };
    const Case cases[] = {
        {"PERSET blank", with({card({{1, "JOINT"}, {7, " 101"}, {55, "PERSET"}})}), Dialect::kSacs, AccountKind::kLoads,
         "prescribed displacements (PERSET)", false, nullptr},
        {"ELASTI blank", with({card({{1, "JOINT"}, {7, " 101"}, {12, "   0.00"}, {55, "ELASTI"}})}), Dialect::kSacs,
         AccountKind::kLoads, "elastic supports (ELASTI)", false, nullptr},
        {"a SECT type no group names", with({tee}), Dialect::kSacs, AccountKind::kProperties, "sections", false,
         nullptr},
        {"a member density the same as its group's", member_density("7.8500"), Dialect::kSacs, AccountKind::kProperties,
         "member density overrides", false, nullptr},
        {"a joint given again at its place", with({card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}})}), Dialect::kSacs,
         AccountKind::kNodes, "joints", false, nullptr},
        {"ELASTI with springs", with({card({{1, "JOINT"}, {7, " 101"}, {12, " 100.00"}, {55, "ELASTI"}})}),
         Dialect::kSacs, AccountKind::kLoads, "elastic supports (ELASTI)", true, "spring stiffnesses"},
        {"PERSET with a displacement", with({card({{1, "JOINT"}, {7, " 101"}, {26, "  -0.01"}, {55, "PERSET"}})}),
         Dialect::kSacs, AccountKind::kLoads, "prescribed displacements (PERSET)", true, "prescribed displacements"},
        {"StruCAD ELASTC with springs", with({card({{1, "JOINT"}, {7, " 101"}, {12, " 100.00"}, {55, "ELASTC"}})}),
         Dialect::kStrucad, AccountKind::kLoads, "elastic supports (ELASTC)", true, "ELASTC"},
        {"a SECT type a group names",
         [&] {
             auto m = replaced("GRUP BM1", card({{1, "GRUP"}, {6, "BM1"}, {10, "T1"}, {31, "21.00"}, {41, "35.50"}}));
             m.insert(m.begin() + 1, tee);
             return m;
         }(),
         Dialect::kSacs, AccountKind::kProperties, "sections", true, "a section type not supported"},
        {"a member density of its own", member_density("8.5000"), Dialect::kSacs, AccountKind::kProperties,
         "member density overrides", true, "its group's is used"},
        {"a joint given again elsewhere", with({card({{1, "JOINT"}, {7, " 102"}, {12, "  12.00"}})}), Dialect::kSacs,
         AccountKind::kNodes, "joints", true, "given again at another place"},
        {"a joint given again with a support",
         with({card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}, {55, "111000"}})}), Dialect::kSacs,
         AccountKind::kNodes, "joints", true, "with another support"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counted r = convert(c.model, c.dialect);
        EXPECT_EQ(r.status, kConversionDone) << r.screen;
        EXPECT_EQ(r.lossy, c.lost) << r.screen;
        EXPECT_FALSE(r.failed) << r.screen;
        EXPECT_EQ(r.verdict == AccountVerdict::kLost, c.lost) << r.screen;
        const AccountEntry* e = current_account().entry(c.kind, c.label);
        if (e == nullptr) {
            ADD_FAILURE() << "no entry " << c.label << "\n" << r.screen;
            continue;
        }
        EXPECT_EQ(of_harm(*e, Harm::kNothingToCarry), c.lost ? 0 : 1) << r.screen;
        EXPECT_EQ(of_harm(*e, Harm::kLost), c.lost ? 1 : 0) << r.screen;
        if (c.reason != nullptr) {
            ASSERT_FALSE(e->left.empty());
            EXPECT_NE(e->left.back().reason.find(c.reason), std::string::npos) << e->left.back().reason;
        }
        EXPECT_TRUE(current_account().mismatches().empty()) << r.screen;
    }
}

// A card the converter does not know is harmless only when it is one of
// the analysis and design options of its list (kOptionCards, which the
// list's first item names, and README shows); any other is lost, a WIND
// load and a lower-case load line among them. Before, every card the
// converter did not know was harmless.
TEST(Account, OnlyTheListedOptionCardsAreHarmless) {
    std::string names;
    for (std::size_t k = 0; k < kOptionCards.size(); ++k)
        names += std::string(k == 0                         ? ""
                             : k + 1 == kOptionCards.size() ? " and "
                                                            : ", ") +
                 std::string(kOptionCards[k]);
    EXPECT_TRUE(std::string(kHarmless[0].why).starts_with("the cards " + names + " (")) << kHarmless[0].why;
    struct Case {
        const char* what;
        std::string card;
        bool harmless;
    };
    const Case cases[] = {
        {"LCSEL", card({{1, "LCSEL"}, {7, "ST"}, {11, "1"}}), true},
        {"AMOD", card({{1, "AMOD"}}), true},
        {"UCPART", card({{1, "UCPART"}, {8, " 0.500"}}), true},
        {"WIND with values", card({{1, "WIND"}, {6, "D"}, {9, "30.00"}}), false},
        {"a lower-case load line", card({{1, "load"}, {9, "203"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}), false},
        {"a word that only begins like an option", card({{1, "LCSELX"}, {8, "1"}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counted r = convert(with_loads({card({{1, "LOADCN"}, {7, "2"}}), c.card}));
        EXPECT_EQ(r.status, kConversionDone) << r.screen;
        EXPECT_EQ(r.lossy, !c.harmless) << r.screen;
        EXPECT_FALSE(r.failed) << r.screen;
        const AccountEntry* e = current_account().entry(AccountKind::kCards, "other cards");
        if (e == nullptr) {
            ADD_FAILURE() << r.screen;
            continue;
        }
        EXPECT_EQ(of_harm(*e, Harm::kHarmless), c.harmless ? 1 : 0) << r.screen;
        EXPECT_EQ(of_harm(*e, Harm::kLost), c.harmless ? 0 : 1) << r.screen;
    }
}

// Every kind has its line, with zeros when the model has none of it: a
// model without loads says so for each kind of load.
TEST(Account, EveryKindHasItsLine) {
    const Counted r = convert(test::small_model());
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    for (const char* load : {"load cases", "joint loads", "member loads", "dead loads", "current points", "waves"}) {
        const AccountEntry* e = current_account().entry(AccountKind::kLoads, load);
        ASSERT_NE(e, nullptr) << load << "\n" << r.screen;
        EXPECT_TRUE(e->read_counted);
        EXPECT_EQ(e->read, 0);
    }
    EXPECT_NE(current_account().entry(AccountKind::kElements, "plates"), nullptr) << r.screen;
    // The printed line: the kind and label, then read, carried and left out.
    const auto at = r.screen.find("loads, waves ");
    ASSERT_NE(at, std::string::npos) << r.screen;
    std::istringstream line(r.screen.substr(at + 13, r.screen.find('\n', at) - at - 13));
    std::vector<std::string> figures{std::istream_iterator<std::string>(line), {}};
    EXPECT_EQ(figures, (std::vector<std::string>{"0", "0", "0"})) << r.screen;
}

// A conversion that fails prints its account too, as not completed.
TEST(Account, AFailedConversionSaysItDidNotComplete) {
    const Counted r = convert(test::small_model({card({{1, "MEMBER"}, {8, " 101"}, {12, " 999"}, {17, "BM1"}})}));
    EXPECT_EQ(r.status, kConversionFailed) << r.screen;
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.lossy);
    EXPECT_NE(r.screen.find("CONVERT SACS did not complete"), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace brx::sacs
