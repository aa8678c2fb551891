#include "platform/numedit.h"
#include "platform/internal/numedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <bit>
#include <charconv>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace brx::numedit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ECase {
    double v;
    int w, d, scale;
    const char* want;
};

TEST(NumeditE, Table) {
    const ECase cases[] = {
        // The interface-file forms.
        {1.0, 16, 8, 1, "  1.00000000E+00"},
        {-12.5, 16, 8, 1, " -1.25000000E+01"},
        {1024.0, 16, 8, 1, "  1.02400000E+03"},
        {0.0, 16, 8, 1, "  0.00000000E+00"},
        {-0.0, 16, 8, 1, "  0.00000000E+00"},
        {1e-5, 16, 8, 1, "  1.00000000E-05"},
        {1.0, 24, 16, 1, "  1.0000000000000000E+00"},
        {0.1, 24, 16, 1, "  1.0000000000000001E-01"},
        {-0.1, 24, 16, 1, " -1.0000000000000001E-01"},
        // Whole numbers: as wide as a field holds, and one digit more.
        {360000.0, 16, 8, 1, "  3.60000000E+05"},
        {-7.0, 16, 8, 1, " -7.00000000E+00"},
        {123456789.0, 16, 8, 1, "  1.23456789E+08"},
        {-999999999.0, 16, 8, 1, " -9.99999999E+08"},
        {1234567895.0, 16, 8, 1, "  1.23456790E+09"},
        {9999999999.0, 16, 8, 1, "  1.00000000E+10"},
        {12345678901234567.0, 24, 16, 1, "  1.2345678901234568E+16"},
        {-99999999999999999.0, 24, 16, 1, " -1.0000000000000000E+17"},
        // Short binary fractions are exact; longer ones are rounded.
        {0.5, 16, 8, 1, "  5.00000000E-01"},
        {-0.25, 16, 8, 1, " -2.50000000E-01"},
        {1.0 / 1024, 16, 8, 1, "  9.76562500E-04"},
        {1.0 / 1048576, 16, 8, 1, "  9.53674316E-07"},
        {-123456.125, 16, 8, 1, " -1.23456125E+05"},
        {1234567.125, 16, 8, 1, "  1.23456712E+06"},
        {1.0 / 1048576, 24, 16, 1, "  9.5367431640625000E-07"},
        // Rounding at the last digit, with a carry into the exponent.
        {2.0000000051, 16, 8, 1, "  2.00000001E+00"},
        {2.0000000049, 16, 8, 1, "  2.00000000E+00"},
        {9.999999999, 16, 8, 1, "  1.00000000E+01"},
        // Exponents of three digits take the place of the letter.
        {1e100, 16, 8, 1, "  1.00000000+100"},
        {-1e-100, 16, 8, 1, " -1.00000000-100"},
        {1e300, 16, 8, 1, "  1.00000000+300"},
        {5e-324, 16, 8, 1, "  4.94065646-324"},
        {1e100, 16, 8, 0, "  0.10000000+101"},
        {1e99, 16, 8, 0, "  0.10000000+100"},
        {1e98, 16, 8, 0, "  0.10000000E+99"},
        // Scale 0: 0.dddd with the optional zero only when there is room.
        {1.0, 16, 8, 0, "  0.10000000E+01"},
        {-1.0, 16, 8, 0, " -0.10000000E+01"},
        {0.0, 16, 8, 0, "  0.00000000E+00"},
        {-1.5, 10, 3, 0, "-0.150E+01"},
        {-1.5, 9, 3, 0, "-.150E+01"},
        {-1.5, 8, 3, 0, "********"},
        {1.0, 8, 3, 1, "********"},
        // Other scale factors.
        {1234.5, 12, 4, 2, "  12.345E+02"},
        {1234.5, 12, 4, -1, "  0.0123E+05"},
        {1.0, 8, 0, 1, "  1.E+00"},
        {1.0, 8, 0, 0, "********"},
        {1.0, 12, 3, -3, "************"},
        {1.0, 12, 3, 5, "************"},
        // NaN and infinities.
        {kNaN, 16, 8, 1, "             NaN"},
        {kInf, 16, 8, 1, "        Infinity"},
        {-kInf, 16, 8, 1, "       -Infinity"},
        {kInf, 5, 2, 1, "  Inf"},
        {-kInf, 8, 2, 1, "    -Inf"},
        {-kInf, 3, 2, 1, "***"},
        {kNaN, 2, 1, 1, "**"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " E" << c.w << "." << c.d << " scale " << c.scale);
        EXPECT_EQ(edit_e(c.v, c.w, c.d, c.scale), c.want);
        std::string buf(static_cast<std::size_t>(c.w) + 2, '#');
        edit_e_to(buf.data() + 1, c.v, c.w, c.d, c.scale);
        EXPECT_EQ(buf, "#" + std::string(c.want) + "#") << "edit_e_to writes exactly w characters";
    }
}

