// The plain forms of block fields against the general road: wherever a
// plain reader takes a field it gives the general reader's value (a real
// bit for bit), it takes the fields CDWRITE archives are made of, and it
// leaves every near miss to the general road; read_fixed reads each field
// as the general road does.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "convert/ansys/internal/fields.h"
#include "convert/ansys/layout.h"

namespace brx::ansys {
namespace {

struct Read {
    bool ok = false;
    int i = 0;
    double d = 0;
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The field of TEXT as read_fixed reads it in a format of one field of
// TEXT's width.
Read through_read_fixed(const std::string& text, bool real) {
    LineFormat f;
    const std::string fmt = std::string(real ? "(e" : "(i") + std::to_string(text.size()) + (real ? ".0)" : ")");
    if (!parse_format(fmt, f)) ADD_FAILURE() << fmt;
    FixedRow row;
    int bad = 0;
    Read r;
    r.ok = read_fixed(text, f, row, bad) == kRowRead;
    if (r.ok && real) r.d = row.reals[0];
    if (r.ok && !real) r.i = row.ints[0];
    return r;
}

// Checks one whole-number field; true when the plain reader took it.
bool check_int(const std::string& text) {
    const char* b = text.data();
    const char* e = b + text.size();
    Read general, plain;
    general.ok = fields::general_int(b, e, general.i);
    plain.ok = fields::plain_int(b, e, plain.i);
    if (plain.ok) {
        EXPECT_TRUE(general.ok) << '"' << text << '"';
        EXPECT_EQ(plain.i, general.i) << '"' << text << '"';
    }
    if (!text.empty() && text.size() <= kMaxFieldWidth) {
        const Read fixed = through_read_fixed(text, false);
        // Trailing NULs are cut off the row before its fields are read.
        if (text.find('\0') == std::string::npos) {
            EXPECT_EQ(fixed.ok, general.ok) << '"' << text << '"';
            if (fixed.ok && general.ok) {
                EXPECT_EQ(fixed.i, general.i) << '"' << text << '"';
            }
        }
    }
    return plain.ok;
}

bool check_real(const std::string& text) {
    const char* b = text.data();
    const char* e = b + text.size();
    Read general, plain;
    general.ok = fields::general_real(b, e, general.d);
    plain.ok = fields::plain_real(b, e, plain.d);
    if (plain.ok) {
        EXPECT_TRUE(general.ok) << '"' << text << '"';
        EXPECT_TRUE(same_bits(plain.d, general.d)) << '"' << text << "\" plain " << plain.d << " general " << general.d;
    }
    if (!text.empty() && text.size() <= kMaxFieldWidth && text.find('\0') == std::string::npos) {
        const Read fixed = through_read_fixed(text, true);
        EXPECT_EQ(fixed.ok, general.ok) << '"' << text << '"';
        if (fixed.ok && general.ok) {
            EXPECT_TRUE(same_bits(fixed.d, general.d)) << '"' << text << '"';
        }
    }
    return plain.ok;
}

// The general road's own answers on the forms both roads share (so that a
// fault planted in both at once shows too).
TEST(PlainFields, GeneralRoadValues) {
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    for (const IntCase& c : std::initializer_list<IntCase>{{"         1", true, 1},
                                                           {"  99999999", true, 99999999},
                                                           {"-99999999", true, -99999999},
                                                           {"2147483647", true, 2147483647},
                                                           {"-2147483648", true, std::numeric_limits<int>::min()},
                                                           {"2147483648", false, 0},
                                                           {"       -0", true, 0},
                                                           {"      +12", true, 12},
                                                           {"          ", true, 0},
                                                           {"       1 2", false, 0},
                                                           {"        1-", false, 0},
                                                           {"        - ", false, 0}}) {
        int v = -7;
        EXPECT_EQ(fields::general_int(c.text, c.text + std::strlen(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double d = 1;
    const std::string minus_zero = "-0.0000000000000E+00";
    ASSERT_TRUE(fields::general_real(minus_zero.data(), minus_zero.data() + minus_zero.size(), d));
    EXPECT_TRUE(std::signbit(d));
    EXPECT_EQ(d, 0.0);
}

// The whole-number forms: every width from 1 to 17, every count of digits,
// signs, and a bad byte at every position of the field.
TEST(PlainFields, WholeNumbersMatchTheGeneralRoad) {
    const std::vector<std::string> numbers = {"0",          "1",          "7",           "42",        "1002",
                                              "99999999",   "12345678",   "100000000",   "123456789", "2147483647",
                                              "2147483648", "4294967295", "99999999999", "00000001",  "000000001"};
    int taken = 0;
    for (int width = 1; width <= 17; ++width) {
        for (const std::string& n : numbers) {
            for (const char* sign : {"", "-", "+"}) {
                const std::string body = sign + n;
                if (body.size() > static_cast<std::size_t>(width)) continue;
                const std::string right = std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
                const std::string left = body + std::string(static_cast<std::size_t>(width) - body.size(), ' ');
                taken += check_int(right) ? 1 : 0;
                check_int(left);
                // A bad byte at every position.
                for (std::size_t at = 0; at < right.size(); ++at)
                    for (const char bad : {'x', '.', '\t', '\r', '\0', '-', '+', ' ', '/', ':', '\x80', '\xff'}) {
                        std::string t = right;
                        t[at] = bad;
                        check_int(t);
                    }
            }
        }
        check_int(std::string(static_cast<std::size_t>(width), ' '));
        check_int(std::string(static_cast<std::size_t>(width), '\0'));
    }
    // Right-aligned numbers of up to eight digits in 9 to 15 columns are
    // the plain form.
    EXPECT_GT(taken, 50);
    for (const char* t : {"         1", "      1002", " 99999999", "        0", "   12345678"})
        EXPECT_TRUE(check_int(t)) << t;
    // Signs go the general road.
    for (const char* t : {"       -1", "        +7", " -1234567"}) check_int(t);
    for (const char* t : {"123456789", " 123456789", "-12345678", "       1 ", "      1\t", "   1", "        - ",
                          "        ", "     1 2", "\t       5"})
        EXPECT_FALSE(check_int(t)) << t;
}

TEST(PlainFields, RandomWholeNumbers) {
    std::mt19937_64 gen(11);
    std::uniform_int_distribution<int> width(1, 16), digits(1, 11), pick(0, 9);
    for (int k = 0; k < 200000; ++k) {
        std::string body;
        const int nd = digits(gen);
        if (pick(gen) < 3) body += pick(gen) < 5 ? '-' : '+';
        for (int j = 0; j < nd; ++j) body += static_cast<char>('0' + pick(gen));
        const int w = std::max(width(gen), static_cast<int>(body.size()));
        std::string t = std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
        if (pick(gen) == 0) t[static_cast<std::size_t>(pick(gen)) % t.size()] = " x-+.\t"[pick(gen) % 6];
        check_int(t);
    }
}

// The real forms of archives, and their near misses: more digits, larger
// exponents, D exponents, a missing letter, blanks inside, tabs, signs.
TEST(PlainFields, RealsOfTheirFormsAndNearMisses) {
    for (const char* t :
         {" 1.0000000000000E-01", "-1.0000000000000E-01", " 0.0000000000000E+00", "-0.0000000000000E+00",
          " 9.9990000000000E+02", "  1.0000000000000E+000", "-2.5000000000000E-001", "    1.500000000E+01", "1.5",
          "-.5", "5.", "1e5", "7E+3", " 1.2345678901234E-09", " 1.2345678901234E+22", "1234567E-22", "1E22",
          "9007199254740992", "0.0"})
        EXPECT_TRUE(check_real(t)) << t;
    for (const char* t : {"1.5D+01",
                          "1.5+01",
                          "1.25-100",
                          "1.0E",
                          "1.0E+",
                          "1.0E+0001",
                          " 1.0 E+01",
                          "1.0E +01",
                          "1.0E+01x",
                          "1.0E+01\t",
                          "\t1.0E+01",
                          "1.0E+01\r",
                          "+-1.0",
                          "--1.0",
                          "1..0",
                          ".",
                          "-",
                          "E5",
                          "   ",
                          "",
                          "9007199254740993",
                          "12345678901234567890",
                          "1.0E+24",
                          "1.0E-23",
                          "184467440737.09551617",
                          "1844674407370.9551617E+02",
                          "1.2345678901234E-30",
                          "4.9406564584124654E-324",
                          "1e-320",
                          "1.7976931348623157E+308",
                          "1e309",
                          "-1e400",
                          "nan",
                          "inf",
                          "-Infinity",
                          "0x1p3",
                          "1,5"})
        EXPECT_FALSE(check_real(t)) << t;
}

// A bad byte at every position of the plain form, and the form cut at
// every length.
TEST(PlainFields, RealsWithABadByteAnywhere) {
    const std::string base = " -1.2345678901234E-005";
    for (std::size_t at = 0; at < base.size(); ++at) {
        for (const char bad : {'x', 'D', 'd', 'E', 'e', '.', '\t', '\r', '\0', '-', '+', ' ', '/', ':', '\x80'}) {
            std::string t = base;
            t[at] = bad;
            check_real(t);
        }
        check_real(base.substr(0, at));
        check_real(base.substr(at));
    }
}

// Exponents and mantissas at the edges of the plain range and beyond:
// scale -24 to 24 and mantissas of 15 to 19 digits around 2^53, so that a
// range one step too wide shows as a value rounded twice.
TEST(PlainFields, EdgesOfTheExactRange) {
    std::mt19937_64 gen(5);
    std::uniform_int_distribution<std::uint64_t> mant(1, (std::uint64_t{1} << 54));
    char buf[64];
    int taken = 0;
    for (int k = 0; k < 300000; ++k) {
        const std::uint64_t m = mant(gen) >> (k % 8);
        const int scale = static_cast<int>(k % 49) - 24;
        const int frac = static_cast<int>(k % 17);
        // m x 10^scale written as digits with FRAC of them after the point.
        std::string digits = std::to_string(m);
        while (static_cast<int>(digits.size()) <= frac) digits.insert(0, "0");
        digits.insert(digits.size() - static_cast<std::size_t>(frac), ".");
        std::snprintf(buf, sizeof buf, "%s%sE%+03d", k % 3 == 0 ? "-" : " ", digits.c_str(), scale + frac);
        taken += check_real(buf) ? 1 : 0;
    }
    EXPECT_GT(taken, 100000);
    // 2^53 + 1 and its neighbours, over every power of ten that can take them.
    for (std::uint64_t m = (std::uint64_t{1} << 53) - 4; m <= (std::uint64_t{1} << 53) + 4; ++m)
        for (int s = -25; s <= 25; ++s) {
            std::snprintf(buf, sizeof buf, "%lluE%d", static_cast<unsigned long long>(m), s);
            check_real(buf);
        }
}

TEST(PlainFields, RandomRealsInTheRowForms) {
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> ex(-40, 40);
    char buf[96];
    int taken = 0;
    static const char* const forms[] = {"%21.13E", "%20.9E", "%16.9E", "%.15g", "%.17g", "%.6f", "%25.16E", "%.3e"};
    for (int k = 0; k < 200000; ++k) {
        const double v = mant(gen) * std::pow(10.0, ex(gen));
        std::snprintf(buf, sizeof buf, forms[k % 8], v);
        taken += check_real(buf) ? 1 : 0;
    }
    EXPECT_GT(taken, 80000);
    // Denormals, the largest values and overflow go the general road.
    for (const double v : {4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e+308, 1e-300, 1e300}) {
        std::snprintf(buf, sizeof buf, "%21.13E", v);
        EXPECT_FALSE(check_real(buf)) << buf;
    }
}

// Rows of formats whose fields are all whole numbers of one width are read
// by one loop; every row reads as the general road reads it (the same
// format with that road turned off): plain rows, short rows, a last field
// cut short, blanks, signs, more digits than plain_int takes, a bad byte in
// every column, trailing blanks, a tab, a CR, a row longer than the format.
TEST(PlainFields, RowsOfWholeNumbersMatchTheGeneralRoad) {
    const std::vector<std::string> formats = {"(19i10)", "(3i9)", "(2i15)", "(4 i12)"};
    for (const std::string& text : formats) {
        LineFormat fast;
        ASSERT_TRUE(parse_format(text, fast)) << text;
        ASSERT_NE(fast.int_width, 0) << text;
        LineFormat general = fast;
        general.int_width = 0;
        const auto w = static_cast<std::size_t>(fast.int_width);
        const auto n = static_cast<std::size_t>(fast.integers);
        auto field = [w](const std::string& s) { return std::string(w - std::min(w, s.size()), ' ') + s; };
        std::vector<std::string> rows;
        std::string full;
        for (std::size_t k = 0; k < n; ++k) full += field(std::to_string(k * 7919 % 100000000));
        rows.push_back(full);
        rows.push_back("");
        for (std::size_t cut = 1; cut < full.size(); cut += 3) rows.push_back(full.substr(0, cut));
        for (const char* odd : {"-5", "+5", "", "123456789", "99999999", "0", "00000001", "1 2", "- 1", "1-"}) {
            for (std::size_t at = 0; at < std::min<std::size_t>(n, 3); ++at) {
                std::string r = full;
                r.replace(at * w, w, field(odd));
                rows.push_back(r);
            }
        }
        for (std::size_t col = 0; col < std::min<std::size_t>(full.size(), 3 * w); ++col) {
            for (const char bad : {'x', '.', '\t', '\r', '\0', '/', ':', '-'}) {
                std::string r = full;
                r[col] = bad;
                rows.push_back(r);
            }
        }
        rows.push_back(full + "   ");
        rows.push_back(full + "\r");
        rows.push_back(full + "\t");
        rows.push_back(full + field("17") + field("x"));
        rows.push_back(full.substr(0, 2 * w) + "  \t");
        for (const std::string& row_text : rows) {
            FixedRow a, b;
            a.ints.assign(3, -1);  // a row's room as a block reader leaves it
            b.ints.assign(3, -1);
            int bad_a = -1, bad_b = -1;
            const int st_a = read_fixed(row_text, fast, a, bad_a);
            const int st_b = read_fixed(row_text, general, b, bad_b);
            const std::string where = text + " \"" + row_text + '"';
            ASSERT_EQ(st_a, st_b) << where;
            EXPECT_EQ(bad_a, bad_b) << where;
            if (st_a != kRowRead) continue;
            EXPECT_EQ(a.ints, b.ints) << where;
            EXPECT_EQ(a.reals, b.reals) << where;
            EXPECT_EQ(a.given_ints, b.given_ints) << where;
            EXPECT_EQ(a.given_reals, b.given_reals) << where;
        }
    }
    // Formats that are not all whole numbers of one width of 9 to 15
    // columns take the general road.
    for (const char* text : {"(19i8)", "(19i16)", "(i10,i12)", "(3i10,e20.0)", "(i10,a5)", "(2i10,1x)"}) {
        LineFormat f;
        ASSERT_TRUE(parse_format(text, f)) << text;
        EXPECT_EQ(f.int_width, 0) << text;
    }
}

}  // namespace
}  // namespace brx::ansys
