// The card fields as real neutral files write them: the plain one-pass
// reading of a field against the general reading (the same value to the
// bit, the same refusals), a table of the forms real files hold, cards cut
// short or ended by CR LF, the number table the reader looks nodes and
// elements up in, and the list of what it keeps of each element.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/patran/internal/fields.h"
#include "convert/patran/internal/reader.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// Same value to the bit (a negative zero is not a zero).
::testing::AssertionResult same_bits(double a, double b) {
    if (std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " != " << b;
}

TEST(Fields, RealFormsOfRealFiles) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        // as the writer writes them, and one-digit exponents
        {" 0.123456789E+02", true, 12.3456789},
        {"-0.125000000E+02", true, -12.5},
        {"  1.720000029E+0", true, 1.720000029},
        {"        0.5E+1  ", true, 5.0},
        {"  -3.25E-1", true, -0.325},
        // no leading zero, no digit after the point
        {" .100000000E+03", true, 100.0},
        {"-.500000000E-01", true, -0.05},
        {"+.25E+00", true, 0.25},
        {"  7.E1", true, 70.0},
        {"5.", true, 5.0},
        // D for E, lower case, the letter left out
        {"  1.0D+03", true, 1000.0},
        {"1.0d-3", true, 0.001},
        {"2.5e1", true, 25.0},
        {"1.0-03", true, 0.001},
        {"1.0+3", true, 1000.0},
        // no decimal point: the nine implied decimals of E16.9
        {"           12345", true, 12345.0e-9},
        {"  12345E2", true, 12345.0e-7},
        // blanks
        {"", true, 0.0},
        {"                ", true, 0.0},
        {"1 . 5E+ 1", true, 15.0},
        {" 1.5\t", true, 1.5},
        // beyond what one multiplication holds exactly: the general reading
        {" 0.123456789E-99", true, 0.123456789e-99},
        {" 0.100000000-100", true, 1.0e-101},
        {" 0.100000000+101", true, 1.0e100},
        {"1.23456789012345678901", true, 1.23456789012345678901},
        {"9007199254740993.0", true, 9007199254740993.0},
        {"1.0E-400", true, 0.0},
        // unreadable
        {"abc", false, 0.0},
        {"1.0E", false, 0.0},
        {"1.0E+", false, 0.0},
        {"1.0E+0x", false, 0.0},
        {"--1.0", false, 0.0},
        {"1.2.3", false, 0.0},
        {"1.0E+99999", false, 0.0},
        {"1.0E+400", false, 0.0},
        {"+", false, 0.0},
        {".", false, 0.0},
        {"E5", false, 0.0},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        EXPECT_EQ(layout::read_real(c.text, v), c.ok) << c.text;
        EXPECT_TRUE(same_bits(v, c.value)) << c.text;
    }
    double z = 7.0;
    ASSERT_TRUE(layout::read_real("-0.000000000E+00", z));
    EXPECT_TRUE(std::signbit(z));  // the sign of a zero is kept, as the stored word shows it
}