struct FCase {
    double v;
    int w, d;
    const char* want;
};

TEST(NumeditF, Table) {
    const FCase cases[] = {
        {1.0, 16, 2, "            1.00"},
        {-1.0, 6, 2, " -1.00"},
        // The optional leading zero goes only when the field would overflow.
        {0.5, 4, 2, "0.50"},
        {0.5, 3, 2, ".50"},
        {-0.5, 5, 2, "-0.50"},
        {-0.5, 4, 2, "-.50"},
        {0.5, 2, 2, "**"},
        {0.3, 3, 0, " 0."},
        // Rounding from the exact binary value, ties to even.
        {0.125, 5, 2, " 0.12"},
        {0.135, 5, 2, " 0.14"},
        {2.675, 6, 2, "  2.67"},
        {2.5, 5, 0, "   2."},
        {3.5, 5, 0, "   4."},
        {99.96, 6, 1, " 100.0"},
        // No minus sign on a zero.
        {-0.001, 6, 2, "  0.00"},
        {-0.0, 6, 2, "  0.00"},
        // Overflow.
        {1000.0, 6, 2, "******"},
        {1000.0, 7, 2, "1000.00"},
        {1e300, 10, 3, "**********"},
        {-kInf, 12, 2, "   -Infinity"},
        {kNaN, 4, 1, " NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " F" << c.w << "." << c.d);
        EXPECT_EQ(edit_f(c.v, c.w, c.d), c.want);
    }
}

TEST(NumeditI, Table) {
    EXPECT_EQ(edit_i(42, 5), "   42");
    EXPECT_EQ(edit_i(-42, 3), "-42");
    EXPECT_EQ(edit_i(-42, 2), "**");
    EXPECT_EQ(edit_i(0, 1), "0");
    EXPECT_EQ(edit_i(std::numeric_limits<std::int64_t>::min(), 20), "-9223372036854775808");
    EXPECT_EQ(edit_i(7, 0), "");
}

TEST(NumeditG, Table) {
    const FCase cases[] = {
        {1.0, 12, 5, "  1.0000    "},
        {0.0, 12, 5, "  0.0000    "},
        {-2.5, 12, 5, " -2.5000    "},
        {123456.0, 12, 5, " 0.12346E+06"},
        {0.05, 12, 5, " 0.50000E-01"},
        // The choice is made on the value rounded to d digits.
        {99999.49, 12, 5, "  99999.    "},
        {99999.5, 12, 5, " 0.10000E+06"},
        {0.0999999, 12, 5, " 0.10000    "},
        {0.099999, 12, 5, " 0.99999E-01"},
        {100.0, 24, 6, "             100.000    "},
        {1e7, 24, 6, "            0.100000E+08"},
        {1e-300, 14, 6, "  0.100000-299"},
        {-1234567.0, 10, 6, "**********"},
        {kNaN, 8, 3, "     NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " G" << c.w << "." << c.d);
        EXPECT_EQ(edit_g(c.v, c.w, c.d), c.want);
    }
}

TEST(NumeditRead, RealsAccepted) {
    const struct {
        const char* field;
        double want;
    } cases[] = {
        {"  1.00000000E+00", 1.0},
        {" -1.25000000E+01", -12.5},
        {"  1.00000000+100", 1e100},
        {"1.0-100", 1e-100},
        {"1D3", 1000.0},
        {"1d-3", 0.001},
        {"2.5e2", 250.0},
        {"1.0Q2", 100.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"+.5E-3", 0.0005},
        {"  3.5  ", 3.5},
        {"\t7\t", 7.0},
        {"", 0.0},
        {"     ", 0.0},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.1 + 0.2},
        {"16777217", 16777217.0},
        {"1E-400", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        double v = -99.0;
        EXPECT_EQ(read_real(c.field, v), 0);
        EXPECT_EQ(v, c.want);
    }
    double v = 0.0;
    ASSERT_EQ(read_real("-1e-400", v), 0);
    EXPECT_TRUE(v == 0.0 && std::signbit(v));
}

TEST(NumeditRead, RealsRefusedLeaveValue) {
    for (const char* field : {"1E400", "-1.0+400", "1 2", "abc", ".", "1.2.3", "1E", "1E+", "E5", "+", "NaN",
                              "inf", "--1", "1.0e5x", "1.0E5.0", "1,5", "0x10"}) {
        SCOPED_TRACE(field);
        double v = 42.0;
        EXPECT_EQ(read_real(field, v), kInputConversionError);
        EXPECT_EQ(v, 42.0);
    }
}

TEST(NumeditRead, IntegersExact) {
    const struct {
        const char* field;
        std::int64_t want;
    } ok[] = {
        {"42", 42},
        {"  -42  ", -42},
        {"+7", 7},
        {"", 0},
        {"16777217", 16777217},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : ok) {
        SCOPED_TRACE(c.field);
        std::int64_t v = -1;
        EXPECT_EQ(read_int(c.field, v), 0);
        EXPECT_EQ(v, c.want);
    }
    for (const char* field : {"9223372036854775808", "1.0", "1E3", "+-5", "-", "+", "1 2", "x"}) {
        SCOPED_TRACE(field);
        std::int64_t v = 5;
        EXPECT_EQ(read_int(field, v), kInputConversionError);
        EXPECT_EQ(v, 5);
    }
}

// What the writer puts in a 1PE24.16 field the reader gets back bit for bit.
TEST(NumeditRead, WideFieldRoundTrips) {
    for (double x : {0.1, -1.0 / 3.0, 6.02214076e23, 1e-310, 1.7976931348623157e308, 123456789.123456789}) {
        double back = 0.0;
        ASSERT_EQ(read_real(edit_e(x, 24, 16, 1), back), 0) << x;
        EXPECT_EQ(back, x);
    }
}


// Values for the comparisons of the short ways with the general ones: edges of
// the exponent (two and three digits, rounding over a power of ten), the
// extremes of both precisions, and random values of every magnitude.
std::vector<double> comparison_values() {
    std::vector<double> v = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             9.999999995,
                             9.9999999949999,
                             9.99999999999999995,
                             1e99,
                             9.999999995e99,
                             9.9999999949e99,
                             1e100,
                             -1e100,
                             1e-99,
                             1e-100,
                             9.999999995e-100,
                             9.9999999999999999e-100,
                             1.000000005,
                             1.0000000000000000555,
                             123456789.0,
                             1234567895.0,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             static_cast<double>(std::numeric_limits<float>::max()),
                             static_cast<double>(std::numeric_limits<float>::min()),
                             static_cast<double>(std::numeric_limits<float>::denorm_min())};
    for (int e = -324; e <= 308; ++e) v.push_back(std::pow(10.0, e));
    // Whole numbers: the widest a field holds without rounding, one more
    // digit, the largest exact doubles, halves and values just off them.
    for (int e = 0; e <= 19; ++e) {
        const double p = std::pow(10.0, e);
        for (const double x : {p - 1, p, p + 1, p - 0.5, p + 0.5, std::nextafter(p, 0.0), std::nextafter(p, 2 * p)})
            for (const double s : {1.0, -1.0}) v.push_back(s * x);
    }
    for (const double x : {9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 16777216.0, 16777217.0,
                           123456789.0, 999999999.0, 1000000001.0, 99999999999999999.0, 360000.0, 123456.0})
        for (const double s : {1.0, -1.0}) v.push_back(s * x);
    std::mt19937_64 gen(20261214);
    for (int i = 0; i < 40000; ++i) {
        const double x = std::bit_cast<double>(gen());
        if (std::isfinite(x)) v.push_back(x);
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
        if (std::isfinite(f)) v.push_back(static_cast<double>(f));
        // Values a model holds: a few digits, any sign, moderate exponents.
        v.push_back(std::ldexp(static_cast<double>(gen() % 2000001) - 1e6, static_cast<int>(gen() % 80) - 40));
        // Whole numbers of every length up to 19 digits.
        v.push_back(static_cast<double>(gen() >> (gen() % 64)) * (gen() % 2 ? 1.0 : -1.0));
    }
    return v;
}

// The 1PE16.8 and 1PE24.16 fields of the interface files take a short way;
// it gives the characters of the general layout for every value.
TEST(NumeditE, InterfaceFieldsMatchGeneralLayout) {
    const struct {
        int w, d;
    } forms[] = {{16, 8}, {24, 16}, {15, 8}, {17, 8}, {23, 16}, {12, 3}};
    for (const double x : comparison_values()) {
        for (const auto& f : forms) {
            const std::string got = edit_e(x, f.w, f.d, 1);
            std::string want(static_cast<std::size_t>(f.w), '?');
            detail::edit_e_general_to(want.data(), x, f.w, f.d, 1);
            ASSERT_EQ(got, want) << std::hexfloat << x << " w=" << f.w << " d=" << f.d;
        }
    }
}

// A field of the writer's form converted by std::from_chars alone: the
// exponent letter (or the sign that stands for it) made 'e'. False when
// from_chars does not give a value.
bool from_chars_reference(std::string_view field, double& x) {
    std::string t;
    for (char c : field)
        if (c != ' ') t += c;
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.erase(0, 1);
    }
    const auto at = t.find_first_of("EDed+-");
    if (at != std::string::npos) {
        if (t[at] == '+' || t[at] == '-')
            t.insert(at, 1, 'e');
        else
            t[at] = 'e';
    }
    const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    if (r.ec != std::errc{} || r.ptr != t.data() + t.size()) return false;
    if (neg) x = -x;
    return true;
}

