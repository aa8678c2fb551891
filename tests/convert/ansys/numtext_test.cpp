// The writer's number texts against printf's: the node rows of a block are
// made with to_chars, and every byte must be what "%*.*E" and "%*lld" give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "convert/ansys/internal/numtext.h"

namespace brx::ansys {
namespace {

std::string printf_e(double v, int w, int d) {
    char buf[600];
    std::snprintf(buf, sizeof buf, "%*.*E", w, d, v);
    return buf;
}
std::string fast_e(double v, int w, int d) {
    std::string s = "x";
    put_e(s, v, w, d);
    return s.substr(1);
}

TEST(NumberTexts, RealsAreThoseOfPrintf) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             2.5e-1,
                             1.0 / 3.0,
                             -2.0 / 3.0,
                             9.99999999999995,
                             9.999999999999949,
                             0.00049999999999999996,
                             1.0e100,
                             -1.25e-100,
                             1.0e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             123456789.5,
                             2.0e9,
                             inf,
                             -inf,
                             std::nan(""),
                             -std::nan("")};
    for (double v : values)
        for (const auto& [w, d] :
             {std::pair{21, 13}, std::pair{16, 9}, std::pair{16, 6}, std::pair{0, 13}, std::pair{3, 2}})
            EXPECT_EQ(fast_e(v, w, d), printf_e(v, w, d)) << v << " " << w << "." << d;
    // Values as the coordinates of a model: many magnitudes, ties of the
    // last decimal, whole numbers.
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> ex(-40, 40);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int k = 0; k < 200000; ++k) {
        const double v = k % 3 == 0   ? mant(gen) * std::pow(10.0, ex(gen))
                         : k % 3 == 1 ? static_cast<double>(k) * 0.001
                                      : [&] {
                                            const std::uint64_t b = bits(gen);
                                            double x = 0;
                                            std::memcpy(&x, &b, sizeof x);
                                            return x;
                                        }();
        ASSERT_EQ(fast_e(v, 21, 13), printf_e(v, 21, 13)) << v;
        ASSERT_EQ(fast_e(v, 16, 9), printf_e(v, 16, 9)) << v;
    }
}

// The text put in place, as a block row is built.
std::string row_e(double v, int w, int d) {
    char buf[128];
    return std::string(buf, put_e(buf, v, w, d));
}
std::string row_i(long long v, int w) {
    char buf[64];
    return std::string(buf, put_i(buf, v, w));
}
std::string general_e(double v, int w, int d) {
    std::string s = "x";
    put_e_general(s, v, w, d);
    return s.substr(1);
}

// The texts made from the shortest digits against those to_chars rounds
// itself, for every number of decimals the fast way takes and one more:
// ties of the last decimal (exact and not), carries into the next power
// of ten, single-precision values as the working file holds them,
// subnormal numbers, fields too narrow.
TEST(NumberTexts, ShortestDigitsRoundAsTheGeneralWay) {
    const double table[] = {0.0,
                            -0.0,
                            1.00000000000005,
                            1.000000000000051,
                            1.000000000000049,
                            -1.00000000000005,
                            2.5,
                            0.125,
                            1.5e-5,
                            9.99999999999995,
                            9.999999999999951,
                            99999999999999.5,
                            9.99999999999995e22,
                            1.0e23,
                            1.0e100,
                            9.999999999999999e99,
                            1.0e-100,
                            9.9999999999999995e-101,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::min() * 0.75,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(),
                            static_cast<double>(0.001f),
                            static_cast<double>(1.0f / 3.0f),
                            static_cast<double>(-16777217.0f),
                            123456789012345.0,
                            0.30000000000000004,
                            // Single-precision values, worked in integers:
                            // halves on the last decimal, the ends of the range.
                            1.5,
                            -3.5,
                            0.375,
                            1.0e13,
                            static_cast<double>(1.0e13f),
                            static_cast<double>(9.9999998e13f),
                            static_cast<double>(3.0e25f),
                            static_cast<double>(std::numeric_limits<float>::max()),
                            static_cast<double>(std::numeric_limits<float>::min()),
                            static_cast<double>(std::numeric_limits<float>::denorm_min()),
                            static_cast<double>(-std::numeric_limits<float>::denorm_min() * 3),
                            static_cast<double>(8388607.5f),
                            static_cast<double>(0.1f)};
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : table)
        for (int d = 0; d <= 15; ++d)
            for (int w : {0, 3, 21, 30}) EXPECT_EQ(fast_e(v, w, d), general_e(v, w, d)) << v << " " << w << "." << d;
    // In place: the fast way and the general one (NaN, infinities,
    // subnormal numbers, midpoints) alike.
    for (double v : {1.0, -2.5, 1.00000000000005, std::nan(""), -inf, 1e-310, -0.0})
        for (int d = 0; d <= 14; ++d)
            for (int w : {0, 3, 21, 30}) EXPECT_EQ(row_e(v, w, d), general_e(v, w, d)) << v << " " << w << "." << d;
    std::mt19937_64 gen(777);
    std::uniform_int_distribution<std::uint32_t> fbits;
    std::uniform_int_distribution<int> decimals(0, 14);
    for (int k = 0; k < 300000; ++k) {
        const std::uint32_t b = fbits(gen);
        float f = 0;
        std::memcpy(&f, &b, sizeof f);
        const double v = static_cast<double>(f);
        // Halves and quarters of whole numbers put the tie on the last decimal.
        const double t = static_cast<double>(k) / 4.0 * std::pow(10.0, -(k % 17));
        for (double x : {v, t}) {
            const int d = decimals(gen);
            ASSERT_EQ(fast_e(x, 21, 13), general_e(x, 21, 13)) << x;
            ASSERT_EQ(fast_e(x, 0, d), general_e(x, 0, d)) << x << " ." << d;
            ASSERT_EQ(row_e(x, 21, 13), general_e(x, 21, 13)) << x;
        }
    }
}

TEST(NumberTexts, WholeNumbersRightAlignedAndNeverCut) {
    const struct {
        long long v;
        int w;
        const char* text;
    } cases[] = {
        {0, 8, "       0"}, {-1, 8, "      -1"}, {2000000000, 8, "2000000000"}, {-2147483648LL, 11, "-2147483648"},
        {123, 0, "123"},    {7, 1, "7"}};
    for (const auto& c : cases) {
        std::string s = "ab";
        put_i(s, c.v, c.w);
        EXPECT_EQ(s, std::string("ab") + c.text) << c.v;
        EXPECT_EQ(row_i(c.v, c.w), c.text) << c.v;
    }
}

}  // namespace
}  // namespace brx::ansys