TEST(Fields, IntegerForms) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"       5", true, 5},
        {"     +12", true, 12},
        {"    -123", true, -123},
        {"12      ", true, 12},
        {"", true, 0},
        {"        ", true, 0},
        {"1 2", true, 12},
        {"- 5", true, -5},
        {"\t7", true, 7},
        {"999999999", true, 999999999},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"1-", false, 0},
    };
    for (const Case& c : cases) {
        int v = -7;
        EXPECT_EQ(layout::read_int(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// A field of random characters of the number alphabet, or a random number
// in one of the ways files write them; the plain reading must agree with the
// general one on every one.
std::string random_field(std::mt19937& rng) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string f;
    if (pick(4) == 0) {
        static constexpr char kAlphabet[] = " 0123456789.+-EeDd";
        const int len = pick(17);
        for (int k = 0; k < len; ++k) f += kAlphabet[pick(sizeof kAlphabet - 1)];
        return f;
    }
    if (pick(3) == 0) f += pick(2) ? '-' : '+';
    const int before = pick(4) == 0 ? 0 : 1 + pick(10);
    for (int k = 0; k < before; ++k) f += static_cast<char>('0' + pick(10));
    if (pick(8) != 0) f += '.';
    const int after = pick(12);
    for (int k = 0; k < after; ++k) f += static_cast<char>('0' + pick(10));
    if (pick(5) != 0) {
        static constexpr char kLetters[] = "EeDd";
        if (pick(8) != 0) f += kLetters[pick(4)];
        if (pick(4) != 0) f += pick(2) ? '-' : '+';
        const int ed = 1 + pick(3);
        for (int k = 0; k < ed; ++k) f += static_cast<char>('0' + pick(pick(2) ? 3 : 10));
    }
    const int width = static_cast<int>(f.size()) + pick(6);
    if (pick(4) == 0) return f + std::string(static_cast<std::size_t>(width) - f.size(), ' ');
    return std::string(static_cast<std::size_t>(width) - f.size(), ' ') + f;
}

TEST(Fields, PlainReadingAgreesWithTheGeneralReading) {
    std::mt19937 rng(20260101);
    int readable = 0;
    for (int k = 0; k < 300000; ++k) {
        const std::string f = random_field(rng);
        double fast = -7.0, general = -9.0;
        const bool ok = layout::read_real(f, fast);
        ASSERT_EQ(ok, layout::read_real_general(f, general)) << '"' << f << '"';
        ASSERT_TRUE(same_bits(fast, general)) << '"' << f << '"';
        readable += ok ? 1 : 0;
        int ifast = -7, igeneral = -9;
        const bool iok = layout::read_int(f, ifast);
        ASSERT_EQ(iok, layout::read_int_general(f, igeneral)) << '"' << f << '"';
        ASSERT_EQ(ifast, igeneral) << '"' << f << '"';
    }
    EXPECT_GT(readable, 100000);  // the random fields are mostly numbers, not mostly refusals
    // I8 fields as files write them and as they go wrong: right-justified
    // numbers with and without a sign, and eight characters of the integer
    // alphabet anywhere.
    int integers = 0;
    for (int k = 0; k < 200000; ++k) {
        std::string f;
        if (k % 2 == 0) {
            const long long v = static_cast<long long>(rng() % 200000000) - 100000000;
            layout::put_int(f, v / static_cast<long long>(1 + rng() % 100000));
            // A plus sign in the blank before the digits (a field of eight
            // digits has none).
            if (const auto blank = f.find_last_of(' ');
                k % 6 == 0 && f.find('-') == std::string::npos && blank != std::string::npos)
                f[blank] = '+';
        } else {
            static constexpr char kAlphabet[] = "  0123456789+-\t:/";
            for (int j = 0; j < 8; ++j) f += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        }
        int fast = -7, general = -9;
        const bool ok = layout::read_int(f, fast);
        ASSERT_EQ(ok, layout::read_int_general(f, general)) << '"' << f << '"';
        ASSERT_EQ(fast, general) << '"' << f << '"';
        integers += ok ? 1 : 0;
    }
    EXPECT_GT(integers, 100000);
    // Every value the writer writes reads back through both to the same bits.
    for (int k = 0; k < 100000; ++k) {
        const double x = std::ldexp(static_cast<double>(rng()) - 2147483648.0, static_cast<int>(rng() % 200) - 100);
        std::string s;
        layout::put_real(s, x);
        double fast = 0, general = 1;
        ASSERT_TRUE(layout::read_real(s, fast)) << s;
        ASSERT_TRUE(layout::read_real_general(s, general)) << s;
        ASSERT_TRUE(same_bits(fast, general)) << s;
    }
}

// Sixteen-column reals in the form E16.9 writes them, and the same with one
// column changed to another character of the number alphabet: the reading
// that takes the fixed form whole must give the general reading's value to
// the bit, refuse what it refuses, and pass on every near miss (a blank or
// a letter in a digit column, a missing exponent sign, a point moved).
TEST(Fields, FixedE16FormAndItsNearMissesReadAsTheGeneralReading) {
    std::mt19937 rng(20261216);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static constexpr char kAlphabet[] = " 0123456789.+-EeDdx";
    int taken = 0;
    for (int k = 0; k < 200000; ++k) {
        std::string f;
        f += " -+"[pick(3)];
        f += static_cast<char>('0' + pick(10));
        f += '.';
        for (int j = 0; j < 9; ++j) f += static_cast<char>('0' + pick(10));
        f += "EeDd"[pick(4)];
        f += "+-"[pick(2)];
        f += static_cast<char>('0' + pick(k % 3 == 0 ? 10 : 4));
        f += static_cast<char>('0' + pick(10));
        if (k % 2 == 1) f[static_cast<std::size_t>(pick(16))] = kAlphabet[pick(sizeof kAlphabet - 1)];
        double fast = -7.0, general = -9.0;
        const bool ok = layout::read_real(f, fast);
        ASSERT_EQ(ok, layout::read_real_general(f, general)) << '"' << f << '"';
        ASSERT_TRUE(same_bits(fast, general)) << '"' << f << '"';
        taken += ok ? 1 : 0;
    }
    EXPECT_GT(taken, 100000);
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" 0.123456789E+02", 12.3456789},       {"-0.999999999D-22", -0.999999999e-22},
        {"+9.999999999e+13", 9.999999999e13},   {" 0.100000000E-99", 0.1e-99},
        {" 1.234567890E+30", 1.23456789e30},    {"-0.000000000E+00", -0.0},
        {" 0.500000000E+01", 5.0},              {" 0.123456789E 02", 12.3456789},
        {" 0.12345678 E+02", 12.345678},        {"0.1234567890E+02", 12.34567890},
    };
    for (const auto& c : cases) {
        double v = 7.0;
        ASSERT_TRUE(layout::read_real(c.text, v)) << c.text;
        EXPECT_TRUE(same_bits(v, c.value)) << c.text;
    }
    // Fields narrower than eight columns (the I2 of a header, the flag
    // columns of a node) as the general reading takes them.
    const struct {
        const char* text;
        bool ok;
        int value;
    } narrow[] = {{"0", true, 0},    {"7", true, 7},   {" ", true, 0},     {" 1", true, 1},   {"99", true, 99},
                  {"-9", true, -9},  {"+5", true, 5},  {"  -12", true, -12}, {"1 ", true, 1},  {"1 2", true, 12},
                  {"x", false, 0},   {"-", false, 0},  {"D6", false, 0},   {"6D", false, 0},  {"1-", false, 0},
                  {" +", false, 0},  {"-+1", false, 0}};
    for (const auto& c : narrow) {
        int v = -7, general = -9;
        EXPECT_EQ(layout::read_int(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(layout::read_int_general(c.text, general), c.ok) << '"' << c.text << '"';
    }
}

TEST(Fields, CardsCutShortOrEndedByCarriageReturn) {
    layout::Header h;
    h.w = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_TRUE(layout::read_header(" 2      17       8       2", h));  // N1..N5 not on the card
    EXPECT_EQ(h.w, (std::array<int, 9>{2, 17, 8, 2, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(layout::read_header(" 1      12       0       2       0       0       0       0       0\r", h));
    EXPECT_EQ(h.w, (std::array<int, 9>{1, 12, 0, 2, 0, 0, 0, 0, 0}));
    std::array<double, 5> r{};
    ASSERT_TRUE(layout::read_reals(" 0.100000000E+01  .5E+1\r", 0, r));
    EXPECT_EQ(r, (std::array<double, 5>{1.0, 5.0, 0.0, 0.0, 0.0}));
    std::array<int, 10> i{};
    ASSERT_TRUE(layout::read_ints("       1       2      3", 0, i));
    EXPECT_EQ(i, (std::array<int, 10>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(layout::read_ints("       1      x2", 0, std::span<int>(i).first(2)));
}

// A file written as other tools write it (CR LF ends, cards not padded,
// one-digit exponents, no leading zeros, D exponents) stores the same
// coordinates and connectivity as the file the writer would write.
TEST_F(PatranTest, TrickyFieldsReachTheWorkingFileAsTheirValues) {
    std::string t;
    t += "25       0       0       1\r\nTRICKY\r\n";
    t += "26       0       0       1       3       1\r\n18-Oct-01   17:44:54         3.0\r\n";
    t += " 1       7       0       2\r\n  .250000000E+1  -1.5D+00        1.0-03\r\n1G       6       0       0  "
         "000000\r\n";
    t += " 1       8       0       2\r\n      2.E0      0.0        \r\n1G       3\r\n";
    t += " 1       9       0       2\r\n          0.1E+1           2.0d0-.5e-0\r\n1G       6       0       0  111\r\n";
    t += " 2       1       2       2\r\n       2       1       0       0\r\n       7       9\r\n";
    t += "99       0       0       1\r\n";
    ASSERT_EQ(read_text(t), 0) << messages();
    const auto coords = records("GCOORD");
    ASSERT_EQ(coords.size(), 3u);
    EXPECT_EQ(coords[0], (Record{5, 1, 2.5f, -1.5f, 0.001f}));
    EXPECT_EQ(coords[1], (Record{5, 2, 2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(coords[2], (Record{5, 3, 1.0f, 2.0f, -0.5f}));  // the last field cut short by the card's end
    const auto bc = records("BNBCD");
    ASSERT_EQ(bc.size(), 3u);
    EXPECT_EQ(bc[1], (Record{6, 2, 3, 0, 0, 0}));           // a card of three fields: the rest reads as blanks
    EXPECT_EQ(bc[2], (Record{9, 3, 6, 4, 4, 4, 0, 0, 0}));  // flags "111" then the card's end
    const auto el = records("GELMNT1");
    ASSERT_EQ(el.size(), 1u);
    EXPECT_EQ(el[0][5], 1.0f);  // node 7 is the first node
    EXPECT_EQ(el[0][6], 3.0f);  // node 9 the third
}

TEST(NumberTable, RunsAndListsAnswerAlike) {
    struct Case {
        const char* what;
        std::vector<int> externals;  // internal numbers 1, 2, ... in this order
        int duplicate;
    };
    const Case cases[] = {
        {"a run", {1, 2, 3, 4, 5}, 0},
        {"a run from 100", {100, 101, 102}, 0},
        {"a gap", {1, 2, 3, 10, 11}, 0},
        {"out of order", {5, 3, 9, 1}, 0},
        {"a run then back", {1, 2, 3, 2}, 2},
        {"one number", {42}, 0},
        {"negative and large", {-5, -4, 2147483647}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NumberTable t;
        t.reserve(1000000000);  // a crafted count claims nothing
        for (std::size_t k = 0; k < c.externals.size(); ++k) t.add(c.externals[k], static_cast<int>(k) + 1);
        EXPECT_FALSE(t.sorted());
        EXPECT_EQ(t.count(), static_cast<int>(c.externals.size()));
        EXPECT_EQ(t.sort(), c.duplicate);
        EXPECT_TRUE(t.sorted());
        if (c.duplicate != 0) continue;
        for (std::size_t k = 0; k < c.externals.size(); ++k) EXPECT_EQ(t.find(c.externals[k]), static_cast<int>(k) + 1);
        for (int absent : {0, 6, 99, 103, -2147483647 - 1, 2147483646}) {
            if (std::find(c.externals.begin(), c.externals.end(), absent) == c.externals.end()) {
                EXPECT_EQ(t.find(absent), 0) << absent;
            }
        }
        // A number added after the sort: unsorted again, then found.
        t.add(7777, 99);
        EXPECT_FALSE(t.sorted());
        EXPECT_EQ(t.sort(), 0);
        EXPECT_EQ(t.find(7777), 99);
        EXPECT_EQ(t.find(c.externals.front()), 1);
    }
}

// The element list against a plain list of every element: the same answers
// by number, in a walk of all elements and in a walk of one property, as
// property references are cleared by property and by element, and as
// elements come after a clearing. Element 2 has eight nodes where its
// neighbours of the same property have four.
TEST(ElementList, RunsAnswerAsAListOfEveryElement) {
    struct Plain {
        int external, pid, config, nodes;
        bool bar;
    };
    struct Step {
        char op;  // 'a' add, 'p' clear a property, 'e' clear an element
        int a = 0, b = 0, c = 0;
        bool bar = false;
    };
    const std::vector<Step> steps = {
        {'a', 1, 30, 1},
        {'a', 2, 30, 1},
        {'a', 3, 31, 1},
        {'a', 4, 30, 1},
        {'a', 10, 30, 1},
        {'a', 11, 30, 2},
        {'a', 12, 30, 2, true},
        {'a', 13, 0, 1},
        {'a', 9, 50, 11, true},
        {'a', 8, 50, 11, true},
        {'a', 2147483647, 50, 11, true},
        {'a', -2147483647 - 1, 50, 11, true},
        {'p', 50},
        {'a', 20, 50, 11, true},
        {'a', 21, 30, 1},
        {'e', 2},
        {'p', 30},
        {'a', 22, 30, 1},
        {'p', 0},
        {'p', 77},
    };
    ElementList list;
    std::vector<Plain> plain;
    const auto check = [&](const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(list.count(), static_cast<int>(plain.size()));
        for (std::size_t k = 0; k < plain.size(); ++k) {
            const ElementList::Element e = list.at(static_cast<int>(k) + 1);
            EXPECT_EQ(e.internal, static_cast<int>(k) + 1);
            EXPECT_EQ(e.external, plain[k].external) << k;
            EXPECT_EQ(e.pid, plain[k].pid) << k;
            EXPECT_EQ(e.config, plain[k].config) << k;
            EXPECT_EQ(e.bar, plain[k].bar) << k;
            EXPECT_EQ(e.nodes, plain[k].nodes) << k;
        }
        std::vector<int> walked;
        EXPECT_EQ(list.each([&](const ElementList::Element& e) {
            EXPECT_EQ(e.external, list.at(e.internal).external);
            EXPECT_EQ(e.pid, list.at(e.internal).pid);
            walked.push_back(e.internal);
            return 0;
        }),
                  0);
        EXPECT_EQ(walked.size(), plain.size());
        EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
        for (int pid : {0, 30, 31, 50, 77}) {
            std::vector<int> want, got;
            for (std::size_t k = 0; k < plain.size(); ++k)
                if (plain[k].pid == pid) want.push_back(static_cast<int>(k) + 1);
            EXPECT_EQ(list.each_with_property(pid,
                                              [&](const ElementList::Element& e) {
                                                  got.push_back(e.internal);
                                                  return 0;
                                              }),
                      0);
            EXPECT_EQ(got, want) << "property " << pid;
        }
    };
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& st = steps[s];
        if (st.op == 'a') {
            const int nodes = st.bar ? 2 : st.a == 2 ? 8 : 4;
            list.add(st.a, st.b, st.bar, st.c, nodes, st.bar ? 2 : 4);
            plain.push_back({st.a, st.b, st.c, nodes, st.bar});
        } else if (st.op == 'p') {
            list.clear_property(st.a);
            for (Plain& p : plain)
                if (p.pid == st.a) p.pid = 0;
        } else {
            list.clear_element(st.a);
            plain[static_cast<std::size_t>(st.a - 1)].pid = 0;
        }
        check("after step " + std::to_string(s));
    }
    // A walk ends at the first answer that is not 0, and gives it back.
    int seen = 0;
    EXPECT_EQ(list.each([&](const ElementList::Element&) { return ++seen == 3 ? 7 : 0; }), 7);
    EXPECT_EQ(seen, 3);
    // A model in blocks keeps one run per block: the first block's last
    // element still answers after a million more of another block.
    ElementList big;
    for (int k = 1; k <= 1000; ++k) big.add(k, 1, false, 1, 4, 4);
    for (int k = 1001; k <= 1001000; ++k) big.add(k, 2, false, 1, 4, 4);
    EXPECT_EQ(big.at(1000).pid, 1);
    EXPECT_EQ(big.at(1001000).external, 1001000);
    EXPECT_EQ(big.runs(), 2u);
}

}  // namespace
}  // namespace brx::patran::test