// read_real against its general way: the same status and the same value to
// the bit (a refused field leaves the value as it was, in both).
void expect_same_as_general(const std::string& f) {
    double got = -7.25, want = -7.25;
    const int sg = read_real(f, got), sw = detail::read_real_general(f, want);
    ASSERT_EQ(sg, sw) << '"' << f << '"';
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << '"' << f << '"';
}

// Fields of the sixteen columns the interface files use, in the written form
// and one change away from it: each reads as the general way reads it.
TEST(NumeditRead, SixteenColumnFieldsMatchGeneral) {
    struct Case {
        const char* field;
        int status;
        double value;  // when read
    };
    const Case cases[] = {
        {"  1.00000000E+00", 0, 1.0},
        {" -1.00000000E+00", 0, -1.0},
        {" +1.00000000E+00", 0, 1.0},
        {"  1.23456000E+05", 0, 123456.0},
        {"  9.99999999E+99", 0, 9.99999999e99},
        {"  1.00000000E-99", 0, 1e-99},
        {"  1.23456789E-14", 0, 1.23456789e-14},  // the last exponent of the short way
        {"  1.23456789E-15", 0, 1.23456789e-15},  // the first beyond it
        {"  1.23456789E+30", 0, 1.23456789e30},
        {"  1.23456789E+31", 0, 1.23456789e31},
        {"  0.00000000E+00", 0, 0.0},
        {" -0.00000000E+00", 0, -0.0},
        {"  1.00000000+100", 0, 1e100},  // the exponent in the letter's place
        {"  1.00000000D+00", 0, 1.0},
        {"  1.00000000e+00", 0, 1.0},
        {"  1.00000000E 00", kInputConversionError, 0.0},
        {"  1.0000 000E+00", kInputConversionError, 0.0},
        {"  1 00000000E+00", kInputConversionError, 0.0},
        {"  1.00000000E+0 ", 0, 1.0},  // blanks behind are no part of the number
        {"  1.00000000E++0", kInputConversionError, 0.0},
        {"  -.00000000E+00", 0, -0.0},
        {"  1.0000000xE+00", kInputConversionError, 0.0},
        {"--1.00000000E+00", kInputConversionError, 0.0},
        {"1.000000000E+000", 0, 1.0},
        {"  1.00000000E+0:", kInputConversionError, 0.0},
        {"  1.0000000/E+00", kInputConversionError, 0.0},
        {"  /.00000000E+00", kInputConversionError, 0.0},
        {"                ", 0, 0.0},
        {"   1.0000000E+00", 0, 1.0},
        {"  1.00000000E+00 ", 0, 1.0},  // seventeen columns
    };
    for (const Case& c : cases) {
        double v = -7.25;
        EXPECT_EQ(read_real(c.field, v), c.status) << c.field;
        if (c.status == 0) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(c.value)) << c.field;
        } else {
            EXPECT_EQ(v, -7.25) << c.field;
        }
        expect_same_as_general(c.field);
    }
    // Every written value of every exponent of two digits, and the same
    // fields with one character changed.
    std::mt19937_64 gen(11);
    const std::string alphabet = "0123456789 +-.EeDd/:x";
    for (int i = 0; i < 400000; ++i) {
        char f[17];
        const std::uint64_t m = gen() % 1000000000ULL;
        const int e = static_cast<int>(gen() % 100);
        const char sign = "  -+"[gen() % 4];
        std::snprintf(f, sizeof f, " %c%llu.%08lluE%c%02d", sign, static_cast<unsigned long long>(m / 100000000ULL),
                      static_cast<unsigned long long>(m % 100000000ULL), gen() % 2 ? '-' : '+', e);
        std::string field(f, 16);
        if (i % 4 == 3) field[gen() % 16] = alphabet[gen() % alphabet.size()];
        expect_same_as_general(field);
        if (HasFatalFailure()) return;
    }
    // Every value the writer gives for doubles across the range.
    for (int i = 0; i < 200000; ++i) {
        const double x = std::bit_cast<double>(gen());
        if (!std::isfinite(x)) continue;
        expect_same_as_general(edit_e(x, 16, 8, 1));
        expect_same_as_general(edit_e(static_cast<double>(static_cast<float>(i) * 0.37f - 1000.0f), 16, 8, 1));
        if (HasFatalFailure()) return;
    }
}

