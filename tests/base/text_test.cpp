/*
 * Checks two families of text routines. The STR routines work on blank-padded FixedText fields,
 * count positions from 1 and report through status arguments; the later functions take plain or
 * missing text and mostly return their result. Many tests walk a table of cases, with SCOPED_TRACE
 * naming the row that failed. Comparing str() checks the whole field with its padding, while
 * trimmed() looks only at the text. Fields often start with junk to show that old characters are
 * overwritten.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace brx {
namespace {

using namespace std::string_view_literals;

// Pads an expected text to the width of the field, so that a comparison with str() also covers the
// blanks behind it.
FixedText fixed(std::size_t w, std::string_view s) { return FixedText(w, s); }

TEST(TextLengths, BlanksAndNuls) {
    // The result is the position of the last character that is neither blank nor NUL, or 0 if
    // there is none.
    EXPECT_EQ(STRLNB("AB  "), 2);
    EXPECT_EQ(STRLNB(std::string_view(" \0 \0", 4)), 0);
    EXPECT_EQ(STRLNB(""), 0);
    EXPECT_EQ(STRFNB("  AB"), 3);
    // When there is no such character, the result is one more than the length: 5 for four
    // characters and 1 for an empty text. FSTNBL gives -1 in that case.
    EXPECT_EQ(STRFNB(std::string_view(" \0 \0", 4)), 5);
    EXPECT_EQ(STRFNB(""), 1);
}

TEST(TextConvert, Options) {
    // Options are taken in any letter case, and an unknown one leaves the text alone. +H turns
    // blanks between words into hyphens and -H does the reverse, both sparing the two ends. X:
    // removes the characters listed behind the colon, here the hyphen and the blank, so "A-B C"
    // becomes ABC. -Tab puts a blank in place of a tab.
    const struct {
        const char* text;
        std::size_t width;
        const char* option;
        const char* want;
    } cases[] = {
        {"Node x", 8, "Upper", "NODE X"},
        {"NODE X", 8, "Lower", "node x"},
        {"  AB", 6, "Left", "AB"},
        {"  AB", 6, "LEFT", "AB"},
        {"AB", 6, "Right", "    AB"},
        {" AB ", 8, "Centre", "   AB"},        // spare 6: 3 in front
        {"ABC", 8, "Centre", "  ABC"},         // spare 5: the odd blank behind
        {"ABC", 8, "CENTREL", "   ABC"},       // ... or in front
        {"", 8, "Centre", ""},
        {"NODE-NUMBER", 12, "Initial", "Node-number"},
        {"NODE NUMBER", 12, "Initial", "Node Number"},
        {"Node X", 8, "Initial", "Node X"},    // a lower-case letter: unchanged
        {" A B C ", 8, "+H", " A-B-C"},
        {"-A-B-", 6, "-H", "-A B-"},
        {"A-B C", 6, "X:- ", "ABC"},
        {"A\tB\t", 6, "-Tab", "A B"},
        {"abc", 4, "Sideways", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.option);
        FixedText t(c.width, c.text);
        STRCNV(t, c.option);
        EXPECT_EQ(t.str(), fixed(c.width, c.want).str());
    }
}

TEST(TextIntegers, Justification) {
    // iwidth is the part of the text the number may use. Z puts its zeros behind the sign, so -42
    // in 6 gives -00042. nchar is iwidth for the filled forms but only the length of the number
    // for Left. A number that is too long gives stars, not a cut value.
    const struct {
        int v;
        const char* just;
        int iwidth;
        const char* want;
        int nchar;
    } cases[] = {
        {-42, "Z", 6, "-00042", 6},
        {42, "Z", 6, "000042", 6},
        {-42, "R", 6, "   -42", 6},
        {-42, "C", 7, "  -42", 7},
        {-42, "Left", 6, "-42", 3},
        {12345, "R", 3, "***", 3},
        {12345, "Z", 3, "***", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << ' ' << c.just << ' ' << c.iwidth);
        // The seven letters are longer than some results, so any left behind would show that the
        // rest of the text was not blanked.
        FixedText t(10, "garbage");
        int nchar = -1;
        STRFMI(c.v, c.just, t, c.iwidth, nchar);
        EXPECT_EQ(t.str(), fixed(10, c.want).str());
        EXPECT_EQ(nchar, c.nchar);
    }
    FixedText small(3);
    int nchar = 0;
    // A width of 0 stands for the whole text. -1234 needs five characters and only three exist, so
    // all three become stars.
    STRFMI(-1234, "Left", small, 0, nchar);
    EXPECT_EQ(small.str(), "***");
    EXPECT_EQ(nchar, 3);
}

TEST(TextReals, PrettyForm) {
    // Numbers of moderate size are written plainly, very large or small ones with an exponent:
    // 1.0e7 becomes 0.1E+08. An exponent of three digits pushes out the letter, as in 0.1+101. Six
    // digits round 123456.7 to 123457 with the point kept, and minus zero loses its sign.
    const struct {
        double v;
        int ndig;
        const char* want;
    } cases[] = {
        {1.5, 0, "1.5"},       {100.0, 0, "100.0"},   {0.0, 0, "0.0"},         {-0.0, 0, "0.0"},
        {12.25, 0, "12.25"},   {1.0e7, 0, "0.1E+08"}, {0.00001, 0, "0.1E-04"}, {-2.5, 6, "-2.5"},
        {3.14159, 3, "3.14"},  {0.1, 0, "0.1"},       {1e100, 0, "0.1+101"},   {123456.7, 6, "123457."},
        {1.0 / 3.0, 7, "0.3333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        FixedText t(30);
        int nchar = 0;
        STRFMR(c.v, "L", "Pretty", c.ndig, t, 30, nchar);
        EXPECT_EQ(t.trimmed(), c.want);
        // With L, nchar counts only the characters of the number, not the padding.
        EXPECT_EQ(nchar, static_cast<int>(std::string_view(c.want).size()));
    }
}

TEST(TextReals, JustificationAndFailure) {
    FixedText t(10);
    int nchar = 0;
    STRFMR(1.5, "R", "Pretty", 0, t, 10, nchar);
    EXPECT_EQ(t.str(), "       1.5");
    EXPECT_EQ(nchar, 10);
    // The number leaves seven of ten characters free: three blanks go in front and four behind, so
    // the odd one is behind.
    STRFMR(1.5, "C", "Pretty", 0, t, 10, nchar);
    EXPECT_EQ(t.str(), "   1.5    ");
    // A narrow text: fewer digits fit.
    FixedText n8(8);
    // Six digits give -1234.57, which fills the eight characters exactly.
    STRFMR(-1234.5678, "L", "Pretty", 6, n8, 8, nchar);
    EXPECT_EQ(n8.str(), "-1234.57");
    // Too narrow for any form: '*' in the first IWIDTH characters.
    FixedText n5(5);
    STRFMR(123456.0, "L", "Pretty", 6, n5, 5, nchar);
    EXPECT_EQ(n5.str(), "*****");
    EXPECT_EQ(nchar, 5);
    // An unknown form fails in the same way as a lack of room. The stars cover the four characters
    // of IWIDTH and the other six are blank.
    STRFMR(1.0, "L", "Nonsense", 6, t, 4, nchar);
    EXPECT_EQ(t.str(), "****      ");
    EXPECT_EQ(nchar, 4);
}

TEST(TextReals, Formats) {
    // The scale factor 1P moves the point by one place: 1.0 is 0.1000E+01 with E12.4 and
    // 1.0000E+00 with 1P before it. The comma behind 1P and blanks inside the brackets make no
    // difference. L removes the blanks that the format width of 12 or 10 brings in front.
    const struct {
        double v;
        const char* form;
        const char* want;
    } cases[] = {
        {1.0, "(1PE12.4)", "1.0000E+00"},  {1.0, "(1P,E12.4)", "1.0000E+00"}, {-2.5, "(F10.3)", "-2.500"},
        {1.0, "(E12.4)", "0.1000E+01"},    {1.0, "(D12.4)", "0.1000D+01"},   {100.0, "(G12.5)", "100.00"},
        {1.0, "( 1P E12.4 )", "1.0000E+00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        FixedText t(20);
        int nchar = 0;
        STRFMR(c.v, "L", c.form, 0, t, 20, nchar);
        EXPECT_EQ(t.trimmed(), c.want);
    }
    // The forms fail for different reasons: (F6.2 lacks its closing bracket, for one, and 1234.50
    // does not fit the three characters of F3.2. None of them leaves part of a number behind; the
    // result is six stars in a text of eight.
    for (const char* bad : {"(E30.8)", "(X5)", "(F6.2", "(F3.2)", "(1PG12.4)"}) {
        SCOPED_TRACE(bad);
        FixedText t(8);
        int nchar = 0;
        STRFMR(1234.5, "L", bad, 0, t, 6, nchar);
        EXPECT_EQ(t.str(), "******  ");
        EXPECT_EQ(nchar, 6);
    }
}

TEST(TextAppend, IntegerBehindText) {
    FixedText t(10, "T");
    // The second argument is the number of blanks between the last character of the text and the
    // number. A negative one counts as 0 and does not write over the text.
    STRADI(t, 0, 12);
    EXPECT_EQ(t.trimmed(), "T12");
    STRADI(t, 2, -5);
    EXPECT_EQ(t.trimmed(), "T12  -5");
    STRADI(t, -3, 7);
    EXPECT_EQ(t.trimmed(), "T12  -57");
    // A number that does not fit whole is not appended.
    FixedText s(5, "ABC");
    // Two places are free behind ABC. 123 needs three, so the text stays as it was, while 12 fills
    // it to the end.
    STRADI(s, 0, 123);
    EXPECT_EQ(s.trimmed(), "ABC");
    STRADI(s, 0, 12);
    EXPECT_EQ(s.str(), "ABC12");
    FixedText blank(4);
    STRADI(blank, 0, 9);
    EXPECT_EQ(blank.trimmed(), "9");
}

TEST(TextAppend, RunningPosition) {
    FixedText line(12, "XXXXXXXXXXXX");
    // ipos is the last position used and goes from call to call; starting at 0 also clears the old
    // line. The first call adds two blanks and four characters, counting the blanks of "AB  ", and
    // so ends at 6.
    int ipos = 0;
    STRADT(line, ipos, 2, "AB  ", 4);
    EXPECT_EQ(line.str(), "  AB        ");
    EXPECT_EQ(ipos, 6);
    // One blank and six letters from position 6 would end at 13, one beyond the line. H is lost,
    // and ipos still says 13, which lets the caller notice.
    STRADT(line, ipos, 1, "CDEFGH", 6);
    EXPECT_EQ(line.str(), "  AB   CDEFG");
    EXPECT_EQ(ipos, 13);
}

TEST(TextRead, Reals) {
    // Blank text reads as 0 with status 0. Status -3 means that no number was found, and 64 that
    // one began but the text as a whole is not valid. The exponent may have a D or no letter at
    // all: 1.0-3 is 0.001.
    const struct {
        const char* text;
        double want;
        int istat;
    } cases[] = {
        {"1.5", 1.5, 0},   {"  1.0D2  ", 100.0, 0}, {"", 0.0, 0},  {"    ", 0.0, 0},
        {"--", 0.0, -3},   {"ABC", 0.0, -3},        {"1x", 0.0, 64}, {"1.5.2", 0.0, 64},
        {"1 2", 0.0, 64},  {"1.0-3", 0.001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int istat = 99;
        EXPECT_EQ(STRRDD(c.text, istat), c.want);
        EXPECT_EQ(istat, c.istat);
    }
    int istat = 0;
    EXPECT_EQ(STRRDR("2.5", istat), 2.5f);
    EXPECT_EQ(istat, 0);
    // The largest float is about 3.4E38, so this value fits a double but not a float and counts as
    // an error.
    EXPECT_EQ(STRRDR("1E39", istat), 0.0f);
    EXPECT_EQ(istat, 64);
}

TEST(TextRead, Integers) {
    // Status -2 says that a fraction was cut off toward zero, -1 that the value was out of range
    // and was set to 2147483647 or -2147483647. 16777217 is the first whole number a float cannot
    // hold, so it would come back changed if it passed through one.
    const struct {
        const char* text;
        int want;
        int istat;
    } cases[] = {
        {"3.5", 3, -2},
        {"-3.5", -3, -2},
        {"1E10", 2147483647, -1},
        {"-1E10", -2147483647, -1},
        {"2147483647", 2147483647, 0},
        {"2147483648", 2147483647, -1},
        {"-99999999999999999999", -2147483647, -1},
        {"16777217", 16777217, 0},
        {"  12  ", 12, 0},
        {"1.2E3", 1200, 0},
        {"ABC", 0, -3},
        {"", 0, 0},
        {"     ", 0, 0},
        {"1.5.2", 0, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int istat = 99;
        EXPECT_EQ(STRRDI(c.text, istat), c.want);
        EXPECT_EQ(istat, c.istat);
    }
}

TEST(TextKeys, Strkey) {
    const std::array results{"RESULTS"sv, "RESTART"sv};
    // The result is the position in the list from 1, 0 for no match and -2 when more than one
    // keyword fits. RES begins both words; one more letter decides.
    EXPECT_EQ(STRKEY("RES", results), -2);
    EXPECT_EQ(STRKEY("RESU", results), 1);
    EXPECT_EQ(STRKEY("rest", results), 2);
    EXPECT_EQ(STRKEY("RESX", results), 0);
    EXPECT_EQ(STRKEY("", results), 0);
    // An exact match wins whatever the order.
    const std::array a{"RESULTS-2"sv, "RESULTS"sv};
    const std::array b{"RESULTS"sv, "RESULTS-2"sv};
    // RESULTS also begins RESULTS-2, so without the preference for an exact match the answer would
    // be -2 in both orders.
    EXPECT_EQ(STRKEY("RESULTS", a), 2);
    EXPECT_EQ(STRKEY("RESULTS", b), 1);
    // A hyphen skips to the keyword's next hyphen; a longer word still matches.
    const std::array direct{"DIRECT-ACCESS"sv, "SEQUENTIAL"sv};
    // DI begins DIRECT and AC begins ACCESS; each part has to fit the part of the keyword it
    // meets.
    EXPECT_EQ(STRKEY("DI-AC", direct), 1);
    EXPECT_EQ(STRKEY("DI-XX", direct), 0);
    const std::array d2{"DIRECT"sv};
    EXPECT_EQ(STRKEY("DIRECTX", d2), 1);
    const std::array blanked{"DIRE CT-ACCESS"sv};
    // The blank comes before the keyword's hyphen, so there is no skip and nothing matches.
    EXPECT_EQ(STRKEY("DI-AC", blanked), 0);
    // Blank-padded keywords and a part of the list.
    const std::vector<FixedText> fx{FixedText(8, "OPEN"), FixedText(8, "OUTPUT"), FixedText(8, "CLOSE")};
    EXPECT_EQ(STRKEY("O     ", fx), -2);
    EXPECT_EQ(STRKEY("CL", fx), 3);
    // The shorter span leaves CLOSE out, so a word that matched before is no longer found.
    EXPECT_EQ(STRKEY("CL", std::span(fx).first(2)), 0);
}

TEST(TextItems, ItemsAndSplit) {
    FixedText item(8);
    int istat = 0;
    // Separators in front or side by side make no empty items, so the first item is "A B" and the
    // second C. Asking for one more than there are gives a blank item and -1.
    STRITM(",,A B,,C", 1, ",", item, istat);
    EXPECT_EQ(item.trimmed(), "A B");
    EXPECT_EQ(istat, 0);
    STRITM(",,A B,,C", 2, ",", item, istat);
    EXPECT_EQ(item.trimmed(), "C");
    STRITM(",,A B,,C", 3, ",", item, istat);
    EXPECT_TRUE(item.is_blank());
    EXPECT_EQ(istat, -1);
    // An item may start where a longer separator would no longer fit.
    STRITM("A::B", 2, "::", item, istat);
    EXPECT_EQ(item.trimmed(), "B");
    EXPECT_EQ(istat, 0);

    std::vector<FixedText> items(3, FixedText(4));
    int n = 0;
    // The third argument limits the number of items. Status -1 says that the text ended within the
    // limit, even when the last place was just filled.
    STRSPL("  ONE TWO   SIX ", " ", 3, n, items, istat);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(istat, -1);
    EXPECT_EQ(items[0].trimmed(), "ONE");
    EXPECT_EQ(items[2].trimmed(), "SIX");
    // Here two items are left over behind the limit, so the status is 1, and n counts only those
    // that were stored.
    STRSPL("A B C D", " ", 2, n, items, istat);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(istat, 1);
    EXPECT_EQ(items[1].trimmed(), "B");
}

TEST(TextQuote, Strquo) {
    // Quotes are put around a text only if it has a blank inside or in front, and only then is a
    // quote within it doubled: IT'S stays as it is. A text already in quotes gets no second pair.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"A B", "'A B'"}, {"IT'S A", "'IT''S A'"}, {"ABC", "ABC"}, {"", ""},
        {"'A B'", "'A B'"}, {" AB", "' AB'"}, {"IT'S", "IT'S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FixedText out(16, "junk");
        STRQUO(c.text, out);
        EXPECT_EQ(out.str(), fixed(16, c.want).str());
    }
}

TEST(TextBytes, MostSignificantFirst) {
    FixedText t(4);
    // The highest byte comes first, so 0x41 lands in the first character as A. -2 has the bits
    // fffffffe and shows that negative values keep their pattern.
    STRBYT(0x41424344, t);
    EXPECT_EQ(t.str(), "ABCD");
    STRBYT(-2, t);
    EXPECT_EQ(t.str(), "\xff\xff\xff\xfe");
}

TEST(TextShorten, Strshr) {
    // Letters are cut from the ends of words, which blanks and hyphens separate, until the text
    // has n characters: 22 become 12 in DISPLA-MAGNI. No word is cut below four letters, so a
    // result may stay longer than n: ABCD IJ has 7 where 6 were asked for.
    const struct {
        const char* text;
        int n;
        const char* want;
    } cases[] = {
        {"ABCDEFGH IJKLMN OP", 14, "ABCDE IJKLM OP"},
        {"DISPLACEMENT-MAGNITUDE", 12, "DISPLA-MAGNI"},
        {"DISPLACEMENT-MAGNITUDE", 30, "DISPLACEMENT-MAGNITUDE"},
        {"SUPERCALIFRAGILISTIC", 10, "SUPERCALIFRAGILISTIC"},  // one word: unchanged
        {"ABCD EFGH IJKL", 10, "ABCD EFGH IJKL"},              // no word above 4
        {"ABCDEFGH IJ", 6, "ABCD IJ"},                          // cannot reach 6
        {"  ABCDEFGH IJ", 10, "  ABCDE IJ"},                    // the first word stays in place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FixedText t(30, c.text);
        STRSHR(t, c.n);
        EXPECT_EQ(t.trimmed(), c.want);
    }
}

TEST(TextVersion, Version12) {
    // update and notes start with text, so finding them blank shows that the routine clears the
    // fields it has nothing for.
    FixedText name(20), title(255), version(20), update(20, "x"), notes(100, "y"), date(20);
    VERSION_12(name, title, version, update, notes, date);
    EXPECT_EQ(name, "STRPAK");
    EXPECT_EQ(title, "Text handling routines");
    EXPECT_EQ(version, "2.5-02");
    EXPECT_TRUE(update.is_blank());
    EXPECT_TRUE(notes.is_blank());
    EXPECT_EQ(date.trimmed(), " 6-APR-2011");
}

TEST(TerminatedText, KeyMatch) {
    EXPECT_EQ(KeyMatch("EXIT", "EXIT"), -1);
    EXPECT_EQ(KeyMatch("EXIT", "exit"), -1);
    EXPECT_EQ(KeyMatch("EXIT", "EX"), 0);
    // An abbreviation matched across the hyphen gives the length of the whole keyword, 16 here and
    // 11 for PLOT-FORMAT. An exact match gives -1 in any letter case.
    EXPECT_EQ(KeyMatch("PLOT-ORIENTATION", "PLOT-O"), 16);
    EXPECT_EQ(KeyMatch("PLOT-FORMAT", "pl-f"), 11);
    EXPECT_EQ(KeyMatch("PLOT", "-LOT"), 0);
    // A word longer than the keyword fails here, while STRKEY accepts DIRECTX for DIRECT.
    EXPECT_EQ(KeyMatch("PLOT", "PLOTX"), 0);
    EXPECT_EQ(KeyMatch("PLOT", ""), 0);
    EXPECT_EQ(KeyMatch(std::nullopt, "P"), 0);
    EXPECT_EQ(KeyMatch("PLOT", std::nullopt), 0);
    EXPECT_EQ(KeyMatch("A B-C", "A-C"), 0);  // a keyword with a blank takes no hyphen skip
    EXPECT_EQ(KeyMatch("PLOT", "PLOTTER-X"), 0);
}

TEST(TerminatedText, KeyLookup) {
    const std::array keys{"PLOT-FORMAT"sv, "PRINT-FORMFEED"sv, "RES"sv, "RESULTS"sv};
    // Positions count from 0 here, so failure needs negative values: -1 when several keywords fit,
    // -2 when none does. P-F fits both PLOT-FORMAT and PRINT-FORMFEED; PL-F fits only the first.
    EXPECT_EQ(KeyLookup(keys, "P-F"), -1);
    EXPECT_EQ(KeyLookup(keys, "PL-F"), 0);
    EXPECT_EQ(KeyLookup(keys, "PLOT-FORMAT"), 0);
    EXPECT_EQ(KeyLookup(keys, "res"), 2);  // exact beats the abbreviation
    EXPECT_EQ(KeyLookup(keys, "RESU"), 3);
    EXPECT_EQ(KeyLookup(keys, "XYZ"), -2);
    EXPECT_EQ(KeyLookup(keys, std::nullopt), -2);
    EXPECT_EQ(KeyLookup({}, "PLOT"), -2);
    const std::array twice{"RES"sv, "RES"sv};
    // An exact match goes before abbreviations but not before a second exact match.
    EXPECT_EQ(KeyLookup(twice, "RES"), -1);
}

TEST(TerminatedText, NumberReaders) {
    // Stricter than STRRDD: blanks in front, empty text, inf, hexadecimal and an exponent without
    // a letter are refused. White space at the end and a D exponent are accepted.
    const struct {
        const char* text;
        int ok;
        double want;
    } doubles[] = {
        {"1.5", 1, 1.5},  {"12D1", 1, 120.0}, {"+.5", 1, 0.5},   {"-2e-3 \t", 1, -0.002},
        {" 1", 0, 0},     {"", 0, 0},         {"1e400", 0, 0},   {"0x10", 0, 0},
        {"inf", 0, 0},    {"+inf", 0, 0},     {"1.0+100", 0, 0}, {"1e", 0, 0},
        {"1.5x", 0, 0},   {".", 0, 0},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.text);
        // Differs from each wanted value, so the check below shows that a refused text leaves the
        // variable as it was.
        double v = -7.0;
        EXPECT_EQ(StrToDouble(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.want : -7.0);
    }
    double v = 0;
    EXPECT_EQ(StrToDouble(std::nullopt, v), 0);

    // Both 2147483647 and -2147483647 lie outside the accepted range, although STRRDI reads the
    // first with status 0. An exponent is fine if the value is whole; 3.5 is refused and not cut.
    const struct {
        const char* text;
        int ok;
        int want;
    } ints[] = {
        {"2147483647", 0, 0}, {"12D1", 1, 120},  {"-2147483646", 1, -2147483646},
        {"3.5", 0, 0},        {"1e3", 1, 1000},  {" 5", 0, 0},
        {"5 ", 1, 5},         {"-2147483647", 0, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        int n = -7;
        EXPECT_EQ(StrToInt(c.text, n), c.ok);
        EXPECT_EQ(n, c.ok ? c.want : -7);
    }
}

TEST(TerminatedText, CopiesAndComparisons) {
    EXPECT_EQ(StrLength(std::nullopt), 0u);
    EXPECT_EQ(StrLength("abc"), 3u);
    EXPECT_EQ(StrDupN("hello", 2), "he");
    EXPECT_EQ(StrDupN("hi", 5), "hi");
    EXPECT_FALSE(StrDupN(std::nullopt, 2));
    // A missing text is not the same as an empty one: StrIsBlank accepts only the empty one,
    // StrIsEmpty takes both.
    EXPECT_FALSE(StrIsBlank(std::nullopt));
    EXPECT_TRUE(StrIsBlank(""));
    EXPECT_TRUE(StrIsBlank(" \t\n"));
    EXPECT_FALSE(StrIsBlank(" x "));
    EXPECT_TRUE(StrIsEmpty(std::nullopt));
    EXPECT_TRUE(StrIsEmpty(""));
    EXPECT_FALSE(StrIsEmpty(" "));
    EXPECT_EQ(StrConcat("ab", "cd"), "abcd");
    // One missing part counts as empty; the result is missing only if both are.
    EXPECT_EQ(StrConcat(std::nullopt, "cd"), "cd");
    EXPECT_EQ(StrConcat("ab", std::nullopt), "ab");
    EXPECT_FALSE(StrConcat(std::nullopt, std::nullopt));
    std::optional<std::string> p = "ab";
    StrAppend(p, "cd");
    EXPECT_EQ(p, "abcd");
    StrAppend(p, std::nullopt);
    EXPECT_EQ(p, "abcd");
    std::optional<std::string> none;
    // Appending to a missing text does not create one.
    StrAppend(none, "x");
    EXPECT_FALSE(none);
    EXPECT_EQ(StrUpperCopy("a-Bc1"), "A-BC1");
    EXPECT_EQ(StrLowerCopy("A-Bc1"), "a-bc1");
    EXPECT_TRUE(StrEqual("", ""));
    EXPECT_FALSE(StrEqual("a", "A"));
    // Two missing texts do not count as equal, unlike two empty ones.
    EXPECT_FALSE(StrEqual(std::nullopt, std::nullopt));
    EXPECT_TRUE(StrEqualNoCase("Plot", "PLOT"));
    EXPECT_FALSE(StrEqualNoCase("Plot", "PLOTS"));
    EXPECT_FALSE(StrEqualNoCase(std::nullopt, "x"));
    EXPECT_TRUE(StrPrefixNoCase("abcX", "ABCy", 3));
    // Within the three characters a text that ends early matches only one that ends at the same
    // place.
    EXPECT_FALSE(StrPrefixNoCase("ab", "ABC", 3));
    EXPECT_TRUE(StrPrefixNoCase("ab", "AB", 3));
    EXPECT_FALSE(StrPrefixNoCase(std::nullopt, "AB", 1));
    // The text to look for comes first. The position counts from 0, and -1 means not found or
    // missing.
    EXPECT_EQ(StrFind("lo", "hello"), 3);
    EXPECT_EQ(StrFind("xy", "hello"), -1);
    EXPECT_EQ(StrFind(std::nullopt, "hello"), -1);
}

}  // namespace
}  // namespace brx
