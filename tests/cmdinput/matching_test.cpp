// Matching of tokens against menu items, tokens read as numbers, prompts.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/state.h"

namespace brx {
namespace {

// The expected answer is the position of the item counted from 1, 0 when nothing matches, or minus
// the number of items that match when the token is ambiguous.
struct MatchCase {
    std::vector<std::string_view> items;
    std::string_view token;
    int expected;
};

TEST(Altmat, AbbreviationsAndAmbiguity) {
    const std::vector<std::string_view> cif = {"COMMAND-INPUT-FILE", "COPY", "CHANGE"};
    const std::vector<std::string_view> c4 = {"COPY", "CHANGE", "CREATE", "CONVERT"};
    const std::vector<std::string_view> direct = {"DIRECT", "DIRECT-ACCESS"};
    const std::vector<std::string_view> res = {"RESULTS", "RESTART"};
    const std::vector<std::string_view> padded = {"ALPHA               ", "beta-gamma          "};
    // Each part between hyphens may be shortened by itself, so C-I-F finds COMMAND-INPUT-FILE. CO
    // fits two items and gives -2. DIRECT fits two as well, but the complete name wins and gives
    // 1. Letters beyond the end of an item do not prevent a match, as ALPHAS shows, and trailing
    // blanks in an item do not count.
    const MatchCase cases[] = {
        {cif, "C-I-F", 1},      {cif, "COMM", 1},          {cif, "co-i", 1},         {cif, "CO", -2},
        {cif, "CH", 3},         {c4, "C", -4},             {c4, "CONV", 4},          {c4, "X", 0},
        {direct, "DIRECT", 1},  {direct, "DIR", -2},       {direct, "DIRECTX", 1},   {direct, "DIRECT-A", 2},
        {direct, "di-ac", 2},   {res, "RES", -2},          {res, "RESU", 1},         {padded, "B-G", 2},
        {padded, "alpha", 1},   {padded, "ALPHAS", 1},     {cif, "C-X", 0},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(ALTMAT(c.token, c.items), c.expected) << c.token;
}

TEST(Altmat, AbrmatAnswersForOneItem) {
    EXPECT_TRUE(ABRMAT("RE", "READ"));
    EXPECT_TRUE(ABRMAT("c-i-f", "COMMAND-INPUT-FILE"));
    EXPECT_FALSE(ABRMAT("WR", "READ"));
    EXPECT_FALSE(ABRMAT("A-B", "A B-C"));  // a blank comes before the next hyphen
}

TEST(Numbers, TokensReadAsIntegers) {
    reset_command_input();
    struct Case {
        std::string_view token;
        int status;
        int value;
    };
    // Status -1 means the value was held at the limit, so 2147482625 comes back as 2147482624,
    // with the same limit for negative numbers. Status -2 means a fraction was cut off, 2.5 giving
    // 2. Exponents are accepted with E or D.
    const Case cases[] = {
        {"10", 0, 10},          {"-42", 0, -42},           {"16777217", 0, 16777217},
        {"2147482624", 0, 2147482624}, {"2147482625", -1, 2147482624}, {"-99999999999", -1, -2147482624},
        {"99999999999999999999999", -1, 2147482624}, {"2.5", -2, 2}, {"1E3", 0, 1000},
        {"1D2", 0, 100},        {"ABC", -3, 0},            {"1.2.3", 64, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(TXTINT(c.token, v), c.status) << c.token;
        // For the other statuses the value is not compared, so the 0 in those rows of the table
        // promises nothing.
        if (c.status == 0 || c.status == -1 || c.status == -2) {
            EXPECT_EQ(v, c.value) << c.token;
        }
    }
}

TEST(Numbers, TokensReadAsReals) {
    float v = 0;
    EXPECT_EQ(TXTREA("2.5", v), 0);
    EXPECT_FLOAT_EQ(v, 2.5f);
    EXPECT_EQ(TXTREA("-1.5E2", v), 0);
    EXPECT_FLOAT_EQ(v, -150.0f);
    EXPECT_EQ(TXTREA("X", v), -3);
    EXPECT_NE(TXTREA("1E99", v), 0);  // beyond a 32-bit real
}

TEST(Numbers, RealsAsShortTexts) {
    // At least one decimal is kept, so that a whole number still reads as a real.
    EXPECT_EQ(REATXT(5.0), "5.0");
    EXPECT_EQ(REATXT(1.5), "1.5");
    EXPECT_EQ(REATXT(100.0), "100.0");
    EXPECT_EQ(REATXT(12.25), "12.25");
    EXPECT_EQ(REATXT(0.0), "0.0");
}

TEST(Quoting, TextsAreQuotedWhenTheyMustBe) {
    EXPECT_EQ(quote_text("ABC"), "ABC");
    EXPECT_EQ(quote_text("A B"), "'A B'");
    // A quote inside the text is doubled as well as the whole being enclosed.
    EXPECT_EQ(quote_text("IT'S"), "'IT''S'");
    EXPECT_EQ(quote_text("A;B"), "'A;B'");
    EXPECT_EQ(quote_text("X$"), "'X$'");
    // A text of blanks only shrinks to a single quoted blank.
    EXPECT_EQ(quote_text("  "), "' '");
}

TEST(Prompt, DefaultShownBetweenSlashes) {
    reset_command_input();
    // A reference to the library's own state: the changes below act directly on what PRMTXT reads.
    auto& s = command_input_state();
    s.default_text = "10";
    EXPECT_EQ(PRMTXT("NUMBER"), "NUMBER? /10/ ");
    EXPECT_EQ(PRMTXT("NUMBER   "), "NUMBER? /10/ ");
    s.defaults_on = false;
    EXPECT_EQ(PRMTXT("NUMBER"), "NUMBER? ");
    s.defaults_on = true;
    // With 600 characters the default cannot fit a prompt of 512. The prompt text stays and the
    // remaining 508 places are filled with asterisks.
    s.default_text = std::string(600, 'X');
    const std::string p = PRMTXT("LONG");
    ASSERT_EQ(p.size(), 512u);
    EXPECT_EQ(p.substr(0, 4), "LONG");
    EXPECT_EQ(p.find_first_not_of('*', 4), std::string::npos);
}

}  // namespace
}  // namespace brx