// Every field the writer gives is read as std::from_chars reads it, bit for
// bit, whichever way read_real takes (exact powers, in place, rebuilt text);
// the same number with a D exponent reads the same; fields of 1PE24.16 give
// the value written.
TEST(NumeditRead, ShortWaysMatchFromChars) {
    for (const double x : comparison_values()) {
        for (const int w : {16, 24}) {
            const std::string e = edit_e(x, w, w == 24 ? 16 : 8, 1);
            std::string d = e;
            if (const auto at = d.find('E'); at != std::string::npos) d[at] = 'D';
            double ve = -7.0, vd = -7.0, want = 0.0;
            const int se = read_real(e, ve), sd = read_real(d, vd);
            ASSERT_EQ(se, 0) << e;
            ASSERT_EQ(sd, 0) << d;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(ve), std::bit_cast<std::uint64_t>(vd)) << e;
            if (from_chars_reference(e, want)) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(ve), std::bit_cast<std::uint64_t>(want)) << e;
            }
            if (w == 24 && std::fabs(x) >= std::numeric_limits<double>::min()) {
                ASSERT_EQ(ve, x) << e;
            }
        }
    }
    // Short mantissas of any exponent near the exact powers of ten.
    std::mt19937_64 gen(7);
    for (int i = 0; i < 100000; ++i) {
        const std::string f = std::to_string(gen() % 100000000000ULL) + "." + std::to_string(gen() % 1000) + "E" +
                              std::to_string(static_cast<int>(gen() % 80) - 40);
        double got = 0.0, want = 0.0;
        ASSERT_TRUE(from_chars_reference(f, want)) << f;
        ASSERT_EQ(read_real(f, got), 0) << f;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << f;
    }
    // Edges of range and form, each read both ways.
    for (const char* f : {"1E308", "1.8E308", "1E-324", "2.5E-324", "3E-324", "-1E-400", "1E+9999", "1E-9999",
                          "0E+99999", "1.E5", ".5E-3", "00000000000000000001E-5", "1E+00005", "1.0E",
                          "-.E5", "1E5E5", "1E+5-"}) {
        std::string d = f;
        if (const auto at = d.find('E'); at != std::string::npos) d[at] = 'D';
        double ve = -7.0, vd = -7.0;
        EXPECT_EQ(read_real(f, ve), read_real(d, vd)) << f;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ve), std::bit_cast<std::uint64_t>(vd)) << f;
    }
}

}  // namespace
}  // namespace brx::numedit
